/*
 * Turns mouse positions into a colour and the current colour into two marker positions. A press
 * decides whether the drag belongs to the ring or the triangle, pick() passes each position to
 * that side's handler, and both handlers end in takePicked(), which repaints and emits. The hue is
 * held apart from the colour because a grey has none. corners() places the triangle by that hue,
 * and painting, picking and the triangle's marker all go through it, so they agree.
 */
#include "colortriangle.h"

#include <QConicalGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr double margin = 2.0;
constexpr double ringShare = 0.2;   // of the outer radius
constexpr double degrees = 180.0 / M_PI;

struct Weights {
    double hue, white, black;
};

// The barycentric weights of `p` in the triangle a (hue), b (white),
// c (black); outside it some weight is negative.
Weights weightsIn(const std::array<QPointF, 3> &corner, const QPointF &p)
{
    const QPointF a = corner[0], b = corner[1], c = corner[2];
    // Twice the signed area of the triangle; each quotient below is then 1 at its own corner and 0
    // on the opposite side. It must not be zero, which the minimum size sees to: 60 pixels leave a
    // corner radius of 28 * 0.8 - 2 = 20.4.
    const double det = (b.y() - c.y()) * (a.x() - c.x()) + (c.x() - b.x()) * (a.y() - c.y());
    const double wa = ((b.y() - c.y()) * (p.x() - c.x()) + (c.x() - b.x()) * (p.y() - c.y())) / det;
    const double wb = ((c.y() - a.y()) * (p.x() - c.x()) + (a.x() - c.x()) * (p.y() - c.y())) / det;
    return {wa, wb, 1.0 - wa - wb};
}

// A point outside the triangle moves to its nearest side, so a drag past
// the edge keeps following the mouse along it.
Weights clampedWeights(Weights w)
{
    // Weights 0.6, 0.6, -0.2 become 0.6, 0.6, 0 and, divided by 1.2, end as 0.5, 0.5, 0. They come
    // in adding up to 1 and are only raised, so the sum cannot be zero.
    w.hue = std::max(w.hue, 0.0);
    w.white = std::max(w.white, 0.0);
    w.black = std::max(w.black, 0.0);
    const double sum = w.hue + w.white + w.black;
    return {w.hue / sum, w.white / sum, w.black / sum};
}

// Pure hue a, white b, black c mix to value a + b and saturation a / (a + b).
QColor colourOf(int hue, const Weights &w)
{
    const double value = w.hue + w.white;
    // At the black corner the value is 0, so the division is skipped. Weights 0.5, 0.25, 0.25 give
    // value 0.75 (191) and saturation 2/3 (170).
    const double saturation = value > 0.0 ? w.hue / value : 0.0;
    return QColor::fromHsv(hue, int(std::lround(saturation * 255)), int(std::lround(value * 255)));
}

} // namespace

ColorTriangle::ColorTriangle(QWidget *parent)
    : QWidget(parent)
{
    setMinimumSize(60, 60);
}

void ColorTriangle::setColor(const QColor &color)
{
    if (!color.isValid())
        return;
    const bool differs = color.rgba() != current.rgba();
    current = color;
    // A grey reports hue -1; the ring then stays where it was.
    if (color.hsvHue() >= 0)
        hue = color.hsvHue();
    update();
    if (differs)
        emit colorChanged(current);
}

QPointF ColorTriangle::centre() const
{
    return QRectF(rect()).center();
}

double ColorTriangle::outerRadius() const
{
    return std::min(width(), height()) / 2.0 - margin;
}

double ColorTriangle::innerRadius() const
{
    return outerRadius() * (1.0 - ringShare);
}

QPointF ColorTriangle::ringPoint(int ringHue) const
{
    const double radius = (outerRadius() + innerRadius()) / 2.0;
    // Degrees to radians; y is negated because widget coordinates grow downward, so hue 90 lies at
    // the top.
    const double angle = ringHue / degrees;
    return centre() + QPointF(std::cos(angle) * radius, -std::sin(angle) * radius);
}

std::array<QPointF, 3> ColorTriangle::corners() const
{
    std::array<QPointF, 3> corner;
    const double radius = innerRadius() - margin;
    for (int i = 0; i < 3; ++i) {
        const double angle = (hue + 120 * i) / degrees;
        corner[size_t(i)] = centre() + QPointF(std::cos(angle) * radius, -std::sin(angle) * radius);
    }
    return corner;
}

