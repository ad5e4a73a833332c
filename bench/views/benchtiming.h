#pragma once

#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <utility>

// Timing shared by the benchmarks of the track lists.
namespace BenchTiming {

inline constexpr int rounds = 5;

inline double milliseconds(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

// Ours and the bare work in turns, so that a busy machine weighs on both
// alike; the best of each.
inline std::pair<double, double> bestOfBoth(const std::function<double()> &ours, const std::function<double()> &bare)
{
    double fastestOurs = ours();
    double fastestBare = bare();
    for (int i = 1; i < rounds; ++i) {
        fastestOurs = std::min(fastestOurs, ours());
        fastestBare = std::min(fastestBare, bare());
    }
    return {fastestOurs, fastestBare};
}

} // namespace BenchTiming
