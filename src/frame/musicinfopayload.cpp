/*
 * Turns a list of tracks into drag bytes and back. toBytes measures all entries with encodedSize,
 * then putInt and putString fill one buffer through a moving pointer; fromBytes reads the same
 * layout with QDataStream. Both sides must agree on the order and width of the fields, so a change
 * to one needs the same change in the other and in encodedSize. The source widget travels as a
 * registry number, not as a pointer.
 */
#include "musicinfopayload.h"

#include "widgetregistry.h"

#include <QDataStream>
#include <QIODevice>
#include <QtEndian>

const QString MusicInfoPayload::mimeType = QStringLiteral("application/x-musicinfo");

namespace {

// Every writer and reader uses the same stream version, so the byte layout
// never depends on the Qt release.
constexpr QDataStream::Version streamVersion = QDataStream::Qt_4_8;

// The writer fills one buffer of the exact size in the stream's layout
// (big-endian integers; a string as its UTF-16 byte count and big-endian
// units, a null string as 0xFFFFFFFF): a QDataStream's device write per
// field made a drag of 100,000 tracks slow.
constexpr quint32 nullStringMarker = 0xFFFFFFFFu;

// Returns the position behind the four bytes written; the caller must have made room for them.
char *putInt(char *out, quint32 value)
{
    qToBigEndian(value, out);
    return out + sizeof(value);
}

// "Ab" becomes the count 4 and the units 0x0041 and 0x0062, 8 bytes in all. A null string is the
// marker alone, an empty one the count 0, so a reader can tell them apart.
char *putString(char *out, const QString &text)
{
    if (text.isNull())
        return putInt(out, nullStringMarker);
    const qsizetype bytes = text.size() * qsizetype(sizeof(char16_t));
    out = putInt(out, quint32(bytes));
    qToBigEndian<char16_t>(text.utf16(), text.size(), out);
    return out + bytes;
}

// Must match putString to the byte, since nothing checks bounds while writing. A null string has
// size 0 and gives 4, just the marker.
qsizetype encodedSize(const QString &text)
{
    return qsizetype(sizeof(quint32)) + text.size() * qsizetype(sizeof(char16_t));
}

// The last term is the four integers: an entry with five empty strings takes 5 * 4 + 16 = 36
// bytes.
qsizetype encodedSize(const MusicInfoPayload::Entry &entry)
{
    const TrackItem &t = entry.track;
    return encodedSize(t.title) + encodedSize(t.artist) + encodedSize(t.filePath) + encodedSize(t.length)
           + encodedSize(t.genre) + 4 * qsizetype(sizeof(quint32));
}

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
        // Compares character counts, not drawn widths; of equal titles the first stays, and text
        // already in `longest` competes too.
        if (longest && title.size() > longest->size())
            *longest = title;
    }
    if (entries.size() > shownTitles)
        label += QStringLiteral("...");
    return label;
}

QByteArray MusicInfoPayload::toBytes() const
{
    qsizetype size = 2 * sizeof(quint32);
    for (const Entry &entry : entries)
        size += encodedSize(entry);
    // The bytes start uninitialised, so the loops below must fill the buffer exactly.
    QByteArray bytes(size, Qt::Uninitialized);
    char *out = bytes.data();
    out = putInt(out, quint32(entries.size()));
    out = putInt(out, sourceWidget);
    for (const Entry &entry : entries) {
        const TrackItem &t = entry.track;
        for (const QString *text : {&t.title, &t.artist, &t.filePath, &t.length, &t.genre})
            out = putString(out, *text);
        for (quint32 value : {quint32(t.trackId), quint32(t.gain), quint32(t.startOffset), entry.sourceRow})
            out = putInt(out, value);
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
    // A negative count reads nothing, and the first failed read ends the loop however large the
    // count is.
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        Entry entry;
        TrackItem &t = entry.track;
        in >> t.title >> t.artist >> t.filePath >> t.length >> t.genre
           >> t.trackId >> t.gain >> t.startOffset >> entry.sourceRow;
        // A record cut off midway is dropped; the complete ones before it stay.
        if (in.status() == QDataStream::Ok)
            payload.entries.append(entry);
    }
    return payload;
}
