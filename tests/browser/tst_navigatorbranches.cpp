/*
 * Fills the library's tables and the playlist files, starts the navigator on them, and compares
 * the tree it builds with the expected texts, roles, flags and order. Branch contents are read
 * when the navigator starts, so a test inserts its rows first and calls start() afterwards; rows
 * added later show up through a reload, a signal or a direct call. Entries are checked by the data
 * behind their text as well, since ids, paths and table names travel in item roles. A new fixture
 * per test function keeps one test's rows out of the next.
 */
#include "importcheck.h"
#include "modalanswer.h"
#include "navigatorfixture.h"

#include "frame/globals.h"
#include "frame/qnsettings.h"
#include "browser/musictree.h"
#include "browser/treewidget.h"
#include "library/dbaccess.h"
#include "library/librarytables.h"

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

using Fixture = NavigatorFixture;

namespace {

// Looks at direct children only and compares the whole text with case, so "abc" and "ABD" can't be
// mixed up. The first match wins, and nullptr means there is none. Nested folders are reached by
// calling it once per level.
QTreeWidgetItem *child(QTreeWidgetItem *item, const QString &text)
{
    for (int i = 0; i < item->childCount(); ++i) {
        if (item->child(i)->text(0) == text)
            return item->child(i);
    }
    return nullptr;
}

// Counts the rows in the database rather than the entries in the tree, so a playlist registered
// twice is noticed even when the tree shows it once.
int playlistRows()
{
    return TestLibrary::scalar(QStringLiteral("SELECT COUNT(*) FROM playlists")).toInt();
}

// Reads without the Text flag, so line ends and encoding are compared byte for byte. A file that
// can't be opened gives an empty array, which then fails the comparison in the caller.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace

// The fixture lives for one test function, or for one data row of a data-driven one, because Qt
// Test calls init() and cleanup() around each of those.
class TestNavigatorBranches : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void genreLabelsLineUpTheirCounts();
    void genreCountsFollowEdits_data();
    void genreCountsFollowEdits();
    void playlistFoldersAndOrder();
    void missingPlaylistFiles();
    void addPlayListRegistersOnce();
    void addPlayListRewritesAndImports();
    void searchesCollectionsAndHistory();
    void importTrees();
    void removeEmptyImportDirsCountsOnce();
    void fileSystemTreeAndShowFolder();
    void branchesLoadOnceWhenShown();
    void openBranchesStayOpenAfterARestart();

private:
    std::unique_ptr<Fixture> fixture;
    // Both pointers are null until start() has run, and they belong to the run that start() began.
    // A test that restarts the navigator has to fetch them again before it goes on.
    MusicTree *navigator = nullptr;
    TreeWidget *tree = nullptr;
    // Kept apart from init() so that a test can put tracks, tables and settings in place before
    // the navigator reads them.
    void start()
    {
        navigator = fixture->start();
        tree = navigator->tree();
    }
};

void TestNavigatorBranches::init()
{
    fixture = std::make_unique<Fixture>();
}

void TestNavigatorBranches::cleanup()
{
    fixture.reset();
}

