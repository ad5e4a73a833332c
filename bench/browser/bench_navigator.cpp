// The navigator's large branches on a library of 100,000 tracks in 10,000
// folders from 20 imports: the Filesystem and Imports loaders against their
// statements stepped bare plus as many tree entries attached at once (in
// place of as many attached the round before), and the start-up
// (construction and initTree) with 50 saved expanded entries against one
// with none. Best of five each, in wall-clock and in processor time.
//
//   bench_navigator [imports, default 20]
#include "benchcorpus.h"
#include "testlibrary.h"

#include "frame/globals.h"
#include "frame/qnsettings.h"
#include "browser/musictree.h"
#include "browser/treewidget.h"
#include "library/dbaccess.h"
#include "library/librarytables.h"

#include <QApplication>
#include <QMainWindow>
#include <QSqlQuery>
#include <QTreeWidgetItem>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

using BenchCorpus::BestTimes;
using BenchCorpus::importTable;
using BenchCorpus::printComparison;
using BenchCorpus::peakMemoryKiB;

constexpr int rounds = 5;
constexpr int artistsPerImport = 25;
constexpr int albumsPerArtist = 20;
constexpr int tracksPerAlbum = 10;

// /music/g<import>/artist<a>/album<b>, ten tracks in each album folder.
bool buildLibrary(int imports)
{
    QSqlDatabase db = databaseConnection;
    db.transaction();
    QSqlQuery track(db);
    track.prepare(QStringLiteral("INSERT INTO tracks (title, filepath, path, genre, diridx) VALUES (?, ?, ?, ?, ?)"));
    bool ok = true;
    for (int import = 0; import < imports && ok; ++import) {
        const QString table = importTable(import);
        const int base = importBaseNumber(table);
        QSqlQuery rows(db);
        ok = rows.exec(QStringLiteral("CREATE TABLE %1 (id integer primary key,dirid integer,pdirid integer,name text)")
                           .arg(quotedTableName(table)));
        rows.prepare(QStringLiteral("INSERT INTO %1 (dirid,pdirid,name) VALUES (?,?,?)").arg(quotedTableName(table)));
        const QString root = QStringLiteral("/music/g%1").arg(import);
        const auto addRow = [&rows](int dirId, int parentId, const QString &name) {
            rows.addBindValue(dirId);
            rows.addBindValue(parentId);
            rows.addBindValue(name);
            return rows.exec();
        };
        ok = ok && addRow(base, -1, root);
        int next = base + 1;
        for (int artist = 0; artist < artistsPerImport && ok; ++artist) {
            const QString artistPath = QStringLiteral("%1/artist%2").arg(root).arg(artist);
            const int artistId = next++;
            ok = addRow(artistId, base, artistPath);
            for (int album = 0; album < albumsPerArtist && ok; ++album) {
                const QString albumPath = QStringLiteral("%1/album%2").arg(artistPath).arg(album);
                const int albumId = next++;
                ok = addRow(albumId, artistId, albumPath);
                for (int number = 0; number < tracksPerAlbum && ok; ++number) {
                    track.addBindValue(QStringLiteral("Title %1").arg(number));
                    track.addBindValue(QStringLiteral("%1/track%2.mp3").arg(albumPath).arg(number));
                    track.addBindValue(albumPath);
                    track.addBindValue(QStringLiteral("Genre %1").arg(album));
                    track.addBindValue(albumId);
                    ok = track.exec();
                }
            }
        }
    }
    track.finish();
    return db.commit() && ok;
}

int descendants(const QTreeWidgetItem *item)
{
    int count = item->childCount();
    for (int i = 0; i < item->childCount(); ++i)
        count += descendants(item->child(i));
    return count;
}

// The least a reload must do: let go of the entries the last one attached,
// step its statements and attach as many new entries in one call, each with
// the text, flags and data an entry of the branch carries (an import
// directory also its number and its table). The entries let go of were made
// a round earlier, as a reload's are: letting go of entries made a moment
// before, still in the processor's caches, costs half as much.
void attachBare(QTreeWidgetItem *branch, int entries, bool importData, const std::function<void()> &stepStatements)
{
    qDeleteAll(branch->takeChildren());
    stepStatements();
    const QString table = importTable(0);
    QList<QTreeWidgetItem *> items;
    items.reserve(entries);
    for (int i = 0; i < entries; ++i) {
        auto *item = new QTreeWidgetItem(importData ? TreeWidget::ImportItem : TreeWidget::FolderItem);
        item->setText(0, QStringLiteral("album%1").arg(i));
        item->setData(0, Qt::UserRole, QStringLiteral("/music/g/artist/album%1").arg(i));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsDragEnabled);
        if (importData) {
            item->setData(0, TreeWidget::DirectoryIdRole, i);
            item->setData(0, TreeWidget::ImportTableRole, table);
        }
        items << item;
    }
    branch->addChildren(items);
}

