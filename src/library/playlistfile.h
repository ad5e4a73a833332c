#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The one reader and writer of ".m3u" playlists (".m3u8" is a UTF-8 ".m3u").
//
// Playlist files come from anywhere and are read as hostile input: a file
// over 64 MiB is not read; a line longer than 4,096 bytes or holding a NUL
// is no path; a UTF-8 or UTF-16 byte-order mark selects its encoding, and
// bytes that are not valid UTF-8 are read as windows-1252 (older Windows
// playlists), which converts every byte without loss. Files are written as
// UTF-8 without a byte-order mark, one entry per line, each followed by a
// line feed, through a temporary file renamed over the old one, so a failed
// write leaves the old file whole.
class PlaylistFile
{
public:
    static constexpr qint64 maximumFileSize = qint64(64) * 1024 * 1024;
    static constexpr int maximumPathBytes = 4096;

    // The text of a playlist: its non-empty lines, trimmed, in file order.
    struct Text
    {
        bool readable = false;
        // False when decoding had to replace something (damaged UTF-16):
        // such a text is never written back.
        bool lossless = true;
        QStringList lines;
        QByteArray original;
    };

    static Text read(const QString &path);
    static Text decode(const QByteArray &bytes);

    // The tracks a playlist names, by the reader rule: "#EXT" lines skipped,
    // every '\' turned into '/'. A line starting with "./" is resolved
    // against `folder` when one is given, else kept as it stands.
    static QStringList entries(const QString &path, const QString &folder = QString());
    // The same of a text already read, so a caller can tell an unreadable
    // file from an empty one.
    static QStringList entries(const Text &text, const QString &folder = QString());

    // Writes the entries; an entry that holds a line break or a NUL cannot
    // be written as one line and is left out. False when the file could not
    // be written, the old file then unchanged.
    static bool write(const QString &path, const QStringList &entries);

    // What rewriting a playlist for the library changed.
    struct Normalized
    {
        bool written = false;
        // Existing audio files the playlist names that the library lacks.
        QStringList newTracks;
    };

    // Makes every entry of an ".m3u" absolute against `baseDir` (the
    // playlist's own folder when empty), keeps the "#EXT" lines and drops
    // blank ones. Unchanged text is not written again; a file that cannot
    // be read, or not without loss, or is marked read-only, is left as it is.
    static Normalized normalize(const QString &path, const QString &baseDir);

    // One line of a playlist as the rewrite stores it.
    static QString normalizedLine(const QString &line, const QString &baseDir);

    // Whether a path may go to the import: an existing regular file with a
    // suffix the import takes. Never a folder ("/" would import the disk)
    // nor a pipe or device (reading it would block).
    static bool isImportableFile(const QString &path);

    // Of `entries`, each once and in their order, the importable files whose
    // exact path the library does not hold. Looked up on a thread of its
    // own while the window's events go on.
    static QStringList newTracks(const QStringList &entries);

    // ".m3u" and ".m3u8" in any case.
    static bool hasM3uSuffix(const QString &path);

private:
    static bool isPath(const QString &line);
    static bool isDirective(const QString &line);
};
