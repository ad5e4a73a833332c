#pragma once

#include "fan.h"
#include "pictitem.h"

#include <QColor>

#include <optional>

// The volume knob of the instrument panel. The DJ turns it with the mouse;
// it shows the volume as a sector in its glow colour behind a scale (the
// item's own picture, at the item's opacity) with the knob image turned to
// the value, and reports every change of the value 0 … 1. A blend between
// two tracks fades it down and back by the blend options.
//
// Knob angles are degrees from straight down, clockwise on screen (90 left,
// 180 up, 270 right); the knob turns from 35 over the top to 335, and the
// value is (angle - 35) / 300. GUI thread only.
class DialKnob : public PictItem
{
    Q_OBJECT

public:
    DialKnob();

    // Sets where the knob turns to (0 … 1; not clamped here), which is also
    // where a blend brings it back to.
    void setValue(float value);
    void setGlowColor(const QColor &colour);

    // The knob image, scaled smoothly to a valid size.
    void setKnobImage(const QImage &image, NGLWidget *widget, QSize size);

    // A blend starts (the knob sinks to its lowest angle, the angle to come
    // back to saved unless one is) or ends (the knob rises back to it). The
    // angle to come back to is the volume the DJ set last, by the mouse or
    // by setValue, so each blend gives back the volume from just before it.
    void setFadeActive(bool on);

    // p in unit coordinates from the panel's top-left corner. A press on the
    // knob starts a drag; while dragging, a jump of more than 90 degrees
    // (across the gap at the bottom) is refused.
    bool press(QPointF p);
    bool move(QPointF p);
    bool buttonUp(QPointF p);

    // The angle of a point around the knob's centre, measured on the screen,
    // clamped to the knob's travel; none for the centre itself.
    std::optional<float> angleAt(QPointF p) const;

    // One step towards the target angle; emits the new value when it
    // changed. Returns the angle.
    float animate();

    float angle() const { return float(currentAngle); }
    float targetAngle() const { return float(goalAngle); }
    float savedAngle() const { return float(angleToRestore); }
    // The value last reported through signal_dialValueChanged.
    float reportedValue() const { return lastValue; }
    bool isDragging() const { return dragging; }

    void draw();

signals:
    void signal_dialValueChanged(float value);

private:
    double angleOfValue(float value) const;
    void takeAngleFrom(QPointF p);
    void stepAngle();
    void reportValue();
    void drawGlowDisc(float cx, float cy, float radius) const;

    ItemTexture knobTexture;
    Fan fan;
    float lastValue = 0;
    QColor glow = Qt::red;
    // Angles in double: the last steps towards a target are a few thousandths
    // of a degree, below a float's resolution at 335.
    double angleToRestore = -1;
    double currentAngle = 35;
    double goalAngle = 35;
    double angleOffset = -35;
    double angleRange = 335;
    bool dragging = false;
};
