#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

// "Save to Playlist" of the track lists: a file dialog on the playlists
// folder. exec() runs it and then the save step; it reports accepted only
// when the playlist was written, so a declined overwrite or a file that
// cannot be written registers nothing. The dialog is Qt's own, not the
// platform's, so the overwrite question comes once.
class DSavePls2 : public QFileDialog
{
    Q_OBJECT

public:
    DSavePls2(QWidget *parent, bool folderMode);

    QString playlistName;
    QString playlistFile;
    QString playlistFolder;
    const QStringList *trackList = nullptr;

    int exec() override;
    // The save step on the first selected file.
    bool save();

public slots:
    void savepls();

private:
    bool folderMode;
};
