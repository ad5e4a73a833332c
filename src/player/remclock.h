#pragma once

#include "fan.h"
#include "pictitem.h"

#include <QTime>

#include <functional>

// The clock of the instrument panel: an analogue clock of the local time
// with a sector from the minute hand over the time left to play, a red dot
// where the hour hand will stand when more than an hour is left, and a red
// face that pulses in the playing track's last seconds. The white face is
// the item's own picture and the red face's opacity its value. Angles are
// degrees clockwise from 12 o'clock. GUI thread only.
class RemClock : public PictItem
{
    Q_OBJECT

public:
    struct Hands
    {
        float minuteAngle;
        float hourAngle;
    };

    RemClock();

    // The remaining seconds; the sector shows at most an hour and nothing for
    // a negative time.
    void setSeconds(float seconds);
    float remainingSeconds() const { return rawSeconds; }

    // Switching it on while it is on does not restart the pulse.
    void setBlinking(bool on);

    void setHandImage(const QImage &image, NGLWidget *widget, bool mipmapped);
    void setRedFace(const QImage &image, NGLWidget *widget);
    void setFanColor(const QColor &colour) { fan.colour = colour; }

    // Where the local time comes from; the machine's clock unless set.
    void setTimeSource(std::function<QTime()> source);
    Hands hands() const;

    // One step of the pulse, the sector and the red dot; returns the red
    // face's opacity.
    float animate();
    float sectorAngle() const { return fan.current; }
    float sectorTarget() const { return fan.target; }
    float overflowAngle() const { return dotAngle; }

    void draw();

private:
    void stepPulse();
    void stepOverflow();
    void drawHand(float halfLength) const;

    float seconds = 0;
    float rawSeconds = 0;
    Fan fan;
    float dotAngle = 0;
    ItemTexture handTexture;
    ItemTexture redFaceTexture;
    bool pulsingUp = false;
    std::function<QTime()> timeSource;
};
