// The navigator's playlist import: playlists of other programs converted
// into the program's own ".m3u" form in the playlists folder, and the
// tracks they name that the library lacks imported.
#include "musictree.h"

#include "frame/globals.h"
#include "browser/nfiledialog.h"
#include "library/dbaccess.h"
#include "library/playlistfile.h"
#include "library/xmlplaylist.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QTreeWidgetItem>

#include <optional>

namespace {

// Counted in bytes of UTF-8, not in characters, so accented letters use up more of it.
constexpr int maximumFileNameBytes = 255;
const QString playlistSuffix = QStringLiteral(".m3u");

// Gives the last extension in lower case: "Set.v2.NML" yields "nml".
QString suffixOf(const QString &file)
{
    return QFileInfo(file).suffix().toLower();
}

bool isCollectionFile(const QString &file)
{
    // Tests the end of the whole path, so "My Collection.nml" is taken for a collection too.
    return file.toLower().endsWith(QLatin1String("collection.nml"));
}

// The file in the playlists folder a converted playlist goes to; the path is
// cleaned so that one file never gets two rows ("playlists//x.m3u").
QString outputFile(const QString &subFolder, const QString &name)
{
    // Cleaning also absorbs the slashes callers put around subFolder: "/Rock/" and "a" give
    // "Rock/a.m3u" below the playlists folder, and an empty subFolder gives a file directly in it.
    return QDir::cleanPath(playlistsDirectory + QLatin1Char('/') + subFolder + QLatin1Char('/') + name + playlistSuffix);
}

// The folder of a playlist below the playlists folder, as the tree files it;
// empty for one elsewhere.
QString playlistFolderOf(const QString &file)
{
    // A file directly in the playlists folder gives "/", one in its subfolder Rock gives "/Rock/".
    // The slash in the prefix test keeps a sibling such as "playlists2" from passing as a
    // subfolder.
    const QString folder = QFileInfo(file).absolutePath();
    if (folder.compare(playlistsDirectory, Qt::CaseInsensitive) != 0
        && !folder.startsWith(playlistsDirectory + QLatin1Char('/'), Qt::CaseInsensitive))
        return QString();
    return folder.mid(playlistsDirectory.size()) + QLatin1Char('/');
}

bool isBelow(const QString &file, const QString &canonicalFolder)
{
    // The file's canonical path resolves symbolic links, so the folder must be canonical as well.
    // An empty folder is ruled out first, since the prefix would otherwise be "/" and match every
    // absolute path.
    return !canonicalFolder.isEmpty()
        && QFileInfo(file).canonicalFilePath().startsWith(canonicalFolder + QLatin1Char('/'));
}

// Collects what a conversion hands to the library: existing audio files only,
// never a folder, each once.
class NewTracks
{
public:
    void consider(const QString &entry) { entries << entry; }
    void import(bool synchronous) const
    {
        // Entries are gathered unfiltered and sorted out here in one go; if nothing new is left,
        // the library is not called.
        const QStringList list = PlaylistFile::newTracks(entries);
        if (!list.isEmpty())
            dbAccess->importPaths(list, synchronous);
    }

private:
    QStringList entries;
};

// Writes entries as they are read; nothing of it remains unless committed.
class StreamedPlaylist
{
public:
    explicit StreamedPlaylist(const QString &path)
        : file(path)
    {
    }
    void add(const QString &entry)
    {
        // The file is opened at the first entry. A failure is remembered, so later entries are not
        // written and commit refuses the whole playlist.
        if (!file.isOpen() && !file.open(QIODevice::WriteOnly))
            failed = true;
        if (!failed && file.write((entry + QLatin1Char('\n')).toUtf8()) < 0)
            failed = true;
        // Counts the entries handed in, whether or not they could be written.
        ++count;
    }
    bool commit()
    {
        // A playlist without entries has not been opened yet; opening it here lets it be committed
        // as an empty file.
        if (!file.isOpen() && !failed && !file.open(QIODevice::WriteOnly))
            failed = true;
        if (failed) {
            file.cancelWriting();
            return false;
        }
        // QSaveFile writes to a temporary file and puts it in place of the target here, so an
        // earlier playlist of that name survives any failure before this point.
        return file.commit();
    }
    void discard() { file.cancelWriting(); }
    int entries() const { return count; }

private:
    QSaveFile file;
    bool failed = false;
    int count = 0;
};

} // namespace

