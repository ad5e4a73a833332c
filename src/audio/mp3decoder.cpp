#include "audio/mp3decoder.h"

#include <QFile>

#include <mpg123.h>

#include <algorithm>
#include <mutex>

namespace {

void initialiseLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
}

constexpr int outputChannels = 2;

// Stereo float at whatever rate the stream has; mono and dual-channel
// sections come out in the same stereo layout, so a change of channel mode
// is no change of format.
bool requestFloatOutput(mpg123_handle *handle)
{
    if (mpg123_param(handle, MPG123_FLAGS,
                     MPG123_GAPLESS | MPG123_FORCE_FLOAT | MPG123_FORCE_STEREO | MPG123_QUIET, 0)
        != MPG123_OK)
        return false;
    mpg123_format_none(handle);
    const long *rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(handle, rates[i], MPG123_STEREO, MPG123_ENC_FLOAT_32);
    return true;
}

// A Layer III frame's sound may begin in the bytes of the frames before it
// (the bit reservoir), and the frame before it must be decoded whole for the
// overlap of the two. libmpg123 decodes a few frames ahead of a seek to fill
// both; its default is too few for a deep reservoir at a low bit rate, and
// the seek then reads silence or wrong samples where a straight decode reads
// the sound (an onset after a skipped lead-in would be clipped). So many
// frames are decoded that the deepest reservoir the stream can hold is
// refilled: its frames are smallest at the lowest bit rate of its MPEG
// version, with room for both channels' side information and a checksum.
long framesBeforeASeek(long rate)
{
    const bool mpeg1 = rate >= 32000;
    const long reservoirBytes = mpeg1 ? 511 : 255;
    const long smallestFrameBytes = (mpeg1 ? 144 * 32000 : 72 * 8000) / rate;
    const long headerAndChecksumBytes = 6;
    const long sideInformationBytes = mpeg1 ? 32 : 17;
    const long soundBytes = std::max(1L, smallestFrameBytes - headerAndChecksumBytes - sideInformationBytes);
    return (reservoirBytes + soundBytes - 1) / soundBytes + 1;
}

qint64 id3v2Size(const QByteArray &head)
{
    if (head.size() < 10 || !head.startsWith("ID3"))
        return 0;
    qint64 size = 0;
    for (int i = 6; i < 10; ++i)
        size = (size << 7) | (quint8(head[i]) & 0x7f);
    const bool footer = quint8(head[5]) & 0x10;
    return 10 + size + (footer ? 10 : 0);
}

quint32 bigEndian32(const QByteArray &bytes, qsizetype at)
{
    if (at < 0 || at + 4 > bytes.size())
        return 0;
    return (quint32(quint8(bytes[at])) << 24) | (quint32(quint8(bytes[at + 1])) << 16)
           | (quint32(quint8(bytes[at + 2])) << 8) | quint32(quint8(bytes[at + 3]));
}

// The stream size a Xing/Info or VBRI header gives, 0 when it gives none.
qint64 declaredStreamBytes(const QByteArray &frameStart)
{
    for (const char *tag : {"Xing", "Info"}) {
        const qsizetype at = frameStart.indexOf(tag);
        if (at < 0)
            continue;
        const quint32 flags = bigEndian32(frameStart, at + 4);
        const qsizetype bytesAt = at + 8 + ((flags & 1) ? 4 : 0);
        return (flags & 2) ? bigEndian32(frameStart, bytesAt) : 0;
    }
    const qsizetype vbri = frameStart.indexOf("VBRI");
    return vbri < 0 ? 0 : bigEndian32(frameStart, vbri + 10);
}

// Whether more MPEG audio follows at `at`, past the tags a file joined from
// two may hold between its parts (the first one's ID3v1 tag, the second
// one's ID3v2 tag).
template<typename File>
bool audioFollows(File &file, qint64 at)
{
    for (int tags = 0; tags < 4 && file.seek(at); ++tags) {
        const QByteArray head = file.read(10);
        if (head.size() >= 2 && quint8(head[0]) == 0xff && (quint8(head[1]) & 0xe0) == 0xe0)
            return true;
        if (head.startsWith("TAG"))
            at += 128;
        else if (head.startsWith("ID3") && head.size() == 10)
            at += id3v2Size(head);
        else
            return false;
    }
    return false;
}

