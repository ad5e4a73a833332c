/*
 * Streams XML playlists from disk and passes each track path it finds to a callback. The
 * whole-file readers go through one loop, which opens the file, pulls tokens and calls a handler
 * at each start element; the handler picks out attributes, and the entries it builds are
 * normalised and filtered before the callback sees them. A collection is read in two layers on one
 * shared reader: the outer loop finds a playlist, and its callback may consume that playlist's
 * tokens before the loop goes on.
 */
#include "xmlplaylist.h"

#include <QFile>
#include <QFileInfo>

namespace {

constexpr int maximumPathBytes = 4096;

// A UTF-16 unit takes at most three bytes in UTF-8: a short entry needs no
// encoding to be measured.
bool isPath(const QString &entry)
{
    // The cheap test settles entries up to 1,365 units (1,365 * 3 = 4,095); from 1,366 units on
    // the real UTF-8 length decides.
    return !entry.isEmpty() && !entry.contains(QChar(0)) && !entry.contains(QLatin1Char('\n'))
        && !entry.contains(QLatin1Char('\r'))
        && (entry.size() * 3 <= maximumPathBytes || entry.toUtf8().size() <= maximumPathBytes);
}

} // namespace

bool XmlPlaylist::open(QFile &file)
{
    // Only a regular file: reading a pipe or a device could block for ever.
    const QFileInfo info(file.fileName());
    return info.isFile() && info.size() <= maximumFileSize && file.open(QIODevice::ReadOnly);
}

// The size is watched while reading as well: the file may grow meanwhile.
QXmlStreamReader::TokenType XmlPlaylist::readNext(QXmlStreamReader &reader)
{
    const QXmlStreamReader::TokenType token = reader.readNext();
    if (reader.device() && reader.device()->pos() > maximumFileSize)
        reader.raiseError(QStringLiteral("file too large"));
    // raiseError does not alter the token already fetched, so the error state is checked here to
    // turn it into Invalid.
    return reader.hasError() ? QXmlStreamReader::Invalid : token;
}

bool XmlPlaylist::readAll(const QString &path, const std::function<void(QXmlStreamReader &)> &onStartElement)
{
    QFile file(path);
    if (!open(file))
        return false;
    QXmlStreamReader reader(&file);
    while (true) {
        switch (readNext(reader)) {
        case QXmlStreamReader::StartElement:
            onStartElement(reader);
            break;
        case QXmlStreamReader::EndDocument:
            return !reader.hasError();
        case QXmlStreamReader::Invalid:
            return false;
        default:
            break;
        }
        // The handler may have read on with this same reader and hit an error there.
        if (reader.hasError())
            return false;
    }
}

void XmlPlaylist::hand(const EntrySink &sink, QString entry)
{
    // Done on the by-value copy before the check; a rejected entry is skipped without ending the
    // read.
    entry.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (isPath(entry))
        sink(entry);
}

bool XmlPlaylist::readNml(const QString &path, const EntrySink &sink)
{
    return readAll(path, [&](QXmlStreamReader &reader) {
        if (reader.name() != QLatin1String("LOCATION"))
            return;
        const QXmlStreamAttributes attributes = reader.attributes();
        // A missing attribute reads as empty, so an element with neither gives an empty entry,
        // which hand drops.
        hand(sink, attributes.value(QLatin1String("PATH")).toString() + attributes.value(QLatin1String("FILE")).toString());
    });
}

QString XmlPlaylist::wplEntry(const QString &source, const QString &folder)
{
    QString entry = source;
    entry.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // With folder "/music/lists", "../a.mp3" becomes "/music/a.mp3" and "./a.mp3" becomes
    // "/music/lists/a.mp3". Only the leading prefix is resolved.
    if (entry.startsWith(QLatin1String("../")))
        return folder.left(folder.lastIndexOf(QLatin1Char('/')) + 1) + entry.mid(3);
    if (entry.startsWith(QLatin1String("./")))
        return folder + entry.mid(1);
    return entry;
}

bool XmlPlaylist::readWpl(const QString &path, const EntrySink &sink)
{
    const QString folder = QFileInfo(path).absolutePath();
    return readAll(path, [&](QXmlStreamReader &reader) {
        if (reader.name() == QLatin1String("media"))
            hand(sink, wplEntry(reader.attributes().value(QLatin1String("src")).toString(), folder));
    });
}

bool XmlPlaylist::readNmlCollection(const QString &path, const PlaylistSink &sink)
{
    // Kept outside the handler because the name and the playlist arrive in separate calls; nodes
    // of another type leave it unchanged.
    QString name;
    return readAll(path, [&](QXmlStreamReader &reader) {
        if (reader.name() == QLatin1String("NODE")) {
            const QXmlStreamAttributes attributes = reader.attributes();
            if (attributes.value(QLatin1String("TYPE")) == QLatin1String("PLAYLIST"))
                name = attributes.value(QLatin1String("NAME")).toString();
        } else if (reader.name() == QLatin1String("PLAYLIST")) {
            sink(name, reader);
        }
    });
}

bool XmlPlaylist::readNmlPlaylist(QXmlStreamReader &reader, const EntrySink &sink)
{
    while (true) {
        switch (readNext(reader)) {
        case QXmlStreamReader::StartElement:
            if (reader.name() != QLatin1String("PRIMARYKEY"))
                break;
            if (const QXmlStreamAttributes attributes = reader.attributes();
                attributes.value(QLatin1String("TYPE")) == QLatin1String("TRACK")) {
                QString key = attributes.value(QLatin1String("KEY")).toString();
                key.replace(QLatin1Char('\\'), QLatin1Char('/'));
                // "C:/:Music/:a.mp3" becomes "C:/Music/a.mp3". Backslashes are turned first so
                // that "\:" is matched too.
                hand(sink, key.replace(QLatin1String("/:"), QLatin1String("/")));
            }
            break;
        case QXmlStreamReader::EndElement:
            // Stopping at this end element leaves the reader where the collection's loop can
            // continue with the next playlist.
            if (reader.name() == QLatin1String("PLAYLIST"))
                return true;
            break;
        case QXmlStreamReader::EndDocument:
        case QXmlStreamReader::Invalid:
            return false;
        default:
            break;
        }
    }
}
