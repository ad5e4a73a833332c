#include "audio/portaudiooutput.h"

#include "audio/audiodevices.h"

#include <portaudio.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

constexpr double preferredRate = 44100.0;
// The device's buffer. A sound card's own suggestion is tens of
// milliseconds, which a busy machine overruns (a library scan, a search):
// the mixer thread is late once and the dancers hear a gap. A DJ presses Play
// seldom and cares little whether the sound starts 0.2 s later.
constexpr double leastBufferSeconds = 0.2;
// A write fails now and then for a moment (the sound server busy); a device
// that has gone fails every write from then on.
constexpr int failedWritesOfAGoneDevice = 3;

PaStreamParameters stereoFloat(int device)
{
    PaStreamParameters parameters{};
    parameters.device = device;
    parameters.channelCount = 2;
    parameters.sampleFormat = paFloat32;
    parameters.suggestedLatency = std::max(Pa_GetDeviceInfo(device)->defaultHighOutputLatency, leastBufferSeconds);
    return parameters;
}

} // namespace

std::unique_ptr<PortAudioOutput> PortAudioOutput::open(const QString &deviceId)
{
    auto session = std::make_unique<PortAudioSession>();
    if (!session->isOpen())
        return nullptr;
    const int device = AudioDevices::portAudioDevice(deviceId);
    if (device < 0)
        return nullptr;
    const PaStreamParameters parameters = stereoFloat(device);
    double rate = preferredRate;
    if (Pa_IsFormatSupported(nullptr, &parameters, rate) != paFormatIsSupported)
        rate = Pa_GetDeviceInfo(device)->defaultSampleRate;
    PaStream *stream = nullptr;
    if (Pa_OpenStream(&stream, nullptr, &parameters, rate, paFramesPerBufferUnspecified, paClipOff,
                      nullptr, nullptr) != paNoError)
        return nullptr;
    if (Pa_StartStream(stream) != paNoError) {
        Pa_CloseStream(stream);
        return nullptr;
    }
    return std::unique_ptr<PortAudioOutput>(new PortAudioOutput(std::move(session), stream, int(rate)));
}

PortAudioOutput::PortAudioOutput(std::unique_ptr<PortAudioSession> session, PaStream *stream, int rate)
    : session(std::move(session)), stream(stream), rate(rate)
{
}

PortAudioOutput::~PortAudioOutput()
{
    Pa_AbortStream(stream);
    Pa_CloseStream(stream);
}

int PortAudioOutput::sampleRate() const
{
    return rate;
}

int PortAudioOutput::waitForSpace(int maxFrames)
{
    return closed ? 0 : maxFrames;
}

void PortAudioOutput::write(const float *stereo, int frames)
{
    if (closed)
        return;
    const PaError result = Pa_WriteStream(stream, stereo, frames);
    // An underflow is a glitch already heard; the stream goes on. A device
    // that has gone (unplugged) fails at once: the mixer then keeps time by
    // the clock instead of spinning.
    if (result == paNoError || result == paOutputUnderflowed) {
        failedWrites = 0;
        return;
    }
    ++failedWrites;
    std::this_thread::sleep_for(std::chrono::microseconds(qint64(frames) * 1000000 / rate));
}

bool PortAudioOutput::hasFailed() const
{
    return failedWrites >= failedWritesOfAGoneDevice;
}

bool PortAudioOutput::isRealTime() const
{
    return true;
}

void PortAudioOutput::close()
{
    closed = true;
}
