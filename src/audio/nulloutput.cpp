/*
 * Counts frames instead of playing them. The writing thread asks waitForSpace how much it may
 * produce and hands that to write, which adds it up, keeps a copy while capturing and, on the
 * real-time clock, sleeps until the block would have been played. One mutex guards the counters,
 * the captured samples and the closed flag, and one condition variable wakes both step and
 * waitForSpace.
 */
#include "audio/nulloutput.h"

#include <QtGlobal>

#include <algorithm>
#include <thread>

namespace {
// A clock further behind than this (a stopped debugger, a loaded machine)
// starts afresh instead of catching up in a burst.
constexpr std::chrono::milliseconds maximumLag{200};
}

NullOutput::NullOutput(Clock clock, int sampleRate)
    : clock(clock), rate(sampleRate)
{
}

bool NullOutput::isRequested()
{
    return qEnvironmentVariable("CORVESSA_AUDIO_OUTPUT") == QLatin1String("null");
}

void NullOutput::setCapturing(bool on)
{
    const std::lock_guard lock(mutex);
    capturing = on;
}

std::vector<float> NullOutput::takeCaptured()
{
    const std::lock_guard lock(mutex);
    return std::exchange(captured, {});
}

void NullOutput::step(int frames)
{
    std::unique_lock lock(mutex);
    credit += frames;
    // The total once all open credit is used up: with 1000 frames written and no credit left,
    // step(512) waits for 1512, even when the mixer takes them in several blocks.
    const qint64 target = written + credit;
    changed.notify_all();
    changed.wait(lock, [&] { return closed || written >= target; });
}

qint64 NullOutput::framesWritten() const
{
    const std::lock_guard lock(mutex);
    return written;
}

int NullOutput::sampleRate() const
{
    return rate;
}

int NullOutput::waitForSpace(int maxFrames)
{
    if (clock != Clock::Stepped) {
        const std::lock_guard lock(mutex);
        return closed ? 0 : maxFrames;
    }
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return closed || credit > 0; });
    if (closed)
        return 0;
    const int frames = int(std::min<qint64>(credit, maxFrames));
    credit -= frames;
    return frames;
}

void NullOutput::write(const float *stereo, int frames)
{
    {
        const std::lock_guard lock(mutex);
        if (closed)
            return;
        if (capturing)
            captured.insert(captured.end(), stereo, stereo + 2 * qsizetype(frames));
        written += frames;
    }
    changed.notify_all();
    if (clock == Clock::RealTime)
        keepTime(frames);
}

void NullOutput::keepTime(int frames)
{
    using namespace std::chrono;
    const auto now = steady_clock::now();
    if (!clockStarted) {
        clockStarted = true;
        clockStart = now;
        framesSinceClockStart = 0;
    }
    // The deadline comes from the running sum, so late wake-ups and rounding don't add up from
    // block to block: at 44100 Hz, 441 frames are due 10000 µs after the start and 882 after
    // 20000.
    framesSinceClockStart += frames;
    const auto due = clockStart + microseconds(framesSinceClockStart * 1000000 / rate);
    if (now - due > maximumLag) {
        clockStart = now;
        framesSinceClockStart = 0;
        return;
    }
    std::this_thread::sleep_until(due);
}

bool NullOutput::isRealTime() const
{
    return clock == Clock::RealTime;
}

void NullOutput::close()
{
    {
        const std::lock_guard lock(mutex);
        closed = true;
    }
    changed.notify_all();
}
