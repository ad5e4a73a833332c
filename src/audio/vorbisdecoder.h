#pragma once

#include "audio/decoder.h"

#include <QFile>

#include <vorbis/vorbisfile.h>

// Ogg Vorbis through libvorbisfile; the length is the stream's exact PCM
// length. libvorbisfile sees a file up to where its pages stop being intact
// (a cut, junk at the end), and there it seeks and gives the length. A file
// damaged before its end is seen whole (libvorbisfile crashes seeking in
// some, and counts the samples of lost pages): it is counted by decoding it,
// at open or later (its granule positions are the estimate till then), and
// a seek decodes up to the place, from the start again when it lies behind.
class VorbisDecoder : public Decoder
{
public:
    static std::unique_ptr<VorbisDecoder> open(const QString &path, Counting counting = Counting::AtOpen);
    ~VorbisDecoder() override;

    int read(float *interleaved, int frames) override;
    bool seek(qint64 frame) override;

private:
    explicit VorbisDecoder(const QString &path);
    bool openFile();
    bool reopen();
    bool moveTo(qint64 frame);
    bool decodeTo(qint64 frame, const Cancelled &cancelled = {});
    qint64 countedLength();
    qint64 countFrames(const Cancelled &cancelled) override;

    static size_t readSource(void *into, size_t size, size_t count, void *self);
    static int seekSource(void *self, ogg_int64_t offset, int whence);
    static long tellSource(void *self);

    QFile source;
    qint64 sourceLength = 0; // the bytes libvorbisfile sees
    OggVorbis_File file{};
    bool opened = false;
    bool intact = false;
    bool ended = false;
    qint64 position = 0; // the frame read() gives next
};
