/*
 * Runs the engine on four threads that share the voices. A new voice joins two lists, one for the
 * mixer and one for the decoder, each under its own mutex, so decoding never holds up a mixed
 * block. The mixer sums the voices block by block, wakes the decoder when one runs short and
 * queues those that ended for the event thread. Exact lengths are counted on a fourth thread.
 * Shutdown raises one flag, wakes the sleepers, joins the threads and only then empties the shared
 * lists.
 */
#include "audio/enginecore.h"

#include <algorithm>
#include <optional>

namespace {
// Everything that gives the decoder work wakes it; the nap is only a
// safety net, long enough that an idle engine costs nothing to speak of.
constexpr std::chrono::milliseconds decoderNap{250};

// The next item of a queue fed under `mutex`, waited for; none once the
// engine quits.
template<typename Item>
std::optional<Item> nextOf(std::deque<Item> &queue, std::mutex &mutex, std::condition_variable &wanted,
                           const std::atomic<bool> &quitting)
{
    std::unique_lock lock(mutex);
    wanted.wait(lock, [&] { return quitting || !queue.empty(); });
    // Tested before the queue, so items still waiting at shutdown are dropped, not handled.
    if (quitting)
        return std::nullopt;
    Item item = std::move(queue.front());
    queue.pop_front();
    return item;
}
} // namespace

EngineCore::EngineCore(std::unique_ptr<AudioOutput> audioOutput)
    : output(std::move(audioOutput)), rate(output->sampleRate()), peakMeter(std::make_shared<PeakMeter>())
{
}

EngineCore::~EngineCore()
{
    shutdown();
}

void EngineCore::start()
{
    mixerThread = std::thread(&EngineCore::runMixer, this);
    decoderThread = std::thread(&EngineCore::runDecoder, this);
    eventThread = std::thread(&EngineCore::runEvents, this);
    counterThread = std::thread(&EngineCore::runCounter, this);
}

void EngineCore::shutdown()
{
    {
        // Callers that add voices or sources test `closed` under this same mutex, so they are
        // refused from here on. A second call returns at once.
        const std::lock_guard lock(mutex);
        if (closed)
            return;
        closed = true;
    }
    quitting = true;
    output->close();
    wakeDecoder();
    {
        // Notifying under the lock closes a gap: a thread that has just read `quitting` as false
        // still holds the mutex until it sleeps, so it cannot miss this call.
        const std::lock_guard lock(eventMutex);
        eventWanted.notify_all();
    }
    {
        const std::lock_guard lock(countMutex);
        countWanted.notify_all();
    }
    // A thread is not joinable when start() was never called, so the destructor works for an
    // engine that never ran.
    for (std::thread *thread : {&mixerThread, &decoderThread, &eventThread, &counterThread})
        if (thread->joinable())
            thread->join();
    // Destroyed only after the join, since the mixer uses it without a lock.
    output.reset();
    // Swapped out so that detach() runs with `mutex` free.
    std::vector<std::shared_ptr<Voice>> ended;
    {
        const std::lock_guard lock(mutex);
        ended.swap(voices);
        sources.clear();
    }
    for (const std::shared_ptr<Voice> &voice : ended)
        voice->detach();
    {
        const std::lock_guard lock(decodeMutex);
        decodeList.clear();
    }
    {
        const std::lock_guard lock(eventMutex);
        events.clear();
    }
    {
        const std::lock_guard lock(countMutex);
        counts.clear();
    }
    peakMeter->detach();
}

int EngineCore::sampleRate() const
{
    return rate;
}

std::shared_ptr<PeakMeter> EngineCore::meter() const
{
    return peakMeter;
}

bool EngineCore::addVoice(const std::shared_ptr<Voice> &voice)
{
    {
        const std::lock_guard lock(mutex);
        if (closed)
            return false;
        voices.push_back(voice);
    }
    {
        const std::lock_guard lock(decodeMutex);
        decodeList.push_back(voice);
    }
    wakeDecoder();
    return true;
}

void EngineCore::releaseVoice(const std::shared_ptr<Voice> &voice)
{
    // Retired first: the decoder drops the voice from its list on its next pass, and a length
    // count under way for it is cancelled. Taking `mutex` then waits out a block being mixed.
    voice->retire();
    {
        const std::lock_guard lock(mutex);
        voices.erase(std::remove(voices.begin(), voices.end(), voice), voices.end());
    }
    wakeDecoder();
}

void EngineCore::stopAll()
{
    const std::lock_guard lock(mutex);
    for (const std::shared_ptr<Voice> &voice : voices)
        voice->stop();
}

void EngineCore::wakeDecoder()
{
    {
        // The flag keeps a wake that comes while the decoder is busy; a bare notify would be lost,
        // and the decoder would sleep out its nap.
        const std::lock_guard lock(decodeMutex);
        decodeSignalled = true;
    }
    decodeWanted.notify_one();
}

void EngineCore::countLength(const std::shared_ptr<Voice> &voice, const QString &path)
{
    {
        const std::lock_guard lock(countMutex);
        counts.push_back({voice, path});
    }
    countWanted.notify_one();
}

