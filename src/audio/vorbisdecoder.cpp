#include "audio/vorbisdecoder.h"

#include <QFile>

std::unique_ptr<VorbisDecoder> VorbisDecoder::open(const QString &path)
{
    std::unique_ptr<VorbisDecoder> decoder(new VorbisDecoder);
    // On failure ov_fopen has cleaned up after itself.
    if (ov_fopen(QFile::encodeName(path).constData(), &decoder->file) != 0)
        return nullptr;
    decoder->opened = true;
    const vorbis_info *info = ov_info(&decoder->file, -1);
    decoder->length = ov_pcm_total(&decoder->file, -1);
    if (!info || info->channels < 1 || info->rate <= 0 || decoder->length <= 0)
        return nullptr;
    decoder->channelCount = info->channels;
    decoder->rate = int(info->rate);
    return decoder;
}

VorbisDecoder::~VorbisDecoder()
{
    if (opened)
        ov_clear(&file);
}

int VorbisDecoder::channels() const
{
    return channelCount;
}

int VorbisDecoder::sampleRate() const
{
    return rate;
}

qint64 VorbisDecoder::lengthFrames() const
{
    return length;
}

int VorbisDecoder::read(float *interleaved, int frames)
{
    int filled = 0;
    while (!ended && filled < frames) {
        float **planes = nullptr;
        int section = 0;
        const long got = ov_read_float(&file, &planes, frames - filled, &section);
        if (got == OV_HOLE)
            continue;
        const vorbis_info *info = ov_info(&file, section);
        // A chained stream that changes its layout is cut there.
        if (got <= 0 || !info || info->channels != channelCount || info->rate != rate) {
            ended = true;
            break;
        }
        for (long i = 0; i < got; ++i)
            for (int c = 0; c < channelCount; ++c)
                interleaved[(filled + i) * channelCount + c] = planes[c][i];
        filled += int(got);
    }
    return filled;
}

bool VorbisDecoder::seek(qint64 frame)
{
    ended = ov_pcm_seek(&file, ogg_int64_t(frame)) != 0;
    return !ended;
}
