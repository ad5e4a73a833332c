// The navigator's collections and the playlist files it writes and queues.

#include "musictree.h"

#include "frame/globals.h"
#include "frame/musicinfopayload.h"
#include "frame/querytype.h"
#include "frame/sqlidlist.h"
#include "frame/trackrecord.h"
#include "browser/dexportmusic.h"
#include "browser/dsavepls.h"
#include "browser/navigatornames.h"
#include "browser/plsedit.h"
#include "browser/treewidget.h"
#include "library/librarytables.h"
#include "library/playlistfile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSignalBlocker>
#include <QSqlQuery>
#include <QSqlRecord>

using NavigatorNames::collectionPrefix;
using NavigatorNames::defectMp3Table;
using NavigatorNames::quickCollectionTable;

namespace {

// copyCollection tries the suffixes (1) to (10) and then gives up.
constexpr int maximumCopies = 10;
constexpr Qt::ItemFlags fillableCollection = Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemIsDropEnabled;

// Commits what it began, whatever happened in between.
class Transaction
{
public:
    // When the database refuses to begin, open stays false and the destructor commits nothing;
    // statements inside the scope then run without this bracket.
    Transaction() : open(databaseConnection.transaction()) {}
    ~Transaction()
    {
        if (open)
            databaseConnection.commit();
    }
    // A copy would carry the same open flag and commit a second time.
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

private:
    bool open;
};

} // namespace

// Asks the database on every call, so a table made or dropped a moment ago is seen. The name has
// to match in letter case too.
bool MusicTree::collectionExists(const QString &table)
{
    return databaseConnection.tables().contains(table);
}

// Reads by position, not by field name: a record must hold the file path, the directory index and
// the title in that order, as CollectionRow does.
QList<MusicTree::CollectionRow> MusicTree::collectionRowsOf(const QList<QSqlRecord> &records)
{
    QList<CollectionRow> rows;
    rows.reserve(records.size());
    for (const QSqlRecord &record : records)
        rows.append({record.value(0).toString(), record.value(1).toInt(), record.value(2).toString()});
    return rows;
}

void MusicTree::appendCollectionItem(const QString &text, const QString &table)
{
    // Building the entry is no rename.
    const QSignalBlocker blocker(tree());
    auto *item = new QTreeWidgetItem(tree()->branch(TreeWidget::Collections));
    item->setText(0, text);
    // The table name travels in column 1 under Qt::UserRole, apart from the visible text in column
    // 0, so the entry can show a name without the prefix.
    item->setData(1, Qt::UserRole, table);
    item->setFlags(fillableCollection);
}

// Reloads a panel only if it is visible and currently shows this very table, so a change to one
// collection leaves a view of another alone. Call it after the rows are stored, because the views
// are told to open the table afresh.
void MusicTree::refreshCollectionViews(const QString &table)
{
    const QString second = QStringLiteral("Collection2");
    const QString first = QStringLiteral("Collection1");
    if (isPanelVisible(second) && viewShowsList(second, table, QueryType::Collection))
        emit openCollectionList(table, QueryType::Collection, 0);
    if (isPanelVisible(first) && viewShowsList(first, table, QueryType::Collection))
        emit openUserCollectionList(table, QueryType::Collection, 0);
}

bool MusicTree::addToQuickCollection(const QList<CollectionRow> &rows)
{
    // The table is made on first use, and its tree entry is added in the same step; later calls
    // find the table and add no second entry.
    if (!collectionExists(quickCollectionTable)) {
        if (!createCollectionTable(quickCollectionTable))
            return false;
        insertFixedCollectionItem(tr("Quick Collection"), quickCollectionTable, fillableCollection);
    }
    if (!storeCollectionRows(quickCollectionTable, rows))
        return false;
    refreshCollectionViews(quickCollectionTable);
    return true;
}

void MusicTree::removeFromDefectMp3(const QStringList &repairedPaths)
{
    if (!collectionExists(defectMp3Table))
        return;
    {
        // The braces end the transaction before the views are refreshed. The query is declared
        // after it and so is destroyed first, which leaves no statement of this block open when
        // the commit runs.
        const Transaction transaction;
        QSqlQuery remove(databaseConnection);
        // A table name cannot be a bound value, so it is quoted into the text, while the paths are
        // bound. One prepared statement serves the whole list.
        remove.prepare(QStringLiteral("DELETE FROM %1 WHERE filepath = ?").arg(quotedTableName(defectMp3Table)));
        for (const QString &path : repairedPaths) {
            remove.bindValue(0, path);
            remove.exec();
        }
    }
    refreshCollectionViews(defectMp3Table);
}

