// The navigator's two library clean-ups on a library of 100,000 tracks, each
// against its statements run bare (prepared once, in one transaction) on the
// same library in the same run, best of five each:
// - removeEmptyImports over 100 imports, ten of which lost all their tracks,
//   with the reload of the Imports branch it ends with (bare: the reload's
//   statements stepped);
// - deleteFolderFromDatabase of a folder of 5,000 tracks in 25 sub-folders,
//   one import of its own that goes with it.
// The imports and the folder are made again before every round.
//
//   bench_navigatorcleanup [track count, default 100000]
#include "benchcorpus.h"
#include "testlibrary.h"

#include "frame/globals.h"
#include "browser/musictree.h"
#include "library/dbaccess.h"
#include "library/librarytables.h"

#include <QApplication>
#include <QMainWindow>
#include <QSqlQuery>
#include <QTreeWidgetItem>

#include <cstdio>

namespace {

using BenchCorpus::BestTimes;
using BenchCorpus::importTable;
using BenchCorpus::printComparison;

constexpr int rounds = 5;
constexpr int imports = 100;
constexpr int emptyImports = 10;
constexpr int foldersPerImport = 5;
constexpr int bigFolderTracks = 5000;
// Directory numbers of the big folder's tracks, clear of the corpus's.
constexpr int bigDirectoryBase = 300000;
const QString bigFolder = QStringLiteral("/music/big");
const QString bigImport = QStringLiteral("import_261217190000000");

bool run(QSqlQuery &query, const QVariantList &values = {})
{
    for (const QVariant &value : values)
        query.addBindValue(value);
    return query.exec();
}

bool run(const QString &statement, const QVariantList &values = {})
{
    QSqlQuery query(databaseConnection);
    query.prepare(statement);
    return run(query, values);
}

bool createImport(const QString &table, const QString &root, const QList<std::pair<int, QString>> &directories)
{
    const QString quoted = quotedTableName(table);
    if (!run(QStringLiteral("DROP TABLE IF EXISTS ") + quoted)
        || !run(QStringLiteral("CREATE TABLE %1 (id integer primary key,dirid integer,pdirid integer,name text)")
                    .arg(quoted)))
        return false;
    QSqlQuery row(databaseConnection);
    row.prepare(QStringLiteral("INSERT INTO %1 (dirid,pdirid,name) VALUES (?,?,?)").arg(quoted));
    const int rootId = importBaseNumber(table);
    bool ok = run(row, {rootId, -1, root});
    for (const auto &[directory, name] : directories)
        ok = ok && run(row, {directory, rootId, name});
    return ok;
}

// The corpus's folders are "/music/folder<n>", their tracks numbered n: the
// first imports list five each, the last ten list folders that are gone.
bool makeImports()
{
    databaseConnection.transaction();
    bool ok = run(QStringLiteral("DELETE FROM deldelay"));
    for (int import = 0; import < imports && ok; ++import) {
        QList<std::pair<int, QString>> directories;
        const bool empty = import >= imports - emptyImports;
        for (int folder = import * foldersPerImport; folder < (import + 1) * foldersPerImport; ++folder)
            directories.append({empty ? 100000 + folder : folder,
                                QStringLiteral("/music/%1%2").arg(empty ? "gone" : "folder").arg(folder)});
        ok = createImport(importTable(import), QStringLiteral("/music"), directories);
    }
    return databaseConnection.commit() && ok;
}

// "/music/big/folder<k>", 200 tracks each, one import of its own.
bool makeBigFolder()
{
    if (!BenchCorpus::addTracks(databaseConnection, bigFolderTracks, bigFolder))
        return false;
    QList<std::pair<int, QString>> directories;
    for (int folder = 0; folder < bigFolderTracks / 200; ++folder)
        directories.append({bigDirectoryBase + folder, QStringLiteral("%1/folder%2").arg(bigFolder).arg(folder)});
    const QString prefix = bigFolder + QLatin1Char('/');
    return run(QStringLiteral("UPDATE tracks SET diridx=diridx+? WHERE substr(filepath,1,length(?))=?"),
               {bigDirectoryBase, prefix, prefix})
           && createImport(bigImport, bigFolder, directories);
}

// What removeEmptyImports needs of the library: the tracks of every
// directory counted in one pass (`diridx` has no index), each import's
// rows, the empty ones deleted and the empty imports queued; then the
// reload's reading of the imports left.
void removeEmptyImportsBare()
{
    databaseConnection.transaction();
    QStringList tables;
    QSqlQuery list(databaseConnection);
    list.setForwardOnly(true);
    list.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name GLOB 'import_*' "
                             "ORDER BY name DESC"));
    while (list.next())
        tables << list.value(0).toString();
    QStringList queued;
    list.exec(QStringLiteral("SELECT deltablename FROM deldelay"));
    while (list.next())
        queued << list.value(0).toString();
    QHash<int, int> counts;
    list.exec(QStringLiteral("SELECT diridx, COUNT(*) FROM tracks GROUP BY diridx"));
    while (list.next())
        counts.insert(list.value(0).toInt(), list.value(1).toInt());
    QSqlQuery queue(databaseConnection);
    queue.prepare(QStringLiteral("INSERT INTO deldelay (deltablename) VALUES (?)"));
    QStringList kept;
    for (const QString &table : std::as_const(tables)) {
        if (queued.contains(table))
            continue;
        const QString quoted = quotedTableName(table);
        QSqlQuery query(databaseConnection);
        query.setForwardOnly(true);
        query.exec(QStringLiteral("SELECT dirid,pdirid FROM %1").arg(quoted));
        QList<int> emptyDirectories;
        int total = 0;
        while (query.next()) {
            const int count = counts.value(query.value(0).toInt());
            total += count;
            if (count == 0 && query.value(1).toInt() != -1)
                emptyDirectories << query.value(0).toInt();
        }
        QSqlQuery remove(databaseConnection);
        remove.prepare(QStringLiteral("DELETE FROM %1 WHERE dirid=?").arg(quoted));
        for (int directory : std::as_const(emptyDirectories))
            run(remove, {directory});
        if (total == 0)
            run(queue, {table});
        else
            kept << table;
    }
    for (const QString &table : std::as_const(kept)) {
        QSqlQuery rows(databaseConnection);
        rows.setForwardOnly(true);
        rows.exec(QStringLiteral("SELECT dirid,pdirid,name FROM %1 ORDER BY name DESC").arg(quotedTableName(table)));
        while (rows.next())
            rows.value(2).toString();
    }
    databaseConnection.commit();
}