// Checks the padding that puts the counts of a proportional font in one column: names are filled
// up with spaces towards the widest genre, then a tab and the count follow.
void TestNavigatorBranches::genreLabelsLineUpTheirCounts()
{
    for (int i = 0; i < 3; ++i)
        Fixture::addTrack(QStringLiteral("/m/rock%1.mp3").arg(i), QStringLiteral("Rock"));
    for (int i = 0; i < 12; ++i)
        Fixture::addTrack(QStringLiteral("/m/el%1.mp3").arg(i), QStringLiteral("Electronic"));
    Fixture::addTrack(QStringLiteral("/m/w.mp3"), QStringLiteral("Waltz (1935)"));
    Fixture::addTrack(QStringLiteral("/m/none.mp3"), QStringLiteral(""));
    // The genre counts have to be gathered after the last track is added and before the navigator
    // fills its branch from them.
    dbAccess->loadGenres();
    start();
    // Padding is measured in the tree's font, so the font is set first and the genres are loaded
    // again to get labels made with it. The metrics below use the same font.
    navigator->setTreeFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    navigator->loadGenres();

    const QFontMetrics metrics(tree->font());
    const int widest = metrics.horizontalAdvance(QStringLiteral("Waltz (1935)"));
    // One pixel is added to the width of a space, which makes the division below round towards too
    // few spaces rather than too many.
    const int blank = metrics.horizontalAdvance(QLatin1Char(' ')) + 1;
    const auto label = [&](const QString &genre, int count) {
        // Integer division drops the remainder. With a widest name of 90 pixels, a genre of 40 and
        // a blank of 5, (90 - 40) / 5 gives 10 spaces. The widest genre itself gives 0 and gets
        // just the tab.
        const int blanks = (widest - metrics.horizontalAdvance(genre)) / blank;
        return blanks == 0 ? QStringLiteral("%1\t(%2)").arg(genre).arg(count)
                           : genre + QString(blanks, QLatin1Char(' ')) + QStringLiteral("\t(%1)").arg(count);
    };
    QTreeWidgetItem *genres = tree->branch(TreeWidget::Genres);
    // The name for tracks without a genre begins with a space, which sorts it ahead of the
    // letters. Twelve Electronic tracks check that a count of two digits is padded by the genre's
    // width alone.
    QCOMPARE(Fixture::childTexts(genres), (QStringList{label(" NOT SET", 1), label("Electronic", 12),
                                                      label("Rock", 3), QStringLiteral("Waltz (1935)\t(1)")}));
    // Makes sure that Rock really is padded in this font; otherwise the comparison above could
    // hold with no space inserted at all.
    QVERIFY(label("Rock", 3).startsWith(QStringLiteral("Rock ")));
    // The plain genre is kept in the role, so nobody has to cut it out of a label. Here the text
    // ends in two bracketed numbers, (1935) and (1), and only the second is a count.
    QCOMPARE(genres->child(3)->data(0, Qt::UserRole).toString(), QStringLiteral("Waltz (1935)"));
    QCOMPARE(genres->child(0)->flags(), Qt::ItemIsEnabled);

    // A new genre count reaches the tree through the library's signal.
    Fixture::addTrack(QStringLiteral("/m/rock9.mp3"), QStringLiteral("Rock"));
    dbAccess->loadGenres();
    // Rock is at index 2, after " NOT SET" and Electronic, and goes from 3 tracks to 4. The child
    // is fetched again after the signal instead of being kept from before, as the reload may have
    // replaced it.
    QVERIFY(genres->child(2)->text(0).endsWith(QStringLiteral("\t(4)")));
}

// The rows start from Rock 2, Tango 1 and one track without a genre. The expected lists hold the
// genres left in the branch after one edit, with their counts in the same order.
void TestNavigatorBranches::genreCountsFollowEdits_data()
{
    QTest::addColumn<QString>("oldGenre");
    QTest::addColumn<QString>("newGenre");
    QTest::addColumn<QStringList>("genres");
    QTest::addColumn<QList<int>>("counts");

    // Rock goes from 2 to 1 and Tango from 1 to 2; the total stays at 4.
    QTest::newRow("moved") << "Rock" << "Tango" << QStringList{" NOT SET", "Rock", "Tango"} << QList<int>{1, 1, 2};
    // A null new genre stands for a deleted track: Tango falls from 1 to 0 and leaves the branch,
    // and nothing else goes up, so the total falls from 4 to 3.
    QTest::newRow("last one deleted") << "Tango" << QString() << QStringList{" NOT SET", "Rock"} << QList<int>{1, 2};
    // The last track without a genre gets one, so " NOT SET" falls to 0 and its entry has to go,
    // while Rock rises from 2 to 3.
    QTest::newRow("from none") << "" << "Rock" << QStringList{"Rock", "Tango"} << QList<int>{3, 1};
    QTest::newRow("to none") << "Tango" << "" << QStringList{" NOT SET", "Rock"} << QList<int>{2, 2};
}

void TestNavigatorBranches::genreCountsFollowEdits()
{
    QFETCH(QString, oldGenre);
    QFETCH(QString, newGenre);
    QFETCH(QStringList, genres);
    QFETCH(QList<int>, counts);

    Fixture::addTrack(QStringLiteral("/m/a.mp3"), QStringLiteral("Rock"));
    Fixture::addTrack(QStringLiteral("/m/b.mp3"), QStringLiteral("Rock"));
    Fixture::addTrack(QStringLiteral("/m/c.mp3"), QStringLiteral("Tango"));
    Fixture::addTrack(QStringLiteral("/m/d.mp3"), QStringLiteral(""));
    dbAccess->loadGenres();
    start();
    // The genres in the tracks table are left as they were, so the new numbers can come only from
    // the two names passed here, not from counting the table again.
    navigator->updateGenreCount(oldGenre, newGenre);

    QTreeWidgetItem *branch = tree->branch(TreeWidget::Genres);
    QStringList names;
    QList<int> shown;
    for (int i = 0; i < branch->childCount(); ++i) {
        // The name in the role is also the key in genreCounts, " NOT SET" included. A key missing
        // there would read as 0 and fail against the expected counts.
        names << branch->child(i)->data(0, Qt::UserRole).toString();
        shown << dbAccess->genreCounts.value(names.last());
    }
    QCOMPARE(names, genres);
    QCOMPARE(shown, counts);
}