void MusicTree::newCollectionFromFolder(const QString &name, const QString &path)
{
    // The tree shows the bare name, the database holds it with the prefix. If the table cannot be
    // created, nothing is filled and no entry appears.
    const QString table = collectionPrefix + name;
    if (!createCollectionTable(table))
        return;
    {
        const Transaction transaction;
        QSqlQuery fill(databaseConnection);
        // The path is compared for equality, so tracks in subfolders are not taken along. The
        // SELECT is ordered because collections are read back by their own id, which follows the
        // order of insertion.
        fill.prepare(QStringLiteral("INSERT INTO %1 (filepath, diridx, title) "
                                    "SELECT filepath, diridx, title FROM tracks WHERE path = ? ORDER BY id")
                         .arg(quotedTableName(table)));
        fill.addBindValue(path);
        fill.exec();
    }
    appendCollectionItem(name, table);
}

bool MusicTree::copyCollection(const QString &table)
{
    QString copy;
    // Creating the table doubles as the test for a free name: a false moves on to the next number.
    // If "Mix(1)" cannot be created, "Mix(2)" is tried, and the first success ends the loop
    // because copy is no longer empty.
    for (int n = 1; n <= maximumCopies && copy.isEmpty(); ++n) {
        const QString candidate = QStringLiteral("%1(%2)").arg(table).arg(n);
        if (createCollectionTable(candidate))
            copy = candidate;
    }
    if (copy.isEmpty())
        return false;
    {
        const Transaction transaction;
        QSqlQuery fill(databaseConnection);
        // Both names go into one arg call, which substitutes them in a single pass; a "%2" inside
        // the first name would not be taken for a placeholder.
        if (!fill.exec(QStringLiteral("INSERT INTO %1 (filepath, diridx, title) "
                                      "SELECT filepath, diridx, title FROM %2 ORDER BY id")
                           .arg(quotedTableName(copy), quotedTableName(table))))
            return false;
    }
    appendCollectionItem(QString(copy).remove(collectionPrefix), copy);
    return true;
}

bool MusicTree::insertIntoCollection(const QString &table, const QList<CollectionRow> &rows)
{
    // The existence test comes first, so nothing is stored for a table that has gone, and the
    // views are refreshed only after a successful store.
    if (!collectionExists(table) || !storeCollectionRows(table, rows))
        return false;
    refreshCollectionViews(table);
    return true;
}

bool MusicTree::insertTracksIntoCollection(const QString &table, const QList<int> &trackIds)
{
    // The IN query returns each track once and in no promised order. The hash lets the second loop
    // restore the caller's order and repeats: ids 7, 3, 7 give the rows of 7, 3 and 7 again. An id
    // the library does not know is skipped.
    QHash<int, CollectionRow> found;
    QSqlQuery find(databaseConnection);
    find.setForwardOnly(true);
    if (find.exec(QStringLiteral("SELECT id, filepath, diridx, title FROM tracks WHERE id IN (%1)").arg(sqlIdList(trackIds)))) {
        while (find.next())
            found.insert(find.value(0).toInt(), {find.value(1).toString(), find.value(2).toInt(), find.value(3).toString()});
    }
    QList<CollectionRow> rows;
    rows.reserve(trackIds.size());
    for (int id : trackIds) {
        if (const auto row = found.constFind(id); row != found.constEnd())
            rows.append(*row);
    }
    return insertIntoCollection(table, rows);
}

// ---- Playlist files ------------------------------------------------------------------

namespace {

// A name from the library becomes one file name in the playlists folder.
QString playlistFileFor(const QString &name)
{
    // Quotes and slashes are dropped, not replaced: "AC/DC" becomes "ACDC.m3u". Different names
    // can therefore lead to one file.
    QString fileName = name;
    fileName.remove(QLatin1Char('"')).remove(QLatin1Char('/')).remove(QLatin1Char('\\'));
    return DSavePls::playlistsFolder() + fileName + QStringLiteral(".m3u");
}

bool isRegisteredPlaylist(const QString &file)
{
    QSqlQuery find(databaseConnection);
    find.prepare(QStringLiteral("SELECT id FROM playlists WHERE filepath = ?"));
    find.addBindValue(file);
    return find.exec() && find.next();
}

} // namespace

