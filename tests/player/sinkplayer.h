#pragma once

#include "pulsesinks.h"
#include "testlibrary.h"

#include <QString>

#include <memory>

class Player;

// The player panel on a PulseAudio sink of a PulseSinks fixture, with a
// library of its own, as the tests of the real output path use it.
class SinkPlayer
{
public:
    enum class Knob { AtStoredVolume, Rising };

    // A player on the device of that description. After a start the volume
    // knob rises to the stored volume, and the sound with it; by default it
    // already stands there. Null player when the library does not open.
    explicit SinkPlayer(const QString &device, int pauseTicks = 0, Knob knob = Knob::AtStoredVolume);
    ~SinkPlayer();

    Player *operator->() const { return player; }
    Player *get() const { return player; }

    void queue(const QString &path) const;
    // Play as the DJ starts it, on the player's own 100 ms tick; true once
    // the line and the queue are empty, then the sink's latency has drained.
    bool playQueueToItsEnd(int timeoutMs) const;
    // The texts of the red boxes shown so far.
    QStringList flashTexts() const;

private:
    std::unique_ptr<TestLibrary> library;
    Player *player = nullptr;
};
