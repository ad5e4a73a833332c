#pragma once

#include "flac2wavebufferdecoder.h"

#include <QString>

// Serves the waveform scan 16-bit stereo pairs of a FLAC file by frame
// number, decoding forwards as needed. The scan reads strictly forwards in
// consecutive ranges. One thread.
class FlacScanReader
{
public:
    enum Status { Ok = 0, ErrorOpeningFile = 4 };

    explicit FlacScanReader(const QString &path);

    // Ok also for a file that opened but holds no FLAC stream: its stream
    // information is then all 0.
    Status status() const { return initStatus; }
    Flac2WaveBufferDecoder::StreamInfo streamInfo() const { return decoder.streamInfo(); }

    // `valueCount` values of the interleaved pairs from frame `firstFrame`
    // into `target`: the number of values copied, fewer at the end of the
    // stream, 0 when nothing is left; -1 for a frame before the buffered
    // block (the reader cannot go back: it is rewound to the start).
    int readSamples(qint16 *target, qint64 firstFrame, int valueCount);

private:
    int copyFromBlock(qint16 *target, qint64 frame, int valueCount) const;

    Flac2WaveBufferDecoder decoder;
    Status initStatus;
};
