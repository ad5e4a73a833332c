// Opening a library of 100,000 tracks with its start-up maintenance, and
// loading its genre list: DbAccess against the same SQL run as plain
// statements on a fresh connection, on the same file in the same run.
//
//   bench_libraryopen [track count, default 100000]
#include "benchcorpus.h"
#include "testlibrary.h"

#include "frame/globals.h"
#include "library/dbaccess.h"
#include "library/librarytables.h"
#include "library/trackcolumntable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

// Times DbAccess opening a library file, then openPlainly and genresPlainly doing the same job,
// five rounds each. leaveMaintenanceWork ties the rounds together: a set of leftovers is laid down
// before the first opening and after the timings of each round, so that every opening has the same
// work waiting. The library is built once and closed before the first round, because the opening
// itself is what is measured. oneTrackScanNs adds a yardstick from the same machine, in which the
// opening time is printed as well.
constexpr int rounds = 5;
constexpr int leftoverTables = 10;

// What an evening leaves behind for the next start: empty history and
// import tables, and a table queued for dropping.
void leaveMaintenanceWork(QSqlDatabase db, int round)
{
    QSqlQuery query(db);
    for (int index = 0; index < leftoverTables; ++index) {
        // The round is part of the name, so the sets of different rounds do not collide: round 3,
        // index 7 gives history_13_01_07.
        query.exec(QStringLiteral("create table %1 (id integer primary key,playid integer)")
                       .arg(quotedTableName(QStringLiteral("history_1%1_01_%2").arg(round).arg(index, 2, 10, QLatin1Char('0')))));
        query.exec(QStringLiteral("create table %1 (id integer primary key,dirid integer,pdirid integer,name text)")
                       .arg(quotedTableName(QStringLiteral("import_1%1010100000%2").arg(round).arg(index, 3, 10, QLatin1Char('0')))));
    }
    // The name holds a space and needs quoting in SQL, but deldelay stores it bare; openPlainly
    // quotes it when it drops the table.
    const QString dropped = QStringLiteral("coll_dropped %1").arg(round);
    query.exec(QStringLiteral("create table %1 (id integer primary key,filepath varchar(255))").arg(quotedTableName(dropped)));
    query.prepare(QStringLiteral("INSERT INTO deldelay (deltablename) VALUES (?)"));
    query.addBindValue(dropped);
    query.exec();
}

// Reads all names into a list before returning, since openPlainly runs its next statements on the
// same query, which discards the result.
QStringList tablesLike(QSqlQuery &query, const QString &pattern)
{
    QStringList names;
    query.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name LIKE ?"));
    query.addBindValue(pattern);
    query.exec();
    while (query.next())
        names << query.value(0).toString();
    return names;
}

// The statements of the opening, one after the other, nothing around them.
void openPlainly(QSqlDatabase db)
{
    QSqlQuery query(db);
    query.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    query.exec(QStringLiteral("PRAGMA cache_size = 32768"));
    query.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    // Takes the write lock and gives it back without changing anything.
    query.exec(QStringLiteral("BEGIN IMMEDIATE"));
    query.exec(QStringLiteral("ROLLBACK"));
    // The queue is read to its end first, because the drops reuse the query.
    QStringList dropped;
    query.exec(QStringLiteral("SELECT deltablename FROM deldelay"));
    while (query.next())
        dropped << query.value(0).toString();
    // The tables and their queue entries go in one commit, so an interruption undoes both or
    // neither.
    db.transaction();
    for (const QString &name : dropped)
        query.exec(QStringLiteral("DROP TABLE ") + quotedTableName(name));
    query.exec(QStringLiteral("DELETE FROM deldelay"));
    db.commit();
    for (const QString &pattern : {QStringLiteral("history_%"), QStringLiteral("import_%")}) {
        // The empty tables are collected before any is dropped; one whose count fails is not
        // collected and stays. These drops run outside a transaction, so each is a commit of its
        // own.
        QStringList empty;
        for (const QString &name : tablesLike(query, pattern)) {
            query.exec(QStringLiteral("SELECT COUNT(*) FROM ") + quotedTableName(name));
            if (query.next() && query.value(0).toInt() == 0)
                empty << name;
        }
        for (const QString &name : empty)
            query.exec(QStringLiteral("DROP TABLE ") + quotedTableName(name));
    }
    // Where the table or index is already there, a create statement fails and changes nothing. The
    // result is ignored, as only the time counts.
    query.exec(tracksTableStatement());
    query.exec(QStringLiteral("create table dbinfo ( id integer primary key, name TEXT, val TEXT )"));
    for (const QString &statement : defaultIndexStatements())
        query.exec(statement);
    query.exec(QStringLiteral("create index i_trackfile on tracks (filepath COLLATE NOCASE)"));
    query.exec(QStringLiteral("SELECT action FROM delaction"));
    query.exec(QStringLiteral("DELETE FROM delaction"));
    // For a table that exists the statement fails on its name, so the columns after id need not be
    // spelled out.
    for (const char *table : {"playlists", "userqueries", "cortinas", "deldelay", "delaction", "currqueue"})
        query.exec(QStringLiteral("create table %1 (id integer primary key)").arg(QLatin1String(table)));
    // Comes after the clean-up, which would otherwise drop today's table as an empty one.
    query.exec(QStringLiteral("create table %1 (id integer primary key,playid integer)")
                   .arg(quotedTableName(historyTableName(QDate::currentDate()))));
}