// Follows playlists from their file paths to nested folder entries, then checks that adding one
// and reloading them all keep the order and the special first entry.
void TestNavigatorBranches::playlistFoldersAndOrder()
{
    // Paths below this folder turn into folder entries, so Sets/2019/a.m3u is expected two levels
    // down. The files of c and d have no folder entry and are expected straight under the branch.
    const QString lists = fixture->playlists();
    const QList<QPair<QString, QString>> playlists{
        {QStringLiteral("a"), lists + QStringLiteral("/Sets/2019/a.m3u")},
        {QStringLiteral("ABD"), lists + QStringLiteral("/ABD.m3u")},
        {QStringLiteral("abc"), lists + QStringLiteral("/abc.m3u")},
        {QStringLiteral("c"), fixture->folder() + QStringLiteral("/elsewhere/c.m3u")},
        {QStringLiteral("d"), fixture->folder() + QStringLiteral("/PLAYLISTS/d.m3u")},
        {QStringLiteral("Rock 'n' Roll \"live\" [2]"), lists + QStringLiteral("/Abend/Rock 'n' Roll \"live\" [2].m3u")},
        {QStringLiteral("Canci\u00f3n"), lists + QStringLiteral("/Abend/Canci\u00f3n.m3u")},
    };
    for (const auto &[name, file] : playlists) {
        // The file has to exist before the start, because a row whose file is missing from an
        // existing folder is deleted while the branch is filled.
        Fixture::writeFile(file);
        TestLibrary::run(QStringLiteral("INSERT INTO playlists (name, filepath) VALUES (?, ?)"), {name, file});
    }
    start();

    QTreeWidgetItem *branch = tree->branch(TreeWidget::Playlists);
    // Folders first, "Import Playlist" before them all, even beside "Abend".
    QCOMPARE(Fixture::childTexts(branch), (QStringList{"Import Playlist", "Abend", "Sets", "abc", "ABD", "c", "d"}));
    QTreeWidgetItem *abend = child(branch, QStringLiteral("Abend"));
    QCOMPARE(abend->type(), int(TreeWidget::PlaylistFolderItem));
    // Folder entries keep their full path with a closing slash in column 1, while playlist entries
    // keep their row id in column 0.
    QCOMPARE(abend->data(1, Qt::UserRole).toString(), lists + QStringLiteral("/Abend/"));
    QVERIFY(abend->font(0).bold());
    QCOMPARE(Fixture::childTexts(abend), (QStringList{"Canci\u00f3n", "Rock 'n' Roll \"live\" [2]"}));
    QTreeWidgetItem *year = child(child(branch, QStringLiteral("Sets")), QStringLiteral("2019"));
    QCOMPARE(year->data(1, Qt::UserRole).toString(), lists + QStringLiteral("/Sets/2019/"));
    QTreeWidgetItem *a = year->child(0);
    QCOMPARE(a->type(), int(TreeWidget::PlaylistItem));
    QCOMPARE(a->data(0, Qt::UserRole).toInt(),
             TestLibrary::scalar(QStringLiteral("SELECT id FROM playlists WHERE name='a'")).toInt());
    // Without ItemIsSelectable a press never selects the playlist; it can still be dragged, and
    // renamed in place.
    QCOMPARE(a->flags(), Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemIsEditable);

    // Open folders stay open when a playlist is added.
    abend->setExpanded(true);
    Fixture::writeFile(lists + QStringLiteral("/Abend/early.m3u"));
    // The folder is given relative to the playlists folder, with its closing slash. The last
    // argument, the folder that relative lines in the file start from, is left empty here.
    navigator->addPlayList(QStringLiteral("early"), lists + QStringLiteral("/Abend/early.m3u"),
                           QStringLiteral("Abend/"), QString());
    // "early" lands between the two others because case is ignored; by character code it would
    // follow Rock. The pointer from before the call is still used, so the folder entry must be
    // kept, not rebuilt.
    QCOMPARE(Fixture::childTexts(abend), (QStringList{"Canci\u00f3n", "early", "Rock 'n' Roll \"live\" [2]"}));
    QVERIFY(child(branch, QStringLiteral("Abend"))->isExpanded());

    navigator->reloadPlaylists();
    QCOMPARE(Fixture::childTexts(branch), (QStringList{"Import Playlist", "Abend", "Sets", "abc", "ABD", "c", "d"}));
    // A reload fills the branch anew, so the tree's own pointer to "Import Playlist" has to name
    // the entry that is there now.
    QCOMPARE(branch->child(0), tree->importPlaylistItem);
}

