#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>

namespace Ui {
class DSavePls;
}

// Asks for the name of a new playlist, or of a new playlist folder, and
// writes the playlist into the playlists folder. The caller may preset
// `playlistFolder` and `trackList` and reads `playlistFile` and
// `playlistFolder` once the dialog was accepted. A name that does not give a
// file inside the playlists folder, a declined overwrite and a file that
// cannot be written keep the dialog open.
class DSavePls : public QDialog
{
    Q_OBJECT

public:
    DSavePls(QWidget *parent, bool folderMode);
    ~DSavePls() override;

    QString playlistName;
    QString playlistFile;
    QString playlistFolder;
    const QStringList *trackList = nullptr;

    // The save step: true once the playlist is written (or, in folder mode,
    // the folder named).
    bool save();

    // Shared with the other writers of playlists.
    // "Playlist exist - Overwrite?"; true only for Yes.
    static bool confirmOverwrite(QWidget *parent);
    // The folder of a file relative to the playlists folder followed by '/',
    // "/" for the playlists folder itself, empty outside it.
    static QString folderOf(const QString &file);
    // Writes the list (an empty file for none); a failure is shown.
    static bool writeTrackList(const QString &file, const QStringList *tracks, QWidget *parent);
    // The playlists folder with a final '/'.
    static QString playlistsFolder();

public slots:
    void savepls();

protected:
    void changeEvent(QEvent *event) override;

private:
    void setModeTexts();

    std::unique_ptr<Ui::DSavePls> ui;
    bool folderMode;
};
