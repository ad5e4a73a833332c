/*
 * Compresses stereo frames in place. configure() turns the settings into coefficients; process()
 * follows the peak frame by frame, works out a new gain once per control block and has
 * delayAndScale() apply it to the delayed signal. Because the detector reads the signal before the
 * delay, the gain can start to fall before the peak that causes it comes out. The envelope, gain
 * and delay line carry over between calls, so one object serves one continuous stream.
 */
#include "audio/compressor.h"

#include <algorithm>
#include <cmath>

namespace {

// std::clamp lets a NaN through, and it would then stay in the filter state. An infinite value
// takes the fallback too, not the nearer limit.
float clampedValue(float value, float low, float high, float fallback)
{
    return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}

// The share of a value kept per frame, so that it falls to 1/e in the given time: 200 ms at 44100
// Hz is 8820 frames, which gives exp(-1/8820), about 0.99989.
float onePoleCoefficient(float milliseconds, int sampleRate)
{
    return std::exp(-1.0f / (milliseconds * float(sampleRate) / 1000.0f));
}

constexpr float maximumPredelayMs = 4.0f;

} // namespace

CompressorSettings CompressorSettings::clamped() const
{
    const CompressorSettings defaults;
    CompressorSettings result;
    result.gainDb = clampedValue(gainDb, -60.0f, 60.0f, defaults.gainDb);
    result.attackMs = clampedValue(attackMs, 0.01f, 500.0f, defaults.attackMs);
    result.releaseMs = clampedValue(releaseMs, 50.0f, 3000.0f, defaults.releaseMs);
    result.thresholdDb = clampedValue(thresholdDb, -60.0f, 0.0f, defaults.thresholdDb);
    result.ratio = clampedValue(ratio, 1.0f, 100.0f, defaults.ratio);
    result.predelayMs = clampedValue(predelayMs, 0.0f, maximumPredelayMs, defaults.predelayMs);
    return result;
}

// The delay line is sized once for the longest predelay, so configure() never has to enlarge it.
// At 44100 Hz, 4 ms is 176.4 frames, rounded up to 177 plus one spare: 178 frames or 356 floats.
Compressor::Compressor(int sampleRate)
    : sampleRate(sampleRate),
      delayLine(2 * size_t(std::ceil(maximumPredelayMs * float(sampleRate) / 1000.0f) + 1), 0.0f)
{
    configure(CompressorSettings());
}

void Compressor::configure(const CompressorSettings &settings)
{
    current = settings.clamped();
    releaseCoefficient = onePoleCoefficient(current.releaseMs, sampleRate);
    // The reduction moves once per control block, so the per-frame coefficient is raised to the
    // block's length to keep the time in milliseconds true.
    blockAttackCoefficient = std::pow(onePoleCoefficient(current.attackMs, sampleRate), float(controlFrames));
    blockReleaseCoefficient = std::pow(releaseCoefficient, float(controlFrames));
    slope = 1.0f - 1.0f / current.ratio;
    const int frames = int(std::lround(current.predelayMs * float(sampleRate) / 1000.0f));
    // Only a new delay length clears the line; other changes leave the delayed sound in it intact.
    if (frames != delayFrames) {
        delayFrames = frames;
        delayPosition = 0;
        std::fill(delayLine.begin(), delayLine.end(), 0.0f);
    }
}

const CompressorSettings &Compressor::settings() const
{
    return current;
}

// With the default settings a level of 1.0 is 0 dB, 20 dB over the threshold, and the slope of 2/3
// gives a reduction of 13.3 dB. The floor of 1e-9 keeps silence from reaching log10 as zero.
float Compressor::reductionFor(float level) const
{
    const float levelDb = 20.0f * std::log10(std::max(level, 1e-9f));
    return std::max(0.0f, (levelDb - current.thresholdDb) * slope);
}

void Compressor::process(float *stereo, int frames)
{
    for (int start = 0; start < frames; start += controlFrames) {
        const int count = std::min(controlFrames, frames - start);
        float *block = stereo + 2 * start;
        // The detector holds each peak and lets it fall with the release
        // time.
        for (int i = 0; i < count; ++i) {
            const float peak = std::max(std::fabs(block[2 * i]), std::fabs(block[2 * i + 1]));
            envelope = peak >= envelope ? peak
                                        : releaseCoefficient * envelope + (1.0f - releaseCoefficient) * peak;
        }
        // The reduction moves toward its new value with the attack time when
        // it grows and the release time when it shrinks, once per control
        // block; the gain glides across the block, so there are no steps.
        const float target = reductionFor(envelope);
        const float coefficient = target > reductionDb ? blockAttackCoefficient : blockReleaseCoefficient;
        reductionDb = coefficient * reductionDb + (1.0f - coefficient) * target;
        const float newGain = std::pow(10.0f, (current.gainDb - reductionDb) / 20.0f);
        // Divided by the frames really present, so a short last block also ends on the new gain.
        const float gainStep = (newGain - gain) / float(count);
        for (int i = 0; i < count; ++i) {
            gain += gainStep;
            delayAndScale(block[2 * i], block[2 * i + 1]);
        }
        // Set outright, so rounding errors of the steps do not add up over the blocks.
        gain = newGain;
    }
}

void Compressor::delayAndScale(float &left, float &right)
{
    if (delayFrames > 0) {
        // The slot holds the frame from delayFrames ago; the swap takes it out and leaves the new
        // one in its place. The position wraps at delayFrames, not at the vector's end.
        std::swap(left, delayLine[2 * size_t(delayPosition)]);
        std::swap(right, delayLine[2 * size_t(delayPosition) + 1]);
        if (++delayPosition == delayFrames)
            delayPosition = 0;
    }
    left *= gain;
    right *= gain;
}
