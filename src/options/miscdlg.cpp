/*
 * Moves program-wide switches between the stored settings, the page's controls and the running
 * program, searches the library for damaged MP3 files, and resets the settings file. load fills
 * the controls and the held values; apply compares several controls with those values and passes
 * on what differs, so load has to run first. The search runs on signals: the click handler locks
 * the page and starts a worker, and success and failure both end in stopSearch, which unlocks it.
 * A non-null search pointer marks a search as running. A successful reset sets the frozen flag,
 * which keeps later values out of the fresh file.
 */
#include "miscdlg.h"
#include "ui_miscdlg.h"

#include "optiondialog.h"
#include "app/corvessa.h"
#include "frame/globals.h"
#include "frame/qnsettings.h"
#include "frame/settingskeys.h"
#include "frame/startpaths.h"
#include "browser/musictree.h"
#include "library/dbaccess.h"
#include "library/mp3checkworker.h"
#include "player/player.h"
#include "views/querytablewidget.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSaveFile>
#include <QThread>

namespace {


constexpr int treeFlagImports = 1;
constexpr int treeFlagFilesystem = 2;
// Added only to the stored number; the member treeFlags never holds it. With imports and history
// shown and the file system hidden, applyTreeFlags stores 1 | 4 = 5, and load reads back 5 & 3 =
// 1.
constexpr int treeFlagHistory = 4;

QVariant setting(const QString &key, const QVariant &defaultValue)
{
    return appSettings->value(key, defaultValue);
}

// Null until there is a main window, so callers test the result before they use it.
Player *player()
{
    return mainWindow ? mainWindow->player : nullptr;
}

QWidget *messageParent(QWidget *page)
{
    return mainWindow ? static_cast<QWidget *>(mainWindow) : page;
}

QString resetTitle()
{
    return MiscDlg::tr("Reset all Window Settings");
}

// Written beside the file and renamed over it, readable by all and writable
// by its owner: a failure leaves the old file whole.
bool writeDefaultSettings(const QString &file)
{
    // Every early return leaves the QSaveFile uncommitted, and its destructor then discards the
    // temporary file. The permissions are set before commit, so the file already has them when it
    // appears under its final name.
    QFile source{QLatin1String(defaultSettingsResource)};
    QSaveFile target(file);
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly))
        return false;
    if (target.write(source.readAll()) < 0)
        return false;
    if (!target.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                               | QFileDevice::ReadOther))
        return false;
    return target.commit();
}

} // namespace

MiscDlg::MiscDlg(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::MiscDlg>())
{
    ui->setupUi(this);
    ui->progressBar->hide();
    // setupUi connects the slot by name to cbCalcSkip only; the second box needs this explicit
    // connection to share it.
    connect(ui->cbCalcSkipEnd, &QCheckBox::clicked, this, &MiscDlg::on_cbCalcSkip_clicked);
    // The search fills a collection: a locked library changes nowhere.
    ui->pbSearchDefMP3->setEnabled(editEnabled);
}

// Defined here because the header only forward-declares the types behind the unique_ptr members,
// and deleting them needs the complete types.
MiscDlg::~MiscDlg() = default;

void MiscDlg::setOptionDialog(OptionDialog *dialog)
{
    optionDialog = dialog;
}

