#include "audio/sndfiledecoder.h"

#include <QFile>

#include <sndfile.h>

std::unique_ptr<SndfileDecoder> SndfileDecoder::open(const QString &path)
{
    SF_INFO info{};
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return nullptr;
    if (info.channels < 1 || info.samplerate <= 0 || info.frames <= 0) {
        sf_close(file);
        return nullptr;
    }
    return std::unique_ptr<SndfileDecoder>(new SndfileDecoder(file, info.channels, info.samplerate, info.frames));
}

SndfileDecoder::SndfileDecoder(SNDFILE *file, int channels, int rate, qint64 length)
    : file(file), channelCount(channels), rate(rate), length(length)
{
}

SndfileDecoder::~SndfileDecoder()
{
    sf_close(file);
}

int SndfileDecoder::channels() const
{
    return channelCount;
}

int SndfileDecoder::sampleRate() const
{
    return rate;
}

qint64 SndfileDecoder::lengthFrames() const
{
    return length;
}

int SndfileDecoder::read(float *interleaved, int frames)
{
    return int(sf_readf_float(file, interleaved, frames));
}

bool SndfileDecoder::seek(qint64 frame)
{
    return sf_seek(file, frame, SEEK_SET) >= 0;
}
