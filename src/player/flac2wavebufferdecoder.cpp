/*
 * Collects what libFLAC delivers through callbacks into one reusable buffer of stereo pairs.
 * decodeNextBlock() drives the decoder, write_callback() fills the buffer and advances the frame
 * range, and that advance tells the loop that a block has come.
 */
#include "flac2wavebufferdecoder.h"

#include "scanreader.h"

#include <algorithm>

namespace {

// A sample of `bits` bits on the 16-bit scale, rounded to the nearest step.
qint16 toSixteenBits(FLAC__int32 sample, int bits)
{
    // 8 bits: 100 * 256 = 25600.
    if (bits <= 16)
        return qint16(sample * (1 << (16 - bits)));
    const int shift = bits - 16;
    // Adding half a step rounds: for 24 bits, 384 becomes (384 + 128) >> 8 = 2. The largest
    // sample, 8388607, would round up to 32768 and wrap to a negative value, hence the cap.
    return qint16(std::min<qint64>((qint64(sample) + (qint64(1) << (shift - 1))) >> shift, 32767));
}

} // namespace

void Flac2WaveBufferDecoder::sizeBufferForLargestBlock()
{
    pairs.resize(std::max(pairs.size(), size_t(info.max_blocksize) * 2));
}

bool Flac2WaveBufferDecoder::decodeNextBlock()
{
    const qint64 before = end;
    while (end == before) {
        // One call may process just a metadata block, so success alone does not mean new samples.
        // A block that arrived before the stop still counts.
        if (!process_single() || get_state() >= FLAC__STREAM_DECODER_END_OF_STREAM)
            return end != before;
    }
    return true;
}

void Flac2WaveBufferDecoder::rewind()
{
    flush();
    reset();
    // first equal to end marks the buffer as empty; its memory and the stream information stay.
    first = 0;
    end = 0;
}

FLAC__StreamDecoderWriteStatus Flac2WaveBufferDecoder::write_callback(const FLAC__Frame *frame,
                                                                      const FLAC__int32 *const buffer[])
{
    const unsigned frames = frame->header.blocksize;
    const int bits = int(frame->header.bits_per_sample);
    const FLAC__int32 *left = buffer[0];
    const FLAC__int32 *right = buffer[frame->header.channels > 1 ? 1 : 0];
    if (pairs.size() < size_t(frames) * 2)
        pairs.resize(size_t(frames) * 2);
    qint16 *out = pairs.data();
    // 16 bits, by far the most common, in a loop the compiler vectorises.
    if (bits == 16) {
        for (unsigned i = 0; i < frames; ++i) {
            out[2 * size_t(i)] = qint16(left[i]);
            out[2 * size_t(i) + 1] = qint16(right[i]);
        }
    } else {
        for (unsigned i = 0; i < frames; ++i) {
            out[2 * size_t(i)] = toSixteenBits(left[i], bits);
            out[2 * size_t(i) + 1] = toSixteenBits(right[i], bits);
        }
    }
    // Positions are counted up from the decoded blocks, not read from the frame headers, so they
    // hold only when decoding began at the start of the stream.
    first = end;
    end += frames;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void Flac2WaveBufferDecoder::metadata_callback(const FLAC__StreamMetadata *metadata)
{
    if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO)
        info = metadata->data.stream_info;
}

// libFLAC goes on past a damaged frame by itself.
void Flac2WaveBufferDecoder::error_callback(FLAC__StreamDecoderErrorStatus status)
{
    qCDebug(lcScanFiles, "Got error callback: %s", FLAC__StreamDecoderErrorStatusString[status]);
}
