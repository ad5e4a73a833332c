/*
 * Runs the navigator's maintenance jobs on a library made by the fixture and compares the tree
 * with the database tables afterwards. Where a test needs tables, it creates them before calling
 * start, which returns the MusicTree under test with its branches built from them. Two helpers
 * read tables back as string lists in id order, so one comparison covers content and order alike.
 * The last test watches the signals instead, to see which docked view is told to load its list
 * again.
 */
#include "navigatorfixture.h"

#include "frame/globals.h"
#include "frame/querytype.h"
#include "browser/musictree.h"
#include "browser/treewidget.h"
#include "library/dbaccess.h"
#include "library/librarytables.h"

#include <QDockWidget>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>

// The navigator's maintenance for the options: empty imports queued for
// dropping, the history entries of other days removed, and the collection
// "Defect MP3" filled with the last MP3 search.
class TestNavigatorMaintenance : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void emptyImportsAreQueued_data();
    void emptyImportsAreQueued();
    void historyKeepsTodayAndTheRunningEvening();
    void defectMp3HoldsTheLastSearchOnly();
    void defectMp3ViewsRefresh();

private:
    // The names come in the order they were queued, which lets a test check the order of removal
    // too.
    QStringList queuedDrops() const;
    QStringList defectRows() const;
    QTreeWidgetItem *collections() const { return fixture->navigator()->tree()->branch(TreeWidget::Collections); }

    // init builds a new one for each test and each data row, and cleanup releases it, so no test
    // sees the library or the tree of another.
    std::unique_ptr<NavigatorFixture> fixture;
};

void TestNavigatorMaintenance::init()
{
    fixture = std::make_unique<NavigatorFixture>();
}

void TestNavigatorMaintenance::cleanup()
{
    fixture.reset();
}

QStringList TestNavigatorMaintenance::queuedDrops() const
{
    QStringList names;
    QSqlQuery query = TestLibrary::run(QStringLiteral("SELECT deltablename FROM deldelay ORDER BY id"));
    while (query.next())
        names << query.value(0).toString();
    return names;
}

QStringList TestNavigatorMaintenance::defectRows() const
{
    // The table name holds a space, so it has to stand in double quotes inside the statement. Each
    // row becomes one text such as "/m/c.mp3|4|Vals".
    QStringList rows;
    QSqlQuery query = TestLibrary::run(QStringLiteral("SELECT filepath, diridx, title FROM \"coll_Defect MP3\" ORDER BY id"));
    while (query.next())
        rows << QStringLiteral("%1|%2|%3").arg(query.value(0).toString(), query.value(1).toString(), query.value(2).toString());
    return rows;
}

void TestNavigatorMaintenance::emptyImportsAreQueued_data()
{
    QTest::addColumn<bool>("withBar");
    QTest::newRow("with a bar") << true;
    QTest::newRow("without a bar") << false;
}

// Two empty imports and one with a track; one more empty import was queued
// before and is neither counted nor advances the bar.
void TestNavigatorMaintenance::emptyImportsAreQueued()
{
    QFETCH(bool, withBar);
    const QString music = fixture->folder() + QStringLiteral("/music");
    // Each row is id, parent id and path, with -1 as the parent of an import's top directory.
    fixture->addImport(QStringLiteral("import_1"), {{10, -1, music + QStringLiteral("/a")}, {11, 10, music + QStringLiteral("/a/x")}});
    fixture->addImport(QStringLiteral("import_2"), {{20, -1, music + QStringLiteral("/b")}});
    fixture->addImport(QStringLiteral("import_3"), {{30, -1, music + QStringLiteral("/c")}, {31, 30, music + QStringLiteral("/c/y")}});
    fixture->addImport(QStringLiteral("import_4"), {{40, -1, music + QStringLiteral("/d")}});
    // The track hangs on the sub-directory 31, not on the top directory 30, so import_3 counts as
    // filled only if its lower directories are looked at as well.
    fixture->addTrack(music + QStringLiteral("/c/y/t.mp3"), QString(), 31);
    QVERIFY(dbAccess->queueTableDrop(QStringLiteral("import_4")));
    MusicTree *tree = fixture->start();

    QProgressBar bar;
    QCOMPARE(tree->removeEmptyImports(withBar ? &bar : nullptr), 2);
    // import_4 stands first because it was queued before the start. import_2 comes before
    // import_1, so the removal works from the last import back to the first.
    QCOMPARE(queuedDrops(), (QStringList{QStringLiteral("import_4"), QStringLiteral("import_2"), QStringLiteral("import_1")}));
    if (withBar) {
        // The maximum covers all four import tables, while the value counts the three that were
        // not yet queued.
        QCOMPARE(bar.maximum(), 4);
        QCOMPARE(bar.value(), 3);
    }
    // The import with a track keeps its directory rows; the branch lists it alone.
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT COUNT(*) FROM import_3")).toInt(), 2);
    // mid(1) leaves out the branch's first entry, which is not an import.
    QCOMPARE(NavigatorFixture::childTexts(tree->tree()->branch(TreeWidget::Imports)).mid(1), QStringList{QStringLiteral("c")});
    // Repainting has to be on again after the removal, or the tree would stay frozen on screen.
    QVERIFY(tree->updatesEnabled());
}

