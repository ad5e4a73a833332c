/*
 * Computes the rim of a circle sector and draws it as a strip that alternates between rim and
 * centre; separately, follow() eases current towards target, and draw() takes its angles from the
 * caller instead of from these two.
 */
#include "fan.h"

#include "instrumentview.h"

#include <GL/gl.h>

#include <cmath>
#include <numbers>

QList<QPointF> Fan::rimPoints(float cx, float cy, float radius, float startDeg, float arcDeg, int n)
{
    QList<QPointF> points;
    if (n < 1)
        return points;
    points.reserve(n);
    const double start = startDeg * std::numbers::pi / 180;
    // n points leave n - 1 gaps, and one point needs no step. The sign is negative because y grows
    // upwards here, where a clockwise turn is negative.
    const double step = n > 1 ? -arcDeg * std::numbers::pi / 180 / (n - 1) : 0;
    const double tangent = std::tan(step);
    const double radial = std::cos(step);
    double x = -radius * std::cos(start);
    double y = radius * std::sin(start);
    for (int i = 0; i < n; ++i) {
        points.append(QPointF(cx + x, cy + y));
        // Multiplying by the cosine turns x - y * tan into x * cos - y * sin, an exact rotation
        // that keeps the radius, with one tangent and one cosine for the whole arc.
        const double turnedX = (x - tangent * y) * radial;
        const double turnedY = (y + tangent * x) * radial;
        x = turnedX;
        y = turnedY;
    }
    return points;
}

void Fan::draw(float cx, float cy, float radius, float startDeg, float arcDeg, int n) const
{
    if (!enabled)
        return;
    setGlColor(colour, 255);
    glBegin(GL_TRIANGLE_STRIP);
    for (const QPointF &rim : rimPoints(cx, cy, radius, startDeg, arcDeg, n)) {
        glVertex2d(rim.x(), rim.y());
        glVertex2f(cx, cy);
    }
    glEnd();
    glDisable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
}

float Fan::follow(float rate)
{
    if (std::abs(target - current) < 0.05f)
        current = target;
    else
        current += (target - current) * rate;
    return current;
}