int genresPlainly(QSqlDatabase db)
{
    QSqlQuery query(db);
    // count(genre) skips nulls, so the group of tracks with a null genre counts 0 and is left out:
    // groups of 12, 3 and 0 give 2 rows.
    query.exec(QStringLiteral("SELECT genre, count(genre) FROM tracks  GROUP BY genre ORDER BY genre ASC "));
    int rows = 0;
    while (query.next())
        rows += query.value(1).toInt() > 0 ? 1 : 0;
    return rows;
}

qint64 oneTrackScanNs(QSqlDatabase db)
{
    QElapsedTimer clock;
    clock.start();
    QSqlQuery query(db);
    // Adding 0 keeps SQLite from seeking in an index on songlen, so every track is tested.
    query.exec(QStringLiteral("SELECT COUNT(*) FROM tracks WHERE songlen + 0 = -1"));
    query.next();
    return clock.nsecsElapsed();
}

using BenchCorpus::Best;

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int trackCount = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;

    TestLibrary library;
    if (!library.open() || !BenchCorpus::addTracks(databaseConnection, trackCount, QStringLiteral("/music"))) {
        std::fprintf(stderr, "could not build the library\n");
        return 1;
    }

    Best open, openPlain, genres, genresPlain, scan;
    int genreCount = 0;
    leaveMaintenanceWork(databaseConnection, 0);
    library.close();
    for (int round = 1; round <= rounds; ++round) {
        DbAccess access;
        dbAccess = &access;
        QElapsedTimer clock;
        clock.start();
        if (!access.open(library.file()))
            return 1;
        open.take(clock.nsecsElapsed());
        clock.restart();
        access.loadGenres();
        genres.take(clock.nsecsElapsed());
        genreCount = int(access.genres.size());
        scan.take(oneTrackScanNs(databaseConnection));
        // Left after the timings, for the next round to find; the set of round 5 is there for the
        // first plain opening.
        leaveMaintenanceWork(databaseConnection, round);
        // access ends with the round, so the global pointer must let go of it first.
        dbAccess = nullptr;
    }
    for (int round = 0; round < rounds; ++round) {
        const QString name = QStringLiteral("plain%1").arg(round);
        {
            // db and the queries made from it have to be gone before removeDatabase, which
            // otherwise warns that the connection is still in use; hence the inner block.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(library.file());
            db.open();
            QElapsedTimer clock;
            clock.start();
            openPlainly(db);
            openPlain.take(clock.nsecsElapsed());
            clock.restart();
            genresPlainly(db);
            genresPlain.take(clock.nsecsElapsed());
            // Gives the numbers 6 to 10, as the rounds above used 0 to 5.
            leaveMaintenanceWork(db, rounds + 1 + round);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    std::printf("tracks: %d tracks\n", trackCount);
    std::printf("genres: %d genres\n", genreCount);
    std::printf("open: %.2f ms\n", open.ms());
    std::printf("open_plain_sql: %.2f ms\n", openPlain.ms());
    std::printf("open_vs_plain: %.2f x\n", open.ms() / openPlain.ms());
    std::printf("one_track_scan: %.2f ms\n", scan.ms());
    // An opening of 30 ms against a scan of 10 ms prints 3.00 scans, a figure that depends less on
    // the speed of the machine than the milliseconds do.
    std::printf("open_in_track_scans: %.2f scans\n", open.ms() / scan.ms());
    std::printf("load_genres: %.2f ms\n", genres.ms());
    std::printf("load_genres_plain_sql: %.2f ms\n", genresPlain.ms());
    std::printf("load_genres_vs_plain: %.2f x\n", genres.ms() / genresPlain.ms());
    return 0;
}