// The file of the same name from an earlier save is replaced; a playlist
// the DJ registered is replaced only when the DJ agrees.
bool MusicTree::writeQueryAsPlaylist(const QString &name, QSqlQuery &query)
{
    // The query must already have been executed, with the file path in its first column; the three
    // save methods below differ only in the query they pass here.
    QStringList paths;
    while (query.next())
        paths << query.value(0).toString();
    QDir().mkpath(playlistsDirectory);
    const QString file = playlistFileFor(name);
    // The question is put only for a file with a row in playlists; a refusal leaves that file
    // untouched.
    if (isRegisteredPlaylist(file) && !DSavePls::confirmOverwrite(window()))
        return false;
    return DSavePls::writeTrackList(file, &paths, window());
}

bool MusicTree::saveCollectionAsPlaylist(const QString &table)
{
    QSqlQuery query(databaseConnection);
    query.exec(QStringLiteral("SELECT filepath FROM %1 ORDER BY id").arg(quotedTableName(table)));
    return writeQueryAsPlaylist(table, query);
}

bool MusicTree::saveHistoryAsPlaylist(const QString &table)
{
    QSqlQuery query(databaseConnection);
    // The table holds track ids in playid, so the paths come from tracks, and entries whose track
    // is gone drop out of the join. The single argument fills both %1 places.
    query.exec(QStringLiteral("SELECT filepath FROM tracks INNER JOIN %1 ON tracks.id = %1.playid")
                   .arg(quotedTableName(table)));
    return writeQueryAsPlaylist(table, query);
}

bool MusicTree::saveFolderAsPlaylist(const QString &name, const QString &path)
{
    QSqlQuery query(databaseConnection);
    query.prepare(QStringLiteral("SELECT filepath FROM tracks WHERE path = ? ORDER BY id"));
    query.addBindValue(path);
    query.exec();
    return writeQueryAsPlaylist(name, query);
}

// Lines are looked up as they stand: on this system letter case tells files
// apart, as it does for the queue's own playlist drop.
int MusicTree::queuePlaylist(QTreeWidgetItem *item, QByteArray &out)
{
    // Returns the number of tracks put into out, or 0 with out left as it was when the playlist
    // has no row or none of its lines yields a track.
    QSqlQuery find(databaseConnection);
    find.prepare(QStringLiteral("SELECT filepath FROM playlists WHERE id = ?"));
    find.addBindValue(item->data(0, Qt::UserRole).toInt());
    if (!find.exec() || !find.next())
        return 0;
    MusicInfoPayload payload;
    payload.setSource(this);
    QSqlQuery lookup = TrackRecord::prepareReadByPath();
    for (const QString &line : PlaylistFile::entries(find.value(0).toString())) {
        QSqlRecord record;
        // A line counts only if the file exists and the library has a record of it. The statement
        // in lookup is prepared once and reused for each line.
        if (!QFileInfo::exists(line) || !TrackRecord::readByPath(lookup, line, record))
            continue;
        TrackItem track = TrackRecord::toTrack(record);
        track.gain = 0;
        payload.append(track);
    }
    if (payload.entries.isEmpty())
        return 0;
    out = payload.toBytes();
    return int(payload.entries.size());
}

// The files are named after the table; an empty list asks nothing.
void MusicTree::exportMusic(int kind, const QString &table)
{
    QSqlQuery query(databaseConnection);
    // Other kinds prepare no statement, so they yield no paths and nothing is exported.
    if (kind == QueryType::Collection)
        query.prepare(QStringLiteral("SELECT filepath FROM %1 ORDER BY id").arg(quotedTableName(table)));
    else if (kind == QueryType::History)
        query.prepare(QStringLiteral("SELECT filepath FROM tracks INNER JOIN %1 ON tracks.id = %1.playid")
                          .arg(quotedTableName(table)));
    if (!query.exec())
        return;
    QStringList paths;
    while (query.next())
        paths << query.value(0).toString();
    if (paths.isEmpty())
        return;
    DExportMusic::exportTracks(this, paths, playlistFileName(table));
}

bool MusicTree::editPlaylist(int playlistId)
{
    emit signal_typingDialogOpens();
    PlsEdit editor(window());
    editor.highlightColor = decorationColor;
    // Any result other than 1 leaves the list as it is; after a 1 it is opened again to show the
    // edited content.
    if (editor.openPlaylist(playlistId, QueryType::Playlist) != 1)
        return false;
    emit openCollectionList(QString(), QueryType::Playlist, playlistId);
    return true;
}
