#pragma once

#include "audio/decoder.h"

#include <FLAC/stream_decoder.h>

#include <vector>

// FLAC through libFLAC's stream decoder, any bit depth. The length is what
// can be played: a file cut short, or one whose header gives no total, is
// measured at open.
class FlacDecoder : public Decoder
{
public:
    static std::unique_ptr<FlacDecoder> open(const QString &path);
    ~FlacDecoder() override;

    int read(float *interleaved, int frames) override;
    bool seek(qint64 frame) override;

private:
    explicit FlacDecoder(FLAC__StreamDecoder *decoder);
    bool readStreamInfo();
    qint64 measuredLength();
    void decodeNextFrame();
    bool seekTo(qint64 frame);

    static FLAC__StreamDecoderWriteStatus writeFrame(const FLAC__StreamDecoder *, const FLAC__Frame *frame,
                                                     const FLAC__int32 *const buffer[], void *self);
    static void keepStreamInfo(const FLAC__StreamDecoder *, const FLAC__StreamMetadata *metadata, void *self);
    static void noteError(const FLAC__StreamDecoder *, FLAC__StreamDecoderErrorStatus, void *self);

    FLAC__StreamDecoder *decoder;
    int bitsPerSample = 0;
    std::vector<float> pending;     // decoded, interleaved, not yet read
    size_t pendingRead = 0;
    qint64 position = 0;            // the frame read() gives next
    bool ended = false;
};
