/*
 * Builds an engine around a shared EngineCore and turns files and PCM data into sounds.
 * openSound() and play() both end in start(), which wraps a decoder in a voice, registers it with
 * the core and returns a Sound holding both. Since sounds share the core, it can outlive the
 * engine object, so the destructor shuts it down explicitly instead of relying on its release.
 */
#include "audio/soundengine.h"

#include "audio/audiodevices.h"
#include "audio/decoder.h"
#include "audio/enginecore.h"
#include "audio/memorydecoder.h"
#include "audio/nulloutput.h"

#include <cstring>

std::shared_ptr<SoundEngine> SoundEngine::create(const QString &deviceId)
{
    // The null output stands in for the default device only; a named device counts as missing.
    if (NullOutput::isRequested())
        return deviceId.isEmpty() ? create(std::make_unique<NullOutput>()) : nullptr;
    return create(AudioDevices::openOutput(deviceId));
}

std::shared_ptr<SoundEngine> SoundEngine::create(std::unique_ptr<AudioOutput> output)
{
    if (!output)
        return nullptr;
    auto core = std::make_shared<EngineCore>(std::move(output));
    core->start();
    // The constructor is private, so make_shared cannot reach it.
    return std::shared_ptr<SoundEngine>(new SoundEngine(std::move(core)));
}

SoundEngine::SoundEngine(std::shared_ptr<EngineCore> core)
    : core(std::move(core))
{
}

SoundEngine::~SoundEngine()
{
    core->shutdown();
}

int SoundEngine::sampleRate() const
{
    return core->sampleRate();
}

SoundPtr SoundEngine::openSound(const QString &path, bool withEffects)
{
    // Later puts off the exact count of a long file; start() hands it to the core if the length is
    // an estimate.
    std::unique_ptr<Decoder> decoder = Decoder::open(path, Decoder::Counting::Later);
    if (!decoder)
        return nullptr;
    return start(std::move(decoder), false, true, withEffects, 0, path);
}

SoundSourcePtr SoundEngine::addPcmSource(const QString &name, const void *pcm16, qsizetype bytes, int channels,
                                         int sampleRate)
{
    const qsizetype frameBytes = qsizetype(sizeof(qint16)) * channels;
    // A stereo frame has 4 bytes, so 8 bytes make two frames and 6 are refused. The channel check
    // must come before the remainder, which would divide by zero for 0 channels.
    if (!pcm16 || (channels != 1 && channels != 2) || sampleRate <= 0 || bytes < frameBytes
        || bytes % frameBytes != 0)
        return nullptr;
    auto samples = std::make_shared<std::vector<qint16>>(size_t(bytes) / sizeof(qint16));
    std::memcpy(samples->data(), pcm16, size_t(bytes));
    const quint64 id = core->addSource({name, std::move(samples), channels, sampleRate});
    // 0 is the core's refusal, never a source's id, so openSound() can pass 0 for a sound without
    // a source.
    if (id == 0)
        return nullptr;
    return std::make_shared<SoundSource>(core, id, name);
}

SoundPtr SoundEngine::play(const SoundSourcePtr &source, bool looped)
{
    PcmData data;
    // An id is looked up only in the core that issued it, hence the comparison of cores first.
    if (!source || source->core != core || !core->findSource(source->id, data))
        return nullptr;
    return start(std::make_unique<MemoryDecoder>(data.samples, data.channels, data.sampleRate), looped, false,
                 true, source->id, QString());
}

void SoundEngine::removeAllSources()
{
    core->removeAllSources();
}

void SoundEngine::stopAll()
{
    core->stopAll();
}

std::shared_ptr<PeakMeter> SoundEngine::peakMeter() const
{
    return core->meter();
}

SoundPtr SoundEngine::start(std::unique_ptr<Decoder> decoder, bool looped, bool paused, bool withEffects,
                            quint64 sourceId, const QString &path)
{
    Voice::Setup setup;
    setup.outputRate = core->sampleRate();
    setup.looped = looped;
    setup.paused = paused;
    setup.withEffects = withEffects;
    setup.sourceId = sourceId;
    auto voice = std::make_shared<Voice>(std::move(decoder), setup);
    if (!core->addVoice(voice))
        return nullptr;
    // Counting is requested only once the core has accepted the voice; a refused one returns above
    // and leaves no work behind.
    if (voice->isLengthEstimated())
        core->countLength(voice, path);
    return std::make_shared<Sound>(core, voice);
}

bool SoundEngine::hasLostDevice() const
{
    return core->hasLostDevice();
}