// Whether the length libmpg123 takes from the file is to be trusted.
// libmpg123 calls its positions accurate from the start, header or not, so
// the Xing/Info or VBRI header is looked for in the first frame itself. The
// header speaks for one encoder's stream only: a file shorter than it says
// was cut, and one with more audio after it has a second stream joined on
// (which may differ in layout or rate).
template<typename File>
bool hasTrustworthyLengthHeader(File &file)
{
    const qint64 streamStart = id3v2Size(file.read(10));
    if (!file.seek(streamStart))
        return false;
    const QByteArray head = file.read(8192);
    for (qsizetype i = 0; i + 1 < head.size(); ++i) {
        if (quint8(head[i]) != 0xff || (quint8(head[i + 1]) & 0xe0) != 0xe0)
            continue;
        const QByteArray frameStart = head.mid(i, 192);
        if (!frameStart.contains("Xing") && !frameStart.contains("Info") && !frameStart.contains("VBRI"))
            return false;
        const qint64 declared = declaredStreamBytes(frameStart);
        const qint64 streamEnd = streamStart + i + declared;
        return declared == 0 || (streamEnd <= file.size() && !audioFollows(file, streamEnd));
    }
    return false;
}

// A byte source read the way a QFile is.
class SourceFile
{
public:
    explicit SourceFile(Mp3Decoder::ByteSource &source)
        : source(source)
    {
    }

    bool seek(qint64 at) { return source.seek(at, false); }
    qint64 size() const { return source.getSize(); }

    QByteArray read(qint64 count)
    {
        QByteArray bytes(count, Qt::Uninitialized);
        bytes.resize(std::max<qint64>(source.read(bytes.data(), count), 0));
        return bytes;
    }

private:
    Mp3Decoder::ByteSource &source;
};

ssize_t readFromSource(void *source, void *buffer, size_t bytes)
{
    return ssize_t(static_cast<Mp3Decoder::ByteSource *>(source)->read(buffer, qint64(bytes)));
}

off_t seekInSource(void *handle, off_t offset, int whence)
{
    auto *source = static_cast<Mp3Decoder::ByteSource *>(handle);
    const bool done = whence == SEEK_CUR ? source->seek(offset, true)
                      : whence == SEEK_END ? source->seek(source->getSize() + offset, false)
                                           : source->seek(offset, false);
    return done ? off_t(source->getPos()) : off_t(-1);
}

} // namespace

template<typename OpenStream>
std::unique_ptr<Mp3Decoder> Mp3Decoder::openStream(const OpenStream &openOnHandle, bool lengthKnown,
                                                   Counting counting)
{
    initialiseLibrary();
    mpg123_handle *handle = mpg123_new(nullptr, nullptr);
    if (!handle)
        return nullptr;
    std::unique_ptr<Mp3Decoder> decoder(new Mp3Decoder(handle));
    if (!requestFloatOutput(handle) || !openOnHandle(handle) || !decoder->readFormat(lengthKnown, counting))
        return nullptr;
    return decoder;
}

std::unique_ptr<Mp3Decoder> Mp3Decoder::open(const QString &path, Counting counting)
{
    QFile file(path);
    const bool lengthKnown = file.open(QIODevice::ReadOnly) && hasTrustworthyLengthHeader(file);
    return openStream(
        [&path](mpg123_handle *handle) {
            return mpg123_open(handle, QFile::encodeName(path).constData()) == MPG123_OK;
        },
        lengthKnown, counting);
}

std::unique_ptr<Mp3Decoder> Mp3Decoder::open(ByteSource &source, Counting counting)
{
    SourceFile file(source);
    const bool lengthKnown = hasTrustworthyLengthHeader(file);
    return openStream(
        [&source](mpg123_handle *handle) {
            return source.seek(0, false)
                   && mpg123_replace_reader_handle(handle, readFromSource, seekInSource, nullptr) == MPG123_OK
                   && mpg123_open_handle(handle, &source) == MPG123_OK;
        },
        lengthKnown, counting);
}

Mp3Decoder::Mp3Decoder(mpg123_handle *handle)
    : handle(handle)
{
}

Mp3Decoder::~Mp3Decoder()
{
    mpg123_close(handle);
    mpg123_delete(handle);
}