// Tells a deleted playlist from one that is out of reach for a while; what decides is whether the
// folder still exists.
void TestNavigatorBranches::missingPlaylistFiles()
{
    const QString lists = fixture->playlists();
    const QString gone = lists + QStringLiteral("/gone.m3u");
    const QString onStick = fixture->folder() + QStringLiteral("/stick/set.m3u");
    // Neither file is written. The playlists folder exists, so the first row counts as deleted,
    // but "stick" was never created.
    TestLibrary::run(QStringLiteral("INSERT INTO playlists (name, filepath) VALUES ('gone', ?), ('set', ?)"),
                     {gone, onStick});
    start();
    QCOMPARE(Fixture::childTexts(tree->branch(TreeWidget::Playlists)), QStringList{"Import Playlist"});
    // The file is gone from its folder: the row goes. The stick's folder is
    // gone altogether: its row stays for the evening the stick is back.
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT filepath FROM playlists")).toString(), onStick);
    // Writing the file brings its folder back too, and the row that was kept is enough for the
    // reload to show the entry again.
    Fixture::writeFile(onStick);
    navigator->reloadPlaylists();
    QCOMPARE(Fixture::childTexts(tree->branch(TreeWidget::Playlists)), (QStringList{"Import Playlist", "set"}));
}

void TestNavigatorBranches::addPlayListRegistersOnce()
{
    start();
    const QString file = fixture->playlists() + QStringLiteral("/Sunday/Late.m3u");
    Fixture::writeFile(file);
    QTreeWidgetItem *first = navigator->addPlayList(QStringLiteral("Late"), file, QStringLiteral("Sunday/"), QString());
    // Only the name differs from the first call. The same file must give back the same entry,
    // without a second row and without the new name making a playlist of its own.
    QTreeWidgetItem *second = navigator->addPlayList(QStringLiteral("late"), file, QStringLiteral("Sunday/"), QString());
    QCOMPARE(second, first);
    QCOMPARE(playlistRows(), 1);
    QCOMPARE(first->parent()->text(0), QStringLiteral("Sunday"));
    QCOMPARE(first->data(0, Qt::UserRole).toInt(), TestLibrary::scalar(QStringLiteral("SELECT id FROM playlists")).toInt());

    // The same name in another file, and a file differing only in case, are playlists of their own.
    const QString other = fixture->playlists() + QStringLiteral("/Sunday/late.m3u");
    Fixture::writeFile(other);
    // A row is found by its path, compared with case: here the name repeats an existing one while
    // the file is new, so a second row is right.
    QVERIFY(navigator->addPlayList(QStringLiteral("Late"), other, QStringLiteral("Sunday/"), QString()) != first);
    QCOMPARE(playlistRows(), 2);
}