quint64 EngineCore::addSource(PcmData data)
{
    const std::lock_guard lock(mutex);
    if (closed)
        return 0;
    for (const auto &entry : sources)
        if (entry.second.name == data.name)
            return 0;
    // Ids start at 1, which leaves 0 free to mean failure.
    sources.emplace(++lastSourceId, std::move(data));
    return lastSourceId;
}

bool EngineCore::findSource(quint64 id, PcmData &data) const
{
    const std::lock_guard lock(mutex);
    const auto found = sources.find(id);
    if (found == sources.end())
        return false;
    // Copies the entry but shares its samples, which therefore outlive the removal of the source.
    data = found->second;
    return true;
}

void EngineCore::removeSource(quint64 id)
{
    const std::lock_guard lock(mutex);
    sources.erase(id);
    stopVoicesOf(id);
}

void EngineCore::removeAllSources()
{
    const std::lock_guard lock(mutex);
    for (const auto &entry : sources)
        stopVoicesOf(entry.first);
    sources.clear();
}

// The caller holds `mutex`, which is not recursive, so it must not be locked again here.
void EngineCore::stopVoicesOf(quint64 sourceId)
{
    for (const std::shared_ptr<Voice> &voice : voices)
        if (voice->sourceId() == sourceId)
            voice->stop();
}

// A sound scheduled to start after another is mixed after all the others,
// so one that ends in this block starts the next within the same block.
void EngineCore::runMixer()
{
    std::vector<float> mix(2 * blockFrames);
    std::vector<std::shared_ptr<Voice>> ended;
    std::vector<Voice *> waiting;
    const bool waitForDecoder = !output->isRealTime();
    qint64 clock = 0;
    while (!quitting) {
        const int frames = output->waitForSpace(blockFrames);
        // Nothing to fill: go round again, which also tests `quitting`.
        if (frames <= 0)
            continue;
        std::fill(mix.begin(), mix.end(), 0.0f);
        bool decodingWanted = false;
        {
            const std::lock_guard lock(mutex);
            const auto mixVoice = [&](const std::shared_ptr<Voice> &voice) {
                const Voice::Mixed mixed = voice->mixInto(mix.data(), frames, clock, waitForDecoder);
                if (mixed == Voice::Mixed::Ended)
                    ended.push_back(voice);
                return mixed;
            };
            for (const std::shared_ptr<Voice> &voice : voices) {
                // Raw pointers are enough, as `voices` cannot change while the lock is held.
                if (mixVoice(voice) == Voice::Mixed::Waiting)
                    waiting.push_back(voice.get());
                decodingWanted = decodingWanted || voice->needsDecoding();
            }
            // Each waiting voice gets one more try, now that the others have been mixed. If it
            // still waits, the result is ignored and the next block tries again.
            for (const std::shared_ptr<Voice> &voice : voices)
                if (std::find(waiting.begin(), waiting.end(), voice.get()) != waiting.end())
                    mixVoice(voice);
            waiting.clear();
        }
        clock += frames;
        // Metered before the clamp, so overload shows: two voices at 0.8 and 0.7 are recorded as
        // 1.5 but written as 1.0.
        peakMeter->record(mix.data(), frames);
        for (int i = 0; i < 2 * frames; ++i)
            mix[size_t(i)] = std::clamp(mix[size_t(i)], -1.0f, 1.0f);
        output->write(mix.data(), frames);
        if (output->hasFailed())
            deviceLost = true;
        // Handed over so that stop receivers never run on the mixer thread. The voice itself stays
        // in `voices` until it is released.
        if (!ended.empty()) {
            {
                const std::lock_guard lock(eventMutex);
                events.insert(events.end(), ended.begin(), ended.end());
            }
            ended.clear();
            eventWanted.notify_one();
        }
        if (decodingWanted)
            wakeDecoder();
    }
}

std::vector<std::shared_ptr<Voice>> EngineCore::decodingVoices()
{
    std::unique_lock lock(decodeMutex);
    decodeList.erase(std::remove_if(decodeList.begin(), decodeList.end(),
                                    [](const std::shared_ptr<Voice> &voice) { return voice->isRetired(); }),
                     decodeList.end());
    // A copy, so that decoding runs without `decodeMutex` and a wake or a new voice need not wait
    // for it.
    return decodeList;
}

void EngineCore::runDecoder()
{
    while (!quitting) {
        bool worked = false;
        for (const std::shared_ptr<Voice> &voice : decodingVoices())
            worked = voice->decodeAhead() || worked;
        if (worked)
            continue;
        std::unique_lock lock(decodeMutex);
        decodeWanted.wait_for(lock, decoderNap, [&] { return decodeSignalled || quitting; });
        // Cleared under the same lock that sets it, so a later wake counts afresh.
        decodeSignalled = false;
    }
}

void EngineCore::runEvents()
{
    while (const std::optional<std::shared_ptr<Voice>> voice = nextOf(events, eventMutex, eventWanted, quitting))
        (*voice)->deliverStop();
}

void EngineCore::runCounter()
{
    while (const std::optional<Count> count = nextOf(counts, countMutex, countWanted, quitting)) {
        Voice &voice = *count->voice;
        const qint64 frames = Decoder::countLength(count->path, [&] { return quitting || voice.isRetired(); });
        // A cancelled or failed count gives -1, and the voice keeps its estimate.
        if (frames > 0)
            voice.takeExactLength(frames);
    }
}