void stepFileSystemStatement()
{
    QSqlQuery query(databaseConnection);
    query.setForwardOnly(true);
    query.exec(QStringLiteral("SELECT path FROM tracks GROUP BY path ORDER BY path COLLATE NOCASE DESC"));
    while (query.next())
        query.value(0).toString();
}

void stepImportStatements(int imports)
{
    QSqlQuery query(databaseConnection);
    query.setForwardOnly(true);
    for (int import = 0; import < imports; ++import) {
        const QString table = quotedTableName(importTable(import));
        query.exec(QStringLiteral("SELECT dirid,pdirid,name FROM %1 WHERE pdirid=-1").arg(table));
        while (query.next())
            query.value(2).toString();
        query.exec(QStringLiteral("SELECT dirid,pdirid,name FROM %1 WHERE pdirid!=-1 ORDER BY name DESC").arg(table));
        while (query.next())
            query.value(2).toString();
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int imports = argc > 1 ? QByteArray(argv[1]).toInt() : 20;

    TestLibrary library;
    playlistsDirectory = library.folder() + QStringLiteral("/playlists");
    if (!library.open() || !buildLibrary(imports)) {
        std::fprintf(stderr, "could not build the library\n");
        return 1;
    }
    dbAccess->loadGenres();

    QMainWindow window;
    auto *navigator = new MusicTree(&window);
    navigator->initTree();
    TreeWidget *tree = navigator->tree();
    const int folderEntries = descendants(tree->branch(TreeWidget::Filesystem));
    const int importEntries = descendants(tree->branch(TreeWidget::Imports)) - 1;

    BestTimes fileSystem, fileSystemBare, importsTree, importsBare;
    QTreeWidgetItem *folderScratch = tree->branch(TreeWidget::Searches);
    QTreeWidgetItem *importScratch = tree->branch(TreeWidget::Collections);
    attachBare(folderScratch, folderEntries, false, stepFileSystemStatement);
    attachBare(importScratch, importEntries, true, [imports] { stepImportStatements(imports); });
    for (int round = 0; round < rounds; ++round) {
        fileSystem.take([navigator] { navigator->reloadFileSystem(); });
        fileSystemBare.take([&] { attachBare(folderScratch, folderEntries, false, stepFileSystemStatement); });
        importsTree.take([navigator] { navigator->reloadImports(); });
        importsBare.take([&] {
            attachBare(importScratch, importEntries, true, [imports] { stepImportStatements(imports); });
        });
    }
    delete navigator;

    QStringList expanded;
    for (int i = 0; i < 50; ++i)
        expanded << (i % 5 == 0 ? QStringLiteral("Genres") : QStringLiteral("album%1").arg(i));
    BestTimes startPlain, startExpanded;
    for (int round = 0; round < rounds; ++round) {
        for (bool withExpanded : {false, true}) {
            appSettings->setValue(QStringLiteral("Querytree/ExpandedItems"), withExpanded ? expanded : QStringList());
            MusicTree *started = nullptr;
            (withExpanded ? startExpanded : startPlain).take([&] {
                started = new MusicTree(&window);
                started->initTree();
            });
            delete started;
        }
    }

    std::printf("tracks: %d tracks\n", imports * artistsPerImport * albumsPerArtist * tracksPerAlbum);
    std::printf("folder_entries: %d entries\n", folderEntries);
    std::printf("import_entries: %d entries\n", importEntries);
    printComparison("filesystem", fileSystem, "bare", fileSystemBare);
    printComparison("imports", importsTree, "bare", importsBare);
    printComparison("start_50_expanded", startExpanded, "plain", startPlain);
    std::printf("peak_memory: %.1f MiB\n", peakMemoryKiB() / 1024.0);
    return 0;
}
