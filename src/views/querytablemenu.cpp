/*
 * Builds the track table's context menu and carries out the chosen command. A right click goes
 * through onContextMenu, which checks the clicked row's file, turns the answer into a list of
 * entries, runs the menu and passes the chosen id to runMenuCommand. The commands take their
 * tracks from the selection, from the row under pressPos, or from the selection with that row as
 * fallback, so pressPos must be set before the menu opens. Commands that change the library query
 * the table again and emit signal_dataInDBchanged, signal_mp3FilesRepaired or other signals for
 * the rest of the program.
 */
#include "querytablewidget.h"

#include "liketerms.h"
#include "searchsimilar.h"

#include "frame/globals.h"
#include "frame/optionsopener.h"
#include "frame/trackrecord.h"
#include "browser/dexportmusic.h"
#include "browser/dsavepls2.h"
#include "library/dbaccess.h"
#include "library/mp3checkworker.h"
#include "library/tagreload.h"
#include "library/tags/fixresultdlg.h"
#include "library/tags/id3multeditdlg.h"
#include "library/tags/trackpropertydlg.h"
#include "library/trackcolumntable.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <memory>

namespace {

// Files a warning names before the rest go to its details.
constexpr int namedFiles = 20;

// Blocks until the menu closes and returns the triggered action, or null when the user dismisses
// it.
QAction *execMenu(QMenu *menu, const QPoint &globalPos)
{
    return menu->exec(globalPos);
}

QString chooseExistingFile(QWidget *parent, const QString &title, const QString &folder)
{
    // Returns an empty string on Cancel, which remapTrackFile takes as "change nothing".
    return QFileDialog::getOpenFileName(parent, title, folder, QString(), nullptr, QFileDialog::DontUseNativeDialog);
}

// Shows the wait cursor for as long as the object lives, so every way out of the scope restores
// it. Qt keeps override cursors on a stack, and each set needs exactly one restore; a copy would
// restore twice, hence no copying.
class WaitCursor
{
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace

// Both hooks are static, so replacing one affects every table in the program, not just one widget.
QueryTableWidget::MenuRunner QueryTableWidget::menuRunner = execMenu;
QueryTableWidget::FileChooser QueryTableWidget::remapChooser = chooseExistingFile;

void QueryTableWidget::setMenuRunner(MenuRunner runner)
{
    // An empty runner brings back the default, so runEntries can call menuRunner without testing
    // it first.
    menuRunner = runner ? std::move(runner) : MenuRunner(execMenu);
}

void QueryTableWidget::setRemapChooser(FileChooser chooser)
{
    // As with the menu runner, an empty chooser restores the built-in dialog and remapChooser
    // stays callable.
    remapChooser = chooser ? std::move(chooser) : FileChooser(chooseExistingFile);
}

// ---- Opening the menu ---------------------------------------------------------------

void QueryTableWidget::contextMenuRequested(const QPoint &pos)
{
    // The menu key opens the menu without a press.
    pressPos = pos;
    onContextMenu();
}

// Expects pressPos in viewport coordinates. The fixed rows at the top get no menu at all, a result
// row gets the full one, and a click elsewhere, such as the empty area below the rows, gets
// Settings alone.
void QueryTableWidget::onContextMenu()
{
    const QTableWidgetItem *cell = itemAt(pressPos);
    if (cell && cell->row() < fixedTopRows)
        return;
    // Open edits are finished before anything else, so the menu and its command don't run on top
    // of a half-typed value.
    commitEdits();
    closeSharedEditors();
    // The menu owns its actions, so it has to live until the id has been read from the chosen one.
    // The smart pointer then deletes it on return; otherwise each click would leave a menu behind
    // as a child of the table.
    const auto menu = std::make_unique<QMenu>(this);
    QAction *chosen = cell && rowShowsResult(cell->row())
                          ? execContextMenu(menu.get(), pressPos)
                          : runEntries(menu.get(), {MenuEntry{SettingsCommand, true}}, pressPos);
    if (!chosen)
        return;
    // Set up only after a choice was made: a dismissed menu keeps the selection, while any
    // command, Settings included, clears it once it has finished.
    const auto emptySelection = qScopeGuard([this] { unselectAll(); });
    runMenuCommand(chosen->data().toInt());
}

// The row check comes first because its answer decides which entries are offered and enabled. The
// answers 0 and -4 mean that no menu opens, and the null result looks to onContextMenu like a
// dismissed menu.
QAction *QueryTableWidget::execContextMenu(QMenu *menu, const QPoint &pos)
{
    const int answer = checkClickedRow(pos);
    if (answer == 0 || answer == -4)
        return nullptr;
    return runEntries(menu, menuEntries(answer, pos), pos);
}

// Returns 1 when the menu can treat the file as present, -1 when the row was marked missing, and
// passes on other answers of askMissingTrack. Only 0 and -4 leave the row untouched.
int QueryTableWidget::checkClickedRow(const QPoint &pos)
{
    const QTableWidgetItem *cell = itemAt(pos);
    // With several rows selected no question is asked and the answer is 1, so the file entries are
    // enabled even if some files are gone. presentSelectionFiles asks about each track later.
    if (selection.size() > 1 || !cell || !rowShowsResult(cell->row()))
        return 1;
    const int row = cell->row();
    const int answer = askMissingTrack(item(row, TrackField::Title)->text(), item(row, TrackField::FilePath)->text(),
                                       trackIdAtRow(row), row);
    if (answer == 0 || answer == -4)
        return answer;
    // Done only after the question, so that a refused menu does not alter the selection. A row
    // that is already selected stays the selection even if the click hit another row.
    if (selection.isEmpty())
        setRowSelected(row, true);
    if (answer == -1) {
        const ProgramChange change(this);
        markRowMissing(row);
    }
    paintRowBackground(row);
    return answer;
}

// Entries that need the file are greyed out when it is missing, while those that need an unlocked
// library or a single selected row are left out entirely. Example: answer -1, library locked, one
// row selected, click on its title: the four playlist and queue entries and Show in Filesystem are
// disabled; Properties, Search Similar and Settings are enabled; nothing else appears.
QList<QueryTableWidget::MenuEntry> QueryTableWidget::menuEntries(int answer, const QPoint &pos) const
{
    const bool fileThere = answer == 1;
    QList<MenuEntry> entries;
    // Remapping changes the library: offered, like every change, only
    // while it is unlocked.
    if (answer == -1 && editEnabled)
        entries << MenuEntry{RemapCommand, true};
    entries << MenuEntry{QueueCommand, fileThere} << MenuEntry{AddToQuickCollectionCommand, fileThere}
            << MenuEntry{SaveToPlaylistCommand, fileThere} << MenuEntry{ExportMusicCommand, fileThere};
    if (editEnabled) {
        entries << MenuEntry{EditTagsCommand, fileThere} << MenuEntry{ReloadTagsCommand, fileThere};
        if (enableFixMp3)
            entries << MenuEntry{FixMp3Command, true};
        entries << MenuEntry{DeleteFromDatabaseCommand, true} << MenuEntry{DeleteFromFilesystemCommand, fileThere};
    }
    if (selection.size() == 1) {
        entries << MenuEntry{PropertiesCommand, true} << MenuEntry{ShowInFilesystemCommand, fileThere};
        // The column under the click decides, not the selected row: only the columns named by
        // similarColumnLabel can be searched.
        if (const QTableWidgetItem *cell = itemAt(pos); cell && !similarColumnLabel(cell->column()).isEmpty())
            entries << MenuEntry{SearchSimilarCommand, true};
    }
    entries << MenuEntry{SettingsCommand, true};
    return entries;
}

// Gives an empty string for an unknown id. The text is in menu notation, where an ampersand marks
// a shortcut key, so a visible one has to be doubled.
QString QueryTableWidget::menuEntryText(int id)
{
    switch (id) {
    case QueueCommand:
        return tr("Queue into Player");
    case DeleteFromDatabaseCommand:
        return tr("Delete from Database");
    case DeleteFromFilesystemCommand:
        return tr("Delete from Filesystem");
    case EditTagsCommand:
        return tr("Edit ID3 Tags");
    case ReloadTagsCommand:
        return tr("Reload ID3 Tags");
    case PropertiesCommand:
        return tr("Properties");
    case RemoveFromListCommand:
        return tr("Remove from list");
    case SettingsCommand:
        return tr("Settings");
    case RemapCommand:
        return tr("Remap track");
    case ShowInFilesystemCommand:
        return tr("Show in Filesystem");
    case FixMp3Command:
        return tr("Check && Fix MP3");
    case SearchSimilarCommand:
        return tr("Search Similar");
    case AddToQuickCollectionCommand:
        return tr("Add to Quick Collection");
    case SaveToPlaylistCommand:
        return tr("Save to Playlist");
    case ExportMusicCommand:
        return tr("Export Music+Playlist");
    default:
        return QString();
    }
}

QAction *QueryTableWidget::runEntries(QMenu *menu, const QList<MenuEntry> &entries, const QPoint &pos)
{
    if (entries.isEmpty())
        return nullptr;
    for (const MenuEntry &entry : entries) {
        QAction *action = menu->addAction(menuEntryText(entry.id));
        if (entry.id == SettingsCommand) {
            action->setIcon(QIcon(QStringLiteral(":/images/cog.png")));
            // Some platforms and styles hide icons in menus; setting this on the action overrides
            // that.
            action->setIconVisibleInMenu(true);
        }
        // The id travels in the action's data, and onContextMenu reads it back from there. An
        // action without it would give 0.
        action->setData(entry.id);
        action->setEnabled(entry.enabled);
    }
    // Item positions are relative to the viewport, not to the whole widget with its headers, so
    // the viewport does the mapping to the screen.
    return menuRunner(menu, viewport()->mapToGlobal(pos));
}

// ---- The commands -------------------------------------------------------------------

void QueryTableWidget::runMenuCommand(int id)
{
    // Looked up again from pressPos, since only the id comes back from the menu. Remap,
    // Properties, Show in Filesystem and Search Similar act on this clicked cell; the tag, repair,
    // delete and playlist commands work from the selection.
    QTableWidgetItem *clicked = itemAt(pressPos);
    // -1 stands for "no track here" and keeps Properties and Show in Filesystem from acting.
    const int clickedId = clicked ? trackIdAtRow(clicked->row()) : -1;
    switch (id) {
    case QueueCommand:
        queueSelection(clicked);
        break;
    case EditTagsCommand:
        editSelectedTags();
        break;
    case ReloadTagsCommand:
        reloadSelectedTags();
        break;
    case RemapCommand:
        remapTrackFile(clicked);
        break;
    case FixMp3Command:
        fixSelectedMp3Files();
        break;
    case DeleteFromDatabaseCommand:
        deleteSelectedTracks(false);
        break;
    case DeleteFromFilesystemCommand:
        deleteSelectedTracks(true);
        break;
    case PropertiesCommand:
        if (TrackPropertyDlg *popup = TrackPropertyDlg::programPopup(); popup && clickedId != -1)
            popup->showTrackById(clickedId, viewport()->mapToGlobal(pressPos));
        break;
    case RemoveFromListCommand:
        removeFromList();
        break;
    case SettingsCommand:
        OptionsOpener::open(this, OptionsOpener::lastPage, false);
        break;
    case ShowInFilesystemCommand:
        if (clickedId != -1)
            emit signal_showTrackInTree(clickedId);
        break;
    case SearchSimilarCommand:
        searchSimilar(clicked);
        break;
    case AddToQuickCollectionCommand:
        addSelectionToQuickCollection();
        break;
    case SaveToPlaylistCommand:
        saveSelectionToPlaylist();
        break;
    case ExportMusicCommand:
        exportSelection();
        break;
    default:
        break;
    }
}

// Fills records from the selection or, if that yields nothing, with the one clicked row, and
// returns false when there is neither. clickedRow may be null; otherwise it becomes -1 for records
// of the selection and the row number for the fallback, so the caller can tell the two apart.
bool QueryTableWidget::selectionOrClickedRow(QList<QSqlRecord> *records, int *clickedRow, bool keepDuplicates)
{
    if (clickedRow)
        *clickedRow = -1;
    if (querySelectionColumns(records, QString(), keepDuplicates) > 0)
        return true;
    const QTableWidgetItem *clicked = itemAt(pressPos);
    if (!clicked || !rowShowsResult(clicked->row()))
        return false;
    *records << recordFromRow(clicked->row());
    if (clickedRow)
        *clickedRow = clicked->row();
    return true;
}

void QueryTableWidget::addSelectionToQuickCollection()
{
    QList<QSqlRecord> records;
    if (querySelectionColumns(&records, QStringLiteral("filepath,diridx,title")) > 0)
        emit signal_addToQuickCollection(records);
}

// Collects the paths of the tracks whose files are present, asking about each missing one. Answers
// of 1, -1 and 1 for three tracks give two paths.
QStringList QueryTableWidget::presentSelectionFiles()
{
    QList<QSqlRecord> records;
    int clickedRow = -1;
    if (!selectionOrClickedRow(&records, &clickedRow, true))
        return {};
    QStringList paths;
    for (const QSqlRecord &record : std::as_const(records)) {
        const QString path = record.value(TrackField::FilePath).toString();
        // A Yes removes a list entry only by its own row: a record of the
        // selection has none the question could name.
        const int answer = askMissingTrack(record.value(TrackField::Title).toString(), path,
                                           record.value(TrackField::Id).toInt(), clickedRow);
        // Ends the questions but keeps the paths gathered so far: with answers 1 and -2 the first
        // track is still saved or exported.
        if (answer == -2)
            break;
        if (answer == 1)
            paths << path;
    }
    return paths;
}

void QueryTableWidget::saveSelectionToPlaylist()
{
    const QStringList paths = presentSelectionFiles();
    if (paths.isEmpty())
        return;
    DSavePls2 dialog(this, false);
    // The dialog gets a pointer to the local list. That list is declared before the dialog and
    // therefore outlives it.
    dialog.trackList = &paths;
    // Only the last suffix is cut from the name: "best.of.m3u" is announced as "best.of".
    if (dialog.exec() == QDialog::Accepted)
        emit signal_playlistSaved(QFileInfo(dialog.playlistFile).completeBaseName(), dialog.playlistFile,
                                  dialog.playlistFolder);
}

// Returns how many paths were handed to the export, not how many files were written; 0 means that
// nothing was started.
int QueryTableWidget::exportSelection()
{
    const QStringList paths = presentSelectionFiles();
    if (paths.isEmpty())
        return 0;
    DExportMusic::exportTracks(this, paths);
    return int(paths.size());
}

void QueryTableWidget::removeFromList()
{
    // Remembered here because preListenRow is back at -1 by the time the signal is decided on.
    const bool preListening = preListenRow != -1;
    if (preListening) {
        showPlayIcon(preListenRow);
        preListenRow = -1;
    }
    removeSelectedRows();
    if (preListening)
        emit signal_hideAndStop();
}

void QueryTableWidget::removeSelectedRows()
{
}

// ---- Deleting tracks ------------------------------------------------------------------

// The selection may reach rows paged out of sight and need not hold the
// clicked row, so removing files asks first. Files go only once their
// tracks have left the library.
void QueryTableWidget::deleteSelectedTracks(bool withFiles)
{
    // Read before anything is deleted: these records are the only source of the file paths once
    // the tracks have left the library.
    QList<QSqlRecord> records;
    if (querySelectionUnsorted(&records) == 0)
        return;
    if (withFiles && !confirmFileDeletion(int(records.size())))
        return;
    // Comes after the question, so that answering No lets the pre-listening go on.
    stopPreListen();
    QList<int> ids;
    ids.reserve(records.size());
    for (const QSqlRecord &record : std::as_const(records))
        ids << record.value(TrackField::Id).toInt();
    // When no track was deleted, the table stays as it is and no file is touched.
    if (deleteTrackIds(ids) == 0)
        return;
    requery(true, true);
    fillVisibleRows(-1);
    emit signal_dataInDBchanged();
    emit signal_tracksDeleted();
    if (withFiles)
        removeTrackFiles(records);
}

// True only for an explicit Yes. No is the default button, so a hasty Enter deletes nothing.
bool QueryTableWidget::confirmFileDeletion(int count)
{
    const QString question = count == 1
        ? tr("Delete 1 track from the database and its file from the disk?")
        : tr("Delete %1 tracks from the database and their files from the disk?").arg(count);
    QMessageBox box(QMessageBox::Warning, tr("Delete from Filesystem"), question, QMessageBox::Yes | QMessageBox::No,
                    window());
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

// Goes on after a failure and reports all failures in one warning at the end. A file that no
// longer exists counts as done.
void QueryTableWidget::removeTrackFiles(const QList<QSqlRecord> &records)
{
    QStringList kept;
    for (const QSqlRecord &record : records) {
        const QString path = record.value(TrackField::FilePath).toString();
        if (QFileInfo::exists(path) && !QFile::remove(path))
            kept << path;
    }
    if (kept.isEmpty())
        return;
    QMessageBox box(QMessageBox::Warning, tr("Delete from Filesystem"),
                    tr("These files could not be removed from the disk:"), QMessageBox::Ok, window());
    // With 25 files left over, the message names the first 20 followed by "...", and the details
    // list all 25.
    QString named = kept.mid(0, namedFiles).join(QLatin1Char('\n'));
    if (kept.size() > namedFiles)
        named += QStringLiteral("\n...");
    box.setInformativeText(named);
    box.setDetailedText(kept.join(QLatin1Char('\n')));
    box.exec();
}

// ---- Tags ---------------------------------------------------------------------------------

void QueryTableWidget::editSelectedTags()
{
    QList<QSqlRecord> records;
    if (!selectionOrClickedRow(&records))
        return;
    // Taken before the editor runs, because the later requery counts again and
    // refreshAfterTagChange has to compare with the old number.
    const int totalBefore = totalRows;
    ID3MultEditDlg editor(&records, this);
    if (editor.exec() == 1)
        refreshAfterTagChange(totalBefore);
    // Runs even when the editor was not accepted, as does the signal below; only the requery
    // depends on the result.
    if (dbAccess)
        dbAccess->loadGenres();
    emit signal_dataInDBchanged();
}

void QueryTableWidget::reloadSelectedTags()
{
    QList<QSqlRecord> records;
    if (querySelection(&records) == 0)
        return;
    const int totalBefore = totalRows;
    reloadTags(records);
    refreshAfterTagChange(totalBefore);
}

// Counted again: a track whose new genre takes it out of a genre's list
// leaves the count as well.
void QueryTableWidget::refreshAfterTagChange(int totalBefore)
{
    requery(true, true);
    fillVisibleRows(-1);
    // A changed count means that rows may have moved. Example: a genre list falls from 40 to 39
    // tracks, so pre-listening stops; if the count stays at 40, it goes on.
    if (totalRows != totalBefore)
        stopPreListen();
}

// Reads the tags of each record's file anew and returns how many tracks were updated. The records
// must still hold the old genre, since genre changes are found by comparing it with the new one.
int QueryTableWidget::reloadTags(const QList<QSqlRecord> &records)
{
    const WaitCursor wait;
    QSqlDatabase db = QSqlDatabase::database();
    // False when no transaction could be started, for example because one is already open on this
    // connection. The commit at the end is then left out, as it would not be ours to make.
    const bool ownTransaction = db.transaction();
    int updated = 0;
    {
        // The block destroys the TagReload before the commit, so it no longer uses the connection
        // at that point.
        TagReload reload(db);
        for (const QSqlRecord &record : records) {
            const std::optional<TrackTags> tags =
                reload.reload(record.value(TrackField::Id).toInt(), record.value(TrackField::FilePath).toString());
            // A track without a result is skipped: it is not counted, and no genre change is
            // recorded for it. The loop goes on with the next one.
            if (!tags)
                continue;
            ++updated;
            const QString oldGenre = record.value(TrackField::Genre).toString();
            if (oldGenre != tags->genre)
                recordGenreChange(oldGenre, tags->genre);
        }
    }
    if (ownTransaction)
        db.commit();
    return updated;
}

// Builds a record from the cells of a row, with the fields in column order, so that it can be read
// by TrackField index like a record from a query. It stops at the first missing cell instead of
// skipping it, because a gap would shift all later fields to wrong indexes.
QSqlRecord QueryTableWidget::recordFromRow(int row) const
{
    QSqlRecord record;
    for (int column = 0; column < ColumnCount; ++column) {
        const QTableWidgetItem *cell = item(row, column);
        if (!cell)
            break;
        QSqlField field(QLatin1String(TrackColumnTable[size_t(column)].name));
        field.setValue(cell->data(Qt::EditRole));
        record.append(field);
    }
    return record;
}

// ---- Repairing MP3 files ----------------------------------------------------------------

// The check runs on a thread of its own behind a progress dialog whose
// Cancel stops it after the file in hand; the result list opens once it is
// done.
void QueryTableWidget::fixSelectedMp3Files()
{
    // mp3Check is set for as long as a check runs, so a second start returns before it even
    // queries the selection.
    QList<QSqlRecord> records;
    if (mp3Check || !dbAccess || querySelection(&records) == 0)
        return;
    // Copied into plain values that can be handed to the other thread without sharing the records.
    QList<Mp3RepairTarget> targets;
    for (const QSqlRecord &record : std::as_const(records))
        targets.append({record.value(TrackField::Id).toInt(), record.value(TrackField::FilePath).toString(),
                        record.value(TrackField::Genre).toString()});
    // The worker gets the path of the library rather than a connection, since Qt allows an SQL
    // connection to be used only in the thread that created it.
    mp3Check = std::make_unique<Mp3CheckThread>(dbAccess->libraryFile());
    Mp3CheckWorker *worker = mp3Check->worker();
    auto *progress = new QProgressDialog(tr("Checking MP3 files…"), tr("Cancel"), 0, int(targets.size()), this);
    // A window title knows no shortcut keys, so the doubled ampersand of the menu text becomes a
    // single one: "Check & Fix MP3".
    progress->setWindowTitle(menuEntryText(FixMp3Command).replace(QStringLiteral("&&"), QStringLiteral("&")));
    progress->setWindowModality(Qt::WindowModal);
    // Shows the dialog without the usual delay of a few seconds.
    progress->setMinimumDuration(0);
    // Otherwise the dialog would reset and close itself on reaching the maximum, while the worker
    // may still have to deliver its result. It is deleted when that arrives.
    progress->setAutoReset(false);
    // A cancelled dialog would show itself again at the next value.
    connect(worker, &Mp3CheckWorker::progress, progress, [progress](int done, int total) {
        if (progress->wasCanceled())
            return;
        progress->setMaximum(total);
        progress->setValue(done);
    });
    // The worker's thread is busy inside repair(), and a queued call would wait there until the
    // check is over. The direct connection runs cancel() at once in the GUI thread, so cancel()
    // must be fit to run beside repair().
    connect(progress, &QProgressDialog::canceled, worker, [worker] { worker->cancel(); }, Qt::DirectConnection);
    // With this widget as context, the result is handled in the GUI thread, where dialogs and the
    // table may be used. totalRows is captured now, before the repair can change the count.
    connect(worker, &Mp3CheckWorker::repaired, this,
            [this, progress, totalBefore = totalRows](const Mp3RepairResult &result) {
                delete progress;
                // Ends the check before the result is shown: the result dialog blocks, and
                // mp3Check must be empty again for a new check to start.
                mp3Check.reset();
                showMp3Repair(result, totalBefore);
            });
    // Queued, so that repair() runs in the worker's thread and this method returns at once. The
    // targets are copied into the call.
    QMetaObject::invokeMethod(worker, [worker, targets] { worker->repair(targets); }, Qt::QueuedConnection);
}

// A failed rebuild is shown as well: the DJ must learn that the file is
// still damaged.
void QueryTableWidget::showMp3Repair(const Mp3RepairResult &result, int totalBefore)
{
    if (result.rebuilt > 0) {
        // Recorded before the table is queried again, so the new genres are known by then.
        for (const auto &[oldGenre, newGenre] : result.genreMoves)
            recordGenreChange(oldGenre, newGenre);
        refreshAfterTagChange(totalBefore);
        // Files that were checked but not rebuilt count as repaired here too; only the failed ones
        // are taken out. Checked a, b and c with b failed gives a and c.
        QStringList repaired = result.checked;
        for (const QString &path : result.failed)
            repaired.removeAll(path);
        emit signal_mp3FilesRepaired(repaired);
    }
    // Nothing rebuilt and nothing failed: the check ends without a dialog.
    if (result.rebuilt == 0 && result.failed.isEmpty())
        return;
    FixResultDlg dialog(nullptr);
    dialog.setResult(result.rebuilt, result.report);
    dialog.exec();
}

// ---- Remapping --------------------------------------------------------------------------

bool QueryTableWidget::remapTrackFile(QTableWidgetItem *cell)
{
    if (!cell || !rowShowsResult(cell->row()))
        return false;
    const int id = trackIdAtRow(cell->row());
    // The path comes from the library, not from the cell, and only serves to open the chooser in
    // the track's old folder.
    QSqlQuery query(QSqlDatabase::database());
    query.prepare(QStringLiteral("SELECT filepath FROM tracks WHERE id=?"));
    query.addBindValue(id);
    if (!query.exec() || !query.next())
        return false;
    const QString oldFolder = QFileInfo(query.value(0).toString()).absolutePath();
    // Releases the statement, so that it is not left open while the chooser waits for the user.
    query.finish();
    const QString chosen = remapChooser(this, tr("Remap File"), oldFolder);
    if (chosen.isEmpty())
        return false;
    const QFileInfo file(chosen);
    QSqlQuery update(QSqlDatabase::database());
    // The track keeps its id, so only its file and play count change. filepath takes the full name
    // and path the folder: choosing /music/new/a.mp3 stores that and /music/new.
    update.prepare(QStringLiteral("UPDATE tracks SET playcount=0, filepath=?, path=? WHERE id=?"));
    update.addBindValue(file.absoluteFilePath());
    update.addBindValue(file.absolutePath());
    update.addBindValue(id);
    QSqlRecord record;
    // Read after the update, so the record carries the new path and reloadTags opens the new file.
    // Its genre is still the stored one, which makes a genre change noticeable.
    if (!update.exec() || !TrackRecord::readById(id, record))
        return false;
    reloadTags({record});
    requery(true, false);
    fillVisibleRows(-1);
    emit signal_dataInDBchanged();
    return true;
}

// ---- Search Similar ---------------------------------------------------------------------

QString QueryTableWidget::similarColumnLabel(int column)
{
    // Also serves as the test for searchable columns: an empty label means that the column has no
    // Search Similar, both in the menu and in searchSimilar.
    switch (column) {
    case TrackField::Title:
        return tr("title");
    case TrackField::Artist:
        return tr("artist");
    case TrackField::Comment:
        return tr("comment");
    case TrackField::Performer:
        return tr("performer");
    default:
        return QString();
    }
}

bool QueryTableWidget::searchSimilar(const QTableWidgetItem *cell)
{
    if (!cell || similarColumnLabel(cell->column()).isEmpty())
        return false;
    // The id is needed to keep the track itself out of its results. A row whose id cell is missing
    // or not a number cannot start a search.
    const QTableWidgetItem *idCell = item(cell->row(), TrackField::Id);
    bool isNumber = false;
    const int id = idCell ? idCell->text().toInt(&isNumber) : 0;
    if (!isNumber)
        return false;
    const int column = cell->column();
    const QString label = similarColumnLabel(column);
    QString text = cell->text();
    // The dialog works on text through the pointer, so after acceptance text holds what the user
    // left there, not necessarily the cell's content.
    SearchSimilar dialog(&text, label, nullptr);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    text = text.trimmed();
    QString group;
    // The column name comes from TrackColumnTable, never from user input or the translated label,
    // so it always fits the database.
    buildLikeTerms(text, group, TrackColumnTable[size_t(column)].name);
    // Text without a word to search gives no condition, and no search.
    if (group.isEmpty())
        return false;
    // Put together, not filled in by QString::arg: a "%3" that the DJ
    // searches for must stay in the pattern.
    const QString sql =
        TrackRecord::selectWhere(group + QStringLiteral(" AND id!=") + QString::number(id) + QStringLiteral("  "));
    // Serves as the title of the search: for the title column and the text love it reads: Search
    // similar title like "love".
    const QString name = tr("Search similar ") + label + tr(" like ") + QLatin1Char('"') + text + QLatin1Char('"');
    emit signal_openSearch(name, sql, QueryType::UserQuery);
    return true;
}
