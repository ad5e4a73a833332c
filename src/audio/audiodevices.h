#pragma once

#include <QList>
#include <QString>

struct AudioDevice
{
    QString id;             // handed to SoundEngine::create; "" is the default device
    QString description;    // what the settings store; matched by exact text
};

// The output devices to choose from. Entry 0 is always {"", "default
// device"}, the system's default output. With a sound card the PortAudio
// devices that have at least two output channels follow in PortAudio's order,
// named by the device name, with " (<host API>)" added only where two names
// collide, so stored descriptions match from run to run.
class AudioDevices
{
public:
    static QList<AudioDevice> list();

    static QString defaultDescription();    // "default device"

    // "pa:<index>", the id of a PortAudio device in this run.
    static QString portAudioId(int deviceIndex);
    // The PortAudio index of an id from list(), -1 for the default device,
    // -2 for an id that names no device.
    static int portAudioIndex(const QString &id);
};
