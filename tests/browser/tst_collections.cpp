/*
 * Drives the navigator tree's collection operations on a test library and checks the results from
 * outside: the rows in a collection's table, the items below the Collections branch, the signals
 * that reopen a shown list and the records encoded for a drag. Tests that need stored collections
 * or tracks create them before fixture->start() hands out the MusicTree, and then call its methods
 * directly. Table contents come back through collectionRows(), which flattens a row to one string,
 * so order, duplicates and values are compared in one step. Each test works on a fixture of its
 * own, made in init() and destroyed in cleanup().
 */
#include "navigatorfixture.h"

#include "frame/globals.h"
#include "frame/musicinfopayload.h"
#include "frame/querytype.h"
#include "browser/musictree.h"
#include "browser/treewidget.h"
#include "library/librarytables.h"

#include <QDockWidget>
#include <QSignalSpy>
#include <QSqlField>
#include <QSqlRecord>
#include <QTest>

using Fixture = NavigatorFixture;

namespace {

// The braces fill the row by position, so the arguments have to stay in member order: file path,
// directory id, title.
MusicTree::CollectionRow collectionRecord(const QString &path, int dirIndex, const QString &title)
{
    return {path, dirIndex, title};
}

// Gives one "filepath|diridx|title" string per row, in id order: path /m/b.mp3, directory 4 and
// title B become "/m/b.mp3|4|B". An empty table gives an empty list.
QStringList collectionRows(const QString &table)
{
    QStringList rows;
    // A table name cannot be bound as a parameter, so it goes into the statement text, quoted
    // because the names used here hold blanks, quotes and brackets.
    QSqlQuery query = TestLibrary::run(
        QStringLiteral("SELECT filepath, diridx, title FROM %1 ORDER BY id").arg(quotedTableName(table)));
    // The three values go into one arg() call, which replaces them in a single pass; a "%1" inside
    // a title is therefore not taken for a placeholder.
    while (query.next())
        rows << QStringLiteral("%1|%2|%3").arg(query.value(0).toString(), query.value(1).toString(),
                                                query.value(2).toString());
    return rows;
}

} // namespace

// Qt Test runs the private slots as tests, except init() and cleanup(), which it calls before and
// after each of them.
class TestCollections : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void quickCollectionIsMadeOnceAsSecondChild();
    void onlyTheViewShowingTheCollectionIsReopened();
    void repairedFilesLeaveDefectMp3();
    void copiesAreNumberedUpToTen();
    void folderBecomesACollectionOnce();
    void insertNeedsAnExistingTable();
    void recordsGiveRowsByPosition();
    void existingFilesAreEncodedInListOrder();
    void aRefusedQuickCollectionIsTold();

private:
    // Tests keep raw pointers to the navigator and its items, which are used only until cleanup()
    // resets this.
    std::unique_ptr<Fixture> fixture;
};

void TestCollections::init()
{
    fixture = std::make_unique<Fixture>();
}

void TestCollections::cleanup()
{
    // Resetting here keeps two fixtures from existing at once: the assignment in init() would
    // build the new one before it dropped the old one.
    fixture.reset();
}

