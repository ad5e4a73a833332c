#include "mp3loader.h"

namespace {

// The engine's MPEG decoder always gives stereo.
constexpr int stereo = 2;

} // namespace

namespace mp3loader {

CMyFileFactory::CMyFileFactory(const QString &path)
    : reader(path)
{
    qCDebug(lcScanFiles, "MyFileFactory: open file %s (%s after %d attempts)", qUtf8Printable(path),
            reader.isOpen() ? "open" : "not open", reader.openAttempts());
}

bool CMyFileFactory::getFormat(Format &format) const
{
    if (!reader.isOpen())
        return false;
    format.channels = stereo;
    format.frameCount = reader.lengthFrames();
    format.sampleRate = reader.sampleRate();
    format.sampleFormat = Signed16;
    return true;
}

int CMyFileFactory::readFrames(qint16 *target, int frameCount)
{
    return reader.readPairs(target, frameCount) / stereo;
}

} // namespace mp3loader
