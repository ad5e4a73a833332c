/*
 * Runs library maintenance along two paths. Deferred jobs are queued through dbAccess and noted in
 * pendingMaintenance, a static bit mask that outlives the page. The search for missing tracks uses
 * a worker: a click starts finder and thread, queued calls and signals carry scan, decision and
 * write between the threads, and endMissingSearch() takes it all down again. A Busy object holds
 * cursor, progress bar and buttons while the search or the removal of empty imports runs.
 */
#include "generaloptdlg.h"
#include "ui_generaloptdlg.h"

#include "optiondialog.h"
#include "app/corvessa.h"
#include "frame/globals.h"
#include "browser/musictree.h"
#include "library/dbaccess.h"
#include "library/librarytables.h"
#include "library/missingtrackfinder.h"
#include "library/trackcolumntable.h"

#include <QApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QMessageBox>
#include <QSqlQuery>
#include <QThread>

int GeneralOptDlg::pendingMaintenance = 0;
std::function<QDate()> GeneralOptDlg::currentDate = [] { return QDate::currentDate(); };

namespace {

QWidget *messageParent(QWidget *page)
{
    return mainWindow ? static_cast<QWidget *>(mainWindow) : page;
}

QString missingTitle()
{
    return GeneralOptDlg::tr("Remove missing entries from Database");
}

void refreshAllViews()
{
    if (mainWindow)
        mainWindow->updatAllViews();
}

MusicTree *navigator()
{
    return mainWindow ? mainWindow->musicTree : nullptr;
}

} // namespace

// A long action of the page: wait cursor, the page's progress bar, the
// dialog's buttons, the other tabs and the page's own buttons off, until it
// ends on whatever path.
class GeneralOptDlg::Busy
{
public:
    explicit Busy(GeneralOptDlg &page, int dialogButtons = 0)
        : page(page)
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        page.setBusy(true, dialogButtons);
        page.ui->progress->setValue(0);
        page.ui->progress->show();
    }
    ~Busy()
    {
        // Override cursors stack, so each set needs one restore; decideAboutMissing() keeps that
        // balance around its question.
        page.ui->progress->hide();
        page.setBusy(false);
        QApplication::restoreOverrideCursor();
    }
    Busy(const Busy &) = delete;
    Busy &operator=(const Busy &) = delete;

private:
    GeneralOptDlg &page;
};

GeneralOptDlg::GeneralOptDlg(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::GeneralOptDlg>())
{
    ui->setupUi(this);
    ui->progress->hide();
    // The library makes these again when it opens without them.
    const QString recreated = tr("The library creates this index again at the start after the next one.");
    for (QCheckBox *box : {ui->cbITitle, ui->cbIArtist, ui->cbIComment, ui->cbIGenre, ui->cbIRating})
        box->setToolTip(recreated);
    ui->cbIPath->setToolTip(tr("The library keeps this index: unticking it does not remove it."));
    updateButtons();
    checkExistingIndexes();
}

// The dialog may already be gone: only the page's own state is put back.
GeneralOptDlg::~GeneralOptDlg()
{
    // The worker is stopped first, so it no longer runs while the page goes down. The dialog
    // pointer is cleared before the reset, because ~Busy calls setBusy(), which would otherwise
    // reach for the dialog.
    stopFinder();
    optionDialog = nullptr;
    missingSearch.reset();
}

void GeneralOptDlg::setOptionDialog(OptionDialog *dialog)
{
    optionDialog = dialog;
}

