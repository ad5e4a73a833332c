#pragma once

#include "flac2wavebufferdecoder.h"

#include <QString>

// Serves the waveform scan 16-bit stereo pairs of a FLAC file by frame
// number, decoding forwards as needed. The scan reads strictly forwards in
// consecutive ranges. One thread.
class FlacScanReader
{
public:
    explicit FlacScanReader(const QString &path);

    // FLAC__STREAM_DECODER_INIT_STATUS_OK when the file opened; the stream
    // information is all 0 when it holds no FLAC stream.
    FLAC__StreamDecoderInitStatus status() const { return initStatus; }
    const FLAC__StreamMetadata_StreamInfo &streamInfo() const { return decoder.streamInfo(); }

    // `valueCount` values of the interleaved pairs from frame `firstFrame`
    // into `target`: the number of values copied, fewer at the end of the
    // stream, 0 when nothing is left; -1 for a frame before the buffered
    // block (the reader cannot go back: it is rewound to the start).
    int readSamples(qint16 *target, qint64 firstFrame, int valueCount);

private:
    int copyFromBlock(qint16 *target, qint64 frame, int valueCount) const;

    Flac2WaveBufferDecoder decoder;
    FLAC__StreamDecoderInitStatus initStatus;
};
