/*
 * Holds the loudest sample of each channel in atomics, so recording and reading need no lock:
 * record raises the peaks, takePeaks swaps them for zero.
 */
#include "audio/peakmeter.h"

#include <algorithm>
#include <cmath>

namespace {
void raise(std::atomic<float> &peak, float value)
{
    float seen = peak.load(std::memory_order_relaxed);
    // A failed exchange reloads seen, so the loop ends when value is stored or a peak at least as
    // high is already there.
    while (value > seen && !peak.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
    }
}
}

std::array<float, 2> PeakMeter::takePeaks()
{
    const std::array<float, 2> taken{peaks[0].exchange(0.0f), peaks[1].exchange(0.0f)};
    if (!attached)
        return {0.0f, 0.0f};
    return taken;
}

void PeakMeter::record(const float *stereo, int frames)
{
    float left = 0.0f;
    float right = 0.0f;
    for (int i = 0; i < frames; ++i) {
        left = std::max(left, std::fabs(stereo[2 * i]));
        right = std::max(right, std::fabs(stereo[2 * i + 1]));
    }
    raise(peaks[0], std::min(left, 1.0f));
    raise(peaks[1], std::min(right, 1.0f));
}

void PeakMeter::detach()
{
    attached = false;
    peaks[0] = 0.0f;
    peaks[1] = 0.0f;
}
