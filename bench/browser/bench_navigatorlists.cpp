// Dragging, queueing and dropping lists in the navigator, on a library of
// 100,000 tracks of which 5,000 have files: the tracks of a 5,000-track
// collection (encodeItemTracks) and of a 5,000-line playlist (queuePlaylist)
// against the same lookups by path through one bare prepared statement; a
// drop of 5,000 tracks on a collection against inserting the same rows bare
// in one transaction. Best of five each, in wall-clock and processor time.
//
//   bench_navigatorlists [tracks, default 100000]
#include "benchcorpus.h"
#include "testlibrary.h"

#include "frame/globals.h"
#include "frame/trackrecord.h"
#include "browser/musictree.h"
#include "browser/treewidget.h"
#include "library/librarytables.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QSqlQuery>
#include <QTreeWidgetItem>

#include <algorithm>
#include <cstdio>
#include <random>

namespace {

using BenchCorpus::BestTimes;
using BenchCorpus::printComparison;

// Times the navigator on a small working set inside a large library, each navigator call followed
// by a bare counterpart that does the same job with as little as possible around it. One shuffled
// list feeds everything: its ids, paths and rows become the collection table, the playlist file
// and the drop. giveFiles has to come first, because all later lookups go by the paths it writes
// into tracks. The helpers that run SQL share databaseConnection, so the library must be open
// before them. The counts printed beside the times show whether both sides found the same number
// of tracks.
constexpr int rounds = 5;
constexpr int listLength = 5000;
// The table that is read stays unchanged through all rounds, while dropTable is made anew before
// each timed insertion, so the two names must differ.
const QString listTable = QStringLiteral("coll_Bench");
const QString dropTable = QStringLiteral("coll_Dropped");

struct ListTrack
{
    int id;
    QString path;
};

// Every n-th track gets a file of its own (an empty one) below `folder`;
// the list holds them in a shuffled order, as a DJ's list does.
QList<ListTrack> giveFiles(const QString &folder, int tracks)
{
    QList<ListTrack> list;
    QSqlDatabase db = databaseConnection;
    db.transaction();
    QSqlQuery update(db);
    update.prepare(QStringLiteral("UPDATE tracks SET filepath = ? WHERE id = ?"));
    // With 100,000 tracks the step is 20, so the ids run 1, 21, 41 and so on up to 99981. The
    // library must hold at least listLength tracks for the ids to differ.
    const int step = tracks / listLength;
    for (int n = 0; n < listLength; ++n) {
        // Entry 250 becomes id 5001 with the file f2/track250.mp3: a hundred files to a folder, 50
        // folders in all.
        const ListTrack track{1 + n * step, QStringLiteral("%1/f%2/track%3.mp3").arg(folder).arg(n / 100).arg(n)};
        QDir().mkpath(QFileInfo(track.path).path());
        QFile file(track.path);
        // The empty list is the sign of failure; main compares the size with listLength and stops.
        if (!file.open(QIODevice::WriteOnly))
            return {};
        update.addBindValue(track.path);
        update.addBindValue(track.id);
        update.exec();
        list << track;
    }
    db.commit();
    // The fixed seed gives the same order on each run of one build, so runs can be compared.
    std::shuffle(list.begin(), list.end(), std::mt19937(17));
    return list;
}

void createCollection(const QString &table)
{
    QSqlQuery create(databaseConnection);
    // Dropping first lets one name serve every round and leaves the table empty each time.
    create.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(quotedTableName(table)));
    create.exec(QStringLiteral("CREATE TABLE %1 (id integer primary key, filepath varchar(255), diridx integer, "
                               "title varchar(255))")
                    .arg(quotedTableName(table)));
}

// Adds the rows in list order and leaves id to SQLite, which numbers them upwards, so ORDER BY id
// gives the list back. Without the transaction each row would be a commit of its own.
void insertBare(const QString &table, const QList<MusicTree::CollectionRow> &rows)
{
    databaseConnection.transaction();
    QSqlQuery insert(databaseConnection);
    insert.prepare(QStringLiteral("INSERT INTO %1 (filepath, diridx, title) VALUES (?, ?, ?)").arg(quotedTableName(table)));
    for (const MusicTree::CollectionRow &row : rows) {
        insert.addBindValue(row.filePath);
        insert.addBindValue(row.directoryId);
        insert.addBindValue(row.title);
        insert.exec();
    }
    databaseConnection.commit();
}

// The least a list's tracks cost: one prepared lookup per path through the
// case-blind index, its 18 columns read, and the file looked at.
int lookUpBare(const QStringList &paths)
{
    QSqlQuery find(databaseConnection);
    // The path is bound twice. The NOCASE comparison lets the case-blind index find candidates,
    // and the plain one keeps only the exact match: looking for a/X.mp3, a row a/x.mp3 passes the
    // first test and fails the second.
    find.prepare(QStringLiteral("SELECT %1 FROM tracks WHERE filepath = ? COLLATE NOCASE AND filepath = ? LIMIT 1")
                     .arg(TrackRecord::readColumns));
    int found = 0;
    for (const QString &path : paths) {
        find.bindValue(0, path);
        find.bindValue(1, path);
        if (!find.exec() || !find.next() || !QFileInfo::exists(path))
            continue;
        // Turning the values into strings makes the lookup pay for fetching them, not just for
        // finding the row.
        for (int column = TrackRecord::Id; column <= TrackRecord::Performer; ++column)
            find.value(column).toString();
        ++found;
    }
    return found;
}

