#pragma once

#include "audio/compressor.h"

#include <memory>

class Voice;

// The effects of a sound opened with effects: the compressor, which works on
// the sound before its volume and pan. Reached through Sound::effects(),
// which is null for a sound opened without effects and once its engine is
// gone. Any thread may call it.
class EffectControl
{
public:
    explicit EffectControl(std::shared_ptr<Voice> voice);

    // Switches the compressor on with these values (each clamped to its
    // limits, see CompressorSettings). Called again, it takes the new values
    // and keeps its envelope. False when the engine is gone.
    bool enableCompressor(float gainDb, float attackMs, float releaseMs, float thresholdDb, float ratio,
                          float predelayMs);
    bool enableCompressor(const CompressorSettings &settings);
    // Bypasses the compressor, its make-up gain too.
    void disableCompressor();
    bool isCompressorEnabled() const;
    // The values in use, after clamping.
    CompressorSettings compressorSettings() const;

private:
    const std::shared_ptr<Voice> voice;
};
