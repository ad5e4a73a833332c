#include "scanreader.h"

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcScanFiles, "corvessa.scan.files", QtWarningMsg)

namespace {

// 1.5 × 2^23: adding and taking it away again rounds a float of less than
// 2^22 to the nearest whole number (ties to even), without a branch.
constexpr float roundingShift = 12582912.0f;

// In a form the compiler turns into vector code, as the scan converts every
// value of every track; NaN gives -32768.
qint16 toSample(float value)
{
    const float rounded = value * 32768.0f + roundingShift - roundingShift;
    return qint16(int(std::min(32767.0f, std::max(-32768.0f, rounded))));
}

} // namespace

ScanReader::ScanReader(const QString &path)
    : ScanReader(openWithOneRetry([&path] { return Decoder::open(path, Decoder::Counting::Later); }))
{
}

ScanReader::ScanReader(std::unique_ptr<Decoder> decoder)
    : decoder(std::move(decoder))
{
}

int ScanReader::channels() const
{
    return decoder ? decoder->channels() : 0;
}

int ScanReader::sampleRate() const
{
    return decoder ? decoder->sampleRate() : 0;
}

qint64 ScanReader::lengthFrames() const
{
    return decoder ? decoder->lengthFrames() : 0;
}

qint64 ScanReader::lengthMs() const
{
    const int rate = sampleRate();
    return rate > 0 ? lengthFrames() * 1000 / rate : 0;
}

int ScanReader::readPairs(qint16 *values, int frames)
{
    const int channelCount = channels();
    if (channelCount <= 0 || frames <= 0)
        return 0;
    decoded.resize(size_t(frames) * size_t(channelCount));
    int got = 0;
    while (got < frames) {
        const int n = decoder->read(decoded.data() + size_t(got) * channelCount, frames - got);
        if (n <= 0)
            break;
        got += n;
    }
    if (channelCount == 2) {
        for (size_t i = 0; i < size_t(got) * 2; ++i)
            values[i] = toSample(decoded[i]);
        return got * 2;
    }
    const int right = channelCount > 1 ? 1 : 0;
    for (int i = 0; i < got; ++i) {
        const float *frame = decoded.data() + size_t(i) * channelCount;
        values[2 * size_t(i)] = toSample(frame[0]);
        values[2 * size_t(i) + 1] = toSample(frame[right]);
    }
    return got * 2;
}