// What deleteFolderFromDatabase asks of the library: the tracks below the
// folder, its rows in every import, then the imports it left empty.
void deleteFolderBare()
{
    databaseConnection.transaction();
    const QString prefix = bigFolder + QLatin1Char('/');
    run(QStringLiteral("DELETE FROM tracks WHERE filepath>=? COLLATE NOCASE AND filepath<? COLLATE NOCASE "
                       "AND substr(filepath,1,length(?))=?"),
        {prefix, QString(bigFolder + QLatin1Char('0')), prefix, prefix});
    QStringList tables;
    QSqlQuery list(databaseConnection);
    list.setForwardOnly(true);
    list.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name GLOB 'import_*'"));
    while (list.next())
        tables << list.value(0).toString();
    list.finish();
    for (const QString &table : std::as_const(tables)) {
        const QString quoted = quotedTableName(table);
        run(QStringLiteral("DELETE FROM %1 WHERE name=? OR substr(name,1,length(?))=?").arg(quoted),
            {bigFolder, prefix, prefix});
        QSqlQuery count(databaseConnection);
        if (count.exec(QStringLiteral("SELECT COUNT(*) FROM ") + quoted) && count.next() && count.value(0).toInt() == 0) {
            count.finish();
            run(QStringLiteral("DROP TABLE ") + quoted);
        }
    }
    databaseConnection.commit();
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
    dbAccess->loadGenres();
    QMainWindow window;
    auto *navigator = new MusicTree(&window);
    navigator->initTree();

    BestTimes cleanup, cleanupBare, deletion, deletionBare;
    int queued = 0;
    for (int round = 0; round < rounds; ++round) {
        if (!makeImports())
            return 1;
        cleanup.take([&] { queued = navigator->removeEmptyImports(nullptr); });
        if (!makeImports())
            return 1;
        cleanupBare.take(removeEmptyImportsBare);

        QTreeWidgetItem folder;
        folder.setData(0, Qt::UserRole, bigFolder);
        if (!makeBigFolder())
            return 1;
        deletion.take([&] { navigator->deleteFolderFromDatabase(&folder); });
        const QVariant left = TestLibrary::scalar(QStringLiteral("SELECT COUNT(*) FROM tracks"));
        if (!makeBigFolder())
            return 1;
        deletionBare.take(deleteFolderBare);
        if (left != TestLibrary::scalar(QStringLiteral("SELECT COUNT(*) FROM tracks")))
            std::fprintf(stderr, "the two deletions left different libraries\n");
    }
    delete navigator;

    std::printf("tracks: %d tracks\n", tracks);
    std::printf("imports_queued: %d of %d imports\n", queued, imports);
    printComparison("remove_empty_imports", cleanup, "bare", cleanupBare);
    printComparison("delete_folder_5000", deletion, "bare", deletionBare);
    return 0;
}
