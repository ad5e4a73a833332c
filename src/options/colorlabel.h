#pragma once

#include <QBrush>
#include <QColor>
#include <QLabel>
#include <QPen>

// The text sample of the colour pages: the label's text in the colour being
// edited, over its own background or, when transparent, over whatever the
// frame behind it shows (the pages show the list's background that way).
// Every change repaints at once.
class ColorLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ColorLabel(QWidget *parent = nullptr);

    void setTransparent(bool on);
    void setTextColor(const QColor &color);
    void setBackgroundColor(const QColor &color);

    QColor textColor() const { return textPen.color(); }
    bool isTransparent() const { return transparent; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPen textPen{QColor(255, 0, 0)};
    QBrush backgroundBrush{QColor(255, 255, 255)};
    bool transparent = false;
};
