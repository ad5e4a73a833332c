/*
 * Keeps the sound, waveform and scan results of one track, and works out its length and what is
 * left to play. Sound and waveform share one mutex and go out as shared pointers, so a caller's
 * copy stays valid after a swap. reset and dropSound both go through setSound, which stops the old
 * sound.
 */
#include "playtrack.h"

#include "vlcadapter.h"

#include <algorithm>

void PlayTrack::reset()
{
    // Comes before lengthMs is cleared: setSound stores the old sound's length there, which would
    // otherwise survive the reset.
    dropSound();
    // Another track's waveform must not feed the level bars.
    setWaveform(nullptr);
    scannedPath.clear();
    lengthMs = 0;
    skipStartMs = -1;
    skipEndMs = -1;
    gainDb = 0;
    gainFactor = 1.0;
    volume = 0.5;
    scanOk = true;
    isVideo = false;
    message.clear();
}

SoundPtr PlayTrack::sound() const
{
    std::lock_guard guard(lock);
    return heldSound;
}

void PlayTrack::setSound(SoundPtr newSound)
{
    SoundPtr old;
    {
        std::lock_guard guard(lock);
        old = std::exchange(heldSound, std::move(newSound));
    }
    soundStarted = false;
    if (old) {
        // Done outside the lock, so sound() on another thread need not wait while the old sound
        // stops.
        lengthMs = old->length();
        old->stop();
    }
}

void PlayTrack::dropSound()
{
    setSound(nullptr);
}

std::shared_ptr<const PlayTrack::Waveform> PlayTrack::waveform() const
{
    std::lock_guard guard(lock);
    return publishedWave;
}

void PlayTrack::setWaveform(std::shared_ptr<const Waveform> wave)
{
    std::shared_ptr<const Waveform> old;
    {
        std::lock_guard guard(lock);
        old = std::exchange(publishedWave, std::move(wave));
    }
}

void PlayTrack::takeScan(const WaveScanResult &scan, bool withGain)
{
    scanOk = scan.ok;
    message = scan.message;
    if (scan.skipStartMs >= 0)
        skipStartMs = scan.skipStartMs;
    const bool complete = scan.ok && !scan.stopped;
    // With -1 here isScannedThrough stays false, even when a partial waveform is stored below.
    skipEndMs = complete ? scan.skipEndMs : -1;
    if (scan.waveform) {
        setWaveform(scan.waveform);
        scannedPath = path;
    }
    if (!complete)
        return;
    rms = scan.rms;
    peak = scan.peak;
    if (withGain)
        gainDb = scan.gainDb;
}

qint64 PlayTrack::length() const
{
    if (isVideo && videoLink)
        return videoLink->length();
    const SoundPtr current = sound();
    return current ? current->length() : lengthMs;
}

qint64 PlayTrack::position() const
{
    if (isVideo && videoLink)
        return videoLink->position();
    const SoundPtr current = sound();
    return current ? current->position() : 0;
}

qint64 PlayTrack::remaining() const
{
    // A position of 5200 in a length of 5000 gives 0, not -200.
    return std::max<qint64>(0, length() - position());
}
