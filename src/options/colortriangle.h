#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QWidget>

#include <array>

// The colour picker of the colour pages: a ring of hues around a triangle
// whose corners are the ring's hue, white and black. Dragging on the ring
// turns the hue; dragging in the triangle picks saturation and value.
//
// color() is exactly the colour last set or picked: a grey keeps the hue
// the ring showed, so the DJ can lighten it without the hue jumping to red.
class ColorTriangle : public QWidget
{
    Q_OBJECT

public:
    explicit ColorTriangle(QWidget *parent = nullptr);

    // Kept as given; emits colorChanged when it shows otherwise than the
    // colour before. An invalid colour is ignored.
    void setColor(const QColor &color);
    QColor color() const { return current; }

    // Where the picker marks a hue on the ring, and a saturation and value
    // (0 … 255) in the triangle of the hue shown.
    QPointF ringPoint(int hue) const;
    QPointF trianglePoint(int saturation, int value) const;

    QSize sizeHint() const override { return {151, 131}; }

signals:
    // On every drag step and on a setColor that changes the colour.
    void colorChanged(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    enum class Drag { None, Ring, Triangle };

    QPointF centre() const;
    double outerRadius() const;
    double innerRadius() const;
    // The corners: the pure hue, white, black.
    std::array<QPointF, 3> corners() const;
    void pick(const QPointF &position);
    void pickHue(const QPointF &position);
    void pickSaturationValue(const QPointF &position);
    void takePicked(const QColor &picked);
    const QImage &triangleImage();

    QColor current = Qt::white;
    int hue = 0;
    Drag drag = Drag::None;
    QImage triangleCache;
    int cachedHue = -1;
};
