/*
 * A ring buffer of interleaved stereo frames under one mutex: readFrame is the oldest frame, count
 * the number held, and the write place follows from both. The writer passes the generation it last
 * got from takeSeek(); seek() raises the current one, so writes and end marks are refused until
 * the writer has taken the new target.
 */
#include "audio/samplefifo.h"

#include <algorithm>
#include <cstring>

SampleFifo::SampleFifo(int capacityFrames)
    : samples(size_t(capacityFrames) * 2)
{
}

int SampleFifo::capacity() const
{
    return int(samples.size() / 2);
}

int SampleFifo::freeFrames() const
{
    const std::lock_guard lock(mutex);
    return capacity() - count;
}

bool SampleFifo::write(const float *stereo, int frames, quint64 writerGeneration)
{
    {
        const std::lock_guard lock(mutex);
        // All or nothing: a block larger than the free space is refused whole, with the same false
        // as an outdated generation.
        if (writerGeneration != generation || frames > capacity() - count)
            return false;
        int writeFrame = (readFrame + count) % capacity();
        int left = frames;
        while (left > 0) {
            // With capacity 8, readFrame 6 and count 1, writing 3 frames starts at 7: one frame
            // fits before the end, the other two go to 0 and 1.
            const int run = std::min(left, capacity() - writeFrame);
            std::memcpy(samples.data() + 2 * writeFrame, stereo, sizeof(float) * 2 * size_t(run));
            stereo += 2 * run;
            left -= run;
            writeFrame = (writeFrame + run) % capacity();
        }
        count += frames;
    }
    filled.notify_all();
    return true;
}

void SampleFifo::markEnd(quint64 writerGeneration)
{
    {
        const std::lock_guard lock(mutex);
        if (writerGeneration != generation)
            return;
        endOfStream = true;
    }
    filled.notify_all();
}

std::optional<qint64> SampleFifo::takeSeek(quint64 &writerGeneration)
{
    const std::lock_guard lock(mutex);
    if (writerGeneration == generation)
        return std::nullopt;
    // Several seeks between two calls merge into one, as only the latest target is kept.
    writerGeneration = generation;
    return seekTarget;
}

int SampleFifo::read(float *stereo, int frames, std::chrono::milliseconds patience)
{
    std::unique_lock lock(mutex);
    // Running out of patience is no error: the read then takes what is there, possibly nothing.
    if (patience.count() > 0)
        filled.wait_for(lock, patience, [&] { return count >= frames || endOfStream; });
    const int take = std::min(frames, count);
    int left = take;
    while (left > 0) {
        const int run = std::min(left, capacity() - readFrame);
        std::memcpy(stereo, samples.data() + 2 * readFrame, sizeof(float) * 2 * size_t(run));
        stereo += 2 * run;
        left -= run;
        readFrame = (readFrame + run) % capacity();
    }
    count -= take;
    return take;
}

bool SampleFifo::isDrained() const
{
    const std::lock_guard lock(mutex);
    return endOfStream && count == 0;
}

void SampleFifo::seek(qint64 frame)
{
    const std::lock_guard lock(mutex);
    // Raised under the same lock that empties the buffer, or an old block could slip in between.
    ++generation;
    seekTarget = frame;
    readFrame = 0;
    count = 0;
    endOfStream = false;
}
