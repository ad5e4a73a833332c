// The playlist readers on any bytes: the ".m3u" reader, the ".wpl" reader,
// and the ".nml" reader both as a single playlist and as a collection.
#include "fuzzinput.h"

#include "library/playlistfile.h"
#include "library/xmlplaylist.h"

#include <QStringList>

namespace {

void keep(const QString &entry)
{
    // An entry is a path of one line, never longer than the limit.
    if (entry.isEmpty() || entry.contains(QLatin1Char('\n')) || entry.toUtf8().size() > 4096)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
#if defined(FUZZ_PLAYLIST_m3u)
    const QString path = writeFuzzInput(data, size, QStringLiteral("input.m3u"));
    // The rewrite is left out: each commit of a written file syncs the disk,
    // which would slow the run to a few inputs a second.
    PlaylistFile::entries(path, QStringLiteral("/base"));
#elif defined(FUZZ_PLAYLIST_wpl)
    XmlPlaylist::readWpl(writeFuzzInput(data, size, QStringLiteral("input.wpl")), keep);
#elif defined(FUZZ_PLAYLIST_nml)
    const QString path = writeFuzzInput(data, size, QStringLiteral("input.nml"));
    XmlPlaylist::readNml(path, keep);
    XmlPlaylist::readNmlCollection(path, [](const QString &, QXmlStreamReader &reader) {
        XmlPlaylist::readNmlPlaylist(reader, keep);
    });
#endif
    return 0;
}
