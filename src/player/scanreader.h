#pragma once

#include "audio/decoder.h"

#include <QLoggingCategory>
#include <QString>
#include <QThread>

#include <memory>
#include <vector>

// The scan's trace of the files it reads and of damage it meets, off unless
// asked for.
Q_DECLARE_LOGGING_CATEGORY(lcScanFiles)

// What `open` gives, asked once more after 10 ms when it gives nothing: a
// file may be held for a moment by a tag write or a copy.
template<typename Open>
auto openWithOneRetry(const Open &open) -> decltype(open())
{
    auto opened = open();
    if (!opened) {
        QThread::msleep(10);
        opened = open();
    }
    return opened;
}

// Reads a track for the waveform scan through the engine's own decoders, so
// the scan hears exactly what the player plays (gapless MP3, any bit depth
// scaled to 16 bits). A length that takes the whole file is only estimated,
// not counted at open: the scan counts what it reads. It delivers 16-bit
// stereo pairs: channels 0 and 1 of the file, a mono file heard on both.
// Used by one thread.
class ScanReader
{
public:
    // Opens the file, with one retry.
    explicit ScanReader(const QString &path);
    // Reads what `decoder` gives; null gives nothing.
    explicit ScanReader(std::unique_ptr<Decoder> decoder);

    bool isOpen() const { return decoder != nullptr; }
    int channels() const;
    int sampleRate() const;
    qint64 lengthFrames() const;
    qint64 lengthMs() const;

    // Up to `frames` frames as 2 × frames values into `values`, which has
    // room for them; the number of values delivered, 0 at the end of the
    // audio.
    int readPairs(qint16 *values, int frames);

private:
    std::unique_ptr<Decoder> decoder;
    std::vector<float> decoded;
};