QList<GeneralOptDlg::IndexBox> GeneralOptDlg::indexBoxes() const
{
    // The bits go into the library as one number, IndexFlags, so a column must keep its bit; title
    // and album together give 0x001 | 0x004 = 5. The list order does not affect them.
    return {
        {ui->cbITitle, "title", 0x001},       {ui->cbIArtist, "artist", 0x002},
        {ui->cbIAlbum, "album", 0x004},       {ui->cbIComment, "comment", 0x010},
        {ui->cbIYear, "year", 0x040},         {ui->cbIRating, "rating", 0x200},
        {ui->cbIComposer, "composer", 0x008}, {ui->cbIPerformer, "performer", 0x400},
        {ui->cbIGenre, "genre", 0x020},       {ui->cbIPlaycount, "playcount", 0x100},
        {ui->cbIPath, "path", 0x080},         {ui->cbIFilePath, "filepath", 0x800},
    };
}

void GeneralOptDlg::checkExistingIndexes()
{
    QSqlQuery query(databaseConnection);
    if (!query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'tracks'")))
        return;
    const QList<IndexBox> boxes = indexBoxes();
    while (query.next()) {
        const QString name = query.value(0).toString();
        for (const IndexBox &box : boxes) {
            // Only ticks boxes: after a failed query, or for a column without an index, the box
            // stays as the form set it.
            if (name == QLatin1String("i_") + QLatin1String(box.column))
                box.box->setChecked(true);
        }
    }
}

// The library is locked: it changes nowhere, also not from here.
void GeneralOptDlg::updateButtons()
{
    // A queued job keeps its button off even after the dialog is reopened; the three below have no
    // such bit and can run again.
    ui->pbBuildIndex->setEnabled(!busy && editEnabled && !(pendingMaintenance & IndexRebuildQueued));
    ui->pbCompact->setEnabled(!busy && editEnabled && !(pendingMaintenance & CompactQueued));
    ui->pbDelHistory->setEnabled(!busy && editEnabled && !(pendingMaintenance & HistoryRemovalQueued));
    for (QWidget *button : {ui->pbRemMissing, ui->pbRemEmptyImports, ui->pbRescanPls})
        button->setEnabled(!busy && editEnabled);
}

void GeneralOptDlg::setBusy(bool on, int dialogButtons)
{
    busy = on;
    updateButtons();
    if (optionDialog)
        optionDialog->setPageBusy(this, on, dialogButtons);
}

void GeneralOptDlg::tellQueued(const QString &text)
{
    QMessageBox::information(messageParent(this), tr("The database is currently in use"), text);
}

void GeneralOptDlg::on_pbBuildIndex_clicked()
{
    if (pendingMaintenance & IndexRebuildQueued)
        return;
    // Each index in this row range is dropped, ticked or not, which is how an unticked one goes
    // away. The drops are queued ahead of the creates, since CREATE INDEX fails while the name is
    // taken.
    for (int row = TrackField::Title; row <= TrackField::Performer; ++row)
        dbAccess->queueDelayedAction(QStringLiteral("DROP INDEX i_%1").arg(QLatin1String(TrackColumnTable.at(row).name)));
    int flags = 0;
    for (const IndexBox &box : indexBoxes()) {
        if (!box.box->isChecked())
            continue;
        dbAccess->queueDelayedAction(
            QStringLiteral("CREATE INDEX i_%1 ON tracks (%1 COLLATE NOCASE ASC)").arg(QLatin1String(box.column)));
        flags |= box.flag;
    }
    QSqlQuery store(databaseConnection);
    // The subselect finds the id of the existing row, so that REPLACE can overwrite it instead of
    // adding another; without one it yields NULL.
    store.prepare(QStringLiteral("INSERT OR REPLACE INTO dbinfo (id, name, val) VALUES ((SELECT id FROM dbinfo WHERE "
                                 "name = 'IndexFlags'), 'IndexFlags', ?)"));
    store.addBindValue(QString::number(flags));
    store.exec();
    pendingMaintenance |= IndexRebuildQueued;
    updateButtons();
    tellQueued(tr("The requested actions will be processed at the next startup"));
}

void GeneralOptDlg::on_pbCompact_clicked()
{
    // Also set by missingWritten(), which queues the same VACUUM after a deletion.
    if (pendingMaintenance & CompactQueued)
        return;
    dbAccess->queueDelayedAction(QStringLiteral("VACUUM"));
    pendingMaintenance |= CompactQueued;
    updateButtons();
    tellQueued(tr("The requested action will be processed at the next startup"));
}

// Today's table stays, and so does the one this run records into: after
// midnight the evening still goes on in the table of the day it began.
void GeneralOptDlg::on_pbDelHistory_clicked()
{
    if (pendingMaintenance & HistoryRemovalQueued)
        return;
    // Read once, so that the tables kept and the navigator's items agree even when midnight passes
    // in between.
    const QDate today = currentDate();
    const QStringList kept = dbAccess->historyTablesInUse(today);
    for (const QString &table : tableNamesWithPrefix(databaseConnection, QStringLiteral("history_"))) {
        if (!kept.contains(table))
            dbAccess->queueTableDrop(table);
    }
    pendingMaintenance |= HistoryRemovalQueued;
    updateButtons();
    if (MusicTree *tree = navigator())
        tree->removeHistoryItemsExceptToday(today);
}

void GeneralOptDlg::on_pbRemEmptyImports_clicked()
{
    int removed = 0;
    if (MusicTree *tree = navigator()) {
        // Ends with this block, so cursor and buttons are back before the message box opens.
        const Busy wait(*this);
        removed = tree->removeEmptyImports(ui->progress);
    }
    QMessageBox::information(messageParent(this), tr("Remove Empty Imports"),
                             removed ? tr("Removed %1 empty Imports.").arg(removed) : tr("Found no empty Imports."));
}

// The scan and the write run on the finder's thread; the window's thread
// only moves the bar and asks. While it looks, the dialog's Cancel stops it
// and nothing is written.
void GeneralOptDlg::on_pbRemMissing_clicked()
{
    if (finder || !dbAccess)
        return;
    // Held in a member because the search outlives this call; endMissingSearch() releases it.
    missingSearch = std::make_unique<Busy>(*this, 1);
    startFinder();
    QMetaObject::invokeMethod(finder, &MissingTrackFinder::scan, Qt::QueuedConnection);
}

void GeneralOptDlg::startFinder()
{
    finderThread = std::make_unique<QThread>();
    // No parent, since an object with one cannot change threads. It gets the file rather than the
    // connection: a Qt database connection belongs to the thread that made it.
    finder = new MissingTrackFinder(dbAccess->libraryFile());
    finder->moveToThread(finderThread.get());
    connect(finderThread.get(), &QThread::finished, finder, &QObject::deleteLater);
    connect(finder, &MissingTrackFinder::progress, this, &GeneralOptDlg::showProgress);
    connect(finder, &MissingTrackFinder::scanned, this, &GeneralOptDlg::decideAboutMissing);
    connect(finder, &MissingTrackFinder::scanFailed, this, &GeneralOptDlg::endMissingSearch);
    connect(finder, &MissingTrackFinder::scanCancelled, this, &GeneralOptDlg::endMissingSearch);
    connect(finder, &MissingTrackFinder::written, this, &GeneralOptDlg::missingWritten);
    finderThread->start();
}

bool GeneralOptDlg::cancelRunningSearch()
{
    if (!finder)
        return false;
    // Called directly across threads: a queued call would sit behind the running scan until it was
    // over.
    finder->cancel();
    return true;
}

void GeneralOptDlg::showProgress(int read, int total)
{
    ui->progress->setMaximum(total);
    ui->progress->setValue(read);
}

void GeneralOptDlg::decideAboutMissing(const QList<int> &missing)
{
    // A signal already queued can still arrive after stopFinder() has run.
    if (!finder)
        return;
    // Cancel came while the result was on its way: it still holds.
    if (finder->isCancelled()) {
        endMissingSearch();
        return;
    }
    // A write is not stopped half-way.
    if (optionDialog)
        optionDialog->setButtonsEnabledMask(0);
    missingFound = int(missing.size());
    deletingMissing = false;
    if (missing.isEmpty()) {
        // Even with nothing missing the worker is called, to clear the marks; missingWritten()
        // then reports that none were found.
        QMetaObject::invokeMethod(finder, &MissingTrackFinder::clearMarks, Qt::QueuedConnection);
        return;
    }
    // The question gets the normal cursor; it is overridden again below so that ~Busy has its one
    // to restore.
    QApplication::restoreOverrideCursor();
    // Yes deletes for good: it must be chosen, not fallen into.
    deletingMissing = QMessageBox::question(messageParent(this), missingTitle(),
                                            tr("Found %1 missing Files\n Remove from Database?").arg(missingFound),
                                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                      == QMessageBox::Yes;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Everything is captured by value, as this function may have returned by the time the worker
    // runs the call.
    QMetaObject::invokeMethod(
        finder, [finder = finder, missing, deleting = deletingMissing] {
            if (deleting)
                finder->deleteTracks(missing);
            else
                finder->markMissing(missing);
        },
        Qt::QueuedConnection);
}

void GeneralOptDlg::missingWritten(bool ok)
{
    // Deleted rows leave free pages in the file, which VACUUM gives back. The bit is set before
    // endMissingSearch(), whose way through updateButtons() then leaves the compact button off.
    if (ok && deletingMissing) {
        dbAccess->queueDelayedAction(QStringLiteral("VACUUM"));
        pendingMaintenance |= CompactQueued;
    }
    refreshAllViews();
    // Ahead of the messages, so that they appear with cursor and buttons restored.
    endMissingSearch();
    if (!ok)
        QMessageBox::warning(messageParent(this), missingTitle(),
                             tr("The library could not be changed; it is as it was."));
    else if (missingFound == 0)
        QMessageBox::information(messageParent(this), missingTitle(), tr("Found no missing Files."));
}

void GeneralOptDlg::endMissingSearch()
{
    // A second call finds no thread and does nothing, so the signal goes out once per search.
    if (!finderThread)
        return;
    stopFinder();
    missingSearch.reset();
    emit missingSearchFinished();
}

// The finder goes with its thread, and its connection with it.
void GeneralOptDlg::stopFinder()
{
    if (!finderThread)
        return;
    // Cancel comes first, because quit() takes effect only once the worker returns to its event
    // loop. A QThread must have ended before it is destroyed, hence the wait. The finder was
    // deleted as the thread finished, so only the pointer is cleared.
    finder->cancel();
    finderThread->quit();
    finderThread->wait();
    finderThread.reset();
    finder = nullptr;
}

// Every ".m3u" below the playlists folder, in its subfolders too; linked
// folders are not entered, so a link loop cannot hold the scan.
void GeneralOptDlg::on_pbRescanPls_clicked()
{
    if (QMessageBox::question(messageParent(this), tr("Rescan Playlist directory"),
                              tr("This will remove all Playlists and add new from Playlist directory.\n     Continue?"),
                              QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // One transaction: otherwise SQLite would commit each insert separately, which is slow with
    // many files.
    databaseConnection.transaction();
    QSqlQuery(databaseConnection).exec(QStringLiteral("Delete from playlists"));
    QSqlQuery insert(databaseConnection);
    insert.prepare(QStringLiteral("INSERT INTO playlists (name, filepath) VALUES (?, ?)"));
    QDirIterator files(playlistsDirectory, {QStringLiteral("*.m3u")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QFileInfo file(files.next());
        // The name ends at the first dot: "mix.2.m3u" is listed as "mix".
        insert.addBindValue(file.fileName().section(QLatin1Char('.'), 0, 0));
        insert.addBindValue(file.absoluteFilePath());
        insert.exec();
    }
    databaseConnection.commit();
    if (MusicTree *tree = navigator())
        tree->reloadPlaylists();
}
