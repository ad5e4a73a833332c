#pragma once

#include <QString>
#include <QXmlStreamReader>

#include <functional>

class QFile;

// The readers of the XML playlists other programs write: ".wpl" playlists,
// ".nml" playlists and ".nml" collections that hold many playlists.
//
// These files come from anywhere and are read as hostile input: a file over
// 512 MiB is not read, the document is parsed from the open file and never
// held whole in memory, Qt's limit on entity expansion stays in force and no
// external entity is ever fetched; any reader error, an encoding Qt does not
// know included, makes the document malformed. An entry longer than 4,096
// bytes or holding a NUL or a line break is no path and is dropped.
class XmlPlaylist
{
public:
    static constexpr qint64 maximumFileSize = qint64(512) * 1024 * 1024;

    using EntrySink = std::function<void(const QString &entry)>;
    // Called at each playlist of a collection, the reader standing just after
    // its "PLAYLIST" start element; the callee reads on to its end.
    using PlaylistSink = std::function<void(const QString &name, QXmlStreamReader &reader)>;

    // An ".nml" playlist: every "LOCATION" gives "PATH" followed by "FILE".
    // False when the file cannot be read or the document is malformed.
    static bool readNml(const QString &path, const EntrySink &sink);

    // A ".wpl" playlist: every "media" gives its "src", "../" resolved
    // against the folder above the playlist's and "./" against its own.
    // False when the file cannot be read or the document is malformed.
    static bool readWpl(const QString &path, const EntrySink &sink);

    // An ".nml" collection: each "NODE" of "TYPE" "PLAYLIST" names the
    // "PLAYLIST" that follows it. False when the file cannot be read or the
    // document is malformed; the playlists read before stay handed on.
    static bool readNmlCollection(const QString &path, const PlaylistSink &sink);

    // The tracks of one collection playlist ("PRIMARYKEY" of "TYPE" "TRACK"),
    // up to its end. False when the document ends or breaks before it.
    static bool readNmlPlaylist(QXmlStreamReader &reader, const EntrySink &sink);

private:
    static bool open(QFile &file);
    static bool readAll(const QString &path, const std::function<void(QXmlStreamReader &)> &onStartElement);
    static QXmlStreamReader::TokenType readNext(QXmlStreamReader &reader);
    static QString wplEntry(const QString &source, const QString &folder);
    static void hand(const EntrySink &sink, QString entry);
};