// After midnight the run still records into the table of the day it began:
// that entry stays besides today's.
void TestNavigatorMaintenance::historyKeepsTodayAndTheRunningEvening()
{
    // The day is handed in as a fixed date, so the result does not depend on the clock.
    const QDate today(2026, 3, 2);
    for (const QDate &day : {QDate(2026, 2, 27), QDate(2026, 3, 1), today})
        TestLibrary::run(QStringLiteral("CREATE TABLE %1 (id integer primary key, playid integer)")
                             .arg(quotedTableName(historyTableName(day))));
    // This names the table of the running evening and is set before the start. It is the reason
    // why 1 March survives both calls below.
    dbAccess->historyTable = historyTableName(QDate(2026, 3, 1));
    MusicTree *tree = fixture->start();
    QTreeWidgetItem *history = tree->tree()->branch(TreeWidget::History);
    QVERIFY(NavigatorFixture::childTexts(history).contains(QStringLiteral("27.02.2026")));

    tree->removeHistoryItemsExceptToday(today);
    QStringList left = NavigatorFixture::childTexts(history);
    // Sorted, because the test is about which days stay and not about their order in the branch.
    left.sort();
    QCOMPARE(left, (QStringList{QStringLiteral("01.03.2026"), QStringLiteral("02.03.2026")}));

    // No entry for today: only the run's own stays.
    tree->removeHistoryItemsExceptToday(QDate(2026, 3, 5));
    QCOMPARE(NavigatorFixture::childTexts(history), QStringList{QStringLiteral("01.03.2026")});
}

void TestNavigatorMaintenance::defectMp3HoldsTheLastSearchOnly()
{
    MusicTree *tree = fixture->start();
    const int before = collections()->childCount();
    // The double quotes in path and title show that both values reach the table unchanged.
    tree->setDefectMp3Collection({{QStringLiteral("/m/a \"b\".mp3"), 3, QStringLiteral("Tango \"x\"")},
                                  {QStringLiteral("/m/c.mp3"), 4, QStringLiteral("Vals")}});
    QCOMPARE(collections()->childCount(), before + 1);
    // Index 1 puts the new entry directly behind the branch's first one.
    QTreeWidgetItem *item = collections()->child(1);
    QCOMPARE(item->text(0), QStringLiteral("Defect MP3"));
    QCOMPARE(item->data(1, Qt::UserRole).toString(), QStringLiteral("coll_Defect MP3"));
    QCOMPARE(item->flags(), Qt::ItemIsEnabled | Qt::ItemIsEditable);
    QCOMPARE(defectRows(), (QStringList{QStringLiteral("/m/a \"b\".mp3|3|Tango \"x\""), QStringLiteral("/m/c.mp3|4|Vals")}));

    // The second call replaces the rows of the first, and the empty list further down clears the
    // table but leaves the entry in the branch.
    tree->setDefectMp3Collection({{QStringLiteral("/m/d.mp3"), 5, QStringLiteral("Milonga")}});
    QCOMPARE(defectRows(), QStringList{QStringLiteral("/m/d.mp3|5|Milonga")});
    tree->setDefectMp3Collection({});
    QCOMPARE(defectRows(), QStringList());
    QCOMPARE(collections()->childCount(), before + 1);
}

// A shown view is re-opened when it shows the collection.
void TestNavigatorMaintenance::defectMp3ViewsRefresh()
{
    MusicTree *tree = fixture->start();
    QDockWidget *second = fixture->addPanel("Collection2");
    QDockWidget *first = fixture->addPanel("Collection1");
    NavigatorFixture::setShownList(second, QStringLiteral("coll_Defect MP3"), QueryType::Collection);
    NavigatorFixture::setShownList(first, QStringLiteral("coll_Evening"), QueryType::Collection);
    // The panels must be on screen, since a hidden one is not refreshed, as the second half of the
    // test shows.
    fixture->window().show();
    // Each panel has its own signal: openCollectionList reaches Collection2 and
    // openUserCollectionList reaches Collection1.
    QSignalSpy toSecond(tree, &MusicTree::openCollectionList);
    QSignalSpy toFirst(tree, &MusicTree::openUserCollectionList);

    tree->setDefectMp3Collection({{QStringLiteral("/m/a.mp3"), 1, QStringLiteral("A")}});
    QCOMPARE(toSecond.size(), 1);
    QCOMPARE(toSecond.at(0), (QVariantList{QStringLiteral("coll_Defect MP3"), 1002, 0}));
    QCOMPARE(toFirst.size(), 0);

    // Collection2 still holds the collection's name but is hidden, so its count stays at 1, while
    // Collection1 now shows the collection and gets its first signal.
    second->hide();
    NavigatorFixture::setShownList(first, QStringLiteral("coll_Defect MP3"), QueryType::Collection);
    tree->setDefectMp3Collection({});
    QCOMPARE(toSecond.size(), 1);
    QCOMPARE(toFirst.size(), 1);
}

// The include below is needed because a class with Q_OBJECT is declared in this source file, so
// its generated code must be compiled along with it.
QTEST_MAIN(TestNavigatorMaintenance)
#include "tst_navigatormaintenance.moc"
