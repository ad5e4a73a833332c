// Opening stored lists in a collection view on a library of 100,000 tracks,
// against the same lookups through plain sqlite3 calls on a second
// connection in the same run (best of five each):
// - a playlist file of 1,000 entries: each line looked up by its path, then
//   each track read by its id;
// - a collection table of 5,000 entries: its paths read in order, then the
//   same lookups.
// The view's figure includes showing the first page of the list.
//
//   bench_collections [track count, default 100000]
#include "benchcorpus.h"
#include "benchtiming.h"
#include "testlibrary.h"

#include "frame/globals.h"
#include "frame/querytype.h"
#include "frame/trackrecord.h"
#include "library/librarytables.h"
#include "views/collectiontable.h"
#include "views/collectionview.h"

#include <QApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>

#include <sqlite3.h>

#include <cstdio>

using namespace BenchTiming;

namespace {

// The labels passed to report in main spell out both of these numbers, so they have to change
// together.
constexpr int playlistEntries = 1000;
constexpr int collectionEntries = 5000;

// The bare side: the lookups on a connection of its own.
class Bare
{
public:
    explicit Bare(const QString &file)
    {
        sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        // ?1 stands in both terms, so one bind serves both. The first term ignores ASCII case, and
        // the second compares by the column's own collation.
        prepare("SELECT id FROM tracks WHERE filepath = ?1 COLLATE NOCASE AND filepath = ?1", &byPath);
        prepare(QStringLiteral("SELECT %1,diridx FROM tracks WHERE id = ?").arg(TrackRecord::readColumns).toUtf8(),
                &byId);
    }
    ~Bare()
    {
        // sqlite3_close refuses to close a connection that still has statements, so both are
        // finalized first.
        sqlite3_finalize(byPath);
        sqlite3_finalize(byId);
        sqlite3_close(db);
    }

    QStringList collectionPaths(const QString &table)
    {
        QStringList paths;
        sqlite3_stmt *statement = nullptr;
        // A table name cannot be bound as a parameter, so it is quoted into the text. The
        // statement is therefore prepared on each call, and that counts in the measured time.
        prepare(QStringLiteral("SELECT filepath FROM %1 ORDER BY id").arg(quotedTableName(table)).toUtf8(), &statement);
        while (sqlite3_step(statement) == SQLITE_ROW)
            paths << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        return paths;
    }

