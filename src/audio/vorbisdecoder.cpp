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
    if (!info)
        return nullptr;
    decoder->setFormat(info->channels, int(info->rate), ov_pcm_total(&decoder->file, -1));
    return decoder->hasUsableFormat() ? std::move(decoder) : nullptr;
}

VorbisDecoder::~VorbisDecoder()
{
    if (opened)
        ov_clear(&file);
}

int VorbisDecoder::read(float *interleaved, int frames)
{
    const int channelCount = channels();
    int filled = 0;
    while (!ended && filled < frames) {
        float **planes = nullptr;
        int section = 0;
        const long got = ov_read_float(&file, &planes, frames - filled, &section);
        if (got == OV_HOLE)
            continue;
        const vorbis_info *info = ov_info(&file, section);
        // A chained stream that changes its layout is cut there.
        if (got <= 0 || !info || info->channels != channelCount || info->rate != sampleRate()) {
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