// Duplicates are kept, and a '"' in a title is stored as it is.
void TestCollections::quickCollectionIsMadeOnceAsSecondChild()
{
    // "Evening" is stored before the start, so the quick collection, made later, has to be put in
    // front of it and not just appended.
    Fixture::createCollection(QStringLiteral("coll_Evening"), {});
    MusicTree *navigator = fixture->start();
    QTreeWidgetItem *collections = navigator->tree()->branch(TreeWidget::Collections);
    const MusicTree::CollectionRow track = collectionRecord(QStringLiteral("/m/a.mp3"), 3, QStringLiteral("Say \"yes\""));

    // The first call has to create the table and its item; the second finds both and only adds
    // rows.
    navigator->addToQuickCollection({track});
    navigator->addToQuickCollection({track, collectionRecord(QStringLiteral("/m/b.mp3"), 4, QStringLiteral("B"))});

    // mid(1) skips the branch's first child, which this test does not look at. Two names after it
    // show that the second call added no second item.
    QCOMPARE(Fixture::childTexts(collections).mid(1),
             QStringList({QStringLiteral("Quick Collection"), QStringLiteral("Evening")}));
    QTreeWidgetItem *quick = collections->child(1);
    // The item shows the plain name and keeps the table name, with its "coll_" prefix, in column
    // 1.
    QCOMPARE(quick->data(1, Qt::UserRole).toString(), QStringLiteral("coll_Quick Collection"));
    // The flags are compared as a whole, so an extra one, such as selectable or draggable, fails
    // as well.
    QCOMPARE(quick->flags(), Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemIsDropEnabled);
    QCOMPARE(collectionRows(QStringLiteral("coll_Quick Collection")),
             QStringList({QStringLiteral("/m/a.mp3|3|Say \"yes\""), QStringLiteral("/m/a.mp3|3|Say \"yes\""),
                          QStringLiteral("/m/b.mp3|4|B")}));
}

void TestCollections::onlyTheViewShowingTheCollectionIsReopened()
{
    Fixture::createCollection(QStringLiteral("coll_Other"), {});
    MusicTree *navigator = fixture->start();
    // The panel is set to a table that does not exist yet; addToQuickCollection() below creates
    // it.
    Fixture::setShownList(fixture->addPanel("Collection2"), QStringLiteral("coll_Quick Collection"),
                          QueryType::Collection);
    Fixture::setShownList(fixture->addPanel("Collection1"), QStringLiteral("coll_Other"), QueryType::Collection);
    fixture->window().show();
    // openCollectionList serves the panel "Collection2" and openUserCollectionList serves
    // "Collection1". The spies are made after the setup, so they count only what the two
    // insertions cause.
    QSignalSpy second(navigator, &MusicTree::openCollectionList);
    QSignalSpy first(navigator, &MusicTree::openUserCollectionList);

    navigator->addToQuickCollection({collectionRecord(QStringLiteral("/m/a.mp3"), 0, QStringLiteral("A"))});
    QCOMPARE(second.size(), 1);
    QCOMPARE(second[0], QVariantList({QStringLiteral("coll_Quick Collection"), QueryType::Collection, 0}));
    QCOMPARE(first.size(), 0);

    // The opposite case: now the other panel shows the changed table, so first rises to 1 while
    // second stays at 1.
    QVERIFY(navigator->insertIntoCollection(QStringLiteral("coll_Other"),
                                            {collectionRecord(QStringLiteral("/m/b.mp3"), 0, QStringLiteral("B"))}));
    QCOMPARE(second.size(), 1);
    QCOMPARE(first.size(), 1);
    QCOMPARE(collectionRows(QStringLiteral("coll_Other")), QStringList(QStringLiteral("/m/b.mp3|0|B")));
}

void TestCollections::repairedFilesLeaveDefectMp3()
{
    Fixture::createCollection(QStringLiteral("coll_Defect MP3"),
                     {QStringLiteral("/m/a.mp3"), QStringLiteral("/m/b.mp3"), QStringLiteral("/m/c.mp3")});
    MusicTree *navigator = fixture->start();
    Fixture::setShownList(fixture->addPanel("Collection2"), QStringLiteral("coll_Defect MP3"), QueryType::Collection);
    fixture->window().show();
    QSignalSpy second(navigator, &MusicTree::openCollectionList);

    // Two paths go in one call and the list is reopened once, not once per path.
    navigator->removeFromDefectMp3({QStringLiteral("/m/a.mp3"), QStringLiteral("/m/c.mp3")});

    QCOMPARE(collectionRows(QStringLiteral("coll_Defect MP3")), QStringList(QStringLiteral("/m/b.mp3|0|t")));
    QCOMPARE(second.size(), 1);
}