void MiscDlg::load()
{
    tabbedDocks = setting(SettingsKeys::tabbedDocks, false).toBool();
    ui->cbAllowTabs->setChecked(tabbedDocks);
    ownGenres = setting(SettingsKeys::ownGenres, false).toBool();
    ui->cbRestrictGenres->setChecked(ownGenres);

    // The default 3 shows both branches. The mask drops the history bit, whose state comes from
    // historyEnabled below.
    treeFlags = setting(SettingsKeys::treeFlags, 3).toInt() & (treeFlagImports | treeFlagFilesystem);
    ui->cbShowImports->setChecked(treeFlags & treeFlagImports);
    ui->cbShowFileSystem->setChecked(treeFlags & treeFlagFilesystem);

    separateWaitDuration = setting(SettingsKeys::separateWaitDuration, false).toBool();
    writeTagsToDbOnly = setting(SettingsKeys::tagsInLibraryOnly, false).toBool();
    enableFixMp3 = setting(SettingsKeys::enableFixMp3, false).toBool();
    ui->cbIndivWaitDur->setChecked(separateWaitDuration);
    ui->cbDontWriteID3->setChecked(writeTagsToDbOnly);
    ui->cbEnFixMp3->setChecked(enableFixMp3);

    ui->cbShowHistory->setChecked(historyEnabled);

    // Bit 0 belongs to cbCalcSkip and bit 1 to cbCalcSkipEnd: a stored 2 ticks only the second
    // box, 3 ticks both, and 0 also disables the level box.
    const int skipMode = setting(SettingsKeys::calcSkip, 0).toInt();
    if (Player *panel = player())
        panel->calcSkip = skipMode;
    ui->cbCalcSkip->setChecked(skipMode & 1);
    ui->cbCalcSkipEnd->setChecked(skipMode & 2);

    // The rule start-up uses: opening the dialog moves no silence point.
    thresholdDecibels = storedSilenceLevel();
    ui->sb_level->setValue(thresholdDecibels);
    ui->sb_level->setEnabled(skipMode != 0);
    silenceThreshold = silenceThresholdForLevel(thresholdDecibels);

    // Only recorded here; the thread's priority changes in applyPriority. That method uses
    // NormalPriority for the unticked case, since QThread::setPriority does not accept
    // InheritPriority.
    guiThreadPriority = setting(SettingsKeys::highPriority, false).toBool() ? QThread::TimeCriticalPriority
                                                                  : QThread::InheritPriority;
    ui->cb_highPrio->setChecked(guiThreadPriority == QThread::TimeCriticalPriority);
}

// The held values from load, or from the last apply, serve as the comparison. Each block updates
// its value along with the setting, so a second Apply without a change skips the compared blocks.
void MiscDlg::apply()
{
    if (ui->cbAllowTabs->isChecked() != tabbedDocks) {
        tabbedDocks = ui->cbAllowTabs->isChecked();
        if (mainWindow) {
            // setDockOptions replaces the whole set, so the animated and nested options have to be
            // named again each time; left out, they would be switched off together with the tabs.
            QMainWindow::DockOptions options = QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks;
            if (tabbedDocks)
                options |= QMainWindow::AllowTabbedDocks;
            mainWindow->setDockOptions(options);
        }
        appSettings->setValue(SettingsKeys::tabbedDocks, tabbedDocks);
    }
    if (ui->cbRestrictGenres->isChecked() != ownGenres) {
        ownGenres = ui->cbRestrictGenres->isChecked();
        // The global flag changes before updateGenreEditor is called, so the editor is never
        // updated while the old value still stands.
        ownGenresOnly = ownGenres;
        QueryTableWidget::updateGenreEditor();
        appSettings->setValue(SettingsKeys::ownGenres, ownGenres);
    }
    if (ui->cbIndivWaitDur->isChecked() != separateWaitDuration) {
        separateWaitDuration = ui->cbIndivWaitDur->isChecked();
        if (Player *panel = player())
            panel->showWaitColumn(separateWaitDuration);
        appSettings->setValue(SettingsKeys::separateWaitDuration, separateWaitDuration);
    }
    if (ui->cbDontWriteID3->isChecked() != writeTagsToDbOnly) {
        writeTagsToDbOnly = ui->cbDontWriteID3->isChecked();
        appSettings->setValue(SettingsKeys::tagsInLibraryOnly, writeTagsToDbOnly.load());
    }
    if (ui->cbEnFixMp3->isChecked() != enableFixMp3) {
        enableFixMp3 = ui->cbEnFixMp3->isChecked();
        appSettings->setValue(SettingsKeys::enableFixMp3, enableFixMp3);
    }
    // Builds the same two bits that load takes apart: only cbCalcSkipEnd ticked gives 0 | 2 = 2.
    const int skipMode = (ui->cbCalcSkip->isChecked() ? 1 : 0) | (ui->cbCalcSkipEnd->isChecked() ? 2 : 0);
    Player *panel = player();
    // The player's calcSkip is the only held copy of the old mode. Without a player there is
    // nothing to compare with, so the mode is stored in any case.
    if (!panel || skipMode != panel->calcSkip) {
        if (panel)
            panel->calcSkip = skipMode;
        appSettings->setValue(SettingsKeys::calcSkip, skipMode);
    }
    thresholdDecibels = ui->sb_level->value();
    appSettings->setValue(SettingsKeys::silenceThreshold, thresholdDecibels);
    // load and apply both derive the working threshold from the decibel level through this one
    // function; the setting holds the level, not the derived value.
    silenceThreshold = silenceThresholdForLevel(thresholdDecibels);
    applyTreeFlags();
    applyPriority();
}

