/*
 * Lists the output devices to choose from and opens the one an id names. The id's prefix decides
 * the route: "pa:" with an index leads to PortAudio, "pulse:" with a sink name to the sound
 * server, and an empty id to the default device. list() gathers the PortAudio devices first and
 * notes the sinks they name, so that the server's sinks are not listed twice. openOutput() makes
 * the same check and sends a PortAudio device that is really a server sink to PulseAudioOutput.
 */
#include "audio/audiodevices.h"

#include "audio/alsapulsepcm.h"
#include "audio/nulloutput.h"
#include "audio/portaudiooutput.h"
#include "audio/portaudiosession.h"
#include "audio/pulseaudiooutput.h"
#include "audio/pulseaudiosinks.h"

#include <QSet>

#include <algorithm>

#include <portaudio.h>

namespace {

const QLatin1String pulsePrefix("pulse:");

struct PortAudioEntry
{
    int index;
    QString name;
    QString hostApi;
};

// The sink under an ALSA device of PortAudio's, when it is a pcm of the
// pulse plugin.
std::optional<QString> pulseSinkOf(int device)
{
    const PaDeviceInfo *info = Pa_GetDeviceInfo(device);
    const PaHostApiInfo *host = info ? Pa_GetHostApiInfo(info->hostApi) : nullptr;
    // Only a device of the ALSA host API can be a pcm of the plugin; PortAudio must be open for
    // these lookups.
    if (!host || host->type != paALSA)
        return std::nullopt;
    return AlsaPulsePcm::sinkOf(QString::fromUtf8(info->name));
}

QList<PortAudioEntry> stereoOutputDevices()
{
    QList<PortAudioEntry> entries;
    const int count = Pa_GetDeviceCount();
    for (int index = 0; index < count; ++index) {
        const PaDeviceInfo *info = Pa_GetDeviceInfo(index);
        if (!info || info->maxOutputChannels < 2)
            continue;
        const PaHostApiInfo *host = Pa_GetHostApiInfo(info->hostApi);
        // The entry keeps PortAudio's own index, not its place in this list, because skipped
        // devices would shift the places.
        entries.append({index, QString::fromUtf8(info->name),
                        host ? QString::fromUtf8(host->name) : QString()});
    }
    return entries;
}

QString uniqueDescription(const PortAudioEntry &entry, const QList<PortAudioEntry> &all)
{
    // The entry counts itself, so 1 means the name is unique and 2 or more a collision.
    int sameName = 0;
    for (const PortAudioEntry &other : all)
        if (other.name == entry.name)
            ++sameName;
    if (sameName < 2 || entry.hostApi.isEmpty())
        return entry.name;
    return entry.name + QStringLiteral(" (") + entry.hostApi + QLatin1Char(')');
}

QList<AudioDevice> portAudioDevices(QSet<QString> &sinksNamed)
{
    QList<AudioDevice> devices;
    // Must outlive the PortAudio calls below, so it stays in scope until the function returns.
    const PortAudioSession session;
    if (!session.isOpen())
        return devices;
    const QList<PortAudioEntry> entries = stereoOutputDevices();
    for (const PortAudioEntry &entry : entries) {
        devices.append({AudioDevices::portAudioId(entry.index), uniqueDescription(entry, entries)});
        // An empty name stands for the server's default sink. It names no particular sink, so
        // nothing is held back from the list for it.
        if (const std::optional<QString> sink = pulseSinkOf(entry.index); sink && !sink->isEmpty())
            sinksNamed.insert(*sink);
    }
    return devices;
}

QList<AudioDevice> pulseSinkDevices(const QSet<QString> &sinksNamed, const QList<AudioDevice> &before)
{
    QList<PulseAudioSinks::Sink> sinks = PulseAudioSinks::list();
    // Done before descriptions are compared, so a sink that is left out does not count as a double
    // among the sinks.
    sinks.removeIf([&](const PulseAudioSinks::Sink &sink) { return sinksNamed.contains(sink.name); });
    const auto taken = [&](const QString &description) {
        const auto same = [&](const auto &other) { return other.description == description; };
        // The sink being checked is itself in this list, so only a second match is a collision;
        // among the devices listed before, one match is enough.
        return std::count_if(sinks.cbegin(), sinks.cend(), same) > 1
            || std::any_of(before.cbegin(), before.cend(), same);
    };
    QList<AudioDevice> devices;
    for (const PulseAudioSinks::Sink &sink : sinks)
        devices.append({AudioDevices::pulseSinkId(sink.name),
                        taken(sink.description) ? sink.description + QStringLiteral(" (") + sink.name + QLatin1Char(')')
                                                : sink.description});
    return devices;
}

} // namespace

QList<AudioDevice> AudioDevices::list()
{
    QList<AudioDevice> devices{{QString(), defaultDescription()}};
    if (NullOutput::isRequested())
        return devices;
    QSet<QString> sinksNamed;
    // Fills sinksNamed, which the next call reads, so the two cannot change places.
    devices += portAudioDevices(sinksNamed);
    devices += pulseSinkDevices(sinksNamed, devices);
    return devices;
}

QString AudioDevices::defaultDescription()
{
    return QStringLiteral("default device");
}

std::unique_ptr<AudioOutput> AudioDevices::openOutput(const QString &id)
{
    if (id.startsWith(pulsePrefix))
        return PulseAudioOutput::open(id.mid(pulsePrefix.size()));
    const PortAudioSession session;
    const int device = session.isOpen() ? portAudioDevice(id) : -1;
    if (device < 0)
        return nullptr;
    // Tests whether there is a sink at all, not its text: an empty name is still a sink, the
    // server's default.
    if (const std::optional<QString> sink = pulseSinkOf(device))
        return PulseAudioOutput::open(*sink);
    return PortAudioOutput::open(id);
}

QString AudioDevices::portAudioId(int deviceIndex)
{
    return QStringLiteral("pa:") + QString::number(deviceIndex);
}

// "pa:3" gives 3, while "pa:x", "pa:-1" and "pulse:x" all give -2.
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

int AudioDevices::portAudioDevice(const QString &id)
{
    const int index = portAudioIndex(id);
    const int device = index == -1 ? Pa_GetDefaultOutputDevice() : index;
    // Catches an id that names no device (-2), a missing default device (negative in PortAudio)
    // and an index beyond the present devices.
    if (device < 0 || device >= Pa_GetDeviceCount())
        return -1;
    const PaDeviceInfo *info = Pa_GetDeviceInfo(device);
    return info && info->maxOutputChannels >= 2 ? device : -1;
}

QString AudioDevices::pulseSinkId(const QString &sinkName)
{
    return pulsePrefix + sinkName;
}
