/*
 * Shows an editable track list, a playlist or a named collection, in the shared query table.
 * Loading turns ids into in-memory records, and paging draws a window of them, so list positions
 * (firstRow plus an offset) are distinct from table rows. Removals, moves and drops follow one
 * path: change the records, rebuild the parallel id list and redraw, then write the list back to
 * its playlist file or database table. The selection is keyed by list position, so structural
 * edits clear or adjust it. Entries whose file the library lacks carry the id -1 throughout and
 * are kept out of library queries.
 */
#include "collectiontable.h"

#include "orderedtrackids.h"
#include "frame/flashmessagebox.h"
#include "frame/globals.h"
#include "frame/musicinfopayload.h"
#include "frame/qnsettings.h"
#include "frame/querytype.h"
#include "frame/trackitem.h"
#include "frame/trackrecord.h"
#include "library/dbaccess.h"
#include "library/librarytables.h"
#include "library/playlistfile.h"

#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QSignalBlocker>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QToolTip>

#include <sqlite3.h>

#include <algorithm>

namespace {

// A file that a playlist names but the library lacks.
CollectionTable::Record missingRecord(const QString &path)
{
    // The id -1 marks the entry as outside the library, while the full path stays in the record so
    // that a later save writes the entry back unchanged. The title is the path cut down in place.
    CollectionTable::Record record;
    QString title = path;
    baseNameFromPath(title);
    record.values[TrackField::Id] = -1;
    record.values[TrackField::Title] = title;
    record.values[TrackField::Rating] = 0;
    record.values[TrackField::PlayCount] = -1;
    record.values[TrackField::FilePath] = path;
    return record;
}

// Finds tracks by their file on one prepared statement. The case-blind
// compare lets the file index narrow the search, the exact one decides: a
// plain "filepath = ?" cannot use that index and reads the whole library
// for every entry.
class PathLookup
{
public:
    // Without a database handle the statement stays null, and idOf then answers -1 for every path
    // instead of failing.
    PathLookup()
    {
        static const QByteArray text =
            QByteArrayLiteral("SELECT id FROM tracks WHERE filepath = ?1 COLLATE NOCASE AND filepath = ?1 LIMIT 1");
        if (sqlite3 *db = OrderedTrackIds::handleOf(QSqlDatabase::database()))
            sqlite3_prepare_v2(db, text.constData(), int(text.size()), &statement, nullptr);
    }
    // Finalizing a null statement does nothing, so a failed prepare needs no case of its own.
    // Copying is forbidden because two owners would finalize the same statement.
    ~PathLookup() { sqlite3_finalize(statement); }
    PathLookup(const PathLookup &) = delete;
    PathLookup &operator=(const PathLookup &) = delete;