// Checks both jobs of the last argument: lines relative to the source folder are made absolute in
// the playlist file, and files they name that the library lacks are imported.
void TestNavigatorBranches::addPlayListRewritesAndImports()
{
    start();
    const QString source = fixture->folder() + QStringLiteral("/lists");
    Fixture::writeFile(source + QStringLiteral("/new.mp3"), "no audio");
    Fixture::writeFile(source + QStringLiteral("/known.mp3"), "no audio");
    Fixture::addTrack(source + QStringLiteral("/known.mp3"));
    // Writing a note into it makes "sub" exist as a folder, so the playlist has a line whose path
    // is there but is no file.
    Fixture::writeFile(source + QStringLiteral("/sub/note.txt"), "n");
    const QString file = fixture->playlists() + QStringLiteral("/set.m3u");
    // The lines cover a comment, a new file, a known one, one that doesn't exist, and two paths
    // that are absolute already.
    Fixture::writeFile(file, "#EXTM3U\nnew.mp3\nknown.mp3\nmissing.mp3\n/\n" + source.toUtf8() + "/sub\n");

    // The new track is imported behind the progress dialog.
    ModalAnswer finish([](QWidget *modal) {
        ImportCheck::pressFinishWhenEnabled(modal);
        return false;
    });
    navigator->addPlayList(QStringLiteral("set"), file, QString(), source);
    // Only relative lines get the source in front: "new.mp3" becomes source + "/new.mp3". The
    // missing file is rewritten as well, since this step doesn't ask whether it exists, and the
    // comment and the absolute lines stay as they were.
    QCOMPARE(bytesOf(file), ("#EXTM3U\n" + source + "/new.mp3\n" + source + "/known.mp3\n" + source
                             + "/missing.mp3\n/\n" + source + "/sub\n")
                                .toUtf8());
    // Only the file that exists and is missing from the library is imported:
    // neither "/" nor a folder.
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT COUNT(*) FROM tracks")).toInt(), 2);
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT COUNT(*) FROM tracks WHERE filepath=?"),
                                 {source + QStringLiteral("/new.mp3")})
                 .toInt(),
             1);
}

// Sets up table names that nearly match the prefixes of the two branches, and checks what each
// branch takes, how it names it and what it keeps in the roles.
void TestNavigatorBranches::searchesCollectionsAndHistory()
{
    TestLibrary::run(QStringLiteral("INSERT INTO userqueries (name, qtext) VALUES ('slow', ''), ('Fast', '')"));
    // In an SQL LIKE pattern an underscore matches any character, so coll_% would also take
    // "collection", and history_% would take "historyX20_09_18". Neither may show up.
    for (const QString &table : {QStringLiteral("coll_Quick Collection"), QStringLiteral("coll_coll_x"),
                                 QStringLiteral("coll_Rock 'n' Roll \"live\" [2]"), QStringLiteral("collection"),
                                 QStringLiteral("history_20_09_17"), QStringLiteral("history_evening"),
                                 QStringLiteral("historyX20_09_18")})
        TestLibrary::run(QStringLiteral("CREATE TABLE %1 (id integer primary key, playid integer)")
                             .arg(quotedTableName(table)));
    start();

    QTreeWidgetItem *searches = tree->branch(TreeWidget::Searches);
    QCOMPARE(Fixture::childTexts(searches), (QStringList{"New Search", "Fast", "slow"}));
    // Fast was inserted second and is listed ahead of slow, so an id of 2 shows that the entry
    // carries its row's id and not its position.
    QCOMPARE(searches->child(1)->data(0, Qt::UserRole).toInt(), 2);

    QTreeWidgetItem *collections = tree->branch(TreeWidget::Collections);
    // The doubled prefix of coll_coll_x is removed whole, leaving "x". The entries follow the
    // order in which the tables were created.
    QCOMPARE(Fixture::childTexts(collections),
             (QStringList{"New Collection", "Quick Collection", "x", "Rock 'n' Roll \"live\" [2]"}));
    // The shown name has lost its prefix, so the full table name is kept in column 1 for opening
    // the list.
    QCOMPARE(collections->child(3)->data(1, Qt::UserRole).toString(), QStringLiteral("coll_Rock 'n' Roll \"live\" [2]"));
    QCOMPARE(collections->child(2)->flags(), Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemIsDropEnabled);

    QTreeWidgetItem *history = tree->branch(TreeWidget::History);
    const QString today = historyTableName(QDate::currentDate());
    QStringList days;
    for (int i = 0; i < history->childCount(); ++i) {
        // A table for the current day may be in the branch as well. It is left out so that the
        // expected list doesn't depend on the date of the run.
        if (history->child(i)->data(0, Qt::UserRole).toString() != today)
            days << history->child(i)->text(0);
    }
    // A name that holds a date is shown as day, month and year; "history_evening" can't be read as
    // one and keeps its table name.
    QCOMPARE(days, (QStringList{"17.09.2020", "history_evening"}));
}

