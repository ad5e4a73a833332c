/*
 * Turns the bytes of a playlist into trimmed lines, picks the paths out of them, and writes lines
 * back as UTF-8. Reading runs from read through decode to decodeBytes, which settles the encoding
 * and notes whether anything was lost on the way. normalize builds on that: it rewrites the lines
 * one by one, asks newTracks which paths the library lacks, and replaces the file only when the
 * text is lossless and its bytes differ. Both write and normalize end in writeBytes, which puts a
 * whole new file in place or none.
 */
#include "playlistfile.h"

#include "frame/globals.h"
#include "library/importer.h"
#include "library/workerconnection.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// decodeBytes cuts the marks off by fixed sizes, 3 bytes here and 2 for the two below.
const QByteArray utf8Mark("\xEF\xBB\xBF", 3);
const QByteArray utf16LeMark("\xFF\xFE", 2);
const QByteArray utf16BeMark("\xFE\xFF", 2);

struct Decoded
{
    QString text;
    bool lossless = true;
};

Decoded decodeWith(QStringConverter::Encoding encoding, QByteArrayView bytes)
{
    // Stateless makes a text that ends inside a character an error; otherwise the decoder would
    // hold the rest back for a next call that never comes.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    Decoded result;
    // decode returns a proxy that converts only on this assignment, so hasError can be asked only
    // after it.
    result.text = decoder.decode(bytes);
    // The UTF-16 decoder passes a lone surrogate through; as UTF-8 it would
    // turn into a replacement character.
    result.lossless = !decoder.hasError() && result.text.isValidUtf16();
    return result;
}

// Every byte has a character in windows-1252 as Qt's ICU reads it; should a
// byte come back different, the text is marked as not to be written back.
Decoded decodeWindows1252(QByteArrayView bytes)
{
    QStringDecoder decoder("windows-1252", QStringConverter::Flag::Stateless);
    Decoded result;
    // Where Qt has no such codec, Latin-1 stands in: each byte becomes the character of the same
    // number, and lossless keeps its default of true.
    if (!decoder.isValid()) {
        result.text = QString::fromLatin1(bytes);
        return result;
    }
    result.text = decoder.decode(bytes);
    QStringEncoder encoder("windows-1252", QStringConverter::Flag::Stateless);
    const QByteArray back = encoder.encode(result.text);
    result.lossless = !decoder.hasError() && !encoder.hasError() && back == bytes;
    return result;
}

Decoded decodeBytes(const QByteArray &bytes)
{
    // A UTF-16 mark is final: damaged text comes back as not lossless and is not tried in another
    // encoding.
    if (bytes.startsWith(utf16LeMark))
        return decodeWith(QStringConverter::Utf16LE, QByteArrayView(bytes).sliced(2));
    if (bytes.startsWith(utf16BeMark))
        return decodeWith(QStringConverter::Utf16BE, QByteArrayView(bytes).sliced(2));
    const QByteArrayView body = bytes.startsWith(utf8Mark) ? QByteArrayView(bytes).sliced(3) : QByteArrayView(bytes);
    // UTF-8 must be tried first, since windows-1252 takes nearly any bytes and would hide it: C3
    // A9 is one é in UTF-8 but two characters in windows-1252. A lone E9 fails as UTF-8 and
    // becomes é in the fallback.
    Decoded utf8 = decodeWith(QStringConverter::Utf8, body);
    if (utf8.lossless)
        return utf8;
    return decodeWindows1252(body);
}

QString withForwardSlashes(QString line)
{
    line.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return line;
}

QByteArray encodedLines(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += line.toUtf8();
        bytes += '\n';
    }
    return bytes;
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    // Buffered bytes may reach the disk only here, so an error can still show up after a
    // full-length write; only the result of commit tells success.
    return file.commit();
}

} // namespace

PlaylistFile::Text PlaylistFile::read(const QString &path)
{
    const QFileInfo info(path);
    // Tested before opening, because opening a pipe could block. Each refusal returns a default
    // Text, which is not readable, while an empty file is readable and has no lines.
    if (!info.isFile() || info.size() > maximumFileSize)
        return Text();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Text();
    // The size is checked again on the bytes: the file may grow meanwhile.
    // Asking for no more than is there keeps a small playlist from
    // allocating the whole limit.
    const QByteArray bytes = file.read(qMin(file.size(), maximumFileSize) + 1);
    // The one byte asked for beyond the limit shows here: 67,108,864 bytes pass, 67,108,865 are
    // refused.
    if (bytes.size() > maximumFileSize)
        return Text();
    Text text = decode(bytes);
    text.readable = true;
    return text;
}

PlaylistFile::Text PlaylistFile::decode(const QByteArray &bytes)
{
    // Each break character splits on its own, so "a\r\nb" gives "a", "" and "b", and the empty
    // part is skipped. This covers Windows, Unix and lone carriage-return line ends alike.
    static const QRegularExpression lineBreak(QStringLiteral("[\r\n]"));
    const Decoded decoded = decodeBytes(bytes);
    Text text;
    text.readable = true;
    text.lossless = decoded.lossless;
    // Kept with its byte-order mark, so normalize sees a difference, and rewrites the file, even
    // when the mark is all that has to go.
    text.original = bytes;
    for (const QString &line : decoded.text.split(lineBreak, Qt::SkipEmptyParts)) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            text.lines << trimmed;
    }
    return text;
}