    // Gives the library id of the track with exactly this path, or -1 when there is none or the
    // statement could not be prepared.
    int idOf(const QString &path)
    {
        if (!statement)
            return -1;
        const QByteArray utf8 = path.toUtf8();
        // The reset has to come before the bind: SQLite refuses new values on a statement that has
        // been stepped and not reset. The single bound value serves both uses of ?1.
        sqlite3_reset(statement);
        sqlite3_bind_text(statement, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        return sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
    }

private:
    sqlite3_stmt *statement = nullptr;
};

// Drops the -1 placeholders so that only real track ids reach the library query. Order and
// duplicates are kept.
QList<int> libraryIdsOf(const QList<int> &ids)
{
    QList<int> known;
    known.reserve(ids.size());
    for (int id : ids) {
        if (id != -1)
            known << id;
    }
    return known;
}

} // namespace

CollectionTable::CollectionTable(QWidget *parent)
    : QueryTableWidget(parent)
{
    // Until a list is loaded the type is None, so acceptsChanges() refuses drops.
    queryType = QueryType::None;
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(true);
}

// ---- Loading -------------------------------------------------------------------

bool CollectionTable::loadList(QList<int> ids, int kind, int listId, const QString &name, const QStringList *missing)
{
    // The ids arrive in list order, with -1 standing for a file the library lacks; the paths for
    // those come from missing, in the same order. Without that argument the -1 entries are
    // dropped. The result tells whether any entry is shown.
    missingPaths = missing ? *missing : QStringList();
    shownListName = name;
    unselectAll();
    queryType = kind;
    entries.clear();

    QHash<int, int> dirIndexes;
    // The rows are read in one go into a hash, so a track listed twice is looked up twice but
    // yields two separate records.
    const QHash<int, TrackRow> tracks = readTrackRows(libraryIdsOf(ids), &dirIndexes);
    bool vanished = false;
    qsizetype nextMissing = 0;
    entries.reserve(ids.size());
    // For the ids 7, -1, 9 and one missing path, the list becomes track 7, a placeholder for that
    // path, then track 9. If 9 is no longer in the library it is left out and vanished is set. A
    // -1 with no path left is skipped.
    for (int id : std::as_const(ids)) {
        if (id == -1) {
            if (nextMissing < missingPaths.size())
                entries << missingRecord(missingPaths[nextMissing++]);
            continue;
        }
        const auto track = tracks.constFind(id);
        if (track == tracks.cend()) {
            vanished = true;
            continue;
        }
        entries << Record{*track, dirIndexes.value(id)};
    }

    // Reloaded shorter, the list may have lost the entry it pre-listens.
    if (listId == 0 || (kind == QueryType::Playlist && listId != shownListId) || preListenRow >= entries.size())
        stopPreListen();
    // Stored only after the comparison above, which needs the id of the list shown before.
    shownListId = listId;
    // A list shorter than the page must start at its first entry. The bar's signals are blocked so
    // that moving it does not trigger a reaction before the new rows are laid out below.
    if (entries.size() < visibleRowCount()) {
        firstRow = 0;
        if (pagingBar) {
            const QSignalBlocker blocker(pagingBar);
            pagingBar->setValue(0);
        }
    }
    closeSharedEditors();
    showChangedList();
    // The tracks that left the library leave the collection too; a failure
    // here only leaves them stored, and the next load skips them again.
    if (vanished && kind == QueryType::Collection)
        saveCollectionTable();
    return !entries.isEmpty();
}

// Named lists have no id of their own, so 0 and 1 stand in: 0 for a different name, which makes
// loadList stop pre-listening, and 1 for a reload of the same name, which lets it go on. The name
// must be compared first, because loadList overwrites shownListName.
bool CollectionTable::loadListByName(const QList<int> &ids, int kind, const QString &name)
{
    if (name != shownListName)
        return loadList(ids, kind, 0, name, nullptr);
    return loadList(ids, kind, 1, name, nullptr);
}

// Keeps trackIds parallel to entries, one id per position and -1 included. It has to run after
// every change to entries.
void CollectionTable::rebuildIdList()
{
    trackIds.clear();
    trackIds.reserve(entries.size());
    for (const Record &record : std::as_const(entries))
        trackIds << record.id();
}

// Common last step after entries changed. The id list and the row count come first, since the
// paging bar, the header width and the drawn rows are worked out from them.
void CollectionTable::showChangedList()
{
    rebuildIdList();
    totalRows = int(entries.size());
    fitPagingBar();
    setVerticalHeaderWidth(totalRows);
    renumberRows();
    fillVisibleRows(-1);
}

// Each distinct track is read once; an entry whose track left the library
// leaves the list.
void CollectionTable::requery(bool, bool)
{
    QHash<int, int> dirIndexes;
    const QHash<int, TrackRow> tracks = readTrackRows(libraryIdsOf(trackIds), &dirIndexes);
    QList<Record> fresh;
    fresh.reserve(entries.size());
    for (const Record &record : std::as_const(entries)) {
        const int id = record.id();
        // A placeholder has no library row to read again, so it is carried over as it is.
        if (id == -1) {
            fresh << record;
            continue;
        }
        const auto track = tracks.constFind(id);
        if (track != tracks.cend())
            fresh << Record{*track, dirIndexes.value(id)};
    }
    // Only the data is replaced here; drawing the rows is left to the caller.
    entries = std::move(fresh);
    rebuildIdList();
    totalRows = int(entries.size());
}

// ---- Reading and writing the stored lists ------------------------------------------

QString CollectionTable::playlistPath(int playlistId)
{
    // An unknown id and a failed query both give an empty path, which the callers take as "no
    // playlist".
    QSqlQuery query(QSqlDatabase::database());
    query.prepare(QStringLiteral("SELECT filepath FROM playlists WHERE id=?"));
    query.addBindValue(playlistId);
    if (!query.exec() || !query.next())
        return QString();
    return query.value(0).toString();
}

// Fills ids with one entry per line of the playlist, -1 where the library has no such file, and
// collects the paths of those in missingPaths in the same order. That pairing is what loadList
// expects. Returns how many tracks were found; 0 also covers an unknown or unreadable playlist.
// Messages appear only when tell is set.
int CollectionTable::readPlaylistFile(int playlistId, QList<int> &ids, bool tell)
{
    missingPaths.clear();
    ids.clear();
    QString path = playlistPath(playlistId);
    if (path.isEmpty())
        return 0;
    // If the stored path no longer exists, a file of the same name in the playlists folder is
    // tried instead. Relative entries are then resolved against the folder of the file that was
    // really read.
    if (!QFileInfo::exists(path))
        path = playlistsDirectory + QStringLiteral("/") + QFileInfo(path).fileName();
    const PlaylistFile::Text text = PlaylistFile::read(path);
    if (!text.readable) {
        if (tell) {
            QMessageBox::information(window(), tr("Failed to open Playlist"),
                                     tr("The Playlist: \n%1\ndoes not exist!").arg(path));
        }
        return 0;
    }
    const QStringList paths = PlaylistFile::entries(text, QFileInfo(path).absolutePath());
    const int found = idsForPaths(paths, ids);
    // idsForPaths adds exactly one id per path, so the same index fits both lists.
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (ids[i] == -1)
            missingPaths << paths[i];
    }
    if (tell && !paths.isEmpty() && found == 0) {
        QMessageBox::information(
            window(), tr("Failed to open Playlist"),
            tr("None of the songs in the playlist: \n'%1'\ncould be found!\nReview and edit it manually!").arg(path));
    }
    return found;
}

