// Finding moved music in a library of 100,000 tracks in 50 imports with 20
// collections: the start-up check with nothing moved, the relocation of a
// moved import of 20,000 tracks, and a remap of the folder every track lies
// in. Each is set against the same statements run plainly on a fresh
// connection in the same run (best of six each).
//
//   bench_relocate [track count, default 100000]
#include "benchcorpus.h"
#include "testlibrary.h"

#include "frame/globals.h"
#include "library/dbaccess.h"
#include "library/drivelayout.h"
#include "library/librarytables.h"
#include "library/pathrelocation.h"
#include "library/pathrewrite.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Builds a library whose paths lie in a folder A, then moves music about and times how the stored
// paths are made to follow. A round ends where it began: import 0 goes to B and back on disk and
// in the library, then the paths of the whole Music folder go to C and back, with DbAccess and the
// plain functions taking one direction each. Because of that return the next round starts with
// nothing missing, and both sides rewrite the same rows. tracksBelow checks after each move that
// the tracks followed, and one miss makes the run fail without figures.
constexpr int rounds = 6;
constexpr int importCount = 50;
constexpr int collectionCount = 20;
constexpr int movedImportTracks = 20000;
// The distance between the first folder numbers of two imports. Import 0 uses 0 for its root and 1
// to 100 for its folders. An import of 1,000 folders would run into the numbers of the next one,
// and a range of numbers would no longer stand for a single import.
constexpr int importNumberStep = 1000;

using BenchCorpus::Best;
using BenchCorpus::timed;

QString importFolder(const QString &drive, int import)
{
    return QStringLiteral("%1/Music/Import %2").arg(drive).arg(import);
}

QString importTable(int import)
{
    return QStringLiteral("import_26121700000%1").arg(import, 4, 10, QLatin1Char('0'));
}

// Binds the values in the order of the question marks. The statement is prepared afresh on each
// call, so whatever result the query still held is lost.
bool exec(QSqlQuery &query, const QString &statement, const QVariantList &values = {})
{
    query.prepare(statement);
    for (const QVariant &value : values)
        query.addBindValue(value);
    return query.exec();
}

