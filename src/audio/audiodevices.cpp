#include "audio/audiodevices.h"

#include "audio/nulloutput.h"
#include "audio/portaudiosession.h"

#include <portaudio.h>

namespace {

struct PortAudioEntry
{
    int index;
    QString name;
    QString hostApi;
};

QList<PortAudioEntry> stereoOutputDevices()
{
    QList<PortAudioEntry> entries;
    const int count = Pa_GetDeviceCount();
    for (int index = 0; index < count; ++index) {
        const PaDeviceInfo *info = Pa_GetDeviceInfo(index);
        if (!info || info->maxOutputChannels < 2)
            continue;
        const PaHostApiInfo *host = Pa_GetHostApiInfo(info->hostApi);
        entries.append({index, QString::fromUtf8(info->name),
                        host ? QString::fromUtf8(host->name) : QString()});
    }
    return entries;
}

QString uniqueDescription(const PortAudioEntry &entry, const QList<PortAudioEntry> &all)
{
    int sameName = 0;
    for (const PortAudioEntry &other : all)
        if (other.name == entry.name)
            ++sameName;
    if (sameName < 2 || entry.hostApi.isEmpty())
        return entry.name;
    return entry.name + QStringLiteral(" (") + entry.hostApi + QLatin1Char(')');
}

} // namespace

QList<AudioDevice> AudioDevices::list()
{
    QList<AudioDevice> devices{{QString(), defaultDescription()}};
    if (NullOutput::isRequested())
        return devices;
    const PortAudioSession session;
    if (!session.isOpen())
        return devices;
    const QList<PortAudioEntry> entries = stereoOutputDevices();
    for (const PortAudioEntry &entry : entries)
        devices.append({portAudioId(entry.index), uniqueDescription(entry, entries)});
    return devices;
}

QString AudioDevices::defaultDescription()
{
    return QStringLiteral("default device");
}

QString AudioDevices::portAudioId(int deviceIndex)
{
    return QStringLiteral("pa:") + QString::number(deviceIndex);
}

int AudioDevices::portAudioIndex(const QString &id)
{
    if (id.isEmpty())
        return -1;
    if (!id.startsWith(QLatin1String("pa:")))
        return -2;
    bool ok = false;
    const int index = id.mid(3).toInt(&ok);
    return ok && index >= 0 ? index : -2;
}