// Keeps the positions: every path yields an id or -1, never a gap. The lookup object lives for the
// whole loop, so the statement is prepared once for all paths.
int CollectionTable::idsForPaths(const QStringList &paths, QList<int> &ids) const
{
    ids.clear();
    ids.reserve(paths.size());
    PathLookup lookup;
    int found = 0;
    for (const QString &path : paths) {
        const int id = lookup.idOf(path);
        if (id != -1)
            ++found;
        ids << id;
    }
    return found;
}

// Written to the stored path, never to the fallback folder a missing file
// was read from.
bool CollectionTable::writePlaylistFile()
{
    const QString path = playlistPath(shownListId);
    if (path.isEmpty())
        return false;
    QStringList lines;
    lines.reserve(entries.size());
    // Placeholders are written too, so a file that is missing from the library stays in the
    // playlist.
    for (const Record &record : std::as_const(entries))
        lines << record.filePath();
    return PlaylistFile::write(path, lines);
}

// All or nothing: a collection half rewritten would lose the DJ's list.
bool CollectionTable::saveCollectionTable()
{
    // Without a name there is no table to write, which counts as success so that writeBack()
    // reports no failure.
    if (shownListName.isEmpty())
        return true;
    QSqlDatabase db = QSqlDatabase::database();
    if (!db.transaction())
        return false;
    // A table name cannot be bound as a parameter, so it is quoted and put into the statement
    // text.
    const QString table = quotedTableName(shownListName);
    QSqlQuery query(db);
    bool written = query.exec(QStringLiteral("DELETE FROM %1").arg(table));
    if (written)
        written = query.prepare(QStringLiteral("INSERT INTO %1 (filepath, diridx, title) VALUES (?, ?, ?)").arg(table));
    // The loop ends at the first failed insert, and the rollback below then restores the rows that
    // were deleted.
    for (qsizetype i = 0; written && i < entries.size(); ++i) {
        const Record &record = entries[i];
        query.bindValue(0, record.filePath());
        query.bindValue(1, record.dirIndex);
        query.bindValue(2, record.values[TrackField::Title].toString());
        written = query.exec();
    }
    if (written && db.commit())
        return true;
    db.rollback();
    return false;
}

// Only lists with a place to be stored can be changed: a playlist, or a collection that has a
// name.
bool CollectionTable::acceptsChanges() const
{
    return queryType == QueryType::Playlist || (queryType == QueryType::Collection && !shownListName.isEmpty());
}

// Every edit of the list ends here. The type decides between file and table; other types have
// nothing to write and count as written. On failure the user is told and the signal lets the owner
// react, while this method itself does not undo the change in memory.
void CollectionTable::writeBack()
{
    bool written = true;
    if (queryType == QueryType::Playlist)
        written = writePlaylistFile();
    else if (queryType == QueryType::Collection)
        written = saveCollectionTable();
    if (written)
        return;
    (new FlashMessageBox(tr("The list could not be saved. It shows what is stored again."), window()))->show();
    emit signal_listWriteFailed();
}