// A cancelled dialog gives nullopt, which stays distinct from the -1 of an import that entered no
// playlist.
std::optional<int> MusicTree::importPlaylists()
{
    NFileDialog dialog(this);
    dialog.setWindowTitle(tr("Import Playlists"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(tr("Playlists (*.m3u *.m3u8 *.wpl *.nml)"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setDirectory(playlistsDirectory);
    if (dialog.exec() != 1)
        return std::nullopt;
    return importPlaylistPaths(dialog.selectedPaths());
}

int MusicTree::importPlaylistPaths(const QStringList &paths)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Becomes the id of the last chosen file that got a row with a positive id. Folders do not go
    // through enter, so choosing nothing but folders returns -1.
    int lastId = -1;
    const auto enter = [&](const QString &file, const QString &folder, const QString &source) {
        if (const QTreeWidgetItem *item = addPlayList(QFileInfo(file).completeBaseName(), file, folder, source)) {
            const int id = item->data(0, Qt::UserRole).toInt();
            if (id > 0)
                lastId = id;
        }
    };
    // The new tracks of every playlist are imported together at its end.
    std::optional<DbAccess::ImportBatch> batch(std::in_place, *dbAccess);
    for (const QString &path : paths) {
        const QFileInfo info(path);
        const QString folder = info.absolutePath();
        // Has to come before the general file branch, which would otherwise take the collection
        // for a single playlist. One collection can produce many files, and each is entered on its
        // own.
        if (info.isFile() && isCollectionFile(path)) {
            QStringList written;
            importNmlCollection(info.absoluteFilePath(), written);
            for (QString file : std::as_const(written)) {
                normalizePlaylistFile(file, folder, written.size() > 1);
                enter(file, QString(), folder);
            }
            emit signal_updateAllViews();
        } else if (info.isFile()) {
            QString file = info.absoluteFilePath();
            normalizePlaylistFile(file, folder, paths.size() > 1);
            // Brings the path into the same form outputFile produces, so both routes give a file
            // one spelling.
            file = QDir::cleanPath(file);
            enter(file, playlistFolderOf(file), folder);
        } else if (info.isDir()) {
            importPlaylistFolder(info.absoluteFilePath());
        }
    }
    QApplication::restoreOverrideCursor();
    // The batch ends before the reloads below, not at the end of the function. The wait cursor is
    // taken off for this step and set again afterwards; override cursors stack, so each set needs
    // its own restore.
    batch.reset();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    reloadImports();
    reloadFileSystem();
    emit signal_updateAllViews();
    QApplication::restoreOverrideCursor();
    return lastId;
}

// On success file is changed to the path of the new ".m3u"; on failure it keeps the source path.
// The caller must go by the return value.
bool MusicTree::convertNmlFile(QString &file, const QString &subFolder, bool synchronous)
{
    if (!QFileInfo(file).isFile())
        return false;
    QDir().mkpath(QDir::cleanPath(playlistsDirectory + QLatin1Char('/') + subFolder));
    const QString output = outputFile(subFolder, QFileInfo(file).completeBaseName());
    StreamedPlaylist playlist(output);
    NewTracks newTracks;
    const bool read = XmlPlaylist::readNml(file, [&](const QString &entry) {
        playlist.add(entry);
        newTracks.consider(entry);
    });
    // A source that breaks off midway leaves no partial playlist, and its tracks are not imported,
    // because import comes only after a successful commit.
    if (!read) {
        playlist.discard();
        return false;
    }
    if (!playlist.commit())
        return false;
    newTracks.import(synchronous);
    file = output;
    return true;
}

bool MusicTree::convertWplFile(QString &file, const QString &subFolder, bool synchronous)
{
    QString source = file;
    // Backslashes are turned round first, so that completeBaseName below finds the file name and
    // not the whole path.
    source.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList entries;
    NewTracks newTracks;
    const bool read = XmlPlaylist::readWpl(source, [&](const QString &entry) {
        // Entries whose file is missing are left out of the written playlist as well as the
        // import. They are collected in memory and written in one go after the source was read
        // completely.
        if (!QFileInfo(entry).isFile())
            return;
        entries << entry;
        newTracks.consider(entry);
    });
    if (!read)
        return false;
    newTracks.import(synchronous);
    QDir().mkpath(QDir::cleanPath(playlistsDirectory + QLatin1Char('/') + subFolder));
    const QString output = outputFile(subFolder, QFileInfo(source).completeBaseName());
    if (!PlaylistFile::write(output, entries))
        return false;
    file = output;
    return true;
}

QString MusicTree::playlistFileName(const QString &name)
{
    QString result;
    for (const QChar c : name) {
        // Each separator or control character becomes one underscore: "AC/DC: Live" turns into
        // "AC_DC_ Live".
        const bool separator = c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':');
        result += separator || c.category() == QChar::Other_Control ? QLatin1Char('_') : c;
    }
    // These names would give no usable file, or would mean a folder.
    if (result.isEmpty() || result == QLatin1String(".") || result == QLatin1String(".."))
        return tr("Playlist");
    // Room for " (99)" and the suffix within the file system's limit; never
    // half a character.
    const int limit = maximumFileNameBytes - int(playlistSuffix.size()) - 5;
    // The limit is 255 - 4 - 5 = 246 bytes, while chop removes UTF-16 units, so the size is
    // measured again each round. A name of 247 bytes ending in a two-byte letter shrinks to 245.
    // For a surrogate pair the low half goes first, and the check then removes the high half left
    // behind.
    while (result.toUtf8().size() > limit) {
        result.chop(1);
        if (!result.isEmpty() && result.back().isHighSurrogate())
            result.chop(1);
    }
    return result;
}

void MusicTree::importNmlCollection(const QString &file, QStringList &playlists)
{
    // Keeps names apart within this one collection: two playlists called "House" become "House"
    // and "House (2)". A name is reserved only once its playlist is written, so an empty or failed
    // one uses up no number.
    QSet<QString> used;
    XmlPlaylist::readNmlCollection(file, [&](const QString &name, QXmlStreamReader &reader) {
        const QString base = playlistFileName(name);
        QString unique = base;
        for (int n = 2; used.contains(unique); ++n)
            unique = QStringLiteral("%1 (%2)").arg(base).arg(n);
        // Goes in as the bare name and comes back as the full path, hence the copy: unique is
        // still needed for the set.
        QString target = unique;
        if (readNmlPlaylist(reader, target)) {
            used.insert(unique);
            playlists << target;
        }
    });
}

bool MusicTree::readNmlPlaylist(QXmlStreamReader &reader, QString &name)
{
    QDir().mkpath(playlistsDirectory);
    const QString output = outputFile(QString(), name);
    StreamedPlaylist playlist(output);
    // Reads from the position at which the collection reader stands. A playlist that cannot be
    // read or has no entries leaves no file, and name is then unchanged.
    if (!XmlPlaylist::readNmlPlaylist(reader, [&](const QString &entry) { playlist.add(entry); })
        || playlist.entries() == 0) {
        playlist.discard();
        return false;
    }
    if (!playlist.commit())
        return false;
    name = output;
    return true;
}

void MusicTree::importPlaylistFolder(const QString &directory)
{
    const QString chosen = QDir::cleanPath(directory.isEmpty() ? playlistsDirectory : directory);
    const QString canonicalPlaylists = QFileInfo(playlistsDirectory).canonicalFilePath();
    // The list is complete before anything is written: the output may lie
    // in the tree being walked.
    QStringList files;
    QDirIterator walk(chosen, QDir::Files, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString file = walk.next();
        const QString suffix = suffixOf(file);
        const bool playlist = suffix == QLatin1String("nml") || suffix == QLatin1String("wpl")
            || PlaylistFile::hasM3uSuffix(file);
        // Playlists already inside the playlists folder are passed over, so a walk over a parent
        // folder does not convert the program's own files again.
        if (playlist && !isBelow(file, canonicalPlaylists))
            files << file;
    }
    // Position of the slash before the chosen folder's own name, so that name is kept in the
    // output. With "/music/sets" chosen, "/music/sets/old/a.nml" gets the subfolder "/sets/old/"
    // and ends up as "sets/old/a.m3u" below the playlists folder.
    const int nameStart = chosen.lastIndexOf(QLatin1Char('/'));
    for (const QString &path : std::as_const(files)) {
        const QFileInfo info(path);
        const QString subFolder = info.absolutePath().mid(nameStart) + QLatin1Char('/');
        const QString target = outputFile(subFolder, info.completeBaseName());
        // QFile::copy creates no folders, so the target's folder must exist beforehand.
        QDir().mkpath(QFileInfo(target).absolutePath());
        const QString suffix = suffixOf(path);
        // A working copy for the converters, which overwrite it. They build their output from the
        // same subfolder and base name, so on success it equals target.
        QString converted = info.absoluteFilePath();
        bool made;
        if (suffix == QLatin1String("nml"))
            made = convertNmlFile(converted, subFolder, true);
        else if (suffix == QLatin1String("wpl"))
            made = convertWplFile(converted, subFolder, true);
        else
            made = QFile::copy(path, target) || QFileInfo(target).isFile();
        // Relative entries name files beside the source, not beside the copy.
        if (made)
            addPlayList(info.completeBaseName(), target, subFolder, info.absolutePath());
    }
}