bool PlaylistFile::isDirective(const QString &line)
{
    // Only this prefix in capitals counts; a line such as "#1 hits.mp3" goes on as a path.
    return line.startsWith(QLatin1String("#EXT"));
}

bool PlaylistFile::isPath(const QString &line)
{
    // The limit counts UTF-8 bytes, not characters: 2,049 times é is 4,098 bytes and too long.
    return !line.contains(QChar(0)) && line.toUtf8().size() <= maximumPathBytes;
}

QStringList PlaylistFile::entries(const QString &path, const QString &folder)
{
    return entries(read(path), folder);
}

QStringList PlaylistFile::entries(const Text &text, const QString &folder)
{
    QStringList result;
    for (const QString &line : text.lines) {
        if (isDirective(line) || !isPath(line))
            continue;
        // Slashes are turned first, so ".\a.mp3" also counts as "./a.mp3". With the folder
        // "/music" it becomes "/music/a.mp3", as mid(1) drops only the dot. A name without any
        // slash stays bare here, unlike in normalizedLine.
        QString entry = withForwardSlashes(line);
        if (!folder.isEmpty() && entry.startsWith(QLatin1String("./")))
            entry = folder + entry.mid(1);
        result << entry;
    }
    return result;
}

bool PlaylistFile::write(const QString &path, const QStringList &entries)
{
    QStringList lines;
    for (const QString &entry : entries) {
        if (!entry.contains(QLatin1Char('\n')) && !entry.contains(QLatin1Char('\r')) && !entry.contains(QChar(0)))
            lines << entry;
    }
    return writeBytes(path, encodedLines(lines));
}

QString PlaylistFile::normalizedLine(const QString &line, const QString &baseDir)
{
    // Returned before the slashes are turned, so a backslash in a title survives.
    if (isDirective(line))
        return line;
    const QString entry = withForwardSlashes(line);
    if (entry.startsWith(QLatin1String("./")))
        return baseDir + entry.mid(1);
    if (!entry.contains(QLatin1Char('/')))
        return baseDir + QLatin1Char('/') + entry;
    return entry;
}

PlaylistFile::Normalized PlaylistFile::normalize(const QString &path, const QString &baseDir)
{
    Normalized result;
    const Text text = read(path);
    if (!text.readable)
        return result;
    // Without a folder a bare file name would become a path in "/".
    const QString base = baseDir.isEmpty() ? QFileInfo(path).absolutePath() : baseDir;
    QStringList lines;
    QStringList entries;
    for (const QString &line : text.lines) {
        // A line that is neither directive nor usable path is missing from the rewritten file as
        // well, not just from the entries.
        if (!isDirective(line) && !isPath(line))
            continue;
        const QString normalized = normalizedLine(line, base);
        lines << normalized;
        if (!isDirective(normalized))
            entries << normalized;
    }
    // Asked before the write and apart from it, so new tracks are reported even when the file is
    // left as it is.
    result.newTracks = newTracks(entries);
    const QByteArray bytes = encodedLines(lines);
    // A playlist marked read-only is the owner's to keep as it is.
    if (text.lossless && bytes != text.original && QFileInfo(path).permissions().testFlag(QFileDevice::WriteOwner))
        result.written = writeBytes(path, bytes);
    return result;
}

bool PlaylistFile::isImportableFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && hasImportSuffix(info);
}

// A file lookup and a library lookup for each entry: some milliseconds per
// hundred entries, too long for the window's thread with a playlist of
// thousands.
QStringList PlaylistFile::newTracks(const QStringList &entries)
{
    QStringList found;
    if (entries.isEmpty())
        return found;
    // The work gets a connection of its own, since a QSqlDatabase may be used only on the thread
    // that made it. It fills `found` by reference, so this call must not return before the work is
    // done.
    runWhileEventsGoOn(databaseConnection.databaseName(), [&entries, &found](const QSqlDatabase &db) {
        QSqlQuery inLibrary(db);
        // The second comparison settles the match; the NOCASE one is the form SQLite can answer
        // from an index with that collation.
        inLibrary.prepare(
            QStringLiteral("SELECT 1 FROM tracks WHERE filepath = ? COLLATE NOCASE AND filepath = ? LIMIT 1"));
        QSet<QString> seen;
        for (const QString &entry : entries) {
            if (seen.contains(entry) || !isImportableFile(entry))
                continue;
            seen.insert(entry);
            inLibrary.bindValue(0, entry);
            inLibrary.bindValue(1, entry);
            // A lookup that fails counts as not found, so the entry is reported as new.
            if (!inLibrary.exec() || !inLibrary.next())
                found << entry;
        }
    });
    return found;
}

bool PlaylistFile::hasM3uSuffix(const QString &path)
{
    // Only what follows the last dot counts: "mix.m3u.bak" is no playlist.
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("m3u") || suffix == QLatin1String("m3u8");
}
