/*
 * Turns an MP3 on disk into interleaved signed 16-bit stereo for a caller that pulls frames. The
 * constructor opens the file with stdio and sets the decoder on top of it; getFormat tells whether
 * that worked, and readFrames then carries on from wherever the stream stands.
 */
#include "mp3loader.h"

#include <QFile>

#include <algorithm>

namespace {

// The engine's MPEG decoder always gives stereo.
constexpr int stereo = 2;

} // namespace

namespace mp3loader {

CMyFileFactory::CMyFileFactory(const QString &path)
    : reader(openWithOneRetry([&path] { return createFileReader(path); }))
    , stream(reader ? Mp3Decoder::open(*reader, Decoder::Counting::Later) : nullptr)
{
}

std::unique_ptr<CMyFileFactory::CMyReadFile> CMyFileFactory::createFileReader(const QString &fileName)
{
    qCDebug(lcScanFiles, "MyFileFactory: open file %s", qUtf8Printable(fileName));
    FILE *file = std::fopen(QFile::encodeName(fileName).constData(), "rb");
    if (!file)
        return nullptr;
    // The size is the position at the end of the file; winding back lets the first read start at
    // byte 0.
    fseeko(file, 0, SEEK_END);
    const qint64 size = ftello(file);
    fseeko(file, 0, SEEK_SET);
    return std::unique_ptr<CMyReadFile>(new CMyReadFile(file, size));
}

bool CMyFileFactory::getFormat(Format &format) const
{
    if (!stream.isOpen())
        return false;
    format.channels = stereo;
    format.frameCount = stream.lengthFrames();
    format.sampleRate = stream.sampleRate();
    format.sampleFormat = Signed16;
    return true;
}

int CMyFileFactory::readFrames(qint16 *target, int frameCount)
{
    // The stream counts single values, two to a frame: 2048 values are 1024 frames.
    return stream.readPairs(target, frameCount) / stereo;
}

CMyFileFactory::CMyReadFile::CMyReadFile(FILE *file, qint64 size)
    : file(file)
    , size(size)
{
}

CMyFileFactory::CMyReadFile::~CMyReadFile()
{
    std::fclose(file);
}

qint64 CMyFileFactory::CMyReadFile::read(void *buffer, qint64 sizeToRead)
{
    qCDebug(lcScanFiles, "CMyReadFile: read %lld bytes", sizeToRead);
    // A negative size asks for nothing instead of wrapping to a huge size_t.
    const size_t got = std::fread(buffer, 1, size_t(std::max<qint64>(sizeToRead, 0)), file);
    // Bytes that did arrive are reported even when an error cut the read short.
    return got == 0 && std::ferror(file) ? -1 : qint64(got);
}

bool CMyFileFactory::CMyReadFile::seek(qint64 finalPos, bool relativeMovement)
{
    qCDebug(lcScanFiles, "CMyReadFile: seek to position %lld", finalPos);
    return fseeko(file, off_t(finalPos), relativeMovement ? SEEK_CUR : SEEK_SET) == 0;
}

qint64 CMyFileFactory::CMyReadFile::getPos() const
{
    return ftello(file);
}

} // namespace mp3loader
