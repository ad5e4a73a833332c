#include "audio/flacdecoder.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace {

// A FLAC stream counts its samples in 36 bits.
constexpr qint64 maximumFrames = (qint64(1) << 36) - 1;

} // namespace

std::unique_ptr<FlacDecoder> FlacDecoder::open(const QString &path)
{
    FLAC__StreamDecoder *raw = FLAC__stream_decoder_new();
    if (!raw)
        return nullptr;
    std::unique_ptr<FlacDecoder> decoder(new FlacDecoder(raw));
    FLAC__stream_decoder_set_md5_checking(raw, false);
    if (FLAC__stream_decoder_init_file(raw, QFile::encodeName(path).constData(), &FlacDecoder::writeFrame,
                                       &FlacDecoder::keepStreamInfo, &FlacDecoder::noteError, decoder.get())
        != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return nullptr;
    if (!decoder->readStreamInfo())
        return nullptr;
    return decoder;
}

FlacDecoder::FlacDecoder(FLAC__StreamDecoder *decoder)
    : decoder(decoder)
{
}

FlacDecoder::~FlacDecoder()
{
    FLAC__stream_decoder_finish(decoder);
    FLAC__stream_decoder_delete(decoder);
}

// A file is taken only when its first audio frame decodes as well.
bool FlacDecoder::readStreamInfo()
{
    if (!FLAC__stream_decoder_process_until_end_of_metadata(decoder) || channels() < 1 || sampleRate() <= 0
        || bitsPerSample < 4 || bitsPerSample > 32)
        return false;
    decodeNextFrame();
    if (pending.size() == pendingRead)
        return false;
    setFormat(channels(), sampleRate(), measuredLength());
    return hasUsableFormat() && seekTo(0);
}

// The header's total is what the encoder meant to write: a file cut short
// holds less, and a streaming encoder writes none at all (0). The true length
// is one past the last sample a seek can reach; the header's last sample is
// tried first, so a whole file costs one seek.
qint64 FlacDecoder::measuredLength()
{
    const qint64 claimed = lengthFrames();
    if (claimed > 0 && seekTo(claimed - 1))
        return claimed;
    qint64 reachable = 0;     // the first frame has decoded
    qint64 unreachable = claimed > 0 ? claimed - 1 : -1;
    for (qint64 step = sampleRate(); unreachable < 0; step *= 2) {
        if (reachable + step >= maximumFrames || !seekTo(reachable + step))
            unreachable = std::min(reachable + step, maximumFrames);
        else
            reachable += step;
    }
    while (unreachable - reachable > 1) {
        const qint64 middle = reachable + (unreachable - reachable) / 2;
        (seekTo(middle) ? reachable : unreachable) = middle;
    }
    return reachable + 1;
}

void FlacDecoder::decodeNextFrame()
{
    if (!FLAC__stream_decoder_process_single(decoder)
        || FLAC__stream_decoder_get_state(decoder) >= FLAC__STREAM_DECODER_END_OF_STREAM)
        ended = true;
}

FLAC__StreamDecoderWriteStatus FlacDecoder::writeFrame(const FLAC__StreamDecoder *, const FLAC__Frame *frame,
                                                       const FLAC__int32 *const buffer[], void *self)
{
    auto *flac = static_cast<FlacDecoder *>(self);
    const int channels = flac->channels();
    if (int(frame->header.channels) != channels)
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    const float scale = 1.0f / float(1u << (flac->bitsPerSample - 1));
    const unsigned blockSize = frame->header.blocksize;
    flac->pending.erase(flac->pending.begin(), flac->pending.begin() + qsizetype(flac->pendingRead));
    flac->pendingRead = 0;
    const size_t start = flac->pending.size();
    flac->pending.resize(start + size_t(blockSize) * size_t(channels));
    float *out = flac->pending.data() + start;
    for (unsigned i = 0; i < blockSize; ++i)
        for (int c = 0; c < channels; ++c)
            *out++ = float(buffer[c][i]) * scale;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void FlacDecoder::keepStreamInfo(const FLAC__StreamDecoder *, const FLAC__StreamMetadata *metadata, void *self)
{
    if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO)
        return;
    auto *flac = static_cast<FlacDecoder *>(self);
    const FLAC__StreamMetadata_StreamInfo &info = metadata->data.stream_info;
    flac->setFormat(int(info.channels), int(info.sample_rate), qint64(info.total_samples));
    flac->bitsPerSample = int(info.bits_per_sample);
}

// Lost sync or a bad frame: libFLAC skips ahead by itself; a file that
// cannot go on ends through the decoder state.
void FlacDecoder::noteError(const FLAC__StreamDecoder *, FLAC__StreamDecoderErrorStatus, void *)
{
}

int FlacDecoder::read(float *interleaved, int frames)
{
    const size_t channelCount = size_t(channels());
    const size_t wanted = size_t(std::max<qint64>(0, std::min<qint64>(frames, lengthFrames() - position))) * channelCount;
    size_t copied = 0;
    while (copied < wanted) {
        if (pendingRead == pending.size()) {
            if (ended)
                break;
            decodeNextFrame();
            continue;
        }
        const size_t take = std::min(wanted - copied, pending.size() - pendingRead);
        std::memcpy(interleaved + copied, pending.data() + pendingRead, take * sizeof(float));
        copied += take;
        pendingRead += take;
    }
    position += qint64(copied / channelCount);
    return int(copied / channelCount);
}

// A seek that fails leaves the decoder where it was. A length that had to be
// measured does not stop libFLAC from landing beyond it in a damaged file.
bool FlacDecoder::seek(qint64 frame)
{
    if (frame < 0 || frame > lengthFrames())
        return false;
    const qint64 from = position;
    if (frame == lengthFrames()) {
        pending.clear();
        pendingRead = 0;
        position = frame;
        return true;
    }
    if (seekTo(frame))
        return true;
    ended = !seekTo(from);
    return false;
}

bool FlacDecoder::seekTo(qint64 frame)
{
    if (frame < 0)
        return false;
    pending.clear();
    pendingRead = 0;
    ended = false;
    if (FLAC__stream_decoder_seek_absolute(decoder, FLAC__uint64(frame))) {
        position = frame;
        return true;
    }
    if (FLAC__stream_decoder_get_state(decoder) == FLAC__STREAM_DECODER_SEEK_ERROR)
        FLAC__stream_decoder_flush(decoder);
    return false;
}
