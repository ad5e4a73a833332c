/*
 * Turns mouse input, set volumes and blends into one goal angle, which the current angle then
 * follows in small steps. Input changes the goal, the angle to restore and the speeds; animate()
 * moves the current angle, derives the value from it and emits the signal. Until animate() runs, a
 * new goal has no effect on the reported value or the picture. draw() reads the current angle and
 * leaves it as it is.
 */
#include "dialknob.h"

#include "instrumentview.h"

#include "frame/globals.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr double degreesPerRadian = 180 / std::numbers::pi;

} // namespace

DialKnob::DialKnob()
{
    fan.enabled = true;
    fan.colour = glow;
    itemValue = 1;
}

// The DJ's new volume, from the slider, the keys or the settings: a blend
// comes back to it, as to an angle the mouse turned to.
void DialKnob::setValue(float value)
{
    goalAngle = angleOfValue(value);
    angleToRestore = goalAngle;
}

double DialKnob::angleOfValue(float value) const
{
    // angleOffset is negative, so the sum is the 300 degrees of travel and the subtraction adds
    // 35: 0.5 gives 0.5 * 300 + 35 = 185.
    return value * (angleRange + angleOffset) - angleOffset;
}

void DialKnob::setGlowColor(const QColor &colour)
{
    glow = colour;
    fan.colour = colour;
}

void DialKnob::setKnobImage(const QImage &image, NGLWidget *widget, QSize size)
{
    // A null image or an invalid size goes through unscaled.
    const QImage scaled = (size.isValid() && !image.isNull())
        ? image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        : image;
    knobTexture.set(scaled, widget, NGLWidget::DefaultBindOption);
}

void DialKnob::setFadeActive(bool on)
{
    // The two factors suit the two ways stepAngle() falls: by a share of the gap for type 1, else
    // by a share of the whole angle. A blendSpeed of 10 gives 0.05 or 0.03 per step.
    fallSpeed = blendType == 1 ? blendSpeed * 0.005f : blendSpeed * 0.003f;
    if (on) {
        // -1 stands for no saved angle; volumes from 0 to 1 map to 35 … 335.
        if (angleToRestore == -1)
            angleToRestore = currentAngle;
        goalAngle = angleOfValue(0);
    } else if (angleToRestore != -1) {
        riseSpeed = 0.03f;
        goalAngle = angleToRestore;
    }
}

std::optional<float> DialKnob::angleAt(QPointF p) const
{
    // position is the top-left corner with y growing upwards, while p.y() grows downwards and is
    // flipped. The aspect factor brings dx to the scale of dy, so that the angle is the one seen
    // on screen.
    const double dx = (p.x() - (position.x() + unitWidth() / 2)) * aspectFactor;
    const double dy = (1 - p.y()) - (position.y() - unitHeight() / 2);
    if (dx == 0 && dy == 0)
        return std::nullopt;
    const double slope = dx == 0 ? (dy > 0 ? 90.0 : -90.0) : std::atan(dy / dx) * degreesPerRadian;
    // The arctangent covers half a turn, so the right half gets another 180: straight left gives
    // 90 - 0 = 90, straight up 90 - 90 + 180 = 180, straight right 90 + 180 = 270. Straight down
    // gives 360, clamped to 335.
    double a = 90 - slope;
    if (dx >= 0)
        a += 180;
    return float(std::clamp(a, -angleOffset, angleRange));
}

void DialKnob::takeAngleFrom(QPointF p)
{
    if (const std::optional<float> a = angleAt(p))
        goalAngle = *a;
}

bool DialKnob::press(QPointF p)
{
    if (!normRect().contains(p))
        return false;
    takeAngleFrom(p);
    // A click elsewhere on the knob starts gently, at 1 % of the gap per step; move() speeds this
    // up.
    riseSpeed = fallSpeed = 0.01f;
    dragging = true;
    angleToRestore = goalAngle;
    return true;
}

bool DialKnob::move(QPointF p)
{
    if (!normRect().contains(p))
        return false;
    const double previous = goalAngle;
    takeAngleFrom(p);
    if (dragging) {
        // Crossing the bottom gap would flip the goal from 335 to 35, a jump of 300, and throw the
        // volume from full to zero.
        if (std::abs(goalAngle - previous) > 90)
            goalAngle = previous;
        riseSpeed = 0.035f;
        fallSpeed = 0.1f;
    }
    angleToRestore = goalAngle;
    return true;
}

