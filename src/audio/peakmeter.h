#pragma once

#include <array>
#include <atomic>

// The level of an engine's output: per channel the largest |sample| since
// the last read, after mixing and volume, 0..1. Shared with its engine; it
// outlives the engine and then reads 0.
class PeakMeter
{
public:
    // The peaks since the previous call (left, right); they start again at 0.
    std::array<float, 2> takePeaks();

    // Engine side.
    void record(const float *stereo, int frames);
    void detach();

private:
    std::array<std::atomic<float>, 2> peaks{};
    std::atomic<bool> attached{true};
};