// Import k: a root row and one row per folder of 200 tracks, its tracks
// numbered from k * 1000 on. Import 0 holds 20,000 tracks, the others share
// the rest.
bool buildLibrary(QSqlDatabase db, const QString &drive, int trackCount)
{
    QSqlQuery query(db);
    // With 100,000 tracks the other 49 imports get 80,000 / 49 = 1,632 each, and the last one
    // takes the remaining 32 as well. trackCount has to be well above 20,000 for them to get any.
    const int othersEach = (trackCount - movedImportTracks) / (importCount - 1);
    for (int import = 0; import < importCount; ++import) {
        const int tracks = import == 0 ? movedImportTracks
                                       : othersEach + (import == importCount - 1 ? (trackCount - movedImportTracks) % (importCount - 1) : 0);
        const QString root = importFolder(drive, import);
        const int base = import * importNumberStep;
        // Read before the new tracks are added, so that the UPDATE below, limited to higher ids,
        // renumbers this import's tracks and no earlier ones.
        const int lastId = TestLibrary::scalar(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM tracks")).toInt();
        // The folder is made on disk too, since the start-up check asks the disk for it. The
        // folder numbers from addTracks are then shifted by base + 1: in import 3 a 0 becomes
        // 3001, right after the root's 3000.
        if (!QDir().mkpath(root) || !BenchCorpus::addTracks(db, tracks, root)
            || !exec(query, QStringLiteral("UPDATE tracks SET diridx = diridx + ? WHERE id > ?"), {base + 1, lastId}))
            return false;
        const QString table = quotedTableName(importTable(import));
        if (!exec(query, QStringLiteral("CREATE TABLE %1 (id integer primary key,dirid integer,pdirid integer,name text)")
                             .arg(table))
            || !exec(query, QStringLiteral("INSERT INTO %1 (dirid,pdirid,name) VALUES (?,-1,?)").arg(table), {base, root}))
            return false;
        db.transaction();
        // 1,632 tracks give (1632 - 1) / 200 = 8, so folders 0 to 8, the last one partly filled.
        // Numbers and names have to agree with those addTracks gave the tracks.
        for (int folder = 0; folder <= (tracks - 1) / 200; ++folder)
            exec(query, QStringLiteral("INSERT INTO %1 (dirid,pdirid,name) VALUES (?,?,?)").arg(table),
                 {base + 1 + folder, base, QStringLiteral("%1/folder%2").arg(root).arg(folder)});
        db.commit();
    }
    for (int collection = 0; collection < collectionCount; ++collection) {
        // Blanks and both kinds of quotation mark make this a name that works only when quoted
        // properly.
        const QString table = quotedTableName(QStringLiteral("coll_Tanda '%1' \"best\"").arg(collection));
        // Collection k takes the tracks whose id leaves k when divided by 200, which is 500 out of
        // 100,000. The blank after the percent sign in that SELECT matters: arg would take digits
        // right behind it for a place marker.
        if (!exec(query, QStringLiteral("CREATE TABLE %1 (id integer primary key,filepath varchar(255),diridx integer,"
                                        "title varchar(255))")
                             .arg(table))
            || !exec(query, QStringLiteral("INSERT INTO %1 (filepath,diridx,title) SELECT filepath,diridx,title FROM "
                                           "tracks WHERE id % 200 = ?")
                                .arg(table),
                     {collection}))
            return false;
    }
    // Takes 50 of 100,000 tracks. No folder number is stored with them, so the plain rewrites find
    // these rows by path alone.
    return exec(query, QStringLiteral("INSERT INTO cortinas (name,filepath) SELECT title,filepath FROM tracks "
                                      "WHERE id % 2000 = 0"));
}

// Compares the first characters exactly; LIKE would ignore case and take the underscore in import_
// for any character. The names are read out in full, so callers can reuse the query while they go
// through them.
QStringList tablesWithPrefix(QSqlQuery &query, const QString &prefix)
{
    QStringList names;
    exec(query, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND substr(name, 1, length(?)) = ?"),
         {prefix, prefix});
    while (query.next())
        names << query.value(0).toString();
    return names;
}

// The start-up check, plainly: every import's root, and whether it is there.
QStringList missingRootsPlainly(QSqlQuery &query)
{
    // The list is flat, a table name followed by its root path, and relocatePlainly reads it in
    // steps of two.
    QStringList missing;
    for (const QString &table : tablesWithPrefix(query, QStringLiteral("import_"))) {
        query.exec(QStringLiteral("SELECT name FROM %1 WHERE pdirid=-1").arg(quotedTableName(table)));
        // An import without a root row is passed over, as next() fails before the disk is asked.
        if (query.next() && !QFileInfo(query.value(0).toString()).isDir())
            missing << table << query.value(0).toString();
    }
    return missing;
}

void rewritePlainly(QSqlQuery &query, const QString &table, const QString &column, const QString &from,
                    const QString &to, const QString &rangeColumn = QString(), int first = 0, int last = 0)
{
    // The statement comes from PathRewrite and only the values are bound here; :new and :whole
    // both get the new folder.
    query.prepare(PathRewrite::statement(table, column, rangeColumn));
    query.bindValue(QStringLiteral(":old"), from);
    query.bindValue(QStringLiteral(":new"), to);
    query.bindValue(QStringLiteral(":whole"), to);
    // Without a range column, first and last are unused and the rows are picked by path alone.
    if (!rangeColumn.isEmpty()) {
        query.bindValue(QStringLiteral(":first"), first);
        query.bindValue(QStringLiteral(":last"), last);
    }
    query.exec();
}

// The relocation of the one missing import, plainly: found on the other
// drive, its range read, every statement in one transaction.
void relocatePlainly(QSqlDatabase db, const QString &fromDrive, const QString &toDrive)
{
    QSqlQuery query(db);
    const QStringList missing = missingRootsPlainly(query);
    for (qsizetype index = 0; index + 1 < missing.size(); index += 2) {
        const QString &table = missing.at(index);
        const QString &from = missing.at(index + 1);
        // A root B/Music/Import 0 becomes A/Music/Import 0. If there is no such folder either, the
        // import is left as it is.
        QString to = from;
        to.replace(fromDrive, toDrive);
        if (!QFileInfo(to).isDir())
            continue;
        // For import 0 this gives 0 and 100, its root and its last folder. As the numbers of two
        // imports do not overlap, the range stands for this import alone.
        query.exec(QStringLiteral("SELECT MIN(dirid), MAX(dirid) FROM %1").arg(quotedTableName(table)));
        query.next();
        const int first = query.value(0).toInt();
        const int last = query.value(1).toInt();
        // All tables change in one commit, so none is left with the old folder while another has
        // the new one.
        db.transaction();
        rewritePlainly(query, QStringLiteral("tracks"), QStringLiteral("filepath"), from, to, QStringLiteral("diridx"),
                       first, last);
        rewritePlainly(query, QStringLiteral("tracks"), QStringLiteral("path"), from, to, QStringLiteral("diridx"), first,
                       last);
        rewritePlainly(query, table, QStringLiteral("name"), from, to);
        // The collections copied diridx from tracks, so the same range fits them.
        for (const QString &collection : tablesWithPrefix(query, QStringLiteral("coll_")))
            rewritePlainly(query, collection, QStringLiteral("filepath"), from, to, QStringLiteral("diridx"), first,
                           last);
        rewritePlainly(query, QStringLiteral("cortinas"), QStringLiteral("filepath"), from, to);
        db.commit();
    }
}

// Works without ranges, since the folder holds every import and no number could narrow the rows
// down.
void remapPlainly(QSqlDatabase db, const QString &from, const QString &to)
{
    QSqlQuery query(db);
    db.transaction();
    rewritePlainly(query, QStringLiteral("tracks"), QStringLiteral("filepath"), from, to);
    rewritePlainly(query, QStringLiteral("tracks"), QStringLiteral("path"), from, to);
    rewritePlainly(query, QStringLiteral("cortinas"), QStringLiteral("filepath"), from, to);
    for (const QString &table : tablesWithPrefix(query, QStringLiteral("import_")))
        rewritePlainly(query, table, QStringLiteral("name"), from, to);
    for (const QString &table : tablesWithPrefix(query, QStringLiteral("coll_")))
        rewritePlainly(query, table, QStringLiteral("filepath"), from, to);
    db.commit();
}

int tracksBelow(const QString &folder)
{
    // The slash at the end keeps a count for Import 1 from taking in Import 10 to Import 19.
    return TestLibrary::scalar(QStringLiteral("SELECT COUNT(*) FROM tracks WHERE substr(filepath, 1, length(?)) = ?"),
                               {folder + QLatin1Char('/'), folder + QLatin1Char('/')})
        .toInt();
}

// A connection of its own, opened and tuned as plainly as the library's.
template<typename Work>
qint64 onFreshConnection(const QString &file, int round, Work work)
{
    // Several calls in one round use the same name. That works because they run one after the
    // other and each removes the name before it returns.
    const QString name = QStringLiteral("plain%1").arg(round);
    qint64 ns = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.open();
        QSqlQuery pragmas(db);
        pragmas.exec(QStringLiteral("PRAGMA cache_size = 32768"));
        pragmas.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        ns = timed([&] { work(db); });
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ns;
}

bool moveFolderOnDisk(const QString &from, const QString &to)
{
    // rename does not create the parent of the new place, so that is made first. Both drives are
    // folders in one temporary directory, so the import is renamed and not copied.
    return QDir().mkpath(QFileInfo(to).absolutePath()) && QDir().rename(from, to);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int trackCount = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;

    QTemporaryDir drives;
    const QString driveA = drives.filePath(QStringLiteral("A"));
    const QString driveB = drives.filePath(QStringLiteral("B"));
    TestLibrary library;
    if (!library.open() || !buildLibrary(databaseConnection, driveA, trackCount)) {
        std::fprintf(stderr, "could not build the library\n");
        return 1;
    }
    DbAccess &access = library.library();
    // A and B are given as the drives; C is left out, as it serves only the remap.
    access.setDriveLayout(std::make_shared<DriveLayout>(QStringList{driveA, driveB}));
    const QString movedA = importFolder(driveA, 0);
    const QString movedB = importFolder(driveB, 0);
    const QString musicA = driveA + QStringLiteral("/Music");
    const QString musicC = drives.filePath(QStringLiteral("C/Music"));

    Best check, checkPlain, relocate, relocatePlain, remap, remapPlain;
    bool right = true;
    for (int round = 0; round < rounds; ++round) {
        check.take(timed([&] { access.relocateImportRoots(); }));
        checkPlain.take(onFreshConnection(library.file(), round, [](QSqlDatabase db) {
            QSqlQuery query(db);
            missingRootsPlainly(query);
        }));

        // Once a step has failed, right stays false and the later moves on disk are skipped.
        right = right && moveFolderOnDisk(movedA, movedB);
        relocate.take(timed([&] { access.relocateImportRoots(); }));
        // Counted while the library still names B. Moving the folder back on disk then makes the
        // import missing again, which is what relocatePlainly needs to find.
        right = right && tracksBelow(movedB) == movedImportTracks && moveFolderOnDisk(movedB, movedA);
        relocatePlain.take(
            onFreshConnection(library.file(), round, [&](QSqlDatabase db) { relocatePlainly(db, driveB, driveA); }));
        right = right && tracksBelow(movedA) == movedImportTracks;

        // Who moves away and who moves back changes from round to round.
        const bool oursFirst = round % 2 == 0;
        const auto remapOurs = [&](const QString &from, const QString &to) {
            // The call stands before right, so the move runs and is timed even after an earlier
            // failure.
            remap.take(timed([&] { right = access.moveFolderEverywhere(from, to) == PathMove::Moved && right; }));
        };
        const auto remapBare = [&](const QString &from, const QString &to) {
            remapPlain.take(
                onFreshConnection(library.file(), round, [&](QSqlDatabase db) { remapPlainly(db, from, to); }));
        };
        // In rounds 0, 2 and 4 DbAccess goes to C and the plain statements come back; in rounds 1,
        // 3 and 5 it is the other way round. Six rounds give each side three runs per direction.
        oursFirst ? remapOurs(musicA, musicC) : remapBare(musicA, musicC);
        right = right && tracksBelow(musicC) == trackCount;
        oursFirst ? remapBare(musicC, musicA) : remapOurs(musicC, musicA);
        right = right && tracksBelow(musicA) == trackCount;
    }
    if (!right) {
        std::fprintf(stderr, "a move did not reach every track\n");
        return 1;
    }

    std::printf("tracks: %d tracks in %d imports, %d collections\n", trackCount, importCount, collectionCount);
    std::printf("startup_check: %.3f ms\n", check.ms());
    std::printf("startup_check_plain_sql: %.3f ms\n", checkPlain.ms());
    std::printf("startup_check_vs_plain: %.2f x\n", check.ms() / checkPlain.ms());
    std::printf("relocate_import: %.2f ms (%d tracks)\n", relocate.ms(), movedImportTracks);
    std::printf("relocate_import_plain_sql: %.2f ms\n", relocatePlain.ms());
    std::printf("relocate_import_vs_plain: %.2f x\n", relocate.ms() / relocatePlain.ms());
    std::printf("remap_all: %.2f ms (%d tracks)\n", remap.ms(), trackCount);
    std::printf("remap_all_plain_sql: %.2f ms\n", remapPlain.ms());
    std::printf("remap_all_vs_plain: %.2f x\n", remap.ms() / remapPlain.ms());
    return 0;
}
