/*
 * Packs tracks, each with its source row, and the widget they came from into a byte array, and
 * unpacks them again. The widget travels as a registry id and not as a pointer, so the reader
 * looks it up anew. toBytes() and fromBytes() must handle the same fields in the same order and
 * types, since the stream carries no field names.
 */
#include "musicinfopayload.h"

#include "widgetregistry.h"

#include <QDataStream>
#include <QIODevice>

const QString MusicInfoPayload::mimeType = QStringLiteral("application/x-musicinfo");

namespace {

// Every writer and reader uses the same stream version, so the byte layout
// never depends on the Qt release.
constexpr QDataStream::Version streamVersion = QDataStream::Qt_4_8;

} // namespace

void MusicInfoPayload::setSource(QWidget *widget)
{
    sourceWidget = WidgetRegistry::idFor(widget);
}

QWidget *MusicInfoPayload::source() const
{
    return WidgetRegistry::widgetFor(sourceWidget);
}

void MusicInfoPayload::append(const TrackItem &track, quint32 sourceRow)
{
    entries.append(Entry{track, sourceRow});
}

QString MusicInfoPayload::dragLabel(QString *longest) const
{
    constexpr int shownTitles = 5;
    QString label;
    for (qsizetype i = 0; i < entries.size() && i < shownTitles; ++i) {
        const QString &title = entries[i].track.title;
        label += title + QLatin1Char('\n');
        // A caller may pass in text of its own; only a longer title replaces it.
        if (longest && title.size() > longest->size())
            *longest = title;
    }
    // Seven tracks give five titles, a line each, and then the dots.
    if (entries.size() > shownTitles)
        label += QStringLiteral("...");
    return label;
}

QByteArray MusicInfoPayload::toBytes() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(streamVersion);
    out << qint32(entries.size()) << sourceWidget;
    for (const Entry &entry : entries) {
        const TrackItem &t = entry.track;
        out << t.title << t.artist << t.filePath << t.length << t.genre
            << t.trackId << t.gain << t.startOffset << entry.sourceRow;
    }
    return bytes;
}

MusicInfoPayload MusicInfoPayload::fromBytes(const QByteArray &bytes)
{
    MusicInfoPayload payload;
    QDataStream in(bytes);
    in.setVersion(streamVersion);
    qint32 count = 0;
    in >> count >> payload.sourceWidget;
    // The count comes from the bytes, so a failed read ends the loop too: a count of 5 with data
    // for three tracks yields three entries. Empty input leaves the count at 0.
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        Entry entry;
        TrackItem &t = entry.track;
        in >> t.title >> t.artist >> t.filePath >> t.length >> t.genre
           >> t.trackId >> t.gain >> t.startOffset >> entry.sourceRow;
        // A track cut off in the middle is dropped.
        if (in.status() == QDataStream::Ok)
            payload.entries.append(entry);
    }
    return payload;
}
