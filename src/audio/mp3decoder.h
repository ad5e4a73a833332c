#pragma once

#include "audio/decoder.h"

#include <vector>

typedef struct mpg123_handle_struct mpg123_handle;

// MPEG audio layers I-III through libmpg123, gapless (the encoder's delay and
// padding are trimmed). Always stereo: a stream that changes between mono,
// stereo and dual channel plays whole in one layout, mono heard on both
// sides. The length is exact: from the Xing/VBRI/Info header when the stream
// is exactly as long as it says, otherwise from a walk over every frame at
// open (a file cut short or two streams joined play what is there, with the
// length of what is there; a stream that changes its sample rate ends at the
// change).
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
    qint64 walkFrames(long rate);
    int decode(float *interleaved, int frames);

    mpg123_handle *handle;
    qint64 position = 0;            // the frame read() gives next
    std::vector<float> ahead;       // decoded by a seek to prove it landed
    size_t aheadRead = 0;
    bool ended = false;
};