// A name that is no plain identifier works like any other.
void TestCollections::copiesAreNumberedUpToTen()
{
    // The apostrophe, the double quotes and the brackets each have a meaning in SQL, so a
    // statement that does not quote this name properly fails or hits another table.
    const QString table = QStringLiteral("coll_Rock 'n' Roll \"live\" [2]");
    Fixture::createCollection(table, {QStringLiteral("/m/a.mp3"), QStringLiteral("/m/b.mp3")});
    MusicTree *navigator = fixture->start();
    QTreeWidgetItem *collections = navigator->tree()->branch(TreeWidget::Collections);
    // The count includes the source collection, so the children from this index on are the copies
    // alone.
    const int before = collections->childCount();

    QVERIFY(navigator->copyCollection(table));
    QVERIFY(navigator->copyCollection(table));
    QCOMPARE(Fixture::childTexts(collections).mid(before),
             QStringList({QStringLiteral("Rock 'n' Roll \"live\" [2](1)"), QStringLiteral("Rock 'n' Roll \"live\" [2](2)")}));
    QCOMPARE(collections->child(before + 1)->data(1, Qt::UserRole).toString(), table + QStringLiteral("(2)"));
    QCOMPARE(collectionRows(table + QStringLiteral("(2)")), collectionRows(table));

    // Two copies exist, so the loop makes (3) to (10). The eleventh call finds no free number,
    // returns false and leaves before + 10 items.
    for (int n = 3; n <= 10; ++n)
        QVERIFY(navigator->copyCollection(table));
    QVERIFY(!navigator->copyCollection(table));
    QCOMPARE(collections->childCount(), before + 10);
}

void TestCollections::folderBecomesACollectionOnce()
{
    // b is added before a, with a track of another folder between them. The expected rows keep b
    // first, so the collection follows the library's order and not the file names.
    Fixture::addTrack(QStringLiteral("/m/Swing/b.mp3"), QString(), 7);
    Fixture::addTrack(QStringLiteral("/m/Other/x.mp3"));
    Fixture::addTrack(QStringLiteral("/m/Swing/a.mp3"), QString(), 7);
    MusicTree *navigator = fixture->start();
    QTreeWidgetItem *collections = navigator->tree()->branch(TreeWidget::Collections);
    const int before = collections->childCount();

    navigator->newCollectionFromFolder(QStringLiteral("Swing"), QStringLiteral("/m/Swing"));
    // The name is taken by now: this call adds no item, and no track from /m/Other gets into the
    // existing table.
    navigator->newCollectionFromFolder(QStringLiteral("Swing"), QStringLiteral("/m/Other"));

    QCOMPARE(collections->childCount(), before + 1);
    QCOMPARE(collections->child(before)->text(0), QStringLiteral("Swing"));
    QCOMPARE(collections->child(before)->data(1, Qt::UserRole).toString(), QStringLiteral("coll_Swing"));
    QCOMPARE(collectionRows(QStringLiteral("coll_Swing")),
             QStringList({QStringLiteral("/m/Swing/b.mp3|7|t"), QStringLiteral("/m/Swing/a.mp3|7|t")}));
}

void TestCollections::insertNeedsAnExistingTable()
{
    MusicTree *navigator = fixture->start();
    // A false result alone is not enough; the insertion must not create the missing table on the
    // way either.
    QVERIFY(!navigator->insertIntoCollection(QStringLiteral("coll_Nowhere"),
                                             {collectionRecord(QStringLiteral("/m/a.mp3"), 0, QStringLiteral("A"))}));
    QVERIFY(!TestLibrary::tableNames().contains(QStringLiteral("coll_Nowhere")));
}

// The track lists hand over records whose first three fields are the row.
void TestCollections::recordsGiveRowsByPosition()
{
    QSqlRecord record;
    // Only the first entry spells out the pair type; the plain braces after it take theirs from
    // it. The fourth field has to be ignored.
    for (const auto &[name, value] : {std::pair<const char *, QVariant>{"filepath", QStringLiteral("/m/a.mp3")},
                                      {"diridx", 4}, {"title", QStringLiteral("A")}, {"extra", 9}}) {
        QSqlField field{QString::fromLatin1(name)};
        field.setValue(value);
        record.append(field);
    }
    const QList<MusicTree::CollectionRow> rows = MusicTree::collectionRowsOf({record});
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].filePath, QStringLiteral("/m/a.mp3"));
    QCOMPARE(rows[0].directoryId, 4);
    QCOMPARE(rows[0].title, QStringLiteral("A"));
}

