#pragma once

#include "audio/decoder.h"

#include <vorbis/vorbisfile.h>

// Ogg Vorbis through libvorbisfile; the length is the stream's exact PCM
// length.
class VorbisDecoder : public Decoder
{
public:
    static std::unique_ptr<VorbisDecoder> open(const QString &path);
    ~VorbisDecoder() override;

    int read(float *interleaved, int frames) override;
    bool seek(qint64 frame) override;

private:
    VorbisDecoder() = default;

    OggVorbis_File file{};
    bool opened = false;
    bool ended = false;
};
