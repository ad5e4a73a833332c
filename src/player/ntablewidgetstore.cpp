// The queue table's rows in the library: the stored queue, tracks read by id, missing files, play counts and gains.

#include "ntablewidget.h"

#include "microplayer.h"

#include "frame/globals.h"
#include "frame/trackrecord.h"
#include "browser/dsavepls2.h"
#include "library/dbaccess.h"
#include "library/librarytables.h"
#include "library/playlistfile.h"

#include <QMessageBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

constexpr int missingFileCheckMs = 2000;

// The exact path decides; the case-insensitive index narrows the search.
QSqlQuery prepareIdLookup()
{
    QSqlQuery lookup(databaseConnection);
    lookup.prepare(QStringLiteral("SELECT id FROM tracks WHERE filepath = ? COLLATE NOCASE AND filepath = ?"));
    return lookup;
}

// The path is bound twice because the statement names it twice. One prepared lookup can serve many
// paths, as binding starts over after each exec. Returns -1 when the statement fails or no track
// has the path.
int lookUpId(QSqlQuery &lookup, const QString &path)
{
    lookup.addBindValue(path);
    lookup.addBindValue(path);
    return lookup.exec() && lookup.next() ? lookup.value(0).toInt() : -1;
}

} // namespace

// Writes the whole queue as track ids joined by commas, such as 12,7,40, replacing the stored
// text. A failed write is logged and the queue on screen stays as it is.
void NTableWidget::saveQueue()
{
    QStringList ids;
    // The first row of storedHead is written ahead of this table's own rows, so loadQueue brings
    // it back at the top of the queue.
    if (storedHead && !storedHead->isEmpty()) {
        if (const QTableWidgetItem *cell = storedHead->item(0, IdColumn))
            ids.append(cell->text());
    }
    for (int row = 0; row < rowCount(); ++row) {
        if (const QTableWidgetItem *cell = item(row, IdColumn))
            ids.append(cell->text());
    }
    // An empty queue is an empty text, not a NULL.
    QString content = QStringLiteral("");
    content += ids.join(QLatin1Char(','));
    QSqlQuery store(databaseConnection);
    store.prepare(QStringLiteral("INSERT OR REPLACE  INTO currqueue VALUES (0,?)"));
    store.addBindValue(content);
    if (!store.exec())
        qWarning("The queue could not be stored: %s", qPrintable(store.lastError().text()));
}

void NTableWidget::loadQueue()
{
    // Recording is off while the stored rows go in, so an undo cannot take the loaded queue apart.
    undoHandler.setEnabled(false);
    QStringList parts;
    {
        // The scope ends the reading query before the insertions start their own.
        QSqlQuery stored(databaseConnection);
        if (stored.exec(QStringLiteral("SELECT  content FROM currqueue")) && stored.next())
            parts = stored.value(0).toString().split(QLatin1Char(','));
    }
    QList<int> ids;
    for (const QString &part : std::as_const(parts)) {
        bool isNumber = false;
        const int id = part.toInt(&isNumber);
        // A part that is not a number is skipped, as the single empty part of an empty queue is.
        // Tracks outside the library all carry the same id and cannot be read back by it, so they
        // are dropped too.
        if (isNumber && id != OutsideLibraryId)
            ids.append(id);
    }
    // Missing files are kept and marked, so a queue loaded while a drive is away does not lose its
    // tracks.
    insertTracksById(ids, rowCount(), true);
    renumberRows();
    updateColors();
    undoHandler.setEnabled(true);
    emit signal_prescanNextTrack();
}

// Inserts the tracks in the order of ids from row on and returns how many rows were added. An id
// without a track leaves no gap: with 5, 9, 7 at row 3 and 9 unknown, 5 goes to row 3 and 7 to row
// 4.
int NTableWidget::insertTracksById(const QList<int> &ids, int row, bool keepMissing)
{
    // One statement for every id: a long queue loads at start-up.
    QSqlQuery readTrack(databaseConnection);
    readTrack.prepare(QStringLiteral("SELECT %1 FROM tracks WHERE id=?").arg(TrackRecord::readColumns));
    const BulkEdit bulk(this);
    int inserted = 0;
    for (int id : ids) {
        // A stop marker is built here without a query, as it stands for no track in the library.
        if (id == StopMarkerId) {
            insertTrack(row + inserted++, TrackItem::stopMarker(StopMarkerId));
            continue;
        }
        readTrack.addBindValue(id);
        if (readTrack.exec())
            inserted += insertResultRows(readTrack, row + inserted, keepMissing);
    }
    return inserted;
}

