#pragma once

#include "audio/decoder.h"

#include <QtGlobal>

#include <memory>
#include <vector>

// 16-bit PCM held in memory (a sound source's own copy), read as float.
class MemoryDecoder : public Decoder
{
public:
    MemoryDecoder(std::shared_ptr<const std::vector<qint16>> samples, int channels, int rate);

    int read(float *interleaved, int frames) override;
    bool seek(qint64 frame) override;

private:
    const std::shared_ptr<const std::vector<qint16>> samples;
    qint64 next = 0;
};