// R with R/A and R/A/B; an older import of R with R/A and R/C; an import
// queued for dropping; one without a root row; one of a drive root.
void TestNavigatorBranches::importTrees()
{
    const QString root = QStringLiteral("/music/R");
    // The rows are id, parent id and path. The row for R/A/X names R as its parent although A has
    // a row too; the entry is expected under A, where its path puts it.
    Fixture::addImport(QStringLiteral("import_200917200000000"),
                       {{1, -1, root}, {2, 1, root + "/A"}, {3, 1, root + "/C"}, {4, 1, root + "/A/X"}});
    // The row for B comes ahead of the row for its parent A, so nesting must not depend on the
    // order of the rows.
    Fixture::addImport(QStringLiteral("import_200918200000000"),
                       {{10, -1, root}, {12, 11, root + "/A/B"}, {11, 10, root + "/A"}});
    Fixture::addImport(QStringLiteral("import_200919200000000"), {{20, -1, QStringLiteral("/music/dropped")}});
    TestLibrary::run(QStringLiteral("INSERT INTO deldelay (deltablename) VALUES ('import_200919200000000')"));
    Fixture::addImport(QStringLiteral("import_200920200000000"), {{30, 29, QStringLiteral("/music/rootless/x")}});
    Fixture::addImport(QStringLiteral("import_200921200000000"), {{40, -1, QStringLiteral("/media/stick/")}});
    start();

    QTreeWidgetItem *imports = tree->branch(TreeWidget::Imports);
    // Newer imports come first. Three of the five tables give no entry: the one waiting in
    // deldelay, the one whose row points to a parent that isn't there, and the drive root.
    QCOMPARE(Fixture::childTexts(imports), (QStringList{"Add Music", "R", "R"}));
    QTreeWidgetItem *newer = imports->child(1);
    QCOMPARE(newer->type(), int(TreeWidget::ImportItem));
    QCOMPARE(newer->data(0, Qt::UserRole).toString(), root);
    // A root entry carries the number worked out from its table's name and not its row id 10,
    // while the folders below carry the ids from their rows, 11 for A.
    QCOMPARE(newer->data(0, TreeWidget::DirectoryIdRole).toInt(), importBaseNumber("import_200918200000000"));
    QCOMPARE(newer->data(0, TreeWidget::ImportTableRole).toString(), QStringLiteral("import_200918200000000"));
    QTreeWidgetItem *a = newer->child(0);
    QCOMPARE(Fixture::childTexts(newer), QStringList{"A"});
    QCOMPARE(a->data(0, Qt::UserRole).toString(), root + "/A");
    QCOMPARE(a->data(0, TreeWidget::DirectoryIdRole).toInt(), 11);
    // The older import's R/A/X joins the A already shown; its R/C is its own.
    QCOMPARE(Fixture::childTexts(a), (QStringList{"B", "X"}));
    QCOMPARE(a->child(0)->data(0, TreeWidget::DirectoryIdRole).toInt(), 12);
    // X is shown inside the newer import but still names the older table, the one that holds its
    // row.
    QCOMPARE(a->child(1)->data(0, TreeWidget::ImportTableRole).toString(), QStringLiteral("import_200917200000000"));
    QCOMPARE(Fixture::childTexts(imports->child(2)), QStringList{"C"});
    QCOMPARE(imports->child(2)->child(0)->flags(), Qt::ItemIsEnabled | Qt::ItemIsDragEnabled);

    navigator->reloadImports();
    QCOMPARE(Fixture::childTexts(imports), (QStringList{"Add Music", "R", "R"}));
    // As with the playlists, the special entry is made again by a reload and the tree's pointer
    // has to follow it.
    QCOMPARE(imports->child(0), tree->addMusicItem);
}

// The result tells whether the import has no tracks left. Folders without tracks of their own lose
// their rows on the way, and the root row is kept in both cases.
void TestNavigatorBranches::removeEmptyImportDirsCountsOnce()
{
    const QString table = QStringLiteral("import_Rock 'n' Roll \"live\" [2]");
    Fixture::addImport(table, {{1, -1, "/m/R"}, {2, 1, "/m/R/A"}, {3, 2, "/m/R/A/B"}, {4, 1, "/m/R/C"}});
    start();
    Fixture::addTrack(QStringLiteral("/m/R/A/B/t.mp3"), QString(), 3);
    Fixture::addTrack(QStringLiteral("/m/R/C/t.mp3"), QString(), 4);
    // Directory 99 isn't in this table, so its track must not count; it is still there when the
    // second call reports the import as empty.
    Fixture::addTrack(QStringLiteral("/m/other/t.mp3"), QString(), 99);

    QVERIFY(!navigator->removeEmptyImportDirs(table));
    const auto directories = [&table] {
        QList<int> ids;
        QSqlQuery query = TestLibrary::run(QStringLiteral("SELECT dirid FROM %1 ORDER BY dirid").arg(quotedTableName(table)));
        while (query.next())
            ids << query.value(0).toInt();
        return ids;
    };
    // Row 2, A, holds no track itself and goes, although B below it still has one. Row 1 has none
    // either but stays as the root.
    QCOMPARE(directories(), (QList<int>{1, 3, 4}));

    TestLibrary::run(QStringLiteral("DELETE FROM tracks WHERE diridx IN (3, 4)"));
    QVERIFY(navigator->removeEmptyImportDirs(table));
    QCOMPARE(directories(), QList<int>{1});
    // A table that doesn't exist gives false, the same answer as an import that still has tracks.
    QVERIFY(!navigator->removeEmptyImportDirs(QStringLiteral("import_missing")));
}