// ---- Showing the rows -----------------------------------------------------------

void CollectionTable::fillVisibleRows(int)
{
    // Open edits are committed first, while the cells still show the entries they belong to.
    commitEdits();
    const ProgramChange change(this);
    if (visibleRowCount() >= totalRows)
        firstRow = 0;
    // On the last page fewer entries than rows remain. With 100 entries, firstRow 95 and 20 data
    // rows, 5 rows are filled and the other 15 are cleared below.
    const int shown = std::clamp(totalRows - firstRow, 0, dataRowCount());
    for (int j = 0; j < shown; ++j) {
        const int tableRow = fixedTopRows + j;
        const Record &record = entries[firstRow + j];
        const QBrush background =
            selection.contains(firstRow + j) ? QBrush(selectionColour) : rowBackground(tableRow);
        for (int column = 0; column < ColumnCount; ++column) {
            QTableWidgetItem *cell = item(tableRow, column);
            if (!cell)
                return;
            cell->setBackground(background);
            fillCellFromRecord(cell, record);
        }
    }
    clearRows(fixedTopRows + shown, dataRowCount() - shown);
    followEditors();
    viewport()->update();
}

// A list shows a bitrate of 0, which the live tables leave blank.
void CollectionTable::fillCellFromRecord(QTableWidgetItem *cell, const Record &record)
{
    if (cell->column() != TrackField::Bitrate) {
        fillCell(cell, record.values);
        return;
    }
    // Only -1 leaves the cell blank; an absent value converts to 0 and is shown as 0.
    const int bitrate = record.values[TrackField::Bitrate].toInt();
    cell->setText(bitrate == -1 ? QString() : QString::number(bitrate));
}

void CollectionTable::markPlayedRows()
{
    const ProgramChange change(this);
    const int shown = std::clamp(totalRows - firstRow, 0, std::min(dataRowCount(), visibleRowCount() + 1));
    for (int j = 0; j < shown; ++j)
        lastPlayedText(entries[firstRow + j].values, fixedTopRows + j, true);
}

// Takes over the column layout of another table. The sender is skipped because it already has that
// layout.
void CollectionTable::setHeaderLayout(const QByteArray &state, QObject *sender)
{
    if (sender == this)
        return;
    horizontalHeader()->restoreState(state);
    storeHeaderState();
    // The restored state can switch the sort arrow back on, but the entries keep their own order,
    // so it is hidden again.
    horizontalHeader()->setSortIndicatorShown(false);
    buildHeaderMenu();
}

// ---- Selection by row ---------------------------------------------------------------

bool CollectionTable::isRowSelected(int row) const
{
    // Table rows change meaning with paging, so the selection is looked up by position in the
    // list.
    return selection.contains(absoluteRow(row));
}

void CollectionTable::setRowSelected(int row, bool on)
{
    const int absolute = absoluteRow(row);
    // A row below the last entry has no position to select; choosing it clears the selection
    // instead.
    if (absolute >= totalRows)
        selection.clear();
    else if (on)
        selection.insert(absolute, 1);
    else
        selection.remove(absolute);
    paintRowBackground(row);
}

void CollectionTable::selectRowRange(int fromRow, int toRow)
{
    if (fromRow == -1 || toRow == -1)
        return;
    const int first = std::max(std::min(fromRow, toRow), 0);
    const int end = std::min(toRow < fromRow ? fromRow + 1 : toRow, totalRows);
    for (int row = first; row < end; ++row)
        selection.insert(row, 1);
    fillVisibleRows(-1);
    repaintRowBackgrounds();
}

QList<int> CollectionTable::selectedRows() const
{
    QList<int> rows;
    for (auto it = selection.cbegin(); it != selection.cend(); ++it) {
        // Positions at or past the end can remain after the list became shorter, and using them
        // would read beyond entries.
        if (it.key() < totalRows)
            rows << it.key();
    }
    return rows;
}

