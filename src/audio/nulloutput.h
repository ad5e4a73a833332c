#pragma once

#include "audio/audiooutput.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

// An output without a sound card: it keeps time and discards the samples, so
// a whole evening runs on a machine without audio hardware (CI, headless
// tests). Used only when asked for: CORVESSA_AUDIO_OUTPUT=null, never in place
// of a missing card.
//
// Tests build one themselves and hand it to SoundEngine::create: with the
// Stepped clock the mixer produces exactly the frames step() allows, with the
// Fast clock it runs as fast as the decoders allow; both can keep the samples.
class NullOutput : public AudioOutput
{
public:
    enum class Clock { RealTime, Fast, Stepped };

    explicit NullOutput(Clock clock = Clock::RealTime, int sampleRate = 44100);

    // True when CORVESSA_AUDIO_OUTPUT=null asks for this output.
    static bool isRequested();

    // Keeps every written frame from now on (or stops keeping them).
    void setCapturing(bool capturing);
    // The frames kept so far, interleaved stereo; the store starts empty again.
    std::vector<float> takeCaptured();

    // Stepped clock: lets the mixer write exactly this many frames and
    // returns once it has (or the output was closed).
    void step(int frames);
    qint64 framesWritten() const;

    int sampleRate() const override;
    int waitForSpace(int maxFrames) override;
    void write(const float *stereo, int frames) override;
    bool isRealTime() const override;
    void close() override;

private:
    void keepTime(int frames);

    const Clock clock;
    const int rate;
    mutable std::mutex mutex;
    std::condition_variable changed;
    bool closed = false;
    bool capturing = false;
    std::vector<float> captured;
    qint64 credit = 0;
    qint64 written = 0;
    bool clockStarted = false;
    std::chrono::steady_clock::time_point clockStart;
    qint64 framesSinceClockStart = 0;
};