// Builds the folder tree from track paths alone, then checks that showFolder selects a folder,
// opens the way to it and sends out a statement that lists its tracks.
void TestNavigatorBranches::fileSystemTreeAndShowFolder()
{
    for (const QString &file : {QStringLiteral("/m/b/1.mp3"), QStringLiteral("/m/B/1.mp3"), QStringLiteral("/m/a/1.mp3"),
                                QStringLiteral("/m/a/x/1.mp3"), QStringLiteral("/m/it's/1.mp3"),
                                QStringLiteral("//server/1.mp3")})
        Fixture::addTrack(file);
    // addTrack returns the new track's id, which showFolder is to pass on with the query.
    const int shown = Fixture::addTrack(QStringLiteral("/m/it's/2.mp3"));
    start();

    QTreeWidgetItem *fileSystem = tree->branch(TreeWidget::Filesystem);
    QCOMPARE(Fixture::childTexts(fileSystem), QStringList{"/"});
    QTreeWidgetItem *root = fileSystem->child(0);
    QCOMPARE(root->data(0, Qt::UserRole).toString(), QString());
    QCOMPARE(root->type(), int(TreeWidget::FolderItem));
    // "//server/1.mp3" has an empty part between its two slashes. That part gets an entry of its
    // own, so the path of "server" can be put together again as "//server".
    QCOMPARE(Fixture::childTexts(root), (QStringList{"", "m"}));
    QCOMPARE(root->child(0)->child(0)->data(0, Qt::UserRole).toString(), QStringLiteral("//server"));
    QTreeWidgetItem *m = root->child(1);
    // "b" and "B" are two folders; which comes first is not fixed.
    QStringList folders = Fixture::childTexts(m);
    QVERIFY(folders.at(1).compare(QStringLiteral("b"), Qt::CaseInsensitive) == 0);
    QVERIFY(folders.at(2).compare(QStringLiteral("b"), Qt::CaseInsensitive) == 0);
    folders.sort();
    // sort() goes by character code, which puts B ahead of a and gives the two folders a fixed
    // place for this comparison.
    QCOMPARE(folders, (QStringList{"B", "a", "b", "it's"}));
    QCOMPARE(m->child(0)->child(0)->data(0, Qt::UserRole).toString(), QStringLiteral("/m/a/x"));
    QCOMPARE(m->child(0)->flags(), Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemIsSelectable);

    QSignalSpy queries(navigator, &MusicTree::changeQuery);
    navigator->showFolder(QStringLiteral("/m/it's"), shown);
    QCOMPARE(queries.size(), 1);
    QCOMPARE(queries.first().at(0).toString(), QStringLiteral("it's"));
    QCOMPARE(queries.first().at(2).toInt(), 1008);
    QCOMPARE(queries.first().at(3).toInt(), shown);
    QCOMPARE(tree->currentItem(), m->child(3));
    QVERIFY(root->isExpanded() && m->isExpanded());
    // Running the statement shows that the quote in "it's" was escaped; without that the SQL would
    // end in the middle of the name.
    QSqlQuery listed = TestLibrary::run(queries.first().at(1).toString());
    QStringList files;
    while (listed.next())
        files << listed.value(12).toString();
    QCOMPARE(files, (QStringList{"/m/it's/1.mp3", "/m/it's/2.mp3"}));

    // The texts "B" and "b" differ, and so do their folders.
    navigator->showFolder(QStringLiteral("/m/B"), -1);
    QCOMPARE(tree->currentItem()->data(0, Qt::UserRole).toString(), QStringLiteral("/m/B"));
    QCOMPARE(tree->currentItem()->text(0), QStringLiteral("B"));
    navigator->showFolder(QStringLiteral("/m/nowhere"), -1);
    navigator->showFolder(QStringLiteral("/m/a/x/deeper"), -1);
    // The count stands at 2 for it's and B. An unknown folder and one below the deepest known
    // entry both end without a query, so showFolder doesn't fall back to the nearest parent.
    QCOMPARE(queries.size(), 2);
}

