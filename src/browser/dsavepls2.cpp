/*
 * Runs Qt's file dialog and then writes the track list to the chosen file, with the questions and
 * warnings of DSavePls. Both exec and savepls put the selection into playlistName and report
 * acceptance only after save succeeded. In folder mode save stops at handing the selection back as
 * playlistFolder.
 */
#include "dsavepls2.h"

#include "dsavepls.h"

#include <QDir>
#include <QFileInfo>

DSavePls2::DSavePls2(QWidget *parent, bool folderMode)
    : QFileDialog(parent), folderMode(folderMode)
{
    setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    // A folder that does not exist yet would open the dialog in the current
    // directory, the program's, on the first evening.
    QDir().mkpath(DSavePls::playlistsFolder());
    setDirectory(DSavePls::playlistsFolder());
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setNameFilter(QStringLiteral("Playlists (*.m3u)"));
    setDefaultSuffix(QStringLiteral("m3u"));
    if (folderMode)
        setOption(QFileDialog::ShowDirsOnly);
}

int DSavePls2::exec()
{
    if (QFileDialog::exec() != QDialog::Accepted)
        return QDialog::Rejected;
    playlistName = selectedFiles().value(0);
    if (save())
        return QDialog::Accepted;
    // The base exec has already set the result to accepted; this makes result() agree with the
    // value returned.
    setResult(QDialog::Rejected);
    return QDialog::Rejected;
}

void DSavePls2::savepls()
{
    const QStringList files = selectedFiles();
    playlistName = files.value(0);
    if ((!playlistName.isEmpty() || folderMode) && save())
        accept();
}

bool DSavePls2::save()
{
    if (folderMode) {
        playlistFolder = playlistName;
        return true;
    }
    playlistFile = selectedFiles().value(0);
    if (playlistFile.isEmpty())
        return false;
    // A name with another suffix keeps it: "a.txt" is written as "a.txt.m3u" and listed as
    // "a.txt".
    if (!playlistFile.endsWith(QLatin1String(".m3u")))
        playlistFile += QStringLiteral(".m3u");
    playlistName = QFileInfo(playlistFile).completeBaseName();
    if (QFileInfo::exists(playlistFile) && !DSavePls::confirmOverwrite(parentWidget()))
        return false;
    if (!DSavePls::writeTrackList(playlistFile, trackList, parentWidget()))
        return false;
    playlistFolder = DSavePls::folderOf(playlistFile);
    return true;
}