// The values fill the placeholders of sql by position. Returns the number of rows inserted, 0 also
// when the statement cannot be prepared or run.
int NTableWidget::insertQueryRows(const QString &sql, int row, const QVariantList &values)
{
    QSqlQuery query(databaseConnection);
    if (!query.prepare(sql))
        return 0;
    for (const QVariant &value : values)
        query.addBindValue(value);
    return query.exec() ? insertResultRows(query, row) : 0;
}

int NTableWidget::insertResultRows(QSqlQuery &query, int row, bool keepMissing)
{
    int inserted = 0;
    while (query.next()) {
        const TrackItem track = TrackRecord::toTrack(query.record());
        const bool missing = !QFileInfo::exists(track.filePath);
        if (missing && !keepMissing)
            break;
        insertTrack(row + inserted, track);
        // The mark is written into the row's cells, so the row has to be inserted first.
        if (missing)
            setFileMissing(row + inserted, true);
        ++inserted;
    }
    return inserted;
}

// Reads the mark left by setFileMissing and does not look at the disk, so it is as old as the last
// check.
bool NTableWidget::isFileMissingAt(int row) const
{
    const QTableWidgetItem *cell = item(row, PathColumn);
    return cell && cell->data(missingFileRole).toBool();
}

// Walks down to the first row that can be played and corrects the marks on the way; rows below it
// are not looked at. A stop marker counts as playable although it has no file. Returns -1 when no
// row qualifies.
int NTableWidget::firstPlayableRow()
{
    for (int row = 0; row < rowCount(); ++row) {
        const bool playable = isStopMarkerRow(row) || QFileInfo::exists(filePathAt(row));
        // Equal values mean the mark is out of date: marked missing while playable, or unmarked
        // while not. The cells are then rewritten, otherwise they are left alone.
        if (isFileMissingAt(row) == playable)
            setFileMissing(row, !playable);
        if (playable)
            return row;
    }
    return -1;
}

// The title and artist struck through, the path as their tip; the marks are
// looked at every few seconds until every file is back.
void NTableWidget::setFileMissing(int row, bool missing)
{
    QTableWidgetItem *pathCell = item(row, PathColumn);
    if (!pathCell)
        return;
    // An empty QVariant clears the role. The font below is cleared the same way, which gives the
    // cell the table's own font back.
    pathCell->setData(missingFileRole, missing ? QVariant(true) : QVariant());
    const QString tip = missing ? tr("The file is missing: %1").arg(pathCell->text()) : QString();
    QFont struck = font();
    struck.setItalic(true);
    struck.setStrikeOut(true);
    for (int column : {TitleColumn, ArtistColumn}) {
        QTableWidgetItem *cell = item(row, column);
        if (!cell)
            continue;
        cell->setData(Qt::FontRole, missing ? QVariant(struck) : QVariant());
        cell->setToolTip(tip);
    }
    if (!missing)
        return;
    // The timer is made with the first missing file and reused after that. Starting it while it
    // runs begins its interval anew, and checkMissingFiles stops it.
    if (!missingFileCheck) {
        missingFileCheck = new QTimer(this);
        missingFileCheck->setInterval(missingFileCheckMs);
        connect(missingFileCheck, &QTimer::timeout, this, &NTableWidget::checkMissingFiles);
    }
    missingFileCheck->start();
}

void NTableWidget::checkMissingFiles()
{
    bool anyMissing = false;
    for (int row = 0; row < rowCount(); ++row) {
        // Only marked rows cost a look at the disk. A file that vanishes from an unmarked row is
        // therefore not noticed here.
        if (!isFileMissingAt(row))
            continue;
        if (QFileInfo::exists(filePathAt(row)))
            setFileMissing(row, false);
        else
            anyMissing = true;
    }
    if (!anyMissing && missingFileCheck)
        missingFileCheck->stop();
}

void NTableWidget::updatePlayCount(int id, int seconds, int gain)
{
    if (id < 0)
        return;
    QSqlQuery update(databaseConnection);
    // Without a measured gain the stored one stays untouched. The values are bound by position, so
    // in both branches the time comes first, and seconds and id follow last.
    if (gain == noGain) {
        update.prepare(QStringLiteral("UPDATE tracks SET playcount=(playcount+1),lastplayed=?,songlen=? WHERE id=?"));
        update.addBindValue(playClock());
    } else {
        update.prepare(
            QStringLiteral("UPDATE tracks SET playcount=(playcount+1),lastplayed=?,replaygain=?,songlen=? WHERE id=?"));
        update.addBindValue(playClock());
        update.addBindValue(gain);
    }
    update.addBindValue(seconds);
    update.addBindValue(id);
    if (!update.exec())
        qWarning("A play could not be counted: %s", qPrintable(update.lastError().text()));
    // The history is optional: without a table name the play is counted on the track alone.
    if (!dbAccess || dbAccess->historyTable.isEmpty())
        return;
    QSqlQuery history(databaseConnection);
    // A table name cannot be bound as a value, so it is quoted and put into the statement's text.
    history.prepare(QStringLiteral("INSERT INTO %1 (playid) VALUES (?)").arg(quotedTableName(dbAccess->historyTable)));
    history.addBindValue(id);
    if (!history.exec())
        qWarning("A play could not enter the history: %s", qPrintable(history.lastError().text()));
}

