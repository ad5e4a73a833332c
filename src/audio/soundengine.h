#pragma once

#include "audio/sound.h"
#include "audio/soundsource.h"

#include <QString>

#include <memory>

class AudioOutput;
class EngineCore;
class PeakMeter;

// Plays sounds on one output device: files (MP3/MP2, FLAC, Ogg Vorbis,
// WAV/AIFF) and PCM data from memory, mixed with their own volume, pan,
// speed and compressor. Two engines may run at once, on one device or two.
//
// Every method may be called from any thread. Output runs on the engine's
// own mixer thread, decoding on its decoder thread, stop receivers on its
// event thread. Sounds, sources and the meter it hands out may outlive it:
// they go inert (see Sound) and the meter reads 0.
//
// Typical use:
//     auto engine = SoundEngine::create(deviceId);      // null: no sound
//     SoundPtr sound = engine->openSound(path, true);   // paused at 0
//     sound->setStopReceiver([&ended] { ended = true; });
//     sound->setPaused(false);
class SoundEngine
{
public:
    // An engine on a device of AudioDevices::list() ("" is the default
    // device). With CORVESSA_AUDIO_OUTPUT=null it plays on a NullOutput in
    // real time. Null when the device is missing or cannot be opened.
    static std::shared_ptr<SoundEngine> create(const QString &deviceId);
    // An engine on an output of the caller's own (tests: a stepped
    // NullOutput, which the engine owns from now on).
    static std::shared_ptr<SoundEngine> create(std::unique_ptr<AudioOutput> output);

    // Stops every sound and ends the engine's threads. Not from a stop
    // receiver: that runs on one of those threads.
    ~SoundEngine();
    SoundEngine(const SoundEngine &) = delete;
    SoundEngine &operator=(const SoundEngine &) = delete;

    int sampleRate() const;

    // A file as a paused sound at position 0 with its length, or null when
    // it cannot be opened and decoded. The decoder is chosen by suffix, then
    // by content. `withEffects` gives the sound an effect control. Where the
    // exact length takes the whole file (an Ogg Vorbis file damaged before
    // its end is decoded through, an MP3 without a trustworthy length header
    // has every frame header read: half a second and more for a long file)
    // the sound comes at once with an estimate and may play; the engine's
    // counter thread counts the file and the sound takes the exact length
    // when it is known (see Sound::length). Opening still reads the file's
    // start, and an Ogg file's page checksums: a window's thread calls it
    // through a worker, never itself.
    SoundPtr openSound(const QString &path, bool withEffects);

    // Registers 16-bit PCM data (interleaved, `channels` 1 or 2) under a
    // name. The data is copied: the caller may free its buffer at once.
    // Null when the name is taken or the data is empty or malformed.
    SoundSourcePtr addPcmSource(const QString &name, const void *pcm16, qsizetype bytes, int channels = 2,
                                int sampleRate = 44100);
    // Plays a source at once (not paused), with effects; looped playback
    // wraps without a gap. Null for a removed source.
    SoundPtr play(const SoundSourcePtr &source, bool looped = true);
    // Stops the sounds of every source and frees their names.
    void removeAllSources();

    // Stops every sound of this engine. No stop events.
    void stopAll();

    // The output device has gone (unplugged, its sink removed): the engine
    // plays into nothing from then on and stays so. Make a new engine once
    // the device is back.
    bool hasLostDevice() const;

    // The output level after mixing and volume.
    std::shared_ptr<PeakMeter> peakMeter() const;

private:
    explicit SoundEngine(std::shared_ptr<EngineCore> core);

    // `path`: the file counted when the decoder's length is an estimate.
    SoundPtr start(std::unique_ptr<class Decoder> decoder, bool looped, bool paused, bool withEffects,
                   quint64 sourceId, const QString &path);

    const std::shared_ptr<EngineCore> core;
};
