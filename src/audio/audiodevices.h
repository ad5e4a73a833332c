#pragma once

#include <QList>
#include <QString>

#include <memory>

class AudioOutput;

struct AudioDevice
{
    QString id;             // handed to SoundEngine::create; "" is the default device
    QString description;    // what the settings store; matched by exact text
};

// The output devices to choose from. Entry 0 is always {"", "default
// device"}, the system's default output. With a sound card the PortAudio
// devices that have at least two output channels follow in PortAudio's order,
// named by the device name, with " (<host API>)" added only where two names
// collide, so stored descriptions match from run to run. Then the sinks of a
// PulseAudio (or PipeWire) server that no ALSA device of the list names, by
// the server's description, with " (<sink name>)" added where it collides.
//
// A device that is a sink of the sound server (a sink of its own, an ALSA
// pcm of the pulse plugin, and the default device when it is one) is played
// on a stream of the program's own that the server may not move to another
// sink: see PulseAudioOutput. Every other device is played through PortAudio.
class AudioDevices
{
public:
    static QList<AudioDevice> list();

    static QString defaultDescription();    // "default device"

    // The output of an id from list(); null when the device is missing, busy
    // or refuses.
    static std::unique_ptr<AudioOutput> openOutput(const QString &id);

    // "pa:<index>", the id of a PortAudio device in this run.
    static QString portAudioId(int deviceIndex);
    // The PortAudio index of an id from list(), -1 for the default device,
    // -2 for an id that names no device.
    static int portAudioIndex(const QString &id);
    // The stereo PortAudio device an id from list() plays on (the default
    // output for ""), or -1. PortAudio must be open.
    static int portAudioDevice(const QString &id);

    // "pulse:<sink name>", the id of a sound server's sink.
    static QString pulseSinkId(const QString &sinkName);
};