// A folder of three with one file missing gives two records; a collection
// gives its own order; titles fall back to the file's base name.
void TestCollections::existingFilesAreEncodedInListOrder()
{
    const QString folder = fixture->folder() + QStringLiteral("/Swing");
    QStringList paths;
    for (const char *name : {"a.mp3", "b.mp3", "c.mp3"})
        paths << folder + QLatin1Char('/') + QLatin1String(name);
    // Only a and c are written to disk. b is in the library and in the collection but has no file,
    // so neither list may encode it.
    Fixture::writeFile(paths[0], "x");
    Fixture::writeFile(paths[2], "x");
    for (const QString &path : paths)
        Fixture::addTrack(path);
    TestLibrary::run(QStringLiteral("UPDATE tracks SET title='' WHERE filepath=?"), {paths[2]});
    // The order c, b, a, c differs from the folder's and holds a duplicate, so sorting or merging
    // would show.
    Fixture::createCollection(QStringLiteral("coll_Order"), {paths[2], paths[1], paths[0], paths[2]});
    MusicTree *navigator = fixture->start();
    // The items stand outside the tree and carry only what is read from them: a folder's path in
    // column 0, a collection's table name in column 1.
    QTreeWidgetItem folderItem;
    folderItem.setData(0, Qt::UserRole, folder);
    QTreeWidgetItem collectionItem;
    collectionItem.setData(1, Qt::UserRole, QStringLiteral("coll_Order"));

    QByteArray out;
    QCOMPARE(navigator->tree()->encodeItemTracks(&folderItem, QueryType::Folder, 3, out), 2);
    MusicInfoPayload payload = MusicInfoPayload::fromBytes(out);
    QCOMPARE(payload.source(), navigator->tree());
    QCOMPARE(payload.entries.size(), 2);
    QCOMPARE(payload.entries[0].track.title, QStringLiteral("t"));
    QCOMPARE(payload.entries[1].track.title, QStringLiteral("c"));

    // The buffer still holds the folder's payload and must be replaced, not appended to. The
    // result is 3 although the count passed is 0; c, b, a, c without b leaves c, a, c.
    QCOMPARE(navigator->tree()->encodeItemTracks(&collectionItem, QueryType::Collection, 0, out), 3);
    payload = MusicInfoPayload::fromBytes(out);
    QStringList order;
    for (const MusicInfoPayload::Entry &entry : std::as_const(payload.entries))
        order << entry.track.filePath;
    QCOMPARE(order, QStringList({paths[2], paths[0], paths[2]}));
}

// Stored whole or not at all; the DJ is told why.
void TestCollections::aRefusedQuickCollectionIsTold()
{
    MusicTree *navigator = fixture->start();
    // The first addition creates the table that the trigger below is attached to.
    QVERIFY(navigator->addToQuickCollection({collectionRecord(QStringLiteral("/m/a.mp3"), 0, QStringLiteral("A"))}));
    // The trigger lets B in and refuses C. ABORT undoes only the failing statement, so B
    // disappears only if both insertions share a transaction that is rolled back.
    TestLibrary::run(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON \"coll_Quick Collection\" "
                                    "WHEN NEW.title = 'C' BEGIN SELECT RAISE(ABORT, 'database is locked'); END"));

    QVERIFY(!navigator->addToQuickCollection({collectionRecord(QStringLiteral("/m/b.mp3"), 0, QStringLiteral("B")),
                                              collectionRecord(QStringLiteral("/m/c.mp3"), 0, QStringLiteral("C"))}));

    QCOMPARE(collectionRows(QStringLiteral("coll_Quick Collection")), QStringList(QStringLiteral("/m/a.mp3|0|A")));
    QVERIFY2(fixture->flashTexts().contains(QStringLiteral("database is locked")), qPrintable(fixture->flashTexts()));
}

QTEST_MAIN(TestCollections)
#include "tst_collections.moc"
