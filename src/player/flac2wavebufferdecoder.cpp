#include "flac2wavebufferdecoder.h"

Flac2WaveBufferDecoder::Flac2WaveBufferDecoder(const QString &path)
    : reader(path), pairs(size_t(blockFrames) * 2)
{
}

Flac2WaveBufferDecoder::StreamInfo Flac2WaveBufferDecoder::streamInfo() const
{
    StreamInfo info;
    if (!reader.isOpen())
        return info;
    info.sampleRate = reader.sampleRate();
    info.channels = reader.channels();
    info.totalSamples = quint64(reader.lengthFrames());
    return info;
}

bool Flac2WaveBufferDecoder::processSingle()
{
    const int values = reader.readPairs(pairs.data(), blockFrames);
    if (values <= 0)
        return false;
    first = end;
    end += values / 2;
    return true;
}

void Flac2WaveBufferDecoder::reset()
{
    reader.rewind();
    first = 0;
    end = 0;
}
