/*
 * Converts stereo audio by letting libsamplerate call back for its input: read() asks for output
 * frames, and pull() refills inputBuffer from the input function when the library runs out.
 */
#include "audio/resampler.h"

#include <samplerate.h>

#include <stdexcept>

Resampler::Resampler(Input input)
    : input(std::move(input))
{
    int error = 0;
    state = src_callback_new(&Resampler::pull, SRC_SINC_FASTEST, 2, &error, this);
    if (!state)
        throw std::runtime_error(src_strerror(error));
}

Resampler::~Resampler()
{
    src_delete(state);
}

int Resampler::read(float *stereo, int frames, double ratio)
{
    const long made = src_callback_read(state, ratio, frames, stereo);
    // A conversion error reads as 0 frames, just like missing input.
    return made < 0 ? 0 : int(made);
}

void Resampler::reset()
{
    src_reset(state);
}

long Resampler::pull(void *self, float **data)
{
    auto *resampler = static_cast<Resampler *>(self);
    *data = resampler->inputBuffer;
    return resampler->input(resampler->inputBuffer, inputFrames);
}
