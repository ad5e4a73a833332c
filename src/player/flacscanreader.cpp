#include "flacscanreader.h"

#include <QFile>

#include <algorithm>
#include <cstring>

FlacScanReader::FlacScanReader(const QString &path)
    : decoder(path), initStatus(decoder.isOpen() || QFile(path).open(QIODevice::ReadOnly) ? Ok : ErrorOpeningFile)
{
}

int FlacScanReader::copyFromBlock(qint16 *target, qint64 frame, int valueCount) const
{
    const qint64 offset = 2 * (frame - decoder.firstFrame());
    const int available = int(2 * (decoder.endFrame() - decoder.firstFrame()) - offset);
    const int count = std::min(valueCount, available);
    std::memcpy(target, decoder.buffer() + offset, size_t(count) * sizeof(qint16));
    return count;
}

int FlacScanReader::readSamples(qint16 *target, qint64 firstFrame, int valueCount)
{
    if (firstFrame < decoder.firstFrame()) {
        decoder.reset();
        return -1;
    }
    while (firstFrame >= decoder.endFrame()) {
        if (!decoder.processSingle())
            return 0;
    }
    int copied = copyFromBlock(target, firstFrame, valueCount);
    while (copied < valueCount) {
        if (!decoder.processSingle())
            return copied;
        copied += copyFromBlock(target + copied, decoder.firstFrame(), valueCount - copied);
    }
    return copied;
}
