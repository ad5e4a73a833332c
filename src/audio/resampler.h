#pragma once

#include <functional>

typedef struct SRC_STATE_tag SRC_STATE;

// Stereo sample-rate conversion through libsamplerate, pulling its input
// from a function. The ratio (output frames per input frame) may change from
// one call to the next; libsamplerate glides to the new ratio over the
// block, so speed changes are smooth.
class Resampler
{
public:
    // Fills `stereo` with up to `frames` input frames, returns how many; 0
    // means no more input for now.
    using Input = std::function<int(float *stereo, int frames)>;

    explicit Resampler(Input input);
    ~Resampler();
    Resampler(const Resampler &) = delete;
    Resampler &operator=(const Resampler &) = delete;

    int read(float *stereo, int frames, double ratio);
    void reset();

private:
    static long pull(void *self, float **data);

    static constexpr int inputFrames = 1024;

    Input input;
    SRC_STATE *state = nullptr;
    float inputBuffer[2 * inputFrames];
};
