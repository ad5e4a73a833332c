#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// Takes tracks to another computer or a stick: asks for a folder, writes
// there a playlist "<base name>.m3u" of entries relative to that folder and
// a printable track list "<base name>.txt", and copies the audio files next
// to them. Two files of one name from different folders get " (2)", " (3)"
// before their suffix, in the copies and the playlist alike. Whatever did
// not reach the folder is named in a warning at the end.
class DExportMusic : public QObject
{
    Q_OBJECT

public:
    explicit DExportMusic(QWidget *parent);

    // Set by the caller before exportFiles; it outlives the export.
    const QStringList *fileList = nullptr;
    QString baseName = QStringLiteral("export");

    // The export; nothing happens for an empty list or a cancelled folder
    // choice. False when something did not reach the folder (the warning
    // was shown).
    bool exportFiles();
    // The export of the given files, the way every menu runs it.
    static bool exportTracks(QWidget *parent, const QStringList &files,
                             const QString &baseName = QStringLiteral("export"));

    // Asks for the target folder: (parent, caption, start folder) to the
    // folder, empty when cancelled. Tests put their own in.
    using FolderChooser = std::function<QString(QWidget *, const QString &, const QString &)>;
    static void setFolderChooser(FolderChooser chooser);

    // The file name each file gets in the target folder, in list order.
    static QStringList targetNames(const QStringList &files);
    // One line of the track list, "\r\n" included; a file the library does
    // not hold has an empty title and artist, year 0 and 0 seconds.
    static QString trackListLine(int number, const QString &title, const QString &artist, int year, int seconds);

private:
    bool writePlaylist(const QString &file, const QStringList &names) const;
    bool writeTrackList(const QString &file) const;
    void warnIncomplete(const QString &folder, const QStringList &missing) const;
    QWidget *dialogParent() const;

    static FolderChooser folderChooser;
};
