/*
 * Copies a list of tracks into a folder the user picks and writes an .m3u playlist and a .txt
 * track list beside them. exportTracks runs it all on a short-lived object that points at the
 * caller's list. The target names are settled once, before anything is written, because playlist
 * and copies must agree on them. A failed step does not stop the others: what is missing is
 * collected and shown in one warning at the end.
 */
#include "dexportmusic.h"

#include "fileprocessprogress.h"

#include "frame/globals.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSaveFile>
#include <QSet>
#include <QSqlQuery>

namespace {

// Names a warning shows before the rest go to its details.
constexpr int namedFiles = 20;

QString chooseFolder(QWidget *parent, const QString &caption, const QString &start)
{
    return QFileDialog::getExistingDirectory(parent, caption, start,
                                             QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
}

// Blanks that fill `text` up to `width`; a longer text is followed by two.
QString fill(const QString &text, int width)
{
    // A text of 12 characters in a column of 40 gets 28 blanks.
    return QString(text.size() > width ? 2 : width - int(text.size()), QLatin1Char(' '));
}

// A tag is one cell of a line: its tabs and line breaks become blanks.
QString oneLine(QString text)
{
    // Replaced one for one, so the length that fill measures does not change.
    for (QChar &c : text)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    return text;
}

// A file name with a line break would break the playlist's line.
QString plainFileName(const QString &path)
{
    // The copy gets this name too, not just the playlist line, so both still match.
    QString name = QFileInfo(path).fileName();
    for (QChar &c : name)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    return name;
}

bool writeText(const QString &file, const QString &text)
{
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write
    // leaves an older file of that name as it was.
    QSaveFile out(file);
    return out.open(QIODevice::WriteOnly) && out.write(text.toUtf8()) >= 0 && out.commit();
}

} // namespace

// Static, so a chooser that is set serves each later export; an empty one brings back the default
// dialog.
DExportMusic::FolderChooser DExportMusic::folderChooser = chooseFolder;

DExportMusic::DExportMusic(QWidget *parent) : QObject(parent) {}

void DExportMusic::setFolderChooser(FolderChooser chooser)
{
    folderChooser = chooser ? std::move(chooser) : FolderChooser(chooseFolder);
}

QWidget *DExportMusic::dialogParent() const
{
    const auto *owner = qobject_cast<QWidget *>(parent());
    return owner ? owner->window() : nullptr;
}

bool DExportMusic::exportTracks(QWidget *parent, const QStringList &files, const QString &baseName)
{
    DExportMusic exporter(parent);
    // Only the address is kept; the list has to live until exportFiles returns, which this call
    // ensures.
    exporter.fileList = &files;
    exporter.baseName = baseName;
    return exporter.exportFiles();
}

bool DExportMusic::exportFiles()
{
    // True means that nothing is missing: an empty list and a cancelled folder choice count as
    // success.
    if (!fileList || fileList->isEmpty())
        return true;
    // The system root is no place for a stick: the home folder is.
    const QString folder = folderChooser(dialogParent(), tr("Export to Directory"), QDir::homePath());
    if (folder.isEmpty())
        return true;
    const QString base = QDir(folder).filePath(baseName);
    const QStringList names = targetNames(*fileList);
    QStringList missing;
    if (!writePlaylist(base + QStringLiteral(".m3u"), names))
        missing << QFileInfo(base).fileName() + QStringLiteral(".m3u");
    if (!writeTrackList(base + QStringLiteral(".txt")))
        missing << QFileInfo(base).fileName() + QStringLiteral(".txt");

    QStringList targets;
    targets.reserve(names.size());
    for (const QString &name : names)
        targets << QDir(folder).filePath(name);
    // Sources and targets match by position, so targetNames must return one name for each file, in
    // the same order.
    FileProcessProgress progress(*fileList, targets, dialogParent());
    for (const QString &source : progress.run())
        missing << source;
    if (missing.isEmpty())
        return true;
    warnIncomplete(folder, missing);
    return false;
}

QStringList DExportMusic::targetNames(const QStringList &files)
{
    QStringList names;
    names.reserve(files.size());
    // Names compare without letter case: sticks are formatted so.
    QSet<QString> used;
    QHash<QString, QString> nameOfSource;
    for (const QString &file : files) {
        // A file listed twice keeps its one name, so both playlist lines point to the same copy.
        if (const auto known = nameOfSource.constFind(file); known != nameOfSource.cend()) {
            names << *known;
            continue;
        }
        const QString plain = plainFileName(file);
        QString name = plain;
        const QFileInfo parts(plain);
        // Only the last suffix is split off, so the number goes before it: "a.b.mp3" becomes "a.b
        // (2).mp3".
        const QString suffix = parts.suffix().isEmpty() ? QString() : QLatin1Char('.') + parts.suffix();
        const QString stem = plain.left(plain.size() - suffix.size());
        // After /x/Song.mp3, the file /y/song.mp3 folds to a name in use and becomes "song
        // (2).mp3".
        for (int n = 2; used.contains(name.toCaseFolded()); ++n)
            name = QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(suffix);
        // Numbered names are reserved as well, so a later file really called "song (2).mp3"
        // becomes "song (2) (2).mp3".
        used.insert(name.toCaseFolded());
        nameOfSource.insert(file, name);
        names << name;
    }
    return names;
}

QString DExportMusic::trackListLine(int number, const QString &title, const QString &artist, int year, int seconds)
{
    const QString cleanTitle = oneLine(title);
    const QString cleanArtist = oneLine(artist);
    QString line = QString::number(number) + QStringLiteral("\t- ") + cleanTitle + fill(cleanTitle, 40) + cleanArtist;
    // The year takes its 20 columns out of the 40 after the artist, so the time lines up with or
    // without one: an artist of 10 characters and 1938 give 10 + 4 + 16 after the name.
    if (year != 0) {
        const QString yearText = QString::number(year);
        line += fill(cleanArtist, 20) + yearText + fill(yearText, 20);
    } else {
        line += fill(cleanArtist, 40);
    }
    // 185 seconds give 03:05; there are no hours, so 3725 give 62:05.
    return line + QString::asprintf("%.2d:%.2d", seconds / 60, seconds % 60) + QStringLiteral("\r\n");
}

bool DExportMusic::writePlaylist(const QString &file, const QStringList &names) const
{
    QString text;
    // Relative paths keep the playlist valid when the folder is moved as a whole.
    for (const QString &name : names)
        text += QStringLiteral("./") + name + QLatin1Char('\n');
    return writeText(file, text);
}

// A file whose lookup fails gets no line; its number is still used up.
bool DExportMusic::writeTrackList(const QString &file) const
{
    QSqlQuery find(databaseConnection);
    // Both conditions take the same path; the exact one decides, since NOCASE alone would also
    // match a path that differs in letter case.
    find.prepare(QStringLiteral("SELECT title, songlen, artist, year FROM tracks "
                                "WHERE filepath = ? COLLATE NOCASE AND filepath = ?"));
    QString text;
    for (int i = 0; i < fileList->size(); ++i) {
        find.bindValue(0, fileList->at(i));
        find.bindValue(1, fileList->at(i));
        if (!find.exec())
            continue;
        // A file the library does not know still gets a line, with empty cells and 00:00.
        if (find.next())
            text += trackListLine(i + 1, find.value(0).toString(), find.value(2).toString(), find.value(3).toInt(),
                                  find.value(1).toInt());
        else
            text += trackListLine(i + 1, QString(), QString(), 0, 0);
        // Releases the result before the statement is bound and run again.
        find.finish();
    }
    return writeText(file, text);
}

void DExportMusic::warnIncomplete(const QString &folder, const QStringList &missing) const
{
    QMessageBox box(QMessageBox::Warning, tr("Export to Directory"),
                    tr("The export to %1 is incomplete. These files are missing there:").arg(folder), QMessageBox::Ok,
                    dialogParent());
    // With 25 missing files the text names 20 and ends in "...", while the details list all 25.
    QString named = missing.mid(0, namedFiles).join(QLatin1Char('\n'));
    if (missing.size() > namedFiles)
        named += QStringLiteral("\n...");
    box.setInformativeText(named);
    box.setDetailedText(missing.join(QLatin1Char('\n')));
    box.exec();
}
