/*
 * Turns the time of day and the remaining seconds into angles and draws them as a clock. The
 * setters store state; animate() then moves the pulse, the sector and the dot one step, and draw()
 * paints what the last step left, reading the time itself through hands(). The sector follows the
 * clamped seconds, the dot the raw ones.
 */
#include "remclock.h"

#include "instrumentview.h"

#include <algorithm>
#include <cmath>

RemClock::RemClock()
    : timeSource([] { return QTime::currentTime(); })
{
    fan.enabled = true;
}

void RemClock::setSeconds(float s)
{
    seconds = std::clamp(s, 0.0f, 3600.0f);
    rawSeconds = s;
}

void RemClock::setBlinking(bool on)
{
    // Only a change sets the phase: a pulse switched on rises from its current value, and a
    // repeated call leaves a falling one falling.
    if (on != fadingIn)
        pulsingUp = on;
    fadingIn = on;
}

void RemClock::setHandImage(const QImage &image, NGLWidget *widget, bool mipmapped)
{
    handTexture.set(image, widget, mipmapped ? NGLWidget::DefaultBindOption : NGLWidget::InvertedYBindOption);
}

void RemClock::setRedFace(const QImage &image, NGLWidget *widget)
{
    redFaceTexture.set(image, widget, NGLWidget::InvertedYBindOption);
}

void RemClock::setTimeSource(std::function<QTime()> source)
{
    timeSource = std::move(source);
}

RemClock::Hands RemClock::hands() const
{
    // One reading serves both hands: 10:30:15 gives 1815 × 0.1 = 181.5 and 630 × 0.5 = 315
    // degrees.
    const QTime now = timeSource();
    return {float((now.minute() * 60 + now.second()) * 0.1), float(((now.hour() % 12) * 60 + now.minute()) * 0.5)};
}

// While on, the value swings between about 0.2 and 1, turning just after it passes either end;
// switched off, it sinks at twice the falling speed and stops at 0.
void RemClock::stepPulse()
{
    if (fadingIn) {
        if (pulsingUp) {
            itemValue += riseSpeed;
            if (itemValue > 1)
                pulsingUp = false;
        } else {
            itemValue -= fallSpeed;
            if (itemValue < 0.2f)
                pulsingUp = true;
        }
    } else if (itemValue > 0) {
        itemValue -= 2 * fallSpeed;
        if (itemValue < 0)
            itemValue = 0;
    }
}

// Half a degree a minute: where the hour hand stands when the time is up.
void RemClock::stepOverflow()
{
    if (rawSeconds <= 3600) {
        dotAngle = 0;
        return;
    }
    const int minutes = int(rawSeconds) / 60;
    // 5400 seconds are 90 minutes and give -45, cut to whole degrees; negative turns clockwise in
    // OpenGL.
    const float goal = -float(int(minutes * 30 / 60.0));
    if (std::abs(goal - dotAngle) < 0.05f)
        dotAngle = goal;
    else
        dotAngle += (goal - dotAngle) * 0.05f;
}

float RemClock::animate()
{
    stepPulse();
    fan.target = seconds * 360 / 3600;
    if (fan.target >= 359.99999f)
        fan.target = 370;
    fan.follow(0.05f);
    stepOverflow();
    return itemValue;
}

void RemClock::drawHand(float halfLength) const
{
    drawUprightQuad(-0.1f, -halfLength, 0.1f, halfLength);
}

void RemClock::draw()
{
    if (!visible)
        return;
    const float x = position.x();
    const float y = position.y();
    const float w = unitWidth();
    const float h = unitHeight();
    const float a = aspectFactor;
    const QPointF centre = centreForAspect();
    const float cx = centre.x();
    const float cy = centre.y();
    const Hands now = hands();

    glDisable(GL_TEXTURE_2D);
    setProjection(a);
    fan.draw(cx, cy, 0.3f * h, now.minuteAngle + 90, fan.current, 40);
    setProjection(1);

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);
    // The face blends over the sector, which shows only where the picture lets it through.
    texture.bind();
    drawUprightQuad(x, y - h, x + w, y);
    glColor4f(1, 1, 1, itemValue);
    redFaceTexture.bind();
    drawUprightQuad(x, y - h, x + w, y);

    handTexture.bind();
    setProjection(a);
    glPushMatrix();
    glTranslatef(cx, cy, 0);
    glRotatef(-now.minuteAngle, 0, 0, 1);
    glColor4f(1, 1, 1, 1);
    drawHand(h / 3);
    // Takes the minute hand's turn back and applies the hour hand's: for 180 and 315, -180 - 135 =
    // -315.
    glRotatef(now.minuteAngle - now.hourAngle, 0, 0, 1);
    drawHand(h / 4);
    if (rawSeconds > 3600) {
        glDisable(GL_TEXTURE_2D);
        glEnable(GL_POINT_SMOOTH);
        glColor3f(1, 0, 0);
        glPointSize(5);
        // The matrix still stands at the hour hand, so the dot's angle counts from there.
        glRotatef(dotAngle, 0, 0, 1);
        glBegin(GL_POINTS);
        glVertex2f(0, 0.49f * h);
        glEnd();
    }
    glPopMatrix();
    setProjection(1);
}
