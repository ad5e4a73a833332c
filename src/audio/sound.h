#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

class EffectControl;
class EngineCore;
class Sound;
class Voice;

using SoundPtr = std::shared_ptr<Sound>;

// A sound of a SoundEngine: a file opened paused, or a PCM source played.
// Held through SoundPtr; dropping the last reference stops and frees it, and
// no stop event comes after that. Every method may be called from any thread.
//
// After its engine is gone a sound is inert: setters do nothing, it reads as
// finished, its position keeps its last value and it has no effect control.
class Sound
{
public:
    using StopReceiver = std::function<void()>;

    // Made by SoundEngine::openSound and SoundEngine::play.
    Sound(std::shared_ptr<EngineCore> core, std::shared_ptr<Voice> voice);
    ~Sound();
    Sound(const Sound &) = delete;
    Sound &operator=(const Sound &) = delete;

    // Immediate: the position freezes while paused. Cancels a scheduled start.
    void setPaused(bool paused);
    bool isPaused() const;

    // Stops for good. No stop event.
    void stop();
    // Played to its end, stopped, or its engine is gone.
    bool isFinished() const;

    // A linear factor 0..4 (a track gain may lift it above 1; the output is
    // clipped at full scale), reached over a few milliseconds so that steps
    // make no zipper noise. volume() returns the value last set.
    void setVolume(float volume);
    float volume() const;

    // Balance −1..1, 0 centre, +1 right: the far side is attenuated, the near
    // side stays whole (pan 0.5 leaves the right channel and halves the left).
    // A balance control turned right gives a positive pan: a slider of
    // −100..100 that halves the far side at its ends sets pan = slider / 200.
    void setPan(float pan);
    float pan() const;

    // 0.5..2; the pitch follows the speed, as on a turntable.
    void setSpeed(float speed);
    float speed() const;

    // Milliseconds of the file's own time, counted from what the mixer has
    // played. A new position reads back at once. After the natural end the
    // position equals the length (or the end position, below); a looped
    // sound's position goes round.
    qint64 position() const;
    void setPosition(qint64 ms);
    // An estimate for a file whose exact length takes the whole file, until
    // the engine has counted it; it changes to the exact length then. An
    // estimate ends and bounds nothing: the sound plays, seeks and ends
    // where its file really ends, and its position there is the length.
    qint64 length() const;
    bool isLengthEstimated() const;

    // Ends the sound at this position (ms of its own time) as if its file
    // ended there: it finishes, its position reads this value and its stop
    // event comes. Negative: the file's own end. Changing it while the sound
    // plays takes effect at once; a position already passed ends it at once.
    void setEndPosition(qint64 ms);
    qint64 endPosition() const;

    // Leaves the sound paused until `previous` (of the same engine) has
    // played to its end, then starts it `gapMs` later, to the frame, on the
    // engine's own clock: the silence between the two is exactly the gap,
    // whatever the caller's timers do. A previous sound that ended already
    // counts from its end; a start whose moment has passed comes at once. A
    // previous sound stopped or released before its end never starts this
    // one. setPaused and stop cancel the schedule; a null previous (or one
    // of another engine) starts the sound now. A sound that plays already
    // goes on as it is.
    void startAfter(const SoundPtr &previous, qint64 gapMs);
    // What a start sets on a sound before it plays.
    struct StartSettings
    {
        qint64 positionMs = 0;
        float volume = 1.0f;
        float pan = 0.0f;
    };
    // startAfter with the start's settings, in one step the mixer cannot
    // come between: a sound still paused (or waiting on a schedule) takes
    // them and the schedule, and is sought only when it stands elsewhere (a
    // seek empties its decoded frames). A sound the engine started meanwhile
    // plays on untouched: false.
    bool armStart(const StartSettings &settings, const SoundPtr &previous, qint64 gapMs);
    bool isStartPending() const;
    // It played to its end (or its end position), not stopped before.
    bool hasPlayedToItsEnd() const;

    // Null for a sound opened without effects, and once the engine is gone.
    EffectControl *effects() const;

    // Called on an engine thread (never the GUI thread), exactly once, when a
    // sound that does not loop has played to its end; not for stop(), release,
    // SoundEngine::stopAll, source removal or the engine's end. Setting a new
    // receiver (or none) returns only when the old one can no longer be
    // called. A receiver should only store a state.
    void setStopReceiver(StopReceiver receiver);

private:
    // Null for a sound of another engine: a schedule never spans two.
    std::shared_ptr<Voice> voiceOfThisEngine(const SoundPtr &sound) const;
    qint64 outputFramesOf(qint64 ms) const;

    const std::shared_ptr<EngineCore> core;
    const std::shared_ptr<Voice> voice;
    const std::unique_ptr<EffectControl> effectControl;
};