// One statement for the whole selection; the order comes from the rows.
QList<QSqlRecord> CollectionTable::selectedRecords(const QString &columns, bool keepDuplicates) const
{
    QList<int> ids;
    for (int row : selectedRows()) {
        const int id = entries[row].id();
        if (id != -1)
            ids << id;
    }
    QList<QSqlRecord> records;
    if (ids.isEmpty())
        return records;
    // The ids are integers, so they go into the text without quoting. An id that is selected twice
    // is asked for once.
    QStringList idTexts;
    for (int id : std::as_const(ids))
        idTexts << QString::number(id);
    idTexts.removeDuplicates();
    QSqlQuery query(QSqlDatabase::database());
    query.setForwardOnly(true);
    // The id is added as a last column under its own alias, because the requested columns may lack
    // it or hold it elsewhere. It serves as the key of the hash and is removed again, so callers
    // get just the columns they asked for.
    const QString orderField = QStringLiteral("selection_order_id");
    if (!query.exec(QStringLiteral("SELECT %1,id AS %2 FROM tracks WHERE id IN (%3)")
                        .arg(columns.isEmpty() ? TrackRecord::readColumns : columns, orderField,
                             idTexts.join(QLatin1Char(',')))))
        return records;
    QHash<int, QSqlRecord> byId;
    while (query.next()) {
        QSqlRecord record = query.record();
        const int id = record.value(orderField).toInt();
        record.remove(record.count() - 1);
        byId.insert(id, record);
    }
    // The database returns rows in no promised order, so the result is rebuilt from ids. For 7, 3,
    // 7 it is 7, 3, 7 with duplicates kept and 7, 3 without.
    QSet<int> taken;
    for (int id : std::as_const(ids)) {
        const auto record = byId.constFind(id);
        if (record == byId.cend() || (!keepDuplicates && taken.contains(id)))
            continue;
        taken.insert(id);
        records << *record;
    }
    return records;
}

// Appends to the list and returns its whole size, so the result equals the selection only if the
// list was empty before.
int CollectionTable::querySelectionColumns(QList<QSqlRecord> *records, const QString &columns, bool keepDuplicates)
{
    records->append(selectedRecords(columns, keepDuplicates));
    return int(records->size());
}

int CollectionTable::querySelectionUnsorted(QList<QSqlRecord> *records)
{
    return querySelectionColumns(records);
}

void CollectionTable::collectSelectedRecords(QList<QSqlRecord> *records)
{
    // Besides reading the records, this notes which positions are being taken. moveRows() works
    // from draggedRows, so a drag must pass through here first.
    draggedRows = selectedRows();
    std::sort(draggedRows.begin(), draggedRows.end(), std::greater<>());
    records->append(selectedRecords(QString(), true));
}

// ---- Missing files, dragging and queueing ----------------------------------------------

int CollectionTable::verifyFiles()
{
    return checkSelectedEntries(nullptr);
}

// Asks about selected entries whose file is gone and returns how many selected files exist. On
// Yes, library tracks are deleted from the database; on No, they are marked missing. deletedIds is
// filled only if something was really deleted.
int CollectionTable::checkSelectedEntries(QList<int> *deletedIds)
{
    // Holds copies, since the entries can change before the answer is acted on.
    struct Listed
    {
        int id;
        QString title;
        QString path;
    };
    QList<Listed> listed;
    QSet<int> listedIds;
    int existing = 0;
    for (int row : selectedRows()) {
        const Record &record = entries[row];
        const QString path = record.filePath();
        if (QFileInfo::exists(path)) {
            ++existing;
        } else if (!path.isEmpty() && !listedIds.contains(record.id())) {
            listedIds.insert(record.id());
            listed << Listed{record.id(), record.values[TrackField::Title].toString(), path};
        }
    }
    if (listed.isEmpty())
        return existing;

    QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::No, window());
    if (listed.size() == 1) {
        box.setText(tr("The track: '%1' does not exist!").arg(listed.first().title));
        box.setInformativeText(listed.first().id == -1 ? QStringLiteral("Do you want to remove it from the list?")
                                                       : QStringLiteral("Do you want to remove it from the database?"));
    } else {
        QString text = tr("The tracks: \n");
        for (const Listed &file : std::as_const(listed))
            text += QStringLiteral("  '") + file.title + QStringLiteral("'\n");
        box.setText(text + tr("do not exist!"));
        box.setInformativeText(QStringLiteral("Do you want to remove them from the database and list?"));
    }
    box.setDefaultButton(QMessageBox::Yes);
    const bool remove = box.exec() == QMessageBox::Yes;

    QList<int> libraryIds;
    QStringList libraryPaths;
    QStringList paths;
    for (const Listed &file : std::as_const(listed)) {
        paths << file.path;
        if (file.id != -1) {
            libraryIds << file.id;
            libraryPaths << file.path;
        }
    }
    if (!remove) {
        markTracksMissing(libraryPaths);
        return existing;
    }
    const bool deleted = !libraryIds.isEmpty() && deleteTrackIds(libraryIds) > 0;
    // One library track alone stays in the list: the next reading drops it.
    if (listed.size() > 1 || listed.first().id == -1)
        removeEntriesOfPaths(paths);
    if (deleted && deletedIds)
        *deletedIds = libraryIds;
    if (deleted) {
        fillVisibleRows(-1);
        if (dbAccess)
            dbAccess->loadGenres();
    }
    return existing;
}

