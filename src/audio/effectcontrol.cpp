/*
 * Passes each compressor call straight to the shared voice and keeps no settings of its own, so
 * every control made for one voice shows the same state.
 */
#include "audio/effectcontrol.h"

#include "audio/voice.h"

EffectControl::EffectControl(std::shared_ptr<Voice> voice)
    : voice(std::move(voice))
{
}

bool EffectControl::enableCompressor(float gainDb, float attackMs, float releaseMs, float thresholdDb, float ratio,
                                     float predelayMs)
{
    // Six floats matched by position: two swapped here would still compile.
    return enableCompressor(CompressorSettings{gainDb, attackMs, releaseMs, thresholdDb, ratio, predelayMs});
}

bool EffectControl::enableCompressor(const CompressorSettings &settings)
{
    return voice->enableCompressor(settings);
}

void EffectControl::disableCompressor()
{
    voice->disableCompressor();
}

bool EffectControl::isCompressorEnabled() const
{
    return voice->isCompressorEnabled();
}

CompressorSettings EffectControl::compressorSettings() const
{
    return voice->compressorSettings();
}
