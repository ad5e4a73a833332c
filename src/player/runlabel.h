#pragma once

#include "itemtexture.h"
#include "nglwidget.h"
#include "runlabelscroll.h"

#include <QColor>
#include <QLabel>
#include <QString>

// A one-line label drawn with OpenGL that scrolls its text sideways when the
// text is wider than the label (the pre-listen player's title row). The
// text is rendered once by a never-shown QLabel; the widget then moves two
// copies of it on a 10 ms timer. GUI thread only.
class RunLabel : public NGLWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor backColor READ backColor WRITE setBackColor)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor)

public:
    explicit RunLabel(QWidget *parent);

    // Renders the text and starts it moving; while hidden it is only kept.
    void setText(const QString &text);
    QString text() const { return labelText; }

    // Take effect with the next text.
    void setBackColor(const QColor &colour);
    QColor backColor() const { return background; }
    void setTextColor(const QColor &colour);
    QColor textColor() const { return foreground; }

    // The loaded style's text and light background colours, taken when the
    // two properties were never set apart; invalid ones (no style) give way
    // to the palette's.
    void setStyleColors(const QColor &text, const QColor &lightBackground);

    void setVisible(bool visible) override;

    const RunLabelScroll &scroll() const { return scrolling; }
    bool isScrolling() const { return timerId != 0; }

signals:
    void signal_mouseClick(QPoint position);

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;
    void timerEvent(QTimerEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void takeStyleColors();
    void useStyleSheet(const QString &sheet);
    void useColorProperties();
    void renderStrip(const QRect &strip);

    ItemTexture stripTexture;
    QString labelText;
    QColor background{0, 0, 0, 0};
    QColor foreground{0, 0, 0, 0};
    QColor styleText;
    QColor styleBackground;
    QString styleSheet = QStringLiteral("background-color: #FFFF30");
    QLabel renderer;
    RunLabelScroll scrolling;
    int timerId = 0;
};
