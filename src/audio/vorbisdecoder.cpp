#include "audio/vorbisdecoder.h"

#include "audio/oggpages.h"

#include <algorithm>
#include <limits>
#include <vector>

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

VorbisDecoder::VorbisDecoder(const QString &path)
    : source(path)
{
}

std::unique_ptr<VorbisDecoder> VorbisDecoder::open(const QString &path, Counting counting)
{
    std::unique_ptr<VorbisDecoder> decoder(new VorbisDecoder(path));
    const qint64 intactLength = oggIntactLength(path);
    decoder->intact = intactLength >= 0;
    decoder->sourceLength = decoder->intact ? intactLength : decoder->source.size();
    if (!decoder->source.open(QIODevice::ReadOnly) || !decoder->openFile())
        return nullptr;
    const vorbis_info *info = ov_info(&decoder->file, 0);
    const int channels = info->channels;
    const int rate = int(info->rate);
    decoder->setFormat(channels, rate, playableLength(decoder->file));
    // A damaged file's granule positions count the samples of lost pages too.
    if (!decoder->intact && counting == Counting::Later && decoder->hasUsableFormat())
        decoder->markLengthEstimated();
    else if (!decoder->intact)
        decoder->setFormat(channels, rate, decoder->countedLength());
    return decoder->hasUsableFormat() ? std::move(decoder) : nullptr;
}

VorbisDecoder::~VorbisDecoder()
{
    if (opened)
        ov_clear(&file);
}

// Opened at the first sample; false when the file is no Ogg Vorbis file.
bool VorbisDecoder::openFile()
{
    position = 0;
    ended = false;
    // On failure ov_open_callbacks has cleaned up after itself; the source
    // stays ours.
    const ov_callbacks callbacks{&VorbisDecoder::readSource, &VorbisDecoder::seekSource, nullptr,
                                 &VorbisDecoder::tellSource};
    opened = source.seek(0) && ov_open_callbacks(this, &file, nullptr, 0, callbacks) == 0;
    // Right after opening a chain libvorbisfile names the wrong link for the
    // first samples it gives; after a raw seek to the start (which reads only
    // fresh pages, safe on any file) it names the right one.
    return opened && ov_info(&file, 0) && (ov_streams(&file) < 2 || ov_raw_seek(&file, 0) == 0);
}

size_t VorbisDecoder::readSource(void *into, size_t size, size_t count, void *self)
{
    VorbisDecoder &decoder = *static_cast<VorbisDecoder *>(self);
    const qint64 wanted = std::min(qint64(size * count), decoder.sourceLength - decoder.source.pos());
    const qint64 got = size > 0 && wanted > 0 ? decoder.source.read(static_cast<char *>(into), wanted) : 0;
    return got > 0 ? size_t(got) / size : 0;
}

int VorbisDecoder::seekSource(void *self, ogg_int64_t offset, int whence)
{
    VorbisDecoder &decoder = *static_cast<VorbisDecoder *>(self);
    const qint64 base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? decoder.source.pos() : decoder.sourceLength;
    const qint64 to = base + offset;
    return to >= 0 && to <= decoder.sourceLength && decoder.source.seek(to) ? 0 : -1;
}

long VorbisDecoder::tellSource(void *self)
{
    return long(static_cast<VorbisDecoder *>(self)->source.pos());
}

bool VorbisDecoder::reopen()
{
    if (opened)
        ov_clear(&file);
    const bool same = openFile() && ov_info(&file, 0)->channels == channels() && ov_info(&file, 0)->rate == sampleRate();
    ended = !same;
    return same;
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
    position += filled;
    return filled;
}

// A seek that fails leaves the decoder where it was.
bool VorbisDecoder::seek(qint64 frame)
{
    if (!mayHold(frame))
        return false;
    const qint64 from = position;
    if (moveTo(frame))
        return true;
    ended = !moveTo(from);
    return false;
}

bool VorbisDecoder::moveTo(qint64 frame)
{
    if (!intact)
        return decodeTo(frame);
    if (!opened || ov_pcm_seek(&file, ogg_int64_t(frame)) != 0)
        return false;
    position = frame;
    ended = false;
    return true;
}

bool VorbisDecoder::decodeTo(qint64 frame, const Cancelled &cancelled)
{
    if (frame < position && !reopen())
        return false;
    constexpr int chunkFrames = 4096;
    std::vector<float> scratch(size_t(chunkFrames) * size_t(channels()));
    while (position < frame && !(cancelled && cancelled()))
        if (read(scratch.data(), int(std::min<qint64>(chunkFrames, frame - position))) == 0)
            break;
    return position == frame;
}

// Every sample that decodes.
qint64 VorbisDecoder::countFrames(const Cancelled &cancelled)
{
    decodeTo(std::numeric_limits<qint64>::max(), cancelled);
    return ended ? position : -1;
}

// Counted, and the decoder back at the first sample; 0 when it cannot go
// back.
qint64 VorbisDecoder::countedLength()
{
    const qint64 counted = countFrames({});
    return counted >= 0 && reopen() ? counted : 0;
}
