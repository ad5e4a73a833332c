#pragma once

// Where the mixer's stereo float frames go: a sound card through PortAudio, a
// sink of the sound server, or the null output that only keeps time. The engine's mixer thread is the
// only caller of waitForSpace and write; close may come from any thread.
class AudioOutput
{
public:
    virtual ~AudioOutput();

    virtual int sampleRate() const = 0;

    // Blocks until the output takes frames, then says how many (at most
    // maxFrames). 0 once the output is closed.
    virtual int waitForSpace(int maxFrames) = 0;

    // Interleaved stereo, full scale ±1. May block as a device write does.
    virtual void write(const float *stereo, int frames) = 0;

    // A real-time output plays silence for a sound whose decoder lags
    // behind; the others wait for the decoder, so what they get is exact.
    virtual bool isRealTime() const = 0;

    // Wakes a waiting mixer; everything after it is discarded.
    virtual void close() = 0;

    // The device has gone (unplugged, its sound server stopped or its sink
    // removed): its writes fail and go on failing. Mixer thread only.
    virtual bool hasFailed() const { return false; }
};
