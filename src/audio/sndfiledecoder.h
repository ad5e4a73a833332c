#pragma once

#include "audio/decoder.h"

typedef struct sf_private_tag SNDFILE;

// WAV, AIFF and the other formats of libsndfile. Formats libsndfile cannot
// seek in (GSM 6.10 in a WAV file, for one) are sought by decoding up to the
// place, from the start again when it lies behind.
class SndfileDecoder : public Decoder
{
public:
    static std::unique_ptr<SndfileDecoder> open(const QString &path);
    ~SndfileDecoder() override;

    int read(float *interleaved, int frames) override;
    bool seek(qint64 frame) override;

private:
    SndfileDecoder(const QString &path, SNDFILE *file, bool seekable);
    bool seekByReading(qint64 frame);
    SNDFILE *openAt(qint64 frame) const;
    qint64 skip(SNDFILE *from, qint64 frames) const;
    void replaceFile(SNDFILE *other, qint64 at);

    const QString path;
    SNDFILE *file;
    const bool seekable;
    qint64 position = 0;        // the frame read() gives next
};
