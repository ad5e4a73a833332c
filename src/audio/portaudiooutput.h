#pragma once

#include "audio/audiooutput.h"
#include "audio/portaudiosession.h"

#include <QString>

#include <atomic>
#include <memory>

typedef void PaStream;

// A PortAudio output stream, stereo float, written by the engine's mixer
// thread through PortAudio's blocking write.
class PortAudioOutput : public AudioOutput
{
public:
    // The device of an id from AudioDevices::list(), at 44.1 kHz or the
    // device's own rate; null when the device is missing, busy or refuses.
    static std::unique_ptr<PortAudioOutput> open(const QString &deviceId);
    ~PortAudioOutput() override;

    int sampleRate() const override;
    int waitForSpace(int maxFrames) override;
    void write(const float *stereo, int frames) override;
    bool isRealTime() const override;
    void close() override;
    bool hasFailed() const override;

private:
    PortAudioOutput(std::unique_ptr<PortAudioSession> session, PaStream *stream, int rate);

    std::unique_ptr<PortAudioSession> session;
    PaStream *stream;
    const int rate;
    std::atomic<bool> closed{false};
    int failedWrites = 0;       // in a row; mixer thread only
};
