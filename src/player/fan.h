#pragma once

#include <QColor>
#include <QList>
#include <QPointF>

// A filled circle sector, as the clock and the knob draw it. Angles are in
// degrees, 0 pointing left from the centre and growing clockwise on screen
// (90 up, 180 right, 270 down).
class Fan
{
public:
    float target = 0;
    float current = 0;
    bool enabled = false;
    QColor colour = QColor(255, 255, 255, 255);

    // The n rim points from startDeg to startDeg + arcDeg, each turned from
    // the one before, as the sector's triangle strip joins them.
    static QList<QPointF> rimPoints(float cx, float cy, float radius, float startDeg, float arcDeg, int n);

    // The sector, opaque in its colour, when enabled; ends with blending off
    // and an opaque white colour.
    void draw(float cx, float cy, float radius, float startDeg, float arcDeg, int n) const;

    // One step of current towards target, snapping within 0.05.
    float follow(float rate);
};