void MiscDlg::applyTreeFlags()
{
    const bool imports = ui->cbShowImports->isChecked();
    const bool history = ui->cbShowHistory->isChecked();
    const bool fileSystem = ui->cbShowFileSystem->isChecked();
    // Without a tree the branches cannot be switched now, but historyEnabled and the stored flags
    // still take the new choice.
    MusicTree *tree = mainWindow ? mainWindow->musicTree : nullptr;
    if (tree) {
        tree->setImportsShown(imports);
        tree->setHistoryShown(history);
    }
    historyEnabled = history;
    if (tree)
        tree->setFileSystemShown(fileSystem);
    treeFlags = (imports ? treeFlagImports : 0) | (fileSystem ? treeFlagFilesystem : 0);
    appSettings->setValue(SettingsKeys::treeFlags, treeFlags | (history ? treeFlagHistory : 0));
}

// Time-critical is asked for; without the privilege the system keeps the
// thread as it is.
void MiscDlg::applyPriority()
{
    const bool high = ui->cb_highPrio->isChecked();
    guiThreadPriority = high ? QThread::TimeCriticalPriority : QThread::NormalPriority;
    // Works on the calling thread, so this has to be called from the window's thread, as apply
    // does.
    QThread::currentThread()->setPriority(QThread::Priority(guiThreadPriority));
    appSettings->setValue(SettingsKeys::highPriority, high);
}

// The clicked signal comes from the user's clicks, not from setChecked, which is why load sets the
// enabled state of the level box itself.
void MiscDlg::on_cbCalcSkip_clicked()
{
    ui->sb_level->setEnabled(ui->cbCalcSkip->isChecked() || ui->cbCalcSkipEnd->isChecked());
}

// On the search's own thread, one file after the other: a long file never
// holds the window's thread. Cancel stops it after the file in hand; what was
// found so far still becomes "Defect MP3".
void MiscDlg::on_pbSearchDefMP3_clicked()
{
    if (search || !dbAccess || !editEnabled)
        return;
    // Zero arms the dialog's Cancel: pressed on this page, it then sets the counter to 1 and stops
    // the search instead of closing the dialog.
    stopCounter = 0;
    search = std::make_unique<Mp3CheckThread>(dbAccess->libraryFile());
    Mp3CheckWorker *worker = search->worker();
    // All three connections are made before findDamaged is queued, so no progress or result can be
    // sent before someone listens.
    connect(worker, &Mp3CheckWorker::progress, this, &MiscDlg::showSearchProgress);
    connect(worker, &Mp3CheckWorker::searched, this, &MiscDlg::endSearch);
    connect(worker, &Mp3CheckWorker::searchFailed, this, &MiscDlg::failSearch);
    // Override cursors form a stack: this one call is matched by the one restoreOverrideCursor in
    // stopSearch. A second call without its partner would leave the wait cursor standing.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ui->pbSearchDefMP3->setEnabled(false);
    ui->pbIfReset->setEnabled(false);
    // Mask 1 leaves only Cancel enabled among the dialog's buttons, and the other tabs are locked
    // until stopSearch frees them.
    if (optionDialog)
        optionDialog->setPageBusy(this, true, 1);
    ui->progressBar->setValue(0);
    ui->progressBar->show();
    // Queued, so the call returns at once and the work starts from the event loop of the worker's
    // thread; a direct call would run the search here and block the window.
    QMetaObject::invokeMethod(worker, &Mp3CheckWorker::findDamaged, Qt::QueuedConnection);
}