void TestNavigatorBranches::branchesLoadOnceWhenShown()
{
    fixture->library();
    // With 0 stored, both optional branches are off at the start and must stay unread until they
    // are shown.
    appSettings->setValue(QStringLiteral("main/treeflags"), 0);
    Fixture::addTrack(QStringLiteral("/m/a/1.mp3"));
    Fixture::addImport(QStringLiteral("import_200917200000000"), {{1, -1, QStringLiteral("/m/a")}});
    start();
    QVERIFY(!navigator->fileSystemLoaded && !navigator->importsLoaded);
    QCOMPARE(tree->branch(TreeWidget::Filesystem)->childCount(), 0);

    navigator->setFileSystemShown(true);
    navigator->setImportsShown(true);
    QCOMPARE(tree->branch(TreeWidget::Filesystem)->childCount(), 1);
    // One entry for the import and one for "Add Music", which is put in along with the imports.
    QCOMPARE(tree->branch(TreeWidget::Imports)->childCount(), 2);
    QVERIFY(!tree->branch(TreeWidget::Filesystem)->isHidden());

    // Shown again: not loaded again; a new folder shows after a reload.
    Fixture::addTrack(QStringLiteral("/n/1.mp3"));
    navigator->setFileSystemShown(false);
    QVERIFY(tree->branch(TreeWidget::Filesystem)->isHidden());
    navigator->setFileSystemShown(true);
    QCOMPARE(Fixture::childTexts(tree->branch(TreeWidget::Filesystem)->child(0)), QStringList{"m"});
    navigator->reloadFileSystem();
    QCOMPARE(Fixture::childTexts(tree->branch(TreeWidget::Filesystem)->child(0)), (QStringList{"m", "n"}));
}


// The branches filled after the restored state (Imports and Filesystem) come
// back open as well; the folders inside them do not.
void TestNavigatorBranches::openBranchesStayOpenAfterARestart()
{
    appSettings->setValue(QStringLiteral("main/treeflags"), 3);
    Fixture::addTrack(QStringLiteral("/m/a/1.mp3"), QStringLiteral("Tango"));
    Fixture::addImport(QStringLiteral("import_200917200000000"), {{1, -1, QStringLiteral("/m/a")}});
    // The window is really shown here, before the start, unlike in the other tests.
    fixture->window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&fixture->window()));
    start();
    for (int branch : {TreeWidget::Genres, TreeWidget::Imports, TreeWidget::Filesystem})
        tree->branch(TreeWidget::Branch(branch))->setExpanded(true);
    tree->branch(TreeWidget::Filesystem)->child(0)->setExpanded(true);
    // An import reads both branches again.
    navigator->reloadFileSystem();
    navigator->reloadImports();
    QVERIFY(tree->branch(TreeWidget::Filesystem)->isExpanded());
    QVERIFY(tree->branch(TreeWidget::Imports)->isExpanded());
    // The reload filled the branch anew, so "/" is opened once more. Otherwise the last check,
    // that it comes back closed, could pass without showing anything.
    tree->branch(TreeWidget::Filesystem)->child(0)->setExpanded(true);

    navigator = fixture->restart();
    // Both pointers are replaced because they would still name the tree from before the restart.
    tree = navigator->tree();
    for (int branch : {TreeWidget::Genres, TreeWidget::Imports, TreeWidget::Filesystem})
        QVERIFY2(tree->branch(TreeWidget::Branch(branch))->isExpanded(), qPrintable(QString::number(branch)));
    // Searches was never opened, which shows that the restart restores a state instead of simply
    // opening the branches.
    QVERIFY(!tree->branch(TreeWidget::Searches)->isExpanded());
    QVERIFY(!tree->branch(TreeWidget::Filesystem)->child(0)->isExpanded());
}
// A class with Q_OBJECT in a .cpp file needs its moc file included below the declaration; without
// it the test slots aren't found and linking fails.
QTEST_MAIN(TestNavigatorBranches)
#include "tst_navigatorbranches.moc"