// Works within the selection, so an entry with the same path that is not selected stays.
void CollectionTable::removeEntriesOfPaths(const QStringList &paths)
{
    QList<int> rows;
    for (int row : selectedRows()) {
        if (paths.contains(entries[row].filePath()))
            rows << row;
    }
    removeRows(rows);
}

// The records are collected before the check, since removing entries
// clears the selection; only the tracks it deleted from the library are
// left out.
int CollectionTable::checkCollectedRecords(QList<QSqlRecord> *records)
{
    QList<int> deleted;
    const int existing = checkSelectedEntries(&deleted);
    // The id is read by column position, so the records must come from collectSelectedRecords(),
    // which uses the default columns.
    records->removeIf(
        [&deleted](const QSqlRecord &record) { return deleted.contains(record.value(TrackField::Id).toInt()); });
    return existing;
}

int CollectionTable::startTrackDrag(const QPoint &pos)
{
    if (!itemAt(pos))
        return 0;
    QList<QSqlRecord> records;
    collectSelectedRecords(&records);
    // With no existing file among the selection there is nothing to drag.
    if (checkCollectedRecords(&records) == 0)
        return 0;
    return runTrackDrag(records);
}

void CollectionTable::queueSelection(QTableWidgetItem *clicked)
{
    QList<QSqlRecord> records;
    collectSelectedRecords(&records);
    QByteArray payload;
    if (!records.isEmpty()) {
        checkCollectedRecords(&records);
        buildTrackPayload(records, &payload, nullptr, nullptr);
    } else if (clicked && rowShowsResult(clicked->row())) {
        const int row = clicked->row();
        askMissingTrack(item(row, TrackField::Title)->text(), item(row, TrackField::FilePath)->text(),
                        trackIdAtRow(row), row);
    }
    // Sent even with an empty payload, so receivers have to cope with that.
    emit signal_queueTrack(payload);
}

// ---- The menu and removing entries ------------------------------------------------------

QList<QueryTableWidget::MenuEntry> CollectionTable::menuEntries(int answer, const QPoint &pos) const
{
    // Takes the base menu and swaps deletion from the database for removal from the list, which
    // the history does not offer. Deleting from disk is dropped. The local list hides the member
    // of the same name.
    QList<MenuEntry> entries;
    for (const MenuEntry &entry : QueryTableWidget::menuEntries(answer, pos)) {
        if (entry.id == DeleteFromDatabaseCommand) {
            if (queryType != QueryType::History)
                entries << MenuEntry{RemoveFromListCommand, true};
        } else if (entry.id != DeleteFromFilesystemCommand) {
            entries << entry;
        }
    }
    return entries;
}

bool CollectionTable::removeListEntry(int row)
{
    const int absolute = absoluteRow(row);
    const bool shown = row >= fixedTopRows && absolute < totalRows;
    if (shown)
        removeRows({absolute});
    unselectAll();
    return shown;
}

void CollectionTable::removeSelectedRows()
{
    removeRows(selectedRows());
}

// All removals end here. Rows are list positions; they may be unsorted or repeated.
void CollectionTable::removeRows(QList<int> rows)
{
    // Going from the highest position down keeps the remaining ones valid: 2, 5, 2 becomes 5, 2. A
    // repeated position would otherwise remove a second, unrelated entry.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int row : std::as_const(rows)) {
        if (row < entries.size())
            entries.removeAt(row);
    }
    followRemovedRows(rows);
    // The remaining positions have shifted, so the old selection would point at other entries.
    selection.clear();
    showChangedList();
    writeBack();
}