QStringList collectionPathsBare()
{
    QStringList paths;
    QSqlQuery query(databaseConnection);
    query.setForwardOnly(true);
    query.exec(QStringLiteral("SELECT filepath FROM %1 ORDER BY id ASC").arg(quotedTableName(listTable)));
    while (query.next())
        paths << query.value(0).toString();
    return paths;
}

QStringList playlistLinesBare(const QString &file)
{
    QFile playlist(file);
    playlist.open(QIODevice::ReadOnly);
    // The file ends in a newline, so splitting 5,000 lines gives an empty last part, which must
    // not count as a path.
    return QString::fromUtf8(playlist.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    TestLibrary library;
    playlistsDirectory = library.folder() + QStringLiteral("/playlists");
    const int tracks = BenchCorpus::openTrackLibrary(library, argc, argv);
    if (tracks == 0)
        return 1;
    const QList<ListTrack> list = giveFiles(library.folder() + QStringLiteral("/files"), tracks);
    if (list.size() != listLength) {
        std::fprintf(stderr, "cannot make the files\n");
        return 1;
    }
    QStringList paths;
    QList<int> ids;
    for (const ListTrack &track : list) {
        paths << track.path;
        ids << track.id;
    }
    createCollection(listTable);
    QList<MusicTree::CollectionRow> rows;
    {
        // This query ends with the block, so it leaves no open SELECT on the connection when the
        // tables are written.
        QSqlQuery find(databaseConnection);
        find.prepare(QStringLiteral("SELECT filepath, diridx, title FROM tracks WHERE id = ?"));
        for (int id : std::as_const(ids)) {
            find.addBindValue(id);
            if (find.exec() && find.next())
                rows.append({find.value(0).toString(), find.value(1).toInt(), find.value(2).toString()});
        }
    }
    insertBare(listTable, rows);
    QDir().mkpath(playlistsDirectory);
    const QString playlistFile = playlistsDirectory + QStringLiteral("/Bench.m3u");
    QFile playlist(playlistFile);
    if (!playlist.open(QIODevice::WriteOnly) || playlist.write((paths.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()) < 0)
        return 1;
    // Closing writes out the buffered text before the file is read again by its name.
    playlist.close();
    QSqlQuery registered(databaseConnection);
    registered.prepare(QStringLiteral("INSERT INTO playlists (name, filepath) VALUES ('Bench', ?)"));
    registered.addBindValue(playlistFile);
    registered.exec();

    QMainWindow window;
    auto *navigator = new MusicTree(&window);
    QTreeWidgetItem collectionItem;
    // The items stand outside any tree and carry just a key: the collection its table name in
    // column 1, the playlist its row id in column 0.
    collectionItem.setData(1, Qt::UserRole, listTable);
    QTreeWidgetItem playlistItem(TreeWidget::PlaylistItem);
    playlistItem.setData(0, Qt::UserRole, registered.lastInsertId());

    BestTimes encode, encodeBare, queue, queueBare, drop, dropBare;
    int encoded = 0, encodedBare = 0, queued = 0, queuedBare = 0;
    for (int round = 0; round < rounds; ++round) {
        QByteArray out;
        encode.take([&] { encoded = navigator->tree()->encodeItemTracks(&collectionItem, QueryType::Collection, listLength, out); });
        encodeBare.take([&] { encodedBare = lookUpBare(collectionPathsBare()); });
        queue.take([&] { queued = navigator->queuePlaylist(&playlistItem, out); });
        queueBare.take([&] { queuedBare = lookUpBare(playlistLinesBare(playlistFile)); });
        // Made outside the timed work, so both drops start from an empty table and neither pays
        // for creating it.
        createCollection(dropTable);
        drop.take([&] { navigator->insertTracksIntoCollection(dropTable, ids); });
        createCollection(dropTable);
        // The navigator is handed ids alone, while this side gets rows read beforehand, so its
        // figure holds nothing but the inserts.
        dropBare.take([&] { insertBare(dropTable, rows); });
    }
    delete navigator;

    std::printf("tracks: %d tracks, lists of %d\n", tracks, listLength);
    std::printf("found: encode %d (bare %d), queue %d (bare %d)\n", encoded, encodedBare, queued, queuedBare);
    printComparison("encode_collection", encode, "bare", encodeBare);
    printComparison("queue_playlist", queue, "bare", queueBare);
    printComparison("drop_on_collection", drop, "bare_inserts", dropBare);
    return 0;
}
