#pragma once

#include "audio/decoder.h"

typedef struct sf_private_tag SNDFILE;

// WAV, AIFF and the other uncompressed formats through libsndfile.
class SndfileDecoder : public Decoder
{
public:
    static std::unique_ptr<SndfileDecoder> open(const QString &path);
    ~SndfileDecoder() override;

    int read(float *interleaved, int frames) override;
    bool seek(qint64 frame) override;

private:
    explicit SndfileDecoder(SNDFILE *file);

    SNDFILE *file;
};