// A drag that began before the removal still moves the entries it took.
void CollectionTable::followRemovedRows(const QList<int> &removed)
{
    QList<int> kept;
    for (int row : std::as_const(draggedRows)) {
        if (removed.contains(row))
            continue;
        // Each kept position moves up by the number of removed ones before it. With 6, 3, 1
        // dragged and 3 removed, 5 and 1 remain.
        kept << row - int(std::count_if(removed.cbegin(), removed.cend(), [row](int gone) { return gone < row; }));
    }
    draggedRows = kept;
}

void CollectionTable::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete && editEnabled && queryType != QueryType::History) {
        removeFromList();
        unselectAll();
        emit signal_dataInDBchanged();
    }
    QueryTableWidget::keyPressEvent(event);
}

// ---- Editing ------------------------------------------------------------------------

// The list in memory keeps its values until the library-changed broadcast
// reads it again; nothing is re-sorted.
void CollectionTable::dataChanged(QTableWidgetItem *cell)
{
    const int column = cell->column();
    if (column <= TrackField::Dummy || column >= ColumnCount)
        return;
    const int row = cell->row();
    if (absoluteRow(row) >= totalRows) {
        selection.clear();
        paintRowBackground(row);
        return;
    }
    // The change is announced only after the edit was stored, so other views do not reload for a
    // failed write.
    const int id = trackIdAtRow(row);
    if (writeEditedCell(cell, id))
        announceChange(id);
}

// ---- Drops ----------------------------------------------------------------------------

QObject *CollectionTable::dragSource(const QDropEvent *event) const
{
    return event->source();
}