    // Every path to its id, then every id to its row; the number of rows.
    int lookUp(const QStringList &paths)
    {
        QList<int> ids;
        for (const QString &path : paths) {
            const QByteArray utf8 = path.toUtf8();
            // A statement that has been stepped must be reset before it takes a new binding.
            sqlite3_reset(byPath);
            sqlite3_bind_text(byPath, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            // A path without a track is kept as -1, so the second pass still makes one lookup per
            // path. Only rows found are counted, and a path listed twice counts twice.
            ids << (sqlite3_step(byPath) == SQLITE_ROW ? sqlite3_column_int(byPath, 0) : -1);
        }
        int rows = 0;
        for (int id : std::as_const(ids)) {
            sqlite3_reset(byId);
            sqlite3_bind_int(byId, 1, id);
            if (sqlite3_step(byId) == SQLITE_ROW) {
                // Asking for the text makes sqlite3 produce each value, numbers converted too,
                // although nothing is kept.
                for (int column = 0; column < 19; ++column)
                    sqlite3_column_text(byId, column);
                ++rows;
            }
        }
        return rows;
    }

private:
    void prepare(const QByteArray &text, sqlite3_stmt **statement)
    {
        sqlite3_prepare_v2(db, text.constData(), int(text.size()), statement, nullptr);
    }

    sqlite3 *db = nullptr;
    sqlite3_stmt *byPath = nullptr;
    sqlite3_stmt *byId = nullptr;
};

// Draws with repeats, so a path can occur more than once; `all` must not be empty. The fixed seed
// gives the same draw on each run, and makes the playlist's 1,000 paths the first 1,000 of the
// collection's.
QStringList randomPaths(const QStringList &all, int count)
{
    QStringList chosen;
    QRandomGenerator random(48);
    for (int i = 0; i < count; ++i)
        chosen << all[random.bounded(int(all.size()))];
    return chosen;
}

void print(const char *name, double value, const char *unit)
{
    std::printf("%s: %.3f %s\n", name, value, unit);
}

// Expects the view's time first and the bare time second, the order in which main hands the two
// sides to bestOfBoth. 30 ms against 20 ms prints 1.50 x. The two counts show whether both sides
// found the same number of entries.
void report(const char *name, const std::pair<double, double> &times, int ours, int bare)
{
    std::printf("%s entries: %d (bare %d)\n", name, ours, bare);
    std::printf("%s view: %.3f ms\n", name, times.first);
    std::printf("%s bare sqlite3: %.3f ms\n", name, times.second);
    std::printf("%s ratio: %.2f x\n", name, times.first / times.second);
}

} // namespace

int main(int argc, char *argv[])
{
    // Qt picks its platform plugin when the application object is constructed, so the variable has
    // to be set before that.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Text that is not a number reads as 0 and, like any smaller count, is raised to 10000.
    const int trackCount = argc > 1 ? std::max(QString::fromLocal8Bit(argv[1]).toInt(), 10000) : 100000;

    TestLibrary library;
    if (!library.open() || !BenchCorpus::addTracks(databaseConnection, trackCount, QStringLiteral("/music"))) {
        std::fprintf(stderr, "cannot build the library\n");
        return 1;
    }
    print("tracks", trackCount, "");
    QStringList allPaths;
    {
        QSqlQuery query(databaseConnection);
        query.exec(QStringLiteral("SELECT filepath FROM tracks"));
        while (query.next())
            allPaths << query.value(0).toString();
    }

    const QString playlist = library.folder() + QStringLiteral("/bench.m3u");
    const QStringList playlistPaths = randomPaths(allPaths, playlistEntries);
    {
        // The block's end closes the file, so the lines are on disk before the view or the bare
        // side reads them.
        QFile file(playlist);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write((playlistPaths.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    }
    QSqlQuery query(databaseConnection);
    query.prepare(QStringLiteral("INSERT INTO playlists (filepath) VALUES (?)"));
    query.addBindValue(playlist);
    query.exec();
    // Read before the query object is used again for the collection table, as it refers to the
    // last insert.
    const int playlistId = query.lastInsertId().toInt();

    const QString collection = QStringLiteral("coll_bench");
    // One transaction around the table and its 5,000 rows spares a commit for each insert. It is
    // committed before the bare connection opens, as another connection sees only committed rows.
    databaseConnection.transaction();
    query.exec(QStringLiteral("CREATE TABLE %1 (id integer primary key, filepath varchar(255), diridx integer, "
                              "title varchar(255))").arg(quotedTableName(collection)));
    query.prepare(QStringLiteral("INSERT INTO %1 (filepath) VALUES (?)").arg(quotedTableName(collection)));
    for (const QString &path : randomPaths(allPaths, collectionEntries)) {
        query.addBindValue(path);
        query.exec();
    }
    databaseConnection.commit();

    CollectionView view(nullptr, &databaseConnection, QStringLiteral("Collection1"));
    // The view is sized, shown and given its first events here, so that its first appearance is
    // not charged to the playlist's time.
    view.resize(1600, 800);
    view.show();
    QCoreApplication::processEvents();
    Bare bare(library.file());

    int ours = 0;
    int plain = 0;
    const auto playlistTimes = bestOfBoth(
        [&] {
            return milliseconds([&] {
                view.setCollectionList(QStringLiteral("bench"), QueryType::Playlist, playlistId);
                ours = view.table()->totalRows;
            });
        },
        [&] {
            return milliseconds([&] {
                // The file is read and split inside the timed part, so the bare figure starts from
                // the stored list too. SkipEmptyParts drops the empty piece after the final
                // newline.
                QFile file(playlist);
                file.open(QIODevice::ReadOnly);
                plain = bare.lookUp(QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts));
            });
        });
    report("playlist 1000", playlistTimes, ours, plain);

    const auto collectionTimes = bestOfBoth(
        [&] {
            return milliseconds([&] {
                view.setCollectionList(collection, QueryType::Collection, 0);
                ours = view.table()->totalRows;
            });
        },
        [&] { return milliseconds([&] { plain = bare.lookUp(bare.collectionPaths(collection)); }); });
    // Both counts come from the last round, since each round overwrites them.
    report("collection 5000", collectionTimes, ours, plain);
    return 0;
}