void NTableWidget::storeReplayGain(int id, int gain)
{
    // Having no gain must not overwrite one stored earlier.
    if (gain == noGain)
        return;
    QSqlQuery update(databaseConnection);
    update.prepare(QStringLiteral("UPDATE tracks SET replaygain=? WHERE id=?"));
    update.addBindValue(gain);
    update.addBindValue(id);
    update.exec();
}

void NTableWidget::updateTrackRows(int id)
{
    const QString idText = QString::number(id);
    QSqlRecord record;
    bool read = false;
    for (int row = 0; row < rowCount(); ++row) {
        if (cellText(row, IdColumn) != idText)
            continue;
        // The record is read at the first matching row and reused for the others, as a track can
        // be queued more than once. If the track is not in the table, the library is not asked at
        // all.
        if (!read && !TrackRecord::readById(id, record))
            return;
        read = true;
        const TrackItem track = TrackRecord::toTrack(record);
        // Just these cells are refreshed; a wait or skip set for the row stays.
        const QList<std::pair<int, QString>> cells{{TitleColumn, track.title}, {ArtistColumn, track.artist},
                                                   {GenreColumn, track.genre},
                                                   {GainColumn, QString::number(track.gain)}};
        for (const auto &[column, text] : cells) {
            if (QTableWidgetItem *cell = item(row, column))
                cell->setText(text);
        }
        applyGenreColour(row);
    }
}

QList<QSqlRecord> NTableWidget::quickCollectionRecords(QPoint pos)
{
    const QList<int> rows = rowsOrRowAt(pos);
    QStringList files;
    QList<int> ids;
    for (int row : rows) {
        if (trackIdAt(row) == OutsideLibraryId) {
            // A file that is gone is not imported as a track without a file.
            if (QFileInfo(filePathAt(row)).isFile())
                files.append(filePathAt(row));
        } else if (trackIdAt(row) >= 0) {
            ids.append(trackIdAt(row));
        }
    }
    if (!files.isEmpty() && dbAccess) {
        // After the import every row is looked up again by path, which keeps the order of the
        // rows. With ids 4 and 9 around an outside file, the first pass gives 4, 9, and the second
        // 4, 12, 9 if the import assigns 12.
        ids.clear();
        dbAccess->importPaths(files, true);
        QSqlQuery lookup = prepareIdLookup();
        for (int row : rows) {
            const int id = lookUpId(lookup, filePathAt(row));
            if (id >= 0)
                ids.append(id);
        }
    }
    QList<QSqlRecord> records;
    fetchTrackRecords(ids, records, QStringLiteral("filepath,diridx,title"));
    return records;
}

// Appends one record per id found, in the order of ids, and returns their number; unknown ids are
// skipped and a repeated id gives a repeated record. Empty columns stand for the full set that
// TrackRecord reads.
int NTableWidget::fetchTrackRecords(const QList<int> &ids, QList<QSqlRecord> &records, const QString &columns) const
{
    if (ids.isEmpty())
        return 0;
    QSqlQuery query(databaseConnection);
    query.prepare(QStringLiteral("SELECT %1 FROM tracks WHERE id=?")
                      .arg(columns.isEmpty() ? TrackRecord::readColumns : columns));
    int found = 0;
    for (int id : ids) {
        query.addBindValue(id);
        if (query.exec() && query.next()) {
            records.append(query.record());
            ++found;
        }
    }
    return found;
}

int NTableWidget::readPlaylistIds(const QString &path, QList<int> &ids)
{
    if (path.isEmpty())
        return 0;
    // The playlist's own folder is passed along as the base for its entries.
    const QStringList entries = PlaylistFile::entries(path, QFileInfo(path).absolutePath());
    QSqlQuery lookup = prepareIdLookup();
    int found = 0;
    for (const QString &entry : entries) {
        const int id = lookUpId(lookup, entry);
        // An entry counts when the library knows its path and the file is there.
        if (id >= 0 && QFileInfo::exists(entry)) {
            ids.append(id);
            ++found;
        }
    }
    // With 3 of 5 entries found the first text is shown, with 0 of 5 the second. A playlist
    // without entries gives no message.
    if (found < entries.size()) {
        const QString text = found > 0 ? tr("Not all of the tracks could be found!") : tr("None of the tracks exist!");
        QMessageBox::information(window(), tr("Queue tracks"), text);
    }
    return found;
}
