// One decoder on any bytes: opened, read to the end, sought to places the
// input chooses, read again. Only crashes, sanitizer reports and hangs
// count; a file the decoder refuses is a fine outcome.
#include "fuzzinput.h"

#include "audio/flacdecoder.h"
#include "audio/mp3decoder.h"
#include "audio/sndfiledecoder.h"
#include "audio/vorbisdecoder.h"

#include <algorithm>
#include <vector>

namespace {

#if defined(FUZZ_DECODER_mp3)
const QString fileName = QStringLiteral("input.mp3");
std::unique_ptr<Decoder> openDecoder(const QString &path) { return Mp3Decoder::open(path); }
#elif defined(FUZZ_DECODER_flac)
const QString fileName = QStringLiteral("input.flac");
std::unique_ptr<Decoder> openDecoder(const QString &path) { return FlacDecoder::open(path); }
#elif defined(FUZZ_DECODER_vorbis)
const QString fileName = QStringLiteral("input.ogg");
std::unique_ptr<Decoder> openDecoder(const QString &path) { return VorbisDecoder::open(path); }
#elif defined(FUZZ_DECODER_sndfile)
const QString fileName = QStringLiteral("input.wav");
std::unique_ptr<Decoder> openDecoder(const QString &path) { return SndfileDecoder::open(path); }
#endif

// A bound on the work per input, so that a tiny file claiming hours of
// silence is not a hang.
constexpr qint64 mostFramesRead = 1 << 22;
constexpr int chunkFrames = 4096;

qint64 readUpTo(Decoder &decoder, std::vector<float> &buffer, qint64 frames)
{
    qint64 total = 0;
    for (int made = 0; total < frames && (made = decoder.read(buffer.data(), chunkFrames)) > 0;)
        total += made;
    return total;
}

// The place to seek to, from two input bytes: a fraction of the length, and
// now and then a place just outside it.
qint64 seekTarget(const uint8_t *bytes, qint64 length)
{
    const qint64 fraction = (qint64(bytes[0]) << 8) | bytes[1];
    return fraction % 1000 == 999 ? length + fraction : length * fraction / 0xffff;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::unique_ptr<Decoder> decoder = openDecoder(writeFuzzInput(data, size, fileName));
    if (!decoder)
        return 0;
    std::vector<float> buffer(size_t(chunkFrames) * size_t(decoder->channels()));
    readUpTo(*decoder, buffer, mostFramesRead);
    const size_t tail = std::min<size_t>(size, 8);
    for (size_t i = 0; i + 1 < tail; i += 2) {
        decoder->seek(seekTarget(data + size - tail + i, decoder->lengthFrames()));
        readUpTo(*decoder, buffer, 4 * chunkFrames);
    }
    return 0;
}
