/*
 * Maps a requested frame range onto the decoder's single buffered block, decoding onwards until
 * the range is filled or the stream ends.
 */
#include "flacscanreader.h"

#include <QFile>

#include <algorithm>
#include <cstring>

FlacScanReader::FlacScanReader(const QString &path)
{
    decoder.set_md5_checking(false);
    initStatus = decoder.init(QFile::encodeName(path).constData());
    if (initStatus == FLAC__STREAM_DECODER_INIT_STATUS_ERROR_OPENING_FILE)
        return;
    // STREAMINFO has to be read first, since the buffer is sized from its largest block.
    decoder.process_until_end_of_metadata();
    decoder.sizeBufferForLargestBlock();
}

int FlacScanReader::copyFromBlock(qint16 *target, qint64 frame, int valueCount) const
{
    // The frame must lie inside the buffered block. With frames 4096 to 8191 buffered, frame 5000
    // gives offset 1808 and leaves 8192 - 1808 = 6384 values.
    const qint64 offset = 2 * (frame - decoder.firstFrame());
    const int available = int(2 * (decoder.endFrame() - decoder.firstFrame()) - offset);
    const int count = std::min(valueCount, available);
    std::memcpy(target, decoder.buffer() + offset, size_t(count) * sizeof(qint16));
    return count;
}

int FlacScanReader::readSamples(qint16 *target, qint64 firstFrame, int valueCount)
{
    // Earlier blocks are gone; after the -1 a new call decodes from frame 0 again.
    if (firstFrame < decoder.firstFrame()) {
        decoder.rewind();
        return -1;
    }
    while (firstFrame >= decoder.endFrame()) {
        if (!decoder.decodeNextBlock())
            return 0;
    }
    int copied = copyFromBlock(target, firstFrame, valueCount);
    while (copied < valueCount) {
        if (!decoder.decodeNextBlock())
            return copied;
        copied += copyFromBlock(target + copied, decoder.firstFrame(), valueCount - copied);
    }
    return copied;
}
