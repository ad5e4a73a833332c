#include "audio/sound.h"

#include "audio/effectcontrol.h"
#include "audio/enginecore.h"
#include "audio/voice.h"

Sound::Sound(std::shared_ptr<EngineCore> core, std::shared_ptr<Voice> voice)
    : core(std::move(core)),
      voice(std::move(voice)),
      effectControl(this->voice->hasEffects() ? std::make_unique<EffectControl>(this->voice) : nullptr)
{
}

Sound::~Sound()
{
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
    core->wakeDecoder();
}

qint64 Sound::length() const
{
    return voice->lengthMs();
}

EffectControl *Sound::effects() const
{
    return voice->isDetached() ? nullptr : effectControl.get();
}

void Sound::setStopReceiver(StopReceiver receiver)
{
    voice->setStopReceiver(std::move(receiver));
}