bool DialKnob::buttonUp(QPointF p)
{
    riseSpeed = fallSpeed = 0.01f;
    if (!normRect().contains(p))
        return false;
    dragging = false;
    return true;
}

// Falling, the gap shrinks by a constant fraction; with another blend curve
// the angle itself does, which falls faster towards the bottom. Neither
// passes the target: a knob turned down by hand stops at the chosen volume.
void DialKnob::stepAngle()
{
    if (goalAngle > currentAngle) {
        currentAngle += riseSpeed * (goalAngle - currentAngle);
    } else if (currentAngle > goalAngle) {
        if (blendType == 1)
            currentAngle -= fallSpeed * (currentAngle - goalAngle);
        else
            currentAngle = std::max(goalAngle, currentAngle - fallSpeed * currentAngle);
    }
    // Steps proportional to the gap would keep creeping towards the goal, so the last hundredth of
    // a degree is skipped.
    if (std::abs(currentAngle - goalAngle) < 0.01)
        currentAngle = goalAngle;
    if (currentAngle < -angleOffset)
        currentAngle = -angleOffset;
}

// A value is reported when it changed; one that fell below 0.5 % of the last
// report in one step is not, and then the next change starts slowly again.
void DialKnob::reportValue()
{
    float value = float((angleOffset + currentAngle) / (angleRange + angleOffset));
    // With a last value of 0 there is nothing to divide by: a value above 0 counts as changed,
    // another 0 as unchanged.
    const float ratio = lastValue != 0 ? std::abs(value / lastValue)
                                       : (value != 0 ? std::numeric_limits<float>::infinity() : 0);
    if (ratio > 0.005f && ratio != 1) {
        // Within 0.03 degrees of the lowest angle (0.0001 * 300) the volume is reported as true
        // silence.
        if (value < 0.0001f)
            value = 0;
        else if (value > 1)
            value = 1;
        emit signal_dialValueChanged(value);
        lastValue = value;
    } else {
        // A knob at rest ends up here on each call, so a speed from setFadeActive() lasts just as
        // long as the knob keeps moving.
        riseSpeed = fallSpeed = 0.01f;
    }
}

float DialKnob::animate()
{
    itemValue = 1;
    stepAngle();
    reportValue();
    return float(currentAngle);
}

void DialKnob::drawGlowDisc(float cx, float cy, float radius) const
{
    glBegin(GL_TRIANGLE_FAN);
    glVertex2f(cx, cy);
    // The step to 360 repeats the first rim point and closes the disc.
    for (int degrees = 0; degrees <= 360; degrees += 5) {
        const double t = degrees / degreesPerRadian;
        glVertex2d(cx + radius * std::sin(t), cy + radius * std::cos(t));
    }
    glEnd();
}

void DialKnob::draw()
{
    if (!visible || texture.name() == 0)
        return;
    const float x = position.x();
    const float y = position.y();
    const float w = unitWidth();
    const float h = unitHeight();
    const float a = aspectFactor;
    const QPointF centre = centreForAspect();
    const float cx = centre.x();
    const float cy = centre.y();

    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    setGlColor(glow, 255);
    setProjection(a);
    drawGlowDisc(cx, cy, w / 2 * 0.75f * a);
    // Fan angles start at the left, 90 degrees on from the knob's zero, so the lowest angle 35
    // becomes -55. The arc runs from 0 to 300 degrees with the value.
    fan.draw(cx, cy, w / 2 * a * 0.95f, float(angleOffset - 20), float(currentAngle + angleOffset), 40);

    // The picture is blended over the disc and the sector, so they have to be drawn before it; its
    // corners are plain unit coordinates.
    setProjection(1);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1, 1, 1, itemValue);
    glEnable(GL_TEXTURE_2D);
    texture.bind();
    drawUprightQuad(x, y - h, x + w, y);

    setProjection(a);
    glPushMatrix();
    glTranslatef(cx, cy, 0);
    // The rotation is 35 minus the angle: none at the lowest position, -300 (clockwise) at the
    // highest. The knob image therefore has to show the knob turned fully down.
    glRotated(-angleOffset - currentAngle, 0, 0, 1);
    if (!knobTexture.bind())
        glDisable(GL_TEXTURE_2D);
    drawUprightQuad(-w / 2 * a, -h / 2, w / 2 * a, h / 2);
    glPopMatrix();
    setProjection(1);
    drawBorder();
}
