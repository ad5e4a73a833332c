#pragma once

#include "audio/audiooutput.h"
#include "audio/pulseconnection.h"

#include <QString>

#include <atomic>
#include <memory>

struct pa_stream;

// A playback stream of the program's own on one PulseAudio (or PipeWire)
// sink, stereo float, written by the engine's mixer thread.
//
// The stream is opened so the sound server may not move it: when its sink
// goes while another is there, the server would carry the sound over to that
// one (the pre-listened track into the hall, the evening into the
// headphones). Pinned, the stream ends with its sink instead, and the engine
// reports the device as lost.
class PulseAudioOutput : public AudioOutput
{
public:
    // The sink of that name ("" is the server's default sink at this
    // moment); null when no server answers or the sink is missing or refuses.
    static std::unique_ptr<PulseAudioOutput> open(const QString &sinkName);
    ~PulseAudioOutput() override;

    int sampleRate() const override;
    int waitForSpace(int maxFrames) override;
    void write(const float *stereo, int frames) override;
    bool isRealTime() const override;
    void close() override;
    bool hasFailed() const override;

private:
    PulseAudioOutput(std::unique_ptr<PulseConnection> connection, pa_stream *stream);

    // With the connection's lock held.
    bool isPlaying() const;

    const std::unique_ptr<PulseConnection> connection;
    pa_stream *const stream;
    std::atomic<bool> closed{false};
    bool failed = false;    // mixer thread only
};
