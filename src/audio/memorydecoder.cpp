/*
 * Serves shared 16-bit samples as float frames, with `next` marking the frame the following read
 * starts from.
 */
#include "audio/memorydecoder.h"

#include <algorithm>

MemoryDecoder::MemoryDecoder(std::shared_ptr<const std::vector<qint16>> samples, int channels, int rate)
    : samples(std::move(samples))
{
    // `this->` is needed because the parameter was moved from. An incomplete last frame is
    // dropped: 7 stereo samples give 3 frames.
    setFormat(channels, rate, qint64(this->samples->size()) / channels);
}

int MemoryDecoder::read(float *interleaved, int frames)
{
    const int count = int(std::min<qint64>(frames, lengthFrames() - next));
    const qint16 *from = samples->data() + next * channels();
    for (int i = 0; i < count * channels(); ++i)
        interleaved[i] = float(from[i]) * (1.0f / 32768.0f);
    next += count;
    return count;
}

bool MemoryDecoder::seek(qint64 frame)
{
    if (frame < 0 || frame > lengthFrames())
        return false;
    next = frame;
    return true;
}