// Qt sends move and drop events only if the enter event was accepted, so a locked or unstorable
// list is refused here.
void CollectionTable::dragEnterEvent(QDragEnterEvent *event)
{
    if (!editEnabled) {
        event->ignore();
        QToolTip::showText(QCursor::pos(), tr("Database is locked"), this);
        return;
    }
    if (!acceptsChanges() || !event->mimeData()->hasFormat(MusicInfoPayload::mimeType)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    placeIndicator(indicatorItem(event->position().toPoint()));
    viewport()->update();
}

void CollectionTable::dragMoveEvent(QDragMoveEvent *event)
{
    event->acceptProposedAction();
    const QPoint pos = event->position().toPoint();
    const int rowHeight = verticalHeader()->defaultSectionSize();
    // Near the edges the list scrolls by one step per move event. With 20 visible rows of 20
    // pixels, that means below y = 380 or above y = 20.
    if (pagingBar) {
        if (pos.y() > (visibleRowCount() - 1) * rowHeight)
            pagingBar->setValue(pagingBar->value() + 1);
        else if (pos.y() < rowHeight && pagingBar->value() > 0)
            pagingBar->setValue(pagingBar->value() - 1);
    }
    const QTableWidgetItem *cell = indicatorItem(pos);
    if (cell && !isRowSelected(cell->row()))
        placeIndicator(cell);
    else
        clearIndicator();
    viewport()->update();
}

void CollectionTable::dragLeaveEvent(QDragLeaveEvent *)
{
    QToolTip::hideText();
    clearIndicator();
    viewport()->update();
}

// Below the last entry the mark sticks to the first empty row, where dropped tracks would be
// appended.
QTableWidgetItem *CollectionTable::indicatorItem(const QPoint &pos) const
{
    QTableWidgetItem *cell = itemAt(pos);
    const int rowAfterLast = fixedTopRows + totalRows - firstRow;
    if (cell && cell->row() > rowAfterLast)
        return item(rowAfterLast, TrackField::Dummy);
    return cell;
}

void CollectionTable::placeIndicator(const QTableWidgetItem *cell)
{
    if (!cell) {
        clearIndicator();
        return;
    }
    dropIndicator = QRect(0, visualItemRect(cell).top(), viewport()->width(), 5);
}

void CollectionTable::clearIndicator()
{
    // A width of 0 is the sign for "no mark" that paintEvent() tests.
    dropIndicator.setWidth(0);
}

void CollectionTable::paintEvent(QPaintEvent *event)
{
    // The base class paints first, so that the line lies on top of the cells.
    QueryTableWidget::paintEvent(event);
    if (dropIndicator.width() <= 0)
        return;
    QPainter painter(viewport());
    painter.setPen(QPen(Qt::blue, 3));
    painter.drawLine(dropIndicator.topLeft(), dropIndicator.topRight());
}

// Gives the list position to insert before, or -1 over a fixed top row or outside the cells. Empty
// rows give totalRows, which appends.
int CollectionTable::dropTarget(const QPoint &pos) const
{
    const QTableWidgetItem *cell = itemAt(pos);
    if (!cell || cell->row() < fixedTopRows)
        return -1;
    return std::min(absoluteRow(cell->row()), totalRows);
}

void CollectionTable::dropEvent(QDropEvent *event)
{
    clearIndicator();
    viewport()->update();
    const QMimeData *mime = event->mimeData();
    if (!editEnabled || !acceptsChanges() || !mime || !mime->hasFormat(MusicInfoPayload::mimeType)) {
        event->ignore();
        return;
    }
    const int target = dropTarget(event->position().toPoint());
    if (target == -1) {
        event->ignore();
        return;
    }
    const MusicInfoPayload payload = MusicInfoPayload::fromBytes(mime->data(MusicInfoPayload::mimeType));
    QObject *source = dragSource(event);
    // Both the event and the payload must name this widget for a move; otherwise the tracks are
    // inserted as new entries.
    if (source == this && payload.source() == this) {
        moveRows(target);
    } else {
        insertTracks(payload, target);
        clearSourceSelection(source, payload);
    }
    event->acceptProposedAction();
    emit signal_dataInDBchanged();
}

// The rows move as a block before the entry that stood at the target. The
// pre-listened row would then name another entry, so pre-listening stops.
void CollectionTable::moveRows(int target)
{
    QList<int> moved = draggedRows;
    std::sort(moved.begin(), moved.end());
    moved.erase(std::unique(moved.begin(), moved.end()), moved.end());
    const QSet<int> movedSet(moved.cbegin(), moved.cend());
    QList<Record> kept;
    QList<Record> dragged;
    // Counts moved rows before the target, because taking them out shifts it. With A B C D E, rows
    // 1 and 3 dragged to 4, A C E are kept, above is 2, and B D go in at 2: A C B D E.
    int above = 0;
    for (int row = 0; row < entries.size(); ++row) {
        if (movedSet.contains(row)) {
            dragged << entries[row];
            if (row < target)
                ++above;
        } else {
            kept << entries[row];
        }
    }
    if (dragged.isEmpty())
        return;
    const qsizetype at = std::min<qsizetype>(target - above, kept.size());
    for (qsizetype i = 0; i < dragged.size(); ++i)
        kept.insert(at + i, dragged[i]);
    stopPreListen();
    entries = std::move(kept);
    selection.clear();
    showChangedList();
    writeBack();
}

// Tracks from another list, in their order, before the entry at the target;
// ids the library does not hold (the queue's stop marker, a deleted track)
// are skipped.
void CollectionTable::insertTracks(const MusicInfoPayload &payload, int target)
{
    QList<int> ids;
    for (const MusicInfoPayload::Entry &entry : payload.entries)
        ids << entry.track.trackId;
    QHash<int, int> dirIndexes;
    const QHash<int, TrackRow> tracks = readTrackRows(libraryIdsOf(ids), &dirIndexes);
    // The position advances only for tracks found, so their order holds without gaps. If it never
    // moved, nothing is redrawn or saved.
    int at = target;
    for (int id : std::as_const(ids)) {
        const auto track = tracks.constFind(id);
        if (track == tracks.cend())
            continue;
        entries.insert(at++, Record{*track, dirIndexes.value(id)});
    }
    if (at == target)
        return;
    showChangedList();
    writeBack();
}

// Only the widget of this program that started the drag is told, and only
// when the payload names it: a payload from elsewhere clears nothing.
void CollectionTable::clearSourceSelection(QObject *source, const MusicInfoPayload &payload)
{
    if (!source || source == this || payload.source() != source)
        return;
    // The source is known only as a QObject, so the slot is looked up by name before connecting to
    // it.
    if (source->metaObject()->indexOfSlot("unselectAll()") < 0)
        return;
    // The connection lasts for this one emit, so later signals do not reach that widget.
    connect(this, SIGNAL(signal_unSelectAll()), source, SLOT(unselectAll()));
    emit signal_unSelectAll();
    disconnect(this, SIGNAL(signal_unSelectAll()), source, SLOT(unselectAll()));
}
