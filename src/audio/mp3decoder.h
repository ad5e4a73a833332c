#pragma once

#include "audio/decoder.h"

typedef struct mpg123_handle_struct mpg123_handle;

// MPEG audio layers I-III through libmpg123, gapless. The length is exact:
// from the Xing/VBRI/Info header when there is one and the file is as long as
// it says, otherwise from a scan of the whole stream at open (so a file cut
// short plays what is there, with the length of what is there).
class Mp3Decoder : public Decoder
{
public:
    static std::unique_ptr<Mp3Decoder> open(const QString &path);
    ~Mp3Decoder() override;

    int read(float *interleaved, int frames) override;
    bool seek(qint64 frame) override;

private:
    explicit Mp3Decoder(mpg123_handle *handle);
    bool readFormat(bool lengthKnown);

    mpg123_handle *handle;
    bool ended = false;
};
