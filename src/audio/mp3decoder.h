#pragma once

#include "audio/decoder.h"

#include <vector>

typedef struct mpg123_handle_struct mpg123_handle;

// MPEG audio layers I-III through libmpg123, gapless (the encoder's delay and
// padding are trimmed). Always stereo: a stream that changes between mono,
// stereo and dual channel plays whole in one layout, mono heard on both
// sides. The length is exact: from the Xing/VBRI/Info header when the stream
// is exactly as long as it says, otherwise from a walk over every frame, at
// open or later (libmpg123's estimate from the file's size till then; a
// file cut short or two streams joined play what is there, with the length
// of what is there; a stream that changes its sample rate ends at the
// change).
class Mp3Decoder : public Decoder
{
public:
    // The bytes of an MPEG file from somewhere else than a path the decoder
    // opens itself; positions from the start of the file.
    class ByteSource
    {
    public:
        virtual ~ByteSource() = default;
        // The bytes read, 0 at the end, -1 on an error.
        virtual qint64 read(void *buffer, qint64 sizeToRead) = 0;
        // From the current position when `relativeMovement`, else from the start.
        virtual bool seek(qint64 finalPos, bool relativeMovement) = 0;
        virtual qint64 getSize() const = 0;
        virtual qint64 getPos() const = 0;
    };

    static std::unique_ptr<Mp3Decoder> open(const QString &path, Counting counting = Counting::AtOpen);
    // Reads through `source`, which outlives the decoder.
    static std::unique_ptr<Mp3Decoder> open(ByteSource &source, Counting counting = Counting::AtOpen);
    ~Mp3Decoder() override;

    int read(float *interleaved, int frames) override;
    bool seek(qint64 frame) override;

private:
    explicit Mp3Decoder(mpg123_handle *handle);
    template<typename OpenStream>
    static std::unique_ptr<Mp3Decoder> openStream(const OpenStream &openOnHandle, bool lengthKnown,
                                                  Counting counting);
    bool readFormat(bool lengthKnown, Counting counting);
    qint64 walkFrames(long rate, const Cancelled &cancelled);
    qint64 countFrames(const Cancelled &cancelled) override;
    int decode(float *interleaved, int frames);

    mpg123_handle *handle;
    qint64 position = 0;            // the frame read() gives next
    std::vector<float> ahead;       // decoded by a seek to prove it landed
    size_t aheadRead = 0;
    bool ended = false;
};
