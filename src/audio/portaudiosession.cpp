#include "audio/portaudiosession.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <portaudio.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

namespace {
std::mutex &initialisationMutex()
{
    static std::mutex mutex;
    return mutex;
}

// PortAudio tries every device the ALSA configuration names and asks for a
// JACK server; on a machine without those, ALSA and JACK print a hundred
// lines about each failed try. They are kept here while PortAudio starts and
// printed only when it could not start at all. Written under the
// initialisation lock.
std::string probeMessages;

void keepAlsaMessage(const char *file, int line, const char *function, int error, const char *format, ...)
{
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    probeMessages += "ALSA lib " + std::string(file) + ':' + std::to_string(line) + ":(" + function + ") " + text;
    if (error)
        probeMessages += std::string(": ") + snd_strerror(error);
    probeMessages += '\n';
}

void keepJackMessage(const char *message)
{
    probeMessages += std::string(message) + '\n';
}

// While it lives, ALSA's and JACK's messages go to probeMessages.
class ProbeMessageCatcher
{
public:
    ProbeMessageCatcher()
        : jackError(jack_error_callback)
        , jackInfo(jack_info_callback)
    {
        probeMessages.clear();
        snd_lib_error_set_handler(keepAlsaMessage);
        jack_set_error_function(keepJackMessage);
        jack_set_info_function(keepJackMessage);
    }
    ~ProbeMessageCatcher()
    {
        snd_lib_error_set_handler(nullptr);
        // PortAudio puts its own JACK handlers in place once it reached a
        // server: those stay.
        if (jack_error_callback == keepJackMessage)
            jack_set_error_function(jackError);
        if (jack_info_callback == keepJackMessage)
            jack_set_info_function(jackInfo);
    }
    ProbeMessageCatcher(const ProbeMessageCatcher &) = delete;
    ProbeMessageCatcher &operator=(const ProbeMessageCatcher &) = delete;

private:
    void (*jackError)(const char *);
    void (*jackInfo)(const char *);
};

bool initialisePortAudio()
{
    bool started = false;
    {
        const ProbeMessageCatcher catcher;
        started = Pa_Initialize() == paNoError;
    }
    if (!started)
        std::fputs(probeMessages.c_str(), stderr);
    probeMessages.clear();
    return started;
}
} // namespace

PortAudioSession::PortAudioSession()
{
    const std::lock_guard lock(initialisationMutex());
    open = initialisePortAudio();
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