bool MiscDlg::cancelRunningSearch()
{
    if (!search)
        return false;
    // Only a request: the search object stays until the worker reports back and stopSearch removes
    // it, so the page remains locked for that time.
    search->worker()->cancel();
    return true;
}

void MiscDlg::showSearchProgress(int checked, int total)
{
    // The maximum goes first because QProgressBar ignores a value outside its range: with a
    // maximum of 100 still set, 150 of 400 would not be shown.
    ui->progressBar->setMaximum(total);
    ui->progressBar->setValue(checked);
}

// An empty result is handed over as well, so the collection is set after every search that reaches
// its end.
void MiscDlg::endSearch(const QList<Mp3Damage> &damaged)
{
    QList<MusicTree::CollectionRow> defects;
    for (const Mp3Damage &file : damaged)
        defects.append({file.path, file.folder, file.title});
    if (mainWindow && mainWindow->musicTree)
        mainWindow->musicTree->setDefectMp3Collection(defects);
    stopSearch();
}

void MiscDlg::failSearch(const QString &reason)
{
    // Unlocks the page before the message opens; the box blocks until it is answered, and the wait
    // cursor would otherwise stay over it.
    stopSearch();
    QMessageBox::warning(messageParent(this), tr("Search corrupted MP3 files"),
                         tr("The search could not read the library:\n%1\nNo file was looked at.").arg(reason));
}

void MiscDlg::stopSearch()
{
    // The null pointer is what lets on_pbSearchDefMP3_clicked start the next search.
    search.reset();
    QApplication::restoreOverrideCursor();
    // Follows the library lock as in the constructor, rather than being switched on
    // unconditionally.
    ui->pbSearchDefMP3->setEnabled(editEnabled);
    ui->pbIfReset->setEnabled(true);
    if (optionDialog)
        optionDialog->setPageBusy(this, false);
}

void MiscDlg::on_pbIfReset_clicked()
{
    // After a successful reset the file already holds the defaults; a second run would copy them
    // over the ".bak" and lose the user's old settings.
    if (appSettings->frozen)
        return;
    if (QMessageBox::question(messageParent(this), resetTitle(),
                              tr("Do you really want to reset all Window\nposition,size and styles?"),
                              QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    QString failure;
    if (resetSettingsFile(failure))
        QMessageBox::information(messageParent(this), resetTitle(), tr("Please close and restart the program!"));
    else
        QMessageBox::warning(messageParent(this), resetTitle(),
                             tr("The window settings could not be reset:\n%1\nThe settings stay as they were.")
                                 .arg(failure));
}

// The settings written so far go to the file first, then it is kept as
// ".bak" and the default takes its place; from then on nothing is written,
// so the window closes without saving. Each step is checked: on a failure
// the file is as it was and the settings are written again as usual.
bool MiscDlg::resetSettingsFile(QString &failure)
{
    // Brings the pending values into the file, so that the backup is complete, and updates the
    // status tested below.
    appSettings->sync();
    const QString file = appSettings->fileName();
    const QString backup = file + QStringLiteral(".bak");
    // Each branch is reached only if the steps before it succeeded. The old backup has to go first
    // because QFile::copy does not overwrite an existing file. A settings file that does not exist
    // yet skips the copy and goes straight to the defaults.
    if (appSettings->status() != QSettings::NoError)
        failure = tr("\"%1\" cannot be written.").arg(file);
    else if (QFileInfo::exists(backup) && !QFile::remove(backup))
        failure = tr("\"%1\" cannot be removed.").arg(backup);
    else if (QFileInfo::exists(file) && !QFile::copy(file, backup))
        failure = tr("\"%1\" cannot be written.").arg(backup);
    else if (!writeDefaultSettings(file))
        failure = tr("\"%1\" cannot be written.").arg(file);
    else
        appSettings->frozen = true;
    // Means "this reset succeeded" only because the caller has already turned away frozen
    // settings.
    return appSettings->frozen;
}
