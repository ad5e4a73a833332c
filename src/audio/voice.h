#pragma once

#include "audio/compressor.h"
#include "audio/decoder.h"
#include "audio/resampler.h"
#include "audio/samplefifo.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// One playing (or paused) sound inside an engine: its decoder, the decoded
// frames ahead of the mixer, resampler, compressor, volume and pan. Three
// threads meet here: callers change its state under `mutex`, the mixer renders
// it under `mutex`, and the decoder thread touches only the decoder, its own
// scratch and the fifo (which has its own lock), so it never waits for either.
class Voice
{
public:
    using StopReceiver = std::function<void()>;

    struct Setup
    {
        int outputRate = 44100;
        bool looped = false;
        bool paused = true;
        bool withEffects = false;
        quint64 sourceId = 0;       // the PCM source played, 0 for a file
    };

    Voice(std::unique_ptr<Decoder> decoder, const Setup &setup);

    // Caller side.
    void setPaused(bool paused);
    bool isPaused() const;
    void stop();
    bool isFinished() const;
    void setVolume(float volume);
    float volume() const;
    void setPan(float pan);
    float pan() const;
    void setSpeed(float speed);
    float speed() const;
    qint64 positionMs() const;
    void setPositionMs(qint64 ms);
    qint64 lengthMs() const;
    bool isLengthEstimated() const;
    // Counting thread: the exact length of a voice opened with an estimate.
    void takeExactLength(qint64 frames);
    // Where the sound ends as if its file ended there; negative: the file's end.
    void setEndPositionMs(qint64 ms);
    qint64 endPositionMs() const;
    // Stays paused until `previous` has played to its end, then starts
    // `gapFrames` output frames after that end. setPaused and stop cancel it;
    // a voice that plays already goes on as it is.
    void startAfter(std::shared_ptr<Voice> previous, qint64 gapFrames);
    // In one step with the mixer: a voice still paused takes the position
    // (sought only when it stands elsewhere), volume and pan and is
    // scheduled as by startAfter. False, and nothing changed, once it plays.
    bool armStart(qint64 positionMs, float volume, float pan, std::shared_ptr<Voice> previous, qint64 gapFrames);
    bool isStartPending() const;
    bool hasEffects() const;
    bool enableCompressor(const CompressorSettings &settings);
    void disableCompressor();
    bool isCompressorEnabled() const;
    CompressorSettings compressorSettings() const;
    quint64 sourceId() const;

    // Returns once the old receiver can no longer be called.
    void setStopReceiver(StopReceiver receiver);
    // Engine side: the sound played to its end; tells the receiver, if any.
    void deliverStop();

    // The caller dropped its last handle: no receiver is called any more and
    // the decoder thread lets go of it.
    void retire();
    bool isRetired() const;
    // The engine is gone: the voice is inert from now on.
    void detach();
    bool isDetached() const;

    enum class Mixed { Nothing, Played, Waiting, Ended };
    // Mixer thread: adds this voice's next frames into `mix`, whose first
    // frame is frame `clock` of the output. Waiting: a scheduled start whose
    // moment is not known yet. Ended exactly once, when a sound that does not
    // loop has played to its end (or to its end position).
    Mixed mixInto(float *mix, int frames, qint64 clock, bool waitForDecoder);
    // The output frame after the last one it played; -1 until it ended.
    qint64 endedAtClock() const;

    // Decoder thread: decodes one chunk ahead when there is room. True when
    // it did some work.
    bool decodeAhead();
    // Less than half a buffer ahead: time to wake the decoder.
    bool needsDecoding() const;

private:
    enum class State { Playing, Stopped, Finished, Detached };

    qint64 sourceFrameAt(qint64 ms) const;
    qint64 lastFrame() const;
    void placeAtEnd();
    void seekTo(qint64 frame);
    bool canBeScheduledAfter(const Voice *previous) const;
    bool scheduleStart(std::shared_ptr<Voice> previous, qint64 gapFrames);
    double sourceFramesPerOutputFrame() const;
    qint64 scheduledStartClock() const;
    int framesBeforeEnd(int frames, double step) const;
    void cancelScheduledStart();
    int pullSource(float *stereo, int frames, std::chrono::milliseconds patience);
    int readFromFifo(float *stereo, int frames);
    void aimGains();
    void addWithGains(float *mix, const float *frames, int count);
    void finish();
    void toStereo(int frames);

    // Fixed at creation.
    const int outputRate;
    const int sourceRate;
    const bool looped;
    const bool withEffects;
    const quint64 source;
    const int rampFrames;
    const int fifoCapacity;

    mutable std::mutex mutex;
    // Until the exact length is known nothing ends the sound but its
    // decoder's end (or the end position): the estimate bounds nothing.
    qint64 lengthFrames;
    bool lengthEstimated;
    State state = State::Playing;
    bool paused;
    float volumeValue = 1.0f;
    float panValue = 0.0f;
    float speedValue = 1.0f;
    double positionFrames = 0.0;
    qint64 endFrame = -1;
    bool startPending = false;
    std::shared_ptr<Voice> startsAfter;
    qint64 startGapFrames = 0;
    bool resampling = false;
    bool compressing = false;
    Compressor compressor;
    float currentGains[2] = {1.0f, 1.0f};
    float targetGains[2] = {1.0f, 1.0f};
    float gainSteps[2] = {0.0f, 0.0f};
    int rampLeft = 0;
    std::chrono::milliseconds patience{0};
    std::vector<float> scratch;

    SampleFifo fifo;
    Resampler resampler;

    // Decoder thread only (and the engine once that thread has ended).
    std::unique_ptr<Decoder> decoder;
    quint64 decodeGeneration = 0;
    bool decoderEnded = false;
    std::vector<float> nativeChunk;
    std::vector<float> stereoChunk;
    // The exact length on its way to the decoder; -1: none.
    std::atomic<qint64> exactLengthForDecoder{-1};

    std::atomic<qint64> endClock{-1};
    std::atomic<bool> retired{false};
    std::atomic<bool> active{true};
    mutable std::recursive_mutex receiverMutex;
    StopReceiver receiver;
};
