#include "audio/sndfiledecoder.h"

#include <QFile>

#include <sndfile.h>

std::unique_ptr<SndfileDecoder> SndfileDecoder::open(const QString &path)
{
    SF_INFO info{};
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return nullptr;
    std::unique_ptr<SndfileDecoder> decoder(new SndfileDecoder(file));
    decoder->setFormat(info.channels, info.samplerate, info.frames);
    return decoder->hasUsableFormat() ? std::move(decoder) : nullptr;
}

SndfileDecoder::SndfileDecoder(SNDFILE *file)
    : file(file)
{
}

SndfileDecoder::~SndfileDecoder()
{
    sf_close(file);
}

int SndfileDecoder::read(float *interleaved, int frames)
{
    return int(sf_readf_float(file, interleaved, frames));
}

bool SndfileDecoder::seek(qint64 frame)
{
    return sf_seek(file, frame, SEEK_SET) >= 0;
}
