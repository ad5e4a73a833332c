#include "audio/mp3decoder.h"

#include <QFile>

#include <mpg123.h>

#include <mutex>

namespace {

void initialiseLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
}

bool requestFloatOutput(mpg123_handle *handle)
{
    if (mpg123_param(handle, MPG123_FLAGS, MPG123_GAPLESS | MPG123_FORCE_FLOAT | MPG123_QUIET, 0) != MPG123_OK)
        return false;
    mpg123_format_none(handle);
    const long *rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    return true;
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

// Whether the length libmpg123 takes from the file is to be trusted.
// libmpg123 calls its positions accurate from the start, header or not, so
// the Xing/Info or VBRI header is looked for in the first frame itself; and a
// file shorter than its header says was cut, so its header's length is not
// what is there.
bool hasTrustworthyLengthHeader(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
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
        const qint64 present = file.size() - streamStart - i;
        return declared == 0 || present >= declared * 98 / 100;
    }
    return false;
}

} // namespace

std::unique_ptr<Mp3Decoder> Mp3Decoder::open(const QString &path)
{
    initialiseLibrary();
    mpg123_handle *handle = mpg123_new(nullptr, nullptr);
    if (!handle)
        return nullptr;
    std::unique_ptr<Mp3Decoder> decoder(new Mp3Decoder(handle));
    if (!requestFloatOutput(handle) || mpg123_open(handle, QFile::encodeName(path).constData()) != MPG123_OK
        || !decoder->readFormat(hasTrustworthyLengthHeader(path)))
        return nullptr;
    return decoder;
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

bool Mp3Decoder::readFormat(bool lengthKnown)
{
    long formatRate = 0;
    int formatChannels = 0;
    int encoding = 0;
    if (mpg123_getformat(handle, &formatRate, &formatChannels, &encoding) != MPG123_OK
        || encoding != MPG123_ENC_FLOAT_32 || formatRate <= 0 || formatChannels < 1)
        return false;
    // Without a header to trust the length is a guess; a scan of the frames
    // makes it exact and builds the seek index.
    if (!lengthKnown && mpg123_scan(handle) != MPG123_OK)
        return false;
    setFormat(formatChannels, int(formatRate), mpg123_length(handle));
    return hasUsableFormat();
}

int Mp3Decoder::read(float *interleaved, int frames)
{
    const size_t frameBytes = sizeof(float) * size_t(channels());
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
            // A stream that changes its format midway is cut there.
            ended = newRate != sampleRate() || newChannels != channels();
        } else if (result != MPG123_OK) {
            ended = true;
        }
    }
    return int(filled / frameBytes);
}

bool Mp3Decoder::seek(qint64 frame)
{
    ended = mpg123_seek(handle, off_t(frame), SEEK_SET) < 0;
    return !ended;
}
