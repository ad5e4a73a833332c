#include "audio/portaudiosession.h"

#include <portaudio.h>

#include <mutex>

namespace {
std::mutex &initialisationMutex()
{
    static std::mutex mutex;
    return mutex;
}
}

PortAudioSession::PortAudioSession()
{
    const std::lock_guard lock(initialisationMutex());
    open = Pa_Initialize() == paNoError;
}

PortAudioSession::~PortAudioSession()
{
    const std::lock_guard lock(initialisationMutex());
    if (open)
        Pa_Terminate();
}

bool PortAudioSession::isOpen() const
{
    return open;
}
