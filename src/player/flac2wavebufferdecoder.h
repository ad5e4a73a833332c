#pragma once

#include "scanreader.h"

#include <QString>

#include <vector>

// The FLAC stream of the waveform scan, decoded block by block into 16-bit
// stereo pairs through the engine's own FLAC decoder: any bit depth scaled to
// 16 bits, a mono stream heard on both sides, channels 0 and 1 of more. It
// keeps the last decoded block and which frames it holds. One thread.
class Flac2WaveBufferDecoder
{
public:
    // What the scan needs of the stream's STREAMINFO; all 0 when the file
    // holds no FLAC stream. The total is what can be decoded: a file cut
    // short counts the frames it still holds.
    struct StreamInfo
    {
        int sampleRate = 0;
        int channels = 0;
        quint64 totalSamples = 0;
    };

    // Frames decoded per block.
    static constexpr int blockFrames = 4096;

    explicit Flac2WaveBufferDecoder(const QString &path);

    bool isOpen() const { return reader.isOpen(); }
    StreamInfo streamInfo() const;
    // Decodes the next block into the buffer; false at the end of the stream.
    bool processSingle();
    // Back to the stream's start, with nothing buffered.
    void reset();

    qint64 firstFrame() const { return first; }
    qint64 endFrame() const { return end; }
    // The buffered block, two values per frame.
    const qint16 *buffer() const { return pairs.data(); }

private:
    ScanReader reader;
    std::vector<qint16> pairs;
    qint64 first = 0;
    qint64 end = 0;
};
