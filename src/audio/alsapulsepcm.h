#pragma once

#include <QString>

#include <optional>

// What an ALSA pcm of ALSA's pulse plugin plays on. PortAudio lists such a
// pcm as an ALSA device, but the sound under it is a stream of the sound
// server, which the server moves to another sink at will; the program opens
// that sink itself instead (see PulseAudioOutput).
class AlsaPulsePcm
{
public:
    // The sink the pcm of that name plays on ("" for the server's default
    // sink); nothing when the pcm is not of the pulse plugin or unknown.
    static std::optional<QString> sinkOf(const QString &pcmName);
};
