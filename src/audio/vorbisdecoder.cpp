#include "audio/vorbisdecoder.h"

#include <QFile>

namespace {

// A chained stream plays up to the first link of another layout (read()
// ends there), so only the links before it count.
qint64 playableLength(OggVorbis_File &file)
{
    const vorbis_info *first = ov_info(&file, 0);
    qint64 total = 0;
    for (int link = 0; first && link < ov_streams(&file); ++link) {
        const vorbis_info *info = ov_info(&file, link);
        const ogg_int64_t frames = ov_pcm_total(&file, link);
        if (!info || info->channels != first->channels || info->rate != first->rate || frames < 0)
            break;
        total += frames;
    }
    return total;
}

} // namespace

std::unique_ptr<VorbisDecoder> VorbisDecoder::open(const QString &path)
{
    std::unique_ptr<VorbisDecoder> decoder(new VorbisDecoder);
    // On failure ov_fopen has cleaned up after itself.
    if (ov_fopen(QFile::encodeName(path).constData(), &decoder->file) != 0)
        return nullptr;
    decoder->opened = true;
    const vorbis_info *info = ov_info(&decoder->file, 0);
    if (!info)
        return nullptr;
    decoder->setFormat(info->channels, int(info->rate), playableLength(decoder->file));
    // Right after opening a chain libvorbisfile names the wrong link for the
    // first samples it gives; from a seek it names the right one.
    if (ov_streams(&decoder->file) > 1 && ov_pcm_seek(&decoder->file, 0) != 0)
        return nullptr;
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

// A seek that fails leaves the decoder where it was.
bool VorbisDecoder::seek(qint64 frame)
{
    const ogg_int64_t from = ov_pcm_tell(&file);
    if (frame >= 0 && frame <= lengthFrames() && ov_pcm_seek(&file, ogg_int64_t(frame)) == 0) {
        ended = false;
        return true;
    }
    if (from >= 0 && ov_pcm_tell(&file) != from)
        ended = ov_pcm_seek(&file, from) != 0;
    return false;
}
