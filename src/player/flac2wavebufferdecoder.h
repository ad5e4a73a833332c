#pragma once

#include <FLAC++/decoder.h>

#include <QtGlobal>

#include <vector>

// libFLAC's file decoder for the waveform scan: it keeps the stream's
// STREAMINFO and turns each decoded block into 16-bit stereo pairs, any depth
// scaled to 16 bits (24-bit down, 8-bit up), a mono stream heard on both
// sides, channels 0 and 1 of more. It holds the last block and which frames
// it covers. One thread; libFLAC calls back on it.
class Flac2WaveBufferDecoder : public FLAC::Decoder::File
{
public:
    const FLAC__StreamMetadata_StreamInfo &streamInfo() const { return info; }

    // Room for the stream's largest block, as its STREAMINFO gives it.
    void sizeBufferForLargestBlock();
    // Decodes on until a block has come; false at the end of the stream or
    // when decoding fails.
    bool decodeNextBlock();
    // Back to the start of the stream, nothing buffered.
    void rewind();

    qint64 firstFrame() const { return first; }
    qint64 endFrame() const { return end; }
    // The buffered block, two values per frame.
    const qint16 *buffer() const { return pairs.data(); }

protected:
    FLAC__StreamDecoderWriteStatus write_callback(const FLAC__Frame *frame, const FLAC__int32 *const buffer[]) override;
    void metadata_callback(const FLAC__StreamMetadata *metadata) override;
    void error_callback(FLAC__StreamDecoderErrorStatus status) override;

private:
    FLAC__StreamMetadata_StreamInfo info{};
    qint64 first = 0;
    qint64 end = 0;
    std::vector<qint16> pairs;
};
