// One decoder on any bytes: opened, read to the end, sought to places the
// input chooses, read again. Only crashes, sanitizer reports and hangs
// count; a file the decoder refuses is a fine outcome.
#include "fuzzinput.h"

#include "audio/flacdecoder.h"
#include "audio/mp3decoder.h"
#include "audio/sndfiledecoder.h"
#include "audio/vorbisdecoder.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#if defined(FUZZ_DECODER_vorbis)
#include <ogg/ogg.h>
#endif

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

// Mutated bytes almost never leave a page with a good checksum, and files
// whose pages all check out are sought by libvorbisfile itself. So an input
// whose last byte is odd gets the checksum of every audio page that parses
// set right: files with mutated page numbers, serial numbers, flags and
// granule positions then reach that seek too. Pages holding the Vorbis
// headers keep their checksums: libvorbis 1.3.7 divides by zero decoding
// audio after a setup header with a broken codebook, which only a crafted
// file with good checksums reaches.
bool holdsVorbisHeader(const ogg_page &page)
{
    const auto *body = reinterpret_cast<const char *>(page.body);
    return std::string_view(body, size_t(page.body_len)).find("vorbis") != std::string_view::npos;
}

std::vector<uint8_t> fuzzInput(const uint8_t *data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    if (size == 0 || (data[size - 1] & 1) == 0)
        return bytes;
    size_t at = 0;
    while (at + 27 <= size) {
        uint8_t *const header = bytes.data() + at;
        const size_t headerLength = 27 + size_t(header[26]);
        if (std::memcmp(header, "OggS", 4) != 0 || at + headerLength > size) {
            ++at;
            continue;
        }
        size_t bodyLength = 0;
        for (size_t i = 27; i < headerLength; ++i)
            bodyLength += header[i];
        if (at + headerLength + bodyLength > size) {
            ++at;
            continue;
        }
        ogg_page page{header, long(headerLength), header + headerLength, long(bodyLength)};
        if (!holdsVorbisHeader(page))
            ogg_page_checksum_set(&page);
        at += headerLength + bodyLength;
    }
    return bytes;
}
#elif defined(FUZZ_DECODER_sndfile)
const QString fileName = QStringLiteral("input.wav");
std::unique_ptr<Decoder> openDecoder(const QString &path) { return SndfileDecoder::open(path); }
#endif

#if !defined(FUZZ_DECODER_vorbis)
std::vector<uint8_t> fuzzInput(const uint8_t *data, size_t size) { return {data, data + size}; }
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
    const std::vector<uint8_t> input = fuzzInput(data, size);
    const std::unique_ptr<Decoder> decoder = openDecoder(writeFuzzInput(input.data(), input.size(), fileName));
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
