#pragma once

#include "audio/nulloutput.h"
#include "audio/soundengine.h"

#include <QtGlobal>

#include <cmath>
#include <memory>
#include <vector>

// An engine on a stepped null output that keeps its samples: the tests say
// exactly how much the mixer plays and look at what came out.
struct SteppedEngine
{
    NullOutput *output = nullptr;       // owned by the engine
    std::shared_ptr<SoundEngine> engine;

    static constexpr int rate = 44100;

    static SteppedEngine make()
    {
        auto output = std::make_unique<NullOutput>(NullOutput::Clock::Stepped, rate);
        NullOutput *raw = output.get();
        raw->setCapturing(true);
        return {raw, SoundEngine::create(std::move(output))};
    }

    static int frames(double ms) { return int(std::lround(ms * rate / 1000.0)); }

    // Plays `ms` and returns what came out, interleaved stereo.
    std::vector<float> play(double ms)
    {
        output->takeCaptured();
        output->step(frames(ms));
        return output->takeCaptured();
    }
};

namespace Signal {

inline std::vector<float> channel(const std::vector<float> &stereo, int c)
{
    std::vector<float> out(stereo.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = stereo[2 * i + size_t(c)];
    return out;
}

inline std::vector<float> slice(const std::vector<float> &samples, size_t from, size_t count)
{
    from = std::min(from, samples.size());
    count = std::min(count, samples.size() - from);
    return std::vector<float>(samples.begin() + qsizetype(from), samples.begin() + qsizetype(from + count));
}

inline double rms(const std::vector<float> &samples)
{
    double sum = 0.0;
    for (float s : samples)
        sum += double(s) * s;
    return samples.empty() ? 0.0 : std::sqrt(sum / double(samples.size()));
}

inline double peak(const std::vector<float> &samples)
{
    double top = 0.0;
    for (float s : samples)
        top = std::max(top, double(std::fabs(s)));
    return top;
}

inline double decibels(double amplitude)
{
    return 20.0 * std::log10(std::max(amplitude, 1e-12));
}

// The frequency of a steady tone, from its rising zero crossings.
inline double frequency(const std::vector<float> &samples, int rate)
{
    int first = -1;
    int last = -1;
    int crossings = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f) {
            if (first < 0)
                first = int(i);
            last = int(i);
            ++crossings;
        }
    }
    return crossings < 2 ? 0.0 : double(crossings - 1) * rate / double(last - first);
}

// How long (in ms) the signal stays audible from its start: the end of the
// last 5 ms window louder than −40 dBFS.
inline double audibleMs(const std::vector<float> &samples, int rate)
{
    const size_t window = size_t(rate / 200);
    size_t end = 0;
    for (size_t start = 0; start + window <= samples.size(); start += window)
        if (rms(slice(samples, start, window)) > 0.01)
            end = start + window;
    return double(end) * 1000.0 / rate;
}

// Frames of a channel that are not silent, from `from` on (first) or up to
// `to` (last); -1 when there is none.
inline qint64 firstSoundingFrame(const std::vector<float> &samples, size_t from = 0)
{
    for (size_t i = from; i < samples.size(); ++i)
        if (samples[i] != 0.0f)
            return qint64(i);
    return -1;
}

inline qint64 lastSoundingFrame(const std::vector<float> &samples, size_t to)
{
    for (size_t i = std::min(to, samples.size()); i > 0; --i)
        if (samples[i - 1] != 0.0f)
            return qint64(i - 1);
    return -1;
}

// 16-bit interleaved PCM of a sine on every channel.
inline std::vector<qint16> sinePcm(double hz, double amplitude, int frames, int channels = 2, int rate = 44100)
{
    std::vector<qint16> pcm(size_t(frames) * size_t(channels));
    for (int i = 0; i < frames; ++i) {
        const double value = amplitude * std::sin(2.0 * M_PI * hz * i / rate);
        for (int c = 0; c < channels; ++c)
            pcm[size_t(i) * size_t(channels) + size_t(c)] = qint16(std::lround(value * 32767.0));
    }
    return pcm;
}

} // namespace Signal
