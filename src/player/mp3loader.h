#pragma once

#include "scanreader.h"

#include <QString>

namespace mp3loader {

// The waveform scan's MP3 source: the engine's own MPEG decoder (gapless,
// with the exact length it walks at open), handed out as interleaved 16-bit
// stereo frames, a mono stream heard on both sides. A file that does not open
// is tried once more after 10 ms. Created, used and destroyed on one thread.
class CMyFileFactory
{
public:
    enum SampleFormat { Unsigned8, Signed16 };

    struct Format
    {
        int channels = 0;
        qint64 frameCount = 0;
        int sampleRate = 0;
        SampleFormat sampleFormat = Signed16;
    };

    explicit CMyFileFactory(const QString &path);

    // False when the file gave no stream.
    bool getFormat(Format &format) const;
    // Up to `frameCount` frames of `channels` values each into `target`;
    // the frames delivered, 0 at the end of the stream.
    int readFrames(qint16 *target, int frameCount);
    int openAttempts() const { return reader.openAttempts(); }

private:
    ScanReader reader;
};

} // namespace mp3loader