QPointF ColorTriangle::trianglePoint(int saturation, int value) const
{
    // The reverse of colourOf(): saturation 128 at value 255 gives weights 0.502, 0.498 and 0,
    // about midway between the hue and white corners.
    const double v = value / 255.0;
    const double onHue = saturation / 255.0 * v;
    const std::array<QPointF, 3> corner = corners();
    return corner[0] * onHue + corner[1] * (v - onHue) + corner[2] * (1.0 - v);
}

const QImage &ColorTriangle::triangleImage()
{
    if (cachedHue == hue && triangleCache.size() == size())
        return triangleCache;
    triangleCache = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    triangleCache.fill(Qt::transparent);
    const std::array<QPointF, 3> corner = corners();
    for (int y = 0; y < height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(triangleCache.scanLine(y));
        for (int x = 0; x < width(); ++x) {
            const Weights w = weightsIn(corner, QPointF(x + 0.5, y + 0.5));
            if (w.hue >= 0 && w.white >= 0 && w.black >= 0)
                line[x] = colourOf(hue, w).rgb();
        }
    }
    cachedHue = hue;
    return triangleCache;
}

void ColorTriangle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.4);

    QConicalGradient hues(centre(), 0);
    // The seventh stop wraps to hue 0, so the ring closes on red without a seam.
    for (int step = 0; step <= 6; ++step)
        hues.setColorAt(step / 6.0, QColor::fromHsv((step * 60) % 360, 255, 255));
    QPainterPath ring;
    ring.addEllipse(centre(), outerRadius(), outerRadius());
    // The second ellipse cuts the hole: a painter path fills odd-even by default.
    ring.addEllipse(centre(), innerRadius(), innerRadius());
    painter.fillPath(ring, hues);

    painter.drawImage(0, 0, triangleImage());

    painter.setBrush(Qt::NoBrush);
    const QColor marker = current.value() > 128 && current.hsvSaturation() < 128 ? Qt::black : Qt::white;
    painter.setPen(QPen(Qt::black, 1.5));
    painter.drawEllipse(ringPoint(hue), 3.5, 3.5);
    painter.setPen(QPen(marker, 1.5));
    painter.drawEllipse(trianglePoint(current.hsvSaturation(), current.value()), 3.5, 3.5);
}

void ColorTriangle::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF position = event->position();
    const double distance = std::hypot(position.x() - centre().x(), position.y() - centre().y());
    if (distance > outerRadius() + margin)
        return;
    // Fixed until release, so a ring drag may cross the triangle and still turn the hue.
    drag = distance >= innerRadius() ? Drag::Ring : Drag::Triangle;
    pick(position);
}

void ColorTriangle::mouseMoveEvent(QMouseEvent *event)
{
    pick(event->position());
}

void ColorTriangle::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        drag = Drag::None;
}

void ColorTriangle::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    cachedHue = -1;
}

void ColorTriangle::pick(const QPointF &position)
{
    if (drag == Drag::Ring)
        pickHue(position);
    else if (drag == Drag::Triangle)
        pickSaturationValue(position);
}

void ColorTriangle::pickHue(const QPointF &position)
{
    const QPointF offset = position - centre();
    if (offset.isNull())
        return;
    const double angle = std::atan2(-offset.y(), offset.x()) * degrees;
    // An angle of -0.3 becomes 359.7, rounds to 360 and wraps to 0, as hues end at 359.
    const int picked = int(std::lround(angle < 0 ? angle + 360.0 : angle)) % 360;
    // Set before takePicked(), which returns early when a grey stays the same colour; the ring
    // must turn even then.
    hue = picked;
    takePicked(QColor::fromHsv(picked, current.hsvSaturation(), current.value()));
}

void ColorTriangle::pickSaturationValue(const QPointF &position)
{
    takePicked(colourOf(hue, clampedWeights(weightsIn(corners(), position))));
}

void ColorTriangle::takePicked(const QColor &picked)
{
    update();
    if (picked.rgba() == current.rgba())
        return;
    current = picked;
    emit colorChanged(current);
}
