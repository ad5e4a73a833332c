#pragma once

#include "scanreader.h"

#include "audio/mp3decoder.h"

#include <QString>

#include <cstdio>
#include <memory>

namespace mp3loader {

// The waveform scan's MP3 source: the engine's own MPEG decoder (gapless;
// where the length takes a walk over the file it is an estimate, and the
// scan counts what it reads instead) reading the file through a reader
// of ours, handed out as interleaved 16-bit stereo frames, a mono stream
// heard on both sides. A file that does not open is tried once more after
// 10 ms. Created, used and destroyed on one thread.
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

    // The file's bytes, its size as it was when opened.
    class CMyReadFile : public Mp3Decoder::ByteSource
    {
    public:
        ~CMyReadFile() override;
        qint64 read(void *buffer, qint64 sizeToRead) override;
        bool seek(qint64 finalPos, bool relativeMovement) override;
        qint64 getSize() const override { return size; }
        qint64 getPos() const override;

    private:
        friend class CMyFileFactory;
        CMyReadFile(FILE *file, qint64 size);

        FILE *file;
        qint64 size;
    };

    explicit CMyFileFactory(const QString &path);

    // Null when the file does not open.
    static std::unique_ptr<CMyReadFile> createFileReader(const QString &fileName);

    // False when the file gave no stream.
    bool getFormat(Format &format) const;
    // Up to `frameCount` frames of `channels` values each into `target`;
    // the frames delivered, 0 at the end of the stream.
    int readFrames(qint16 *target, int frameCount);

private:
    // The stream reads through the reader: it goes first.
    std::unique_ptr<CMyReadFile> reader;
    ScanReader stream;
};

} // namespace mp3loader
