#pragma once

#include "audio/audiooutput.h"
#include "audio/peakmeter.h"
#include "audio/voice.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct PcmData
{
    QString name;
    std::shared_ptr<const std::vector<qint16>> samples;
    int channels = 2;
    int sampleRate = 44100;
};

// The inside of a SoundEngine, shared with the handles it gave out so they
// stay safe after the engine is gone. It runs four threads:
// - the mixer renders every voice under `mutex` and writes to the output
//   with no lock held;
// - the decoder keeps every voice's frames about a second ahead;
// - the event thread tells stop receivers, with no engine lock held;
// - the counter counts the exact length of sounds opened with an estimate,
//   each with a decoder of its own, and hands it to their voices; a count
//   ends early once its sound is released or the engine shuts down.
class EngineCore
{
public:
    explicit EngineCore(std::unique_ptr<AudioOutput> output);
    ~EngineCore();

    void start();
    // Stops the threads, makes every voice inert, closes the output. The
    // meter reads 0 from then on. Safe to call twice.
    void shutdown();

    int sampleRate() const;
    std::shared_ptr<PeakMeter> meter() const;
    bool hasLostDevice() const { return deviceLost; }

    bool addVoice(const std::shared_ptr<Voice> &voice);
    // The voice is no longer rendered when this returns.
    void releaseVoice(const std::shared_ptr<Voice> &voice);
    void stopAll();
    void wakeDecoder();
    // Counts the length of the voice's file on the counter thread.
    void countLength(const std::shared_ptr<Voice> &voice, const QString &path);

    // 0 when the name is taken or the engine is gone.
    quint64 addSource(PcmData data);
    bool findSource(quint64 id, PcmData &data) const;
    // Stops the source's sounds; the mixer no longer reads them when it returns.
    void removeSource(quint64 id);
    void removeAllSources();

private:
    void runMixer();
    void runDecoder();
    void runEvents();
    void runCounter();
    std::vector<std::shared_ptr<Voice>> decodingVoices();
    void stopVoicesOf(quint64 sourceId);

    // 23 ms at 44.1 kHz: short next to a device's buffer, long enough that
    // the mixer wakes seldom.
    static constexpr int blockFrames = 1024;

    std::unique_ptr<AudioOutput> output;
    const int rate;
    const std::shared_ptr<PeakMeter> peakMeter;

    mutable std::mutex mutex;           // voices, sources, closed
    std::vector<std::shared_ptr<Voice>> voices;
    std::map<quint64, PcmData> sources;
    quint64 lastSourceId = 0;
    bool closed = false;

    std::mutex decodeMutex;
    std::condition_variable decodeWanted;
    std::vector<std::shared_ptr<Voice>> decodeList;
    bool decodeSignalled = false;

    std::mutex eventMutex;
    std::condition_variable eventWanted;
    std::deque<std::shared_ptr<Voice>> events;

    struct Count
    {
        std::shared_ptr<Voice> voice;
        QString path;
    };
    std::mutex countMutex;
    std::condition_variable countWanted;
    std::deque<Count> counts;

    std::atomic<bool> quitting{false};
    std::atomic<bool> deviceLost{false};
    std::thread mixerThread;
    std::thread decoderThread;
    std::thread eventThread;
    std::thread counterThread;
};