bool Mp3Decoder::readFormat(bool lengthKnown, Counting counting)
{
    long formatRate = 0;
    int formatChannels = 0;
    int encoding = 0;
    if (mpg123_getformat(handle, &formatRate, &formatChannels, &encoding) != MPG123_OK
        || encoding != MPG123_ENC_FLOAT_32 || formatRate <= 0 || formatChannels != outputChannels)
        return false;
    if (mpg123_param(handle, MPG123_PREFRAMES, framesBeforeASeek(formatRate), 0) != MPG123_OK)
        return false;
    // Without a header to trust the length is a guess; the walk makes it
    // exact and builds the seek index.
    const qint64 declared = qint64(mpg123_length(handle));
    if (lengthKnown || (counting == Counting::Later && declared > 0)) {
        setFormat(outputChannels, int(formatRate), declared);
        if (!lengthKnown)
            markLengthEstimated();
        return hasUsableFormat();
    }
    const qint64 walked = walkFrames(formatRate, {});
    setFormat(outputChannels, int(formatRate), mpg123_seek(handle, 0, SEEK_SET) == 0 ? walked : 0);
    return hasUsableFormat();
}

qint64 Mp3Decoder::countFrames(const Cancelled &cancelled)
{
    return walkFrames(sampleRate(), cancelled);
}

// Reads every frame header (nothing is decoded) up to the end or to the
// first frame of another sample rate; libmpg123 counts the gapless samples
// as it goes, trimming the delay of a cut file too. -1 when cancelled.
qint64 Mp3Decoder::walkFrames(long rate, const Cancelled &cancelled)
{
    qint64 length = 0;
    for (;;) {
        if (cancelled && cancelled())
            return -1;
        const int result = mpg123_framebyframe_next(handle);
        mpg123_frameinfo info{};
        if (result == MPG123_DONE)
            length = qint64(mpg123_tell(handle));
        if ((result != MPG123_OK && result != MPG123_NEW_FORMAT) || mpg123_info(handle, &info) != MPG123_OK
            || info.rate != rate)
            break;
        length = qint64(mpg123_tell(handle));
    }
    return length;
}

int Mp3Decoder::decode(float *interleaved, int frames)
{
    const size_t frameBytes = sizeof(float) * outputChannels;
    auto *out = reinterpret_cast<unsigned char *>(interleaved);
    size_t filled = 0;
    const size_t wanted = frameBytes * size_t(frames);
    while (!ended && filled < wanted) {
        size_t done = 0;
        const int result = mpg123_read(handle, out + filled, wanted - filled, &done);
        filled += done;
        if (result == MPG123_NEW_FORMAT) {
            long newRate = 0;
            int newChannels = 0;
            int encoding = 0;
            mpg123_getformat(handle, &newRate, &newChannels, &encoding);
            // One output format is kept through a change of channel mode; a
            // change of rate cannot be, and the length ends there.
            ended = newRate != sampleRate() || newChannels != outputChannels;
        } else if (result != MPG123_OK) {
            ended = true;
        }
    }
    return int(filled / frameBytes);
}

int Mp3Decoder::read(float *interleaved, int frames)
{
    if (!isLengthEstimated())
        frames = int(std::min<qint64>(frames, std::max<qint64>(0, lengthFrames() - position)));
    const size_t fromAhead = std::min(ahead.size() - aheadRead, size_t(frames) * outputChannels);
    std::copy_n(ahead.data() + aheadRead, fromAhead, interleaved);
    aheadRead += fromAhead;
    const int copied = int(fromAhead / outputChannels);
    const int made = copied + decode(interleaved + fromAhead, frames - copied);
    position += made;
    return made;
}

// libmpg123 takes any position, also one past the last frame it can decode
// (after a false frame sync in garbage, say); a seek counts only when sound
// follows. One that fails leaves the decoder where it was.
bool Mp3Decoder::seek(qint64 frame)
{
    if (!mayHold(frame))
        return false;
    const qint64 from = position;
    const bool wasEnded = ended;
    ahead.assign(size_t(mpg123_spf(handle) > 0 ? mpg123_spf(handle) : 1152) * outputChannels, 0.0f);
    aheadRead = 0;
    ended = false;
    if (mpg123_seek(handle, off_t(frame), SEEK_SET) == off_t(frame)) {
        ahead.resize(size_t(decode(ahead.data(), int(ahead.size() / outputChannels))) * outputChannels);
        if (!ahead.empty() || (!isLengthEstimated() && frame == lengthFrames())) {
            position = frame;
            return true;
        }
    }
    ahead.clear();
    ended = mpg123_seek(handle, off_t(from), SEEK_SET) != off_t(from) || wasEnded;
    return false;
}
