/*
 * A thin handle that passes nearly all calls straight to its voice. What it adds is the link to
 * the core: it turns gaps in milliseconds into output frames, accepts a previous sound only from
 * the same core, and wakes the decoder after calls that may move or schedule the voice.
 */
#include "audio/sound.h"

#include "audio/effectcontrol.h"
#include "audio/enginecore.h"
#include "audio/voice.h"

#include <algorithm>
#include <cmath>

// The effect control is built from this->voice because the parameter has been moved from by then.
// This relies on voice being declared before effectControl.
Sound::Sound(std::shared_ptr<EngineCore> core, std::shared_ptr<Voice> voice)
    : core(std::move(core)),
      voice(std::move(voice)),
      effectControl(this->voice->hasEffects() ? std::make_unique<EffectControl>(this->voice) : nullptr)
{
}

Sound::~Sound()
{
    // The voice is shared, so dropping this reference alone need not end it; the core is told
    // explicitly.
    core->releaseVoice(voice);
}

void Sound::setPaused(bool paused)
{
    voice->setPaused(paused);
}

bool Sound::isPaused() const
{
    return voice->isPaused();
}

void Sound::stop()
{
    voice->stop();
}

bool Sound::isFinished() const
{
    return voice->isFinished();
}

void Sound::setVolume(float volume)
{
    voice->setVolume(volume);
}

float Sound::volume() const
{
    return voice->volume();
}

void Sound::setPan(float pan)
{
    voice->setPan(pan);
}

float Sound::pan() const
{
    return voice->pan();
}

void Sound::setSpeed(float speed)
{
    voice->setSpeed(speed);
}

float Sound::speed() const
{
    return voice->speed();
}

qint64 Sound::position() const
{
    return voice->positionMs();
}

void Sound::setPosition(qint64 ms)
{
    voice->setPositionMs(ms);
    // Comes after the voice has its new position, so the woken decoder finds it.
    core->wakeDecoder();
}

qint64 Sound::length() const
{
    return voice->lengthMs();
}

bool Sound::isLengthEstimated() const
{
    return voice->isLengthEstimated();
}

void Sound::setEndPosition(qint64 ms)
{
    voice->setEndPositionMs(ms);
}

qint64 Sound::endPosition() const
{
    return voice->endPositionMs();
}

void Sound::startAfter(const SoundPtr &previous, qint64 gapMs)
{
    voice->startAfter(voiceOfThisEngine(previous), outputFramesOf(gapMs));
    core->wakeDecoder();
}

bool Sound::armStart(const StartSettings &settings, const SoundPtr &previous, qint64 gapMs)
{
    const bool armed = voice->armStart(settings.positionMs, settings.volume, settings.pan,
                                       voiceOfThisEngine(previous), outputFramesOf(gapMs));
    core->wakeDecoder();
    return armed;
}

std::shared_ptr<Voice> Sound::voiceOfThisEngine(const SoundPtr &sound) const
{
    // Another engine's clock cannot time a start on this one, so its sound is treated like no
    // previous sound.
    return sound && sound->core == core ? sound->voice : nullptr;
}

qint64 Sound::outputFramesOf(qint64 ms) const
{
    // Rounded to the nearest frame, a negative gap counting as 0: at 44100 Hz, 250 ms gives 11025
    // frames and 3 ms gives 132.
    return std::llround(double(std::max<qint64>(0, ms)) * core->sampleRate() / 1000.0);
}

bool Sound::isStartPending() const
{
    return voice->isStartPending();
}

bool Sound::hasPlayedToItsEnd() const
{
    // Negative means it has not played to its end; 0 is a valid clock value.
    return voice->endedAtClock() >= 0;
}

EffectControl *Sound::effects() const
{
    // Checked on each call, since the voice can become detached during the sound's life. A pointer
    // handed out earlier stays valid until the Sound is destroyed.
    return voice->isDetached() ? nullptr : effectControl.get();
}

void Sound::setStopReceiver(StopReceiver receiver)
{
    voice->setStopReceiver(std::move(receiver));
}
