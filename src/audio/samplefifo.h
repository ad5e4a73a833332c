#pragma once

#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

// The decoded stereo frames of one sound, about a second ahead of the mixer:
// the decoder thread writes, the mixer thread reads. A seek empties it at
// once and starts a new generation; frames the decoder made for an older
// generation are refused, so nothing from before the seek is heard.
class SampleFifo
{
public:
    explicit SampleFifo(int capacityFrames);

    // Decoder side.
    int freeFrames() const;
    bool write(const float *stereo, int frames, quint64 generation);
    void markEnd(quint64 generation);
    // The frame to seek to when a seek came after `generation` (which then
    // becomes the new generation).
    std::optional<qint64> takeSeek(quint64 &generation);

    // Mixer side: up to `frames` frames, waiting at most `patience` for the
    // decoder to deliver them.
    int read(float *stereo, int frames, std::chrono::milliseconds patience);
    // The decoder reached the end and every frame was read.
    bool isDrained() const;

    // Any thread.
    void seek(qint64 frame);

private:
    int capacity() const;

    mutable std::mutex mutex;
    std::condition_variable filled;
    std::vector<float> samples;
    int readFrame = 0;
    int count = 0;
    quint64 generation = 0;
    qint64 seekTarget = 0;
    bool endOfStream = false;
};
