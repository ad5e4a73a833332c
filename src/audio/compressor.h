#pragma once

#include <vector>

struct CompressorSettings
{
    float gainDb = 0.0f;         // make-up gain, also below the threshold
    float attackMs = 10.0f;
    float releaseMs = 200.0f;
    float thresholdDb = -20.0f;
    float ratio = 3.0f;
    float predelayMs = 4.0f;     // look-ahead: the signal is delayed, the detector is not

    // Every value within its limits: gain −60..60, attack 0.01..500,
    // release 50..3000, threshold −60..0, ratio 1..100, predelay 0..4.
    CompressorSettings clamped() const;
};

// A feed-forward compressor on stereo frames: a peak detector linked over both
// channels, one-pole attack and release, and above the threshold a gain
// reduction of (peak − threshold)·(1 − 1/ratio) dB, so a steady tone comes
// out at the level that formula gives.
class Compressor
{
public:
    explicit Compressor(int sampleRate);

    // New values keep the envelope, so a change is heard without a jump.
    void configure(const CompressorSettings &settings);
    const CompressorSettings &settings() const;

    void process(float *stereo, int frames);

private:
    float reductionFor(float level) const;
    void delayAndScale(float &left, float &right);

    // The gain is worked out once per this many frames (0.7 ms at 44.1 kHz)
    // and glides between: the logarithms per sample would cost more than
    // the decoding.
    static constexpr int controlFrames = 32;

    const int sampleRate;
    CompressorSettings current;
    float releaseCoefficient = 0.0f;        // per frame, for the detector
    float blockAttackCoefficient = 0.0f;    // per control block, for the reduction
    float blockReleaseCoefficient = 0.0f;
    float slope = 0.0f;             // 1 − 1/ratio
    float envelope = 0.0f;          // the detector's level, linear
    float reductionDb = 0.0f;       // the gain reduction in use
    float gain = 1.0f;              // linear, as applied at the end of the last block
    std::vector<float> delayLine;   // stereo frames of look-ahead
    int delayFrames = 0;
    int delayPosition = 0;
};
