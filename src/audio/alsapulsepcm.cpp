#include "audio/alsapulsepcm.h"

#include <alsa/asoundlib.h>

namespace {

std::optional<QString> stringIn(snd_config_t *node, const char *key)
{
    snd_config_t *entry = nullptr;
    const char *text = nullptr;
    if (snd_config_search(node, key, &entry) < 0 || snd_config_get_string(entry, &text) < 0 || !text)
        return std::nullopt;
    return QString::fromUtf8(text);
}

} // namespace

std::optional<QString> AlsaPulsePcm::sinkOf(const QString &pcmName)
{
    // A card's own devices ("HDA Intel PCH: ALC892 Analog (hw:0,0)") and
    // pcms given arguments are no pcms of the plugin that PortAudio lists;
    // ALSA would parse their arguments and complain on stderr.
    if (pcmName.contains(QLatin1Char(':')))
        return std::nullopt;
    snd_config_t *top = nullptr;
    if (snd_config_update_ref(&top) < 0)
        return std::nullopt;
    std::optional<QString> sink;
    snd_config_t *pcm = nullptr;
    if (snd_config_search_definition(top, "pcm", pcmName.toUtf8().constData(), &pcm) >= 0) {
        if (stringIn(pcm, "type") == QLatin1String("pulse"))
            sink = stringIn(pcm, "device").value_or(QString());
        snd_config_delete(pcm);
    }
    snd_config_unref(top);
    return sink;
}
