#pragma once

#include <QList>
#include <QString>

// The sinks of the PulseAudio (or PipeWire) sound server, in its order.
class PulseAudioSinks
{
public:
    struct Sink
    {
        QString name;           // the server's name, stable from run to run
        QString description;    // what the server shows the user
    };

    // Empty when no server answers.
    static QList<Sink> list();
};
