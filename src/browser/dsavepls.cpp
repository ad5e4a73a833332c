/*
 * Turns a typed name into an .m3u file below the playlists folder, or in folder mode just hands
 * the name back. The button runs savepls, which takes the text into playlistName and calls save;
 * the dialog is accepted only when save returns true. The static helpers for the question, the
 * writing and the folder hold no state, so other writers of playlists can call them without a
 * dialog.
 */
#include "dsavepls.h"

#include "ui_dsavepls.h"

#include "frame/globals.h"
#include "library/playlistfile.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

DSavePls::DSavePls(QWidget *parent, bool folderMode)
    : QDialog(parent), ui(std::make_unique<Ui::DSavePls>()), folderMode(folderMode)
{
    ui->setupUi(this);
    connect(ui->pushButton, &QPushButton::clicked, this, &DSavePls::savepls);
    setModeTexts();
}

// Defined here because the unique_ptr needs the complete Ui::DSavePls to delete it.
DSavePls::~DSavePls() = default;

void DSavePls::setModeTexts()
{
    if (!folderMode)
        return;
    ui->label->setText(tr("Name for the new folder:"));
    setWindowTitle(tr("Create new Folder"));
}

void DSavePls::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}

void DSavePls::savepls()
{
    playlistName = ui->lineEdit->text();
    if ((!playlistName.isEmpty() || folderMode) && save())
        accept();
}

QString DSavePls::playlistsFolder()
{
    return playlistsDirectory + QLatin1Char('/');
}

bool DSavePls::save()
{
    // Done first, so that the check below meets one kind of separator.
    playlistName.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (folderMode) {
        playlistFolder = playlistName;
        return true;
    }
    const QString base = QDir::cleanPath(playlistFolder.isEmpty() ? playlistsFolder() : playlistFolder);
    // cleanPath resolves the dots before the comparison: with the base "/p", the name "a/../../x"
    // becomes "/x.m3u", which does not start with "/p/".
    const QString file = QDir::cleanPath(base + QLatin1Char('/') + playlistName + QStringLiteral(".m3u"));
    // A typed "../" must not write beside or above the playlists.
    if (!file.startsWith(base + QLatin1Char('/')) || playlistName.startsWith(QLatin1Char('/'))) {
        QMessageBox::warning(this, tr("Save Playlist"), tr("The name must name a playlist inside the playlists folder."));
        return false;
    }
    playlistFile = file;
    QDir().mkpath(QFileInfo(playlistFile).absolutePath());
    if (QFileInfo::exists(playlistFile) && !confirmOverwrite(window()))
        return false;
    if (!writeTrackList(playlistFile, trackList, this))
        return false;
    playlistFolder = folderOf(playlistFile);
    return true;
}

bool DSavePls::confirmOverwrite(QWidget *parent)
{
    QMessageBox box(QMessageBox::Question, tr("Save Playlist.."), tr("Playlist exist - Overwrite?"),
                    QMessageBox::Yes | QMessageBox::No, parent);
    return box.exec() == QMessageBox::Yes;
}

bool DSavePls::writeTrackList(const QString &file, const QStringList *tracks, QWidget *parent)
{
    if (PlaylistFile::write(file, tracks ? *tracks : QStringList()))
        return true;
    QMessageBox::warning(parent, tr("Save Playlist"), tr("The playlist could not be written:\n%1").arg(file));
    return false;
}

QString DSavePls::folderOf(const QString &file)
{
    const QString directory = QFileInfo(file).absolutePath() + QLatin1Char('/');
    const QString root = playlistsFolder();
    if (!directory.startsWith(root, Qt::CaseInsensitive))
        return QString();
    // After the prefix matched, equal lengths mean the playlists folder itself. With the root
    // "/p/", the file "/p/tango/a.m3u" gives "tango/".
    if (directory.size() == root.size())
        return QStringLiteral("/");
    return directory.mid(root.size());
}
