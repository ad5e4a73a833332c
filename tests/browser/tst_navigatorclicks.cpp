/*
 * Presses entries of a filled navigator tree with the mouse and checks which signal goes out, with
 * what arguments, and what the navigator remembers as its last query. The usual order is
 * addPanels(), startOnLibrary(), then a ViewStub, so the stub records only what the test itself
 * sets off. Which panels are visible decides which view gets a list, and the stub marks lists as
 * shown so that the next choice can take them into account. Work that opens a dialog starts after
 * the press has returned, so those tests wait for it before they look at the result.
 */
#include "importcheck.h"
#include "modalanswer.h"
#include "navigatorfixture.h"

#include "frame/globals.h"
#include "frame/querytype.h"
#include "browser/musictree.h"
#include "browser/newquerydlg.h"
#include "browser/treewidget.h"
#include "library/dbaccess.h"
#include "library/librarytables.h"
#include "views/collectionview.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using Fixture = NavigatorFixture;

namespace {

// One signal the navigator sent to a view, with its arguments.
struct Call
{
    // The bare name of the signal, without its parameters.
    QString signal;
    // Kept in the order of the signal: title, statement, kind and id for queries, and table or
    // playlist name, kind and id for lists. changeUserQuery has no id, so it leaves three.
    QVariantList arguments;
};

// Stands in for the seven views: records every signal in order.
class ViewStub
{
public:
    // The navigator is the context of the connections, so they end with it. The lambdas hold this
    // object's address, which means that the navigator must not send these signals after the stub
    // is gone.
    explicit ViewStub(MusicTree *navigator)
    {
        // Makes one recorder per signal. The name is held as a pointer, which is fine for string
        // literals because they last as long as the program.
        const auto query = [this](const char *name) {
            return [this, name](const QString &title, const QString &sql, int kind, int id) {
                calls.append({QLatin1String(name), {title, sql, kind, id}});
            };
        };
        // A view that opens a list shows it, and tells the navigator so.
        const auto list = [this, navigator](const char *name, const char *view = nullptr) {
            return [this, navigator, name, view](const QString &table, int kind, int id) {
                calls.append({QLatin1String(name), {table, kind, id}});
                // Without a view name, or when the window has no such dock, the call is just
                // recorded. Otherwise the dock is marked as showing the list, and the tests about
                // taking turns depend on that mark.
                QDockWidget *dock = view ? navigator->window()->findChild<QDockWidget *>(QLatin1String(view)) : nullptr;
                if (dock)
                    Fixture::setShownList(dock, table, kind);
            };
        };
        QObject::connect(navigator, &MusicTree::changeGenreQuery, navigator, query("changeGenreQuery"));
        QObject::connect(navigator, &MusicTree::changeQuery, navigator, query("changeQuery"));
        QObject::connect(navigator, &MusicTree::changeImportQuery, navigator, query("changeImportQuery"));
        // This signal carries three arguments and so can't use the recorder with four parameters
        // above.
        QObject::connect(navigator, &MusicTree::changeUserQuery, navigator,
                         [this](const QString &title, const QString &sql, int kind) {
                             calls.append({QStringLiteral("changeUserQuery"), {title, sql, kind}});
                         });
        QObject::connect(navigator, &MusicTree::openCollectionList, navigator,
                         list("openCollectionList", "Collection2"));
        // No view name is given here, so opening a day doesn't change what the collection views
        // are thought to show.
        QObject::connect(navigator, &MusicTree::openHistoryCollectionList, navigator,
                         list("openHistoryCollectionList"));
        QObject::connect(navigator, &MusicTree::openUserCollectionList, navigator,
                         list("openUserCollectionList", "Collection1"));
    }

    QList<Call> calls;
};

// Clicks at a fixed x, because distance from the left edge decides between opening an entry and
// collapsing its branch; y is the middle of the entry's row.
void press(TreeWidget *tree, QTreeWidgetItem *entry, int x)
{
    // An entry inside a closed parent has an empty rectangle and can't be hit. This also means
    // that the branch is open before the click, so finding it closed afterwards is the work of the
    // click.
    for (QTreeWidgetItem *parent = entry->parent(); parent; parent = parent->parent())
        parent->setExpanded(true);
    // Scrolls first, as the rectangle is in viewport coordinates and a row outside the visible
    // part would be missed.
    tree->scrollToItem(entry);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(x, tree->visualItemRect(entry).center().y()));
}

// Wraps the statement in a subquery, so any SELECT can be counted without touching its columns. A
// statement that fails gives -1, which can't be taken for one that runs and finds nothing.
int rowCount(const QString &statement)
{
    QSqlQuery query(databaseConnection);
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM (%1)").arg(statement)) || !query.next())
        return -1;
    return query.value(0).toInt();
}

// The number in this name also gives the id of the import's root folder, which ties the two tango
// tracks to it in startOnLibrary().
const QString importTable = QStringLiteral("import_200917200000000");

} // namespace

class TestNavigatorClicks : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pressOpensTheEntry_data();
    void pressOpensTheEntry();
    void listsTakeTurnsInTheCollectionViews();
    void everyListGoesToCollection2WhileItIsHidden();
    void lockedSpecialEntriesDoNothing();
    void newCollectionsNeverShareATable();
    void addMusicFromTheTreeSurvivesItsEntry();
    void newSearchJoinsTheBranchAndIsListed_data();
    void newSearchJoinsTheBranchAndIsListed();
    void showTrackInTreeListsItsFolder();
    void showTrackInTreeOfAGoneTrackSays();
    void showFolderOfAFolderNotInTheBranchStops();
    void searchGoesToTheSecondQueryViewWhenShown();
    void renamedPlaylistRetitlesItsList();

private:
    // Panels named as the views the navigator looks at, shown as asked.
    void addPanels(const QStringList &shown);
    // Returns nullptr when the window doesn't appear in time. QVERIFY can't be used inside because
    // it returns without a value, so callers check the result themselves.
    MusicTree *startOnLibrary();

    std::unique_ptr<Fixture> fixture;
    // Row ids of the two playlists, -1 until startOnLibrary() has read them.
    int lateId = -1;
    int earlyId = -1;
};

void TestNavigatorClicks::init()
{
    fixture = std::make_unique<Fixture>();
}

void TestNavigatorClicks::cleanup()
{
    fixture.reset();
}

void TestNavigatorClicks::addPanels(const QStringList &shown)
{
    // All four docks are made in either case, so what the tests vary is whether a panel is hidden,
    // not whether it exists.
    for (const char *name : {"Query2", "Collection2", "Imports_Viewer", "HistoryViewer"}) {
        auto *dock = new QDockWidget(&fixture->window());
        dock->setObjectName(QLatin1String(name));
        fixture->window().addDockWidget(Qt::RightDockWidgetArea, dock);
        // The window isn't shown yet at this point; this settles whether the dock will come up
        // together with it.
        dock->setVisible(shown.contains(QLatin1String(name)));
    }
}

// Two tangos, a rock'n'roll, a waltz with a year in its genre, two tracks
// without a genre (one empty, one NULL); a search, a day, a collection, an
// import and two playlists, one in a folder.
MusicTree *TestNavigatorClicks::startOnLibrary()
{
    // The same number serves as the folder id of the tracks and as the id of the import's root
    // row, so a query for the import finds both tangos.
    const int directory = importBaseNumber(importTable);
    Fixture::addTrack(QStringLiteral("/m/Tango/a.mp3"), QStringLiteral("Tango"), directory);
    Fixture::addTrack(QStringLiteral("/m/Tango/b.mp3"), QStringLiteral("Tango"), directory);
    Fixture::addTrack(QStringLiteral("/m/Rock/c.mp3"), QStringLiteral("Rock'n'Roll"));
    Fixture::addTrack(QStringLiteral("/m/Waltz (1935)/d.mp3"), QStringLiteral("Waltz (1935)"));
    Fixture::addTrack(QStringLiteral("/m/Misc/e.mp3"), QStringLiteral(""));
    Fixture::addTrack(QStringLiteral("/m/Misc/f.mp3"));
    // Counts the genres while the navigator isn't there yet, so its branch has them as soon as it
    // is filled.
    dbAccess->loadGenres();
    // The stored statement contains quotes of its own, so it is bound as a value instead of being
    // written into the INSERT.
    TestLibrary::run(QStringLiteral("INSERT INTO userqueries (name, qtext) VALUES ('Fast', ?), ('Gone', '')"),
                     {QStringLiteral("SELECT dummy,id FROM tracks WHERE genre='Tango'")});
    TestLibrary::run(QStringLiteral("CREATE TABLE history_20_09_17 (id integer primary key, playid integer)"));
    // The name has to be quoted because of its space and brackets.
    TestLibrary::run(QStringLiteral("CREATE TABLE \"coll_Best [2019]\" (id integer primary key, filepath "
                                    "varchar(255), diridx integer, title varchar(255))"));
    Fixture::addImport(importTable, {{directory, -1, QStringLiteral("/m/Tango")}});
    for (const QString &file : {fixture->playlists() + "/Late.m3u", fixture->playlists() + "/Sets/Early.m3u"}) {
        // A playlist row without its file would be dropped when the branch is filled.
        Fixture::writeFile(file);
        // The name is the file name without its last ending, so "/Sets/Early.m3u" is stored as
        // Early; the folder shows only in the path.
        TestLibrary::run(QStringLiteral("INSERT INTO playlists (name, filepath) VALUES (?, ?)"),
                         {QFileInfo(file).completeBaseName(), file});
    }
    lateId = TestLibrary::scalar(QStringLiteral("SELECT id FROM playlists WHERE name='Late'")).toInt();
    earlyId = TestLibrary::scalar(QStringLiteral("SELECT id FROM playlists WHERE name='Early'")).toInt();
    MusicTree *navigator = fixture->start();
    // The search whose row went after the tree was filled.
    TestLibrary::run(QStringLiteral("DELETE FROM userqueries WHERE name='Gone'"));
    fixture->window().resize(900, 700);
    fixture->window().show();
    // Clicks need a window that is on screen with its layout done, so this waits until it is
    // exposed.
    if (!QTest::qWaitForWindowExposed(&fixture->window()))
        return nullptr;
    return navigator;
}

// Rows pair a press with the one call expected from it. An empty signal means no call at all, -1
// in the row count means there is no statement to run, and -1 for the collapsed branch means that
// nothing is to close.
void TestNavigatorClicks::pressOpensTheEntry_data()
{
    QTest::addColumn<int>("branch");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("x");
    QTest::addColumn<QStringList>("shown");
    // The call expected; in its arguments "<sql>" stands for the statement,
    // which must run and give `rows`, and "<id>" for the entry's id.
    QTest::addColumn<QString>("signal");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("collapsed");
    QTest::addColumn<QVariantList>("last");  // type, name, active index

    const QString sql = QStringLiteral("<sql>");
    const QString id = QStringLiteral("<id>");
    const QStringList none;
    const int noBranch = -1;
    // x 12 is the first position that opens a genre. A genre doesn't set the remembered type,
    // which stays None although the signal itself carries QueryType::Genre.
    QTest::newRow("genre at x 12") << int(TreeWidget::Genres) << "Tango" << 12 << none << "changeGenreQuery"
                                   << QVariantList{"Tango", sql, QueryType::Genre, -1} << 2 << noBranch
                                   << QVariantList{QueryType::None, "Tango", "Tango"};
    // One pixel further left the press closes the branch, sends nothing and leaves the remembered
    // query empty.
    QTest::newRow("genre at x 11 collapses") << int(TreeWidget::Genres) << "Tango" << 11 << none << "" << QVariantList{}
                                             << -1 << int(TreeWidget::Genres)
                                             << QVariantList{QueryType::None, "", ""};
    // Two rows are expected, one track with an empty genre and one with NULL. In SQL a comparison
    // with = never matches NULL, so the statement has to ask for it separately.
    QTest::newRow("genre not set: empty and NULL")
        << int(TreeWidget::Genres) << " NOT SET" << 40 << none << "changeGenreQuery"
        << QVariantList{"", sql, QueryType::Genre, -1} << 2 << noBranch
        << QVariantList{QueryType::None, " NOT SET", ""};
    // The quotes must be doubled inside the statement, or it would end after Rock and fail to run,
    // which rowCount() reports as -1.
    QTest::newRow("genre with a quote") << int(TreeWidget::Genres) << "Rock'n'Roll" << 40 << none << "changeGenreQuery"
                                        << QVariantList{"Rock'n'Roll", sql, QueryType::Genre, -1} << 1 << noBranch
                                        << QVariantList{QueryType::None, "Rock'n'Roll", "Rock'n'Roll"};
    // The year in brackets looks like a track count, so the genre must reach the statement whole
    // and not be cut at the bracket.
    QTest::newRow("genre with a year") << int(TreeWidget::Genres) << "Waltz (1935)" << 40 << none
                                       << "changeGenreQuery"
                                       << QVariantList{"Waltz (1935)", sql, QueryType::Genre, -1} << 1 << noBranch
                                       << QVariantList{QueryType::None, "Waltz (1935)", "Waltz (1935)"};
    // A saved statement is passed on exactly as stored and is compared as text here. Even with
    // Query2 on screen a press goes to the first query view; openSearch() chooses differently.
    QTest::newRow("saved search, also with Query2 shown")
        << int(TreeWidget::Searches) << "Fast" << 40 << QStringList{"Query2"} << "changeQuery"
        << QVariantList{"Fast", "SELECT dummy,id FROM tracks WHERE genre='Tango'", QueryType::UserQuery, -1} << -1
        << noBranch << QVariantList{QueryType::UserQuery, "Fast", "Fast"};
    // The entry is still in the tree while its row is gone. The call goes out all the same, with
    // an empty statement.
    QTest::newRow("saved search whose row is gone")
        << int(TreeWidget::Searches) << "Gone" << 40 << none << "changeQuery"
        << QVariantList{"Gone", "", QueryType::UserQuery, -1} << -1 << noBranch
        << QVariantList{QueryType::UserQuery, "Gone", "Gone"};
    QTest::newRow("search at x 5 collapses") << int(TreeWidget::Searches) << "Fast" << 5 << none << ""
                                             << QVariantList{} << -1 << int(TreeWidget::Searches)
                                             << QVariantList{QueryType::None, "", ""};
    // The signal and the remembered name use the table's name, while the active index holds the
    // date that the entry shows.
    QTest::newRow("day, history view shown")
        << int(TreeWidget::History) << "history_20_09_17" << 40 << QStringList{"HistoryViewer"}
        << "openHistoryCollectionList" << QVariantList{"history_20_09_17", QueryType::History, 0} << -1 << noBranch
        << QVariantList{QueryType::History, "history_20_09_17", "17.09.2020"};
    // With the history view hidden the same list goes to the general collection view, with
    // unchanged arguments.
    QTest::newRow("day, history view hidden")
        << int(TreeWidget::History) << "history_20_09_17" << 40 << none << "openCollectionList"
        << QVariantList{"history_20_09_17", QueryType::History, 0} << -1 << noBranch
        << QVariantList{QueryType::History, "history_20_09_17", "17.09.2020"};
    // The table name goes out with its prefix, but the remembered name is the shown one without
    // it.
    QTest::newRow("collection with brackets")
        << int(TreeWidget::Collections) << "coll_Best [2019]" << 40 << none << "openCollectionList"
        << QVariantList{"coll_Best [2019]", QueryType::Collection, 0} << -1 << noBranch
        << QVariantList{QueryType::Collection, "Best [2019]", "Best [2019]"};
    // The entry is looked up by its path, and the last part of that path becomes the title. The
    // two rows are the tangos that carry the import's folder id.
    QTest::newRow("import, import view shown")
        << int(TreeWidget::Imports) << "/m/Tango" << 40 << QStringList{"Imports_Viewer"} << "changeImportQuery"
        << QVariantList{"Tango", sql, QueryType::ImportFolder, -1} << 2 << noBranch
        << QVariantList{QueryType::ImportFolder, "Tango", "Tango"};
    QTest::newRow("import, import view hidden")
        << int(TreeWidget::Imports) << "/m/Tango" << 40 << none << "changeQuery"
        << QVariantList{"Tango", sql, QueryType::ImportFolder, -1} << 2 << noBranch
        << QVariantList{QueryType::ImportFolder, "Tango", "Tango"};
    QTest::newRow("import at x 5 collapses") << int(TreeWidget::Imports) << "/m/Tango" << 5 << none << ""
                                             << QVariantList{} << -1 << int(TreeWidget::Imports)
                                             << QVariantList{QueryType::None, "", ""};
    // The folder lies three levels down, under "/" and "m", and is indented further than a genre,
    // so the press is made at 80 instead of 40.
    QTest::newRow("folder") << int(TreeWidget::Filesystem) << "/m/Waltz (1935)" << 80 << none << "changeQuery"
                            << QVariantList{"Waltz (1935)", sql, QueryType::Folder, -1} << 1 << noBranch
                            << QVariantList{QueryType::Folder, "Waltz (1935)", "Waltz (1935)"};
    QTest::newRow("folder at x 5 collapses") << int(TreeWidget::Filesystem) << "/m/Tango" << 5 << none << ""
                                             << QVariantList{} << -1 << int(TreeWidget::Filesystem)
                                             << QVariantList{QueryType::None, "", ""};
    // At the left edge a playlist does both: the branch closes and the list still opens. The next
    // row shows that a playlist inside a folder opens without closing the branch.
    QTest::newRow("playlist at x 5 collapses and opens")
        << int(TreeWidget::Playlists) << "Late" << 5 << none << "openCollectionList"
        << QVariantList{"Late", QueryType::Playlist, id} << -1 << int(TreeWidget::Playlists)
        << QVariantList{QueryType::Playlist, "Late", "Late"};
    QTest::newRow("playlist in a folder at x 5 opens")
        << int(TreeWidget::Playlists) << "Early" << 5 << none << "openCollectionList"
        << QVariantList{"Early", QueryType::Playlist, id} << -1 << noBranch
        << QVariantList{QueryType::Playlist, "Early", "Early"};
    QTest::newRow("playlist folder opens nothing") << int(TreeWidget::Playlists) << "Sets" << 40 << none << ""
                                                   << QVariantList{} << -1 << noBranch
                                                   << QVariantList{QueryType::None, "", ""};
    // An empty entry name stands for the branch's own row.
    QTest::newRow("branch opens nothing") << int(TreeWidget::Genres) << "" << 40 << none << "" << QVariantList{}
                                          << -1 << noBranch << QVariantList{QueryType::None, "", ""};
}

void TestNavigatorClicks::pressOpensTheEntry()
{
    QFETCH(int, branch);
    QFETCH(QString, entry);
    QFETCH(int, x);
    QFETCH(QStringList, shown);
    QFETCH(QString, signal);
    QFETCH(QVariantList, arguments);
    QFETCH(int, rows);
    QFETCH(int, collapsed);
    QFETCH(QVariantList, last);

    addPanels(shown);
    MusicTree *navigator = startOnLibrary();
    QVERIFY(navigator);
    TreeWidget *tree = navigator->tree();
    QTreeWidgetItem *branchEntry = tree->branch(TreeWidget::Branch(branch));
    // findEntry() searches by the key kept in the roles, such as a path, table name or genre, so
    // labels with counts don't matter.
    QTreeWidgetItem *pressed = entry.isEmpty() ? branchEntry : NavigatorFixture::findEntry(branchEntry, entry);
    QVERIFY(pressed);
    // Connected after the start, so signals sent while the branches are filled aren't counted.
    ViewStub views(navigator);
    press(tree, pressed, x);

    if (signal.isEmpty()) {
        QCOMPARE(views.calls.size(), 0);
    } else {
        // Exactly one call: a press must not be answered by two views, nor by the same view twice.
        QCOMPARE(views.calls.size(), 1);
        const Call &call = views.calls.first();
        QCOMPARE(call.signal, signal);
        QCOMPARE(call.arguments.size(), arguments.size());
        for (int i = 0; i < arguments.size(); ++i) {
            if (arguments.at(i) == QStringLiteral("<sql>")) {
                const QString statement = call.arguments.at(i).toString();
                // The column list is compared in full because the order matters to readers that
                // take values by position; filepath, for one, is column 12.
                QVERIFY2(statement.startsWith(QStringLiteral("SELECT dummy,id,title,artist,comment,genre,rating,"
                                                             "songlen,playcount,album,year,composer,filepath,"
                                                             "lastplayed,bitrate,replaygain,flags,performer FROM "
                                                             "tracks WHERE ")),
                         qPrintable(statement));
                QCOMPARE(rowCount(statement), rows);
            } else if (arguments.at(i) == QStringLiteral("<id>")) {
                QCOMPARE(call.arguments.at(i).toInt(), pressed->data(0, Qt::UserRole).toInt());
                // Checked against the ids read from the database as well. Agreement with the entry
                // alone would also hold if both were 0.
                QVERIFY(call.arguments.at(i).toInt() == lateId || call.arguments.at(i).toInt() == earlyId);
            } else {
                // Compared as text, so integers and QueryType values held in the variants match by
                // their number.
                QCOMPARE(call.arguments.at(i).toString(), arguments.at(i).toString());
            }
        }
    }
    // Uses the branch number as the top-level index, which needs the entries to stand in the order
    // of the enum. Only the branch that should have closed is looked at.
    for (int index = TreeWidget::Searches; index <= TreeWidget::Filesystem; ++index) {
        if (index == collapsed)
            QVERIFY(!tree->topLevelItem(index)->isExpanded());
    }
    if (collapsed != -1)
        QCOMPARE(tree->horizontalScrollBar()->value(), 0);
    QCOMPARE(navigator->lastQueryType, last.at(0).toInt());
    QCOMPARE(navigator->lastQueryName, last.at(1).toString());
    QCOMPARE(navigator->lastActiveIndex, last.at(2).toString());
}

// With "Collection2" shown: A there, B in "Collection1", X replaces B, and A
// pressed again stays in "Collection2".
void TestNavigatorClicks::listsTakeTurnsInTheCollectionViews()
{
    addPanels({QStringLiteral("Collection2")});
    MusicTree *navigator = startOnLibrary();
    QVERIFY(navigator);
    TreeWidget *tree = navigator->tree();
    ViewStub views(navigator);
    // Gives back the signal and first argument of the latest call. A press that sent nothing would
    // return the call before it, which is why the total is checked at the end.
    const auto pressEntry = [&](TreeWidget::Branch branch, const QString &key) {
        press(tree, NavigatorFixture::findEntry(tree->branch(branch), key), 40);
        return views.calls.isEmpty() ? QStringList() : QStringList{views.calls.last().signal,
                                                                   views.calls.last().arguments.first().toString()};
    };
    QCOMPARE(pressEntry(TreeWidget::Playlists, QStringLiteral("Late")),
             (QStringList{"openCollectionList", "Late"}));
    // Collection2 now shows Late, so the next list goes to the other view instead of replacing it.
    QCOMPARE(pressEntry(TreeWidget::Playlists, QStringLiteral("Early")),
             (QStringList{"openUserCollectionList", "Early"}));
    QCOMPARE(pressEntry(TreeWidget::Collections, QStringLiteral("coll_Best [2019]")),
             (QStringList{"openUserCollectionList", "coll_Best [2019]"}));
    // Late is still open in Collection2, so it goes back there. Sending it to Collection1 would
    // show the same list twice.
    QCOMPARE(pressEntry(TreeWidget::Playlists, QStringLiteral("Late")),
             (QStringList{"openCollectionList", "Late"}));
    QCOMPARE(pressEntry(TreeWidget::Collections, QStringLiteral("coll_Best [2019]")),
             (QStringList{"openUserCollectionList", "coll_Best [2019]"}));
    // Five presses and five calls, so none of the answers above was left over from an earlier
    // press.
    QCOMPARE(views.calls.size(), 5);
}

// The counterpart to taking turns: the same kinds of list are pressed, but with Collection2 hidden
// there is no second view to switch to, and all three calls use one signal.
void TestNavigatorClicks::everyListGoesToCollection2WhileItIsHidden()
{
    addPanels({});
    MusicTree *navigator = startOnLibrary();
    QVERIFY(navigator);
    TreeWidget *tree = navigator->tree();
    ViewStub views(navigator);
    press(tree, NavigatorFixture::findEntry(tree->branch(TreeWidget::Playlists), QStringLiteral("Late")), 40);
    press(tree, NavigatorFixture::findEntry(tree->branch(TreeWidget::Playlists), QStringLiteral("Early")), 40);
    press(tree, NavigatorFixture::findEntry(tree->branch(TreeWidget::Collections), QStringLiteral("coll_Best [2019]")), 40);
    QCOMPARE(views.calls.size(), 3);
    for (const Call &call : std::as_const(views.calls))
        QCOMPARE(call.signal, QStringLiteral("openCollectionList"));
}

void TestNavigatorClicks::lockedSpecialEntriesDoNothing()
{
    addPanels({});
    MusicTree *navigator = startOnLibrary();
    QVERIFY(navigator);
    // Locks the tree after it is filled, so the special entries are there to be pressed but must
    // not act.
    navigator->setEditable(false);
    TreeWidget *tree = navigator->tree();
    // Taken before the presses, so a new table is noticed even if no entry or signal comes with
    // it.
    const QStringList tables = TestLibrary::tableNames();
    ViewStub views(navigator);
    for (QTreeWidgetItem *special : {tree->newCollectionItem, tree->newSearchItem})
        press(tree, special, 40);
    // A new search opens its editor only after the press has returned. Without running the event
    // loop for a moment, the checks below would pass before anything could have happened.
    QTest::qWait(50);
    QCOMPARE(views.calls.size(), 0);
    QCOMPARE(TestLibrary::tableNames(), tables);
    // "New Collection" and the one collection from the library.
    QCOMPARE(tree->branch(TreeWidget::Collections)->childCount(), 2);
}

// Two presses within one second: two tables, each entry naming its own.
void TestNavigatorClicks::newCollectionsNeverShareATable()
{
    addPanels({QStringLiteral("Collection2")});
    MusicTree *navigator = startOnLibrary();
    QVERIFY(navigator);
    TreeWidget *tree = navigator->tree();
    ViewStub views(navigator);
    // The names are time stamps of one-second precision, so two quick presses ask for the same
    // name, and the second has to be given another one.
    press(tree, tree->newCollectionItem, 40);
    press(tree, tree->newCollectionItem, 40);

    QTreeWidgetItem *collections = tree->branch(TreeWidget::Collections);
    // "New Collection", the collection from the library and the two new ones, which stand at index
    // 2 and 3.
    QCOMPARE(collections->childCount(), 4);
    static const QRegularExpression stamp(QStringLiteral("^\\d{12}$"));
    QStringList made;
    for (int i = 2; i < 4; ++i) {
        QTreeWidgetItem *entry = collections->child(i);
        QVERIFY2(stamp.match(entry->text(0)).hasMatch(), qPrintable(entry->text(0)));
        // The text and the table behind it must agree, or an entry would open the other one's
        // list.
        QCOMPARE(entry->data(1, Qt::UserRole).toString(), QStringLiteral("coll_") + entry->text(0));
        QVERIFY(entry->flags() & Qt::ItemIsEditable);
        made << entry->data(1, Qt::UserRole).toString();
    }
    QVERIFY(made.first() != made.last());
    // The tables must exist in the database by now, not just be named by the entries.
    for (const QString &table : std::as_const(made))
        QVERIFY2(TestLibrary::tableNames().contains(table), qPrintable(table));
    QCOMPARE(views.calls.size(), 2);
    QCOMPARE(views.calls.at(0).signal, QStringLiteral("openCollectionList"));
    // The first new list occupies Collection2, so the second goes to Collection1 by the same rule
    // as for lists opened by a press.
    QCOMPARE(views.calls.at(1).signal, QStringLiteral("openUserCollectionList"));
    QCOMPARE(views.calls.at(1).arguments, (QVariantList{made.last(), QueryType::Collection, 0}));
    QCOMPARE(navigator->lastQueryName, collections->child(3)->text(0));
}

// "Add Music" rebuilds Imports, deleting the entry that was pressed; the
// press has long returned by then (AddressSanitizer would see a late read).
void TestNavigatorClicks::addMusicFromTheTreeSurvivesItsEntry()
{
    const QString music = fixture->folder() + QStringLiteral("/music");
    // A real audio file is used, so the import has a track to read and finishes the normal way.
    QVERIFY(ImportCheck::copyFixture(QStringLiteral("tango.mp3"), music + QStringLiteral("/tango.mp3")));
    addPanels({});
    MusicTree *navigator = startOnLibrary();
    QVERIFY(navigator);
    dbAccess->setDialogParent(&fixture->window());
    TreeWidget *tree = navigator->tree();
    QSignalSpy added(navigator, &MusicTree::signal_musicAdded);
    bool finished = false;
    // The handler stores its answer as well as returning it, so the wait below can tell that the
    // dialogs were completed. It has to be in place before the event loop runs again.
    ModalAnswer chooseThenFinish(
        [&](QWidget *modal) { return finished = ImportCheck::chooseFolderThenFinish(modal, music); });
    QTreeWidgetItem *addMusic = tree->addMusicItem;
    press(tree, addMusic, 5);
    // Nothing may have been added yet: the import is started from the event loop and not from
    // inside the mouse handler, whose entry it deletes.
    QCOMPARE(added.size(), 0);
    // Runs the event loop for up to 20 seconds until both the dialogs are done and the signal has
    // come exactly once.
    QTRY_VERIFY_WITH_TIMEOUT(finished && added.size() == 1, 20000);
    // The tree's pointer is read afresh. The local addMusic still holds the address of the deleted
    // entry and isn't used after the press.
    QVERIFY(tree->addMusicItem != nullptr);
    // The new import stands ahead of Tango because its table has the later time.
    QCOMPARE(Fixture::childTexts(tree->branch(TreeWidget::Imports)),
             (QStringList{"Add Music", "music", "Tango"}));
}

// Ok sends the new search to the first query view, or to the second when Query2 is shown; Cancel
// sends nothing.
void TestNavigatorClicks::newSearchJoinsTheBranchAndIsListed_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("signal");

    QTest::newRow("Ok, Query2 hidden") << "pbOk" << QStringList{} << "changeQuery";
    QTest::newRow("Ok, Query2 shown") << "pbOk" << QStringList{"Query2"} << "changeUserQuery";
    QTest::newRow("Cancel") << "pbCancel" << QStringList{} << "";
}

void TestNavigatorClicks::newSearchJoinsTheBranchAndIsListed()
{
    QFETCH(QString, button);
    QFETCH(QStringList, shown);
    QFETCH(QString, signal);

    addPanels(shown);
    MusicTree *navigator = startOnLibrary();
    QVERIFY(navigator);
    TreeWidget *tree = navigator->tree();
    ViewStub views(navigator);
    QSignalSpy keyboard(navigator, &MusicTree::signal_typingDialogOpens);
    bool answered = false;
    ModalAnswer fillAndClose([&](QWidget *modal) {
        auto *editor = qobject_cast<NewQueryDlg *>(modal);
        // Some other modal window isn't the editor; false leaves it alone, and the handler has not
        // done its work yet.
        if (!editor)
            return false;
        editor->findChild<QLineEdit *>(QStringLiteral("leTitle"))->setText(QStringLiteral("Canción"));
        editor->findChild<QLineEdit *>(QStringLiteral("leQname"))->setText(QStringLiteral("Songs"));
        // Clicking closes the editor just as a user would, so saving or discarding is left to the
        // dialog itself.
        editor->findChild<QPushButton *>(button)->click();
        answered = true;
        return true;
    });
    press(tree, tree->newSearchItem, 40);
    // The press is over before the editor opens, so the mouse handler is never held up by a modal
    // dialog.
    QVERIFY(!answered);
    QTRY_VERIFY(answered);
    // Announced once whenever the editor opens, for Cancel too, as it comes before the answer is
    // known.
    QCOMPARE(keyboard.size(), 1);
    QTreeWidgetItem *searches = tree->branch(TreeWidget::Searches);
    if (signal.isEmpty()) {
        // "New Search", Fast and Gone; the last still has its entry although its row was deleted.
        QCOMPARE(searches->childCount(), 3);
        QCOMPARE(views.calls.size(), 0);
        return;
    }
    QCOMPARE(searches->childCount(), 4);
    QTreeWidgetItem *entry = searches->child(3);
    QCOMPARE(entry->text(0), QStringLiteral("Songs"));
    const int id = entry->data(0, Qt::UserRole).toInt();
    // Reads the name back through the entry's id, which shows that the search was stored and that
    // the entry points to its row.
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT name FROM userqueries WHERE id=?"), {id}).toString(),
             QStringLiteral("Songs"));
    QCOMPARE(entry->flags(), Qt::ItemIsEnabled);
    QCOMPARE(views.calls.size(), 1);
    QCOMPARE(views.calls.first().signal, signal);
    // The two possible signals differ only in the id at the end, so the first three arguments can
    // be checked in the same way for both.
    QCOMPARE(views.calls.first().arguments.at(0).toString(), QStringLiteral("Songs"));
    // 0 means that the statement built from the form runs and finds no track; a faulty one would
    // give -1.
    QCOMPARE(rowCount(views.calls.first().arguments.at(1).toString()), 0);
    QCOMPARE(views.calls.first().arguments.at(2).toInt(), QueryType::UserQuery);
    QCOMPARE(navigator->lastQueryType, QueryType::UserQuery);
    QCOMPARE(navigator->lastQueryName, QStringLiteral("Songs"));
    // The active index names the entry that was pressed, not the search that came out of it.
    QCOMPARE(navigator->lastActiveIndex, QStringLiteral("New Search"));
}

void TestNavigatorClicks::showTrackInTreeListsItsFolder()
{
    addPanels({});
    MusicTree *navigator = startOnLibrary();
    QVERIFY(navigator);
    const int track = TestLibrary::scalar(QStringLiteral("SELECT id FROM tracks WHERE filepath='/m/Rock/c.mp3'")).toInt();
    TreeWidget *tree = navigator->tree();
    // The branches are closed first, so finding Filesystem open at the end shows that the call
    // opened it.
    tree->collapseAll();
    ViewStub views(navigator);
    navigator->showTrackInTree(track);
    QCOMPARE(views.calls.size(), 1);
    QCOMPARE(views.calls.first().signal, QStringLiteral("changeQuery"));
    QCOMPARE(views.calls.first().arguments.at(0).toString(), QStringLiteral("Rock"));
    QCOMPARE(views.calls.first().arguments.at(2).toInt(), QueryType::Folder);
    // Unlike a press on the folder, which sends -1, this passes the track's id along with the
    // folder's query.
    QCOMPARE(views.calls.first().arguments.at(3).toInt(), track);
    QCOMPARE(rowCount(views.calls.first().arguments.at(1).toString()), 1);
    QCOMPARE(tree->currentItem()->data(0, Qt::UserRole).toString(), QStringLiteral("/m/Rock"));
    QVERIFY(tree->branch(TreeWidget::Filesystem)->isExpanded());
}

// No row has this id, so there is no path to look for: the user is told so, and no query goes out.
void TestNavigatorClicks::showTrackInTreeOfAGoneTrackSays()
{
    addPanels({});
    MusicTree *navigator = startOnLibrary();
    QVERIFY(navigator);
    ViewStub views(navigator);
    // Must be there before the call, because a message box doesn't return until somebody answers
    // it.
    ModalAnswer answer(QMessageBox::Ok);
    navigator->showTrackInTree(4711);
    QCOMPARE(answer.title, QStringLiteral("Show track in Tree"));
    QCOMPARE(answer.text, QStringLiteral("Track not found in database , deleted?"));
    QCOMPARE(views.calls.size(), 0);
}

// A folder imported after the branch was filled: nothing is selected or
// listed, and nothing is asked.
void TestNavigatorClicks::showFolderOfAFolderNotInTheBranchStops()
{
    addPanels({});
    MusicTree *navigator = startOnLibrary();
    QVERIFY(navigator);
    // The row exists but the tree was filled earlier, so the path is found while the folder's
    // entry isn't. This is a different case from a track that is gone, and it brings up no
    // message.
    const int late = Fixture::addTrack(QStringLiteral("/m/Later/g.mp3"));
    TreeWidget *tree = navigator->tree();
    QTreeWidgetItem *current = tree->currentItem();
    ViewStub views(navigator);
    ModalAnswer answer(QMessageBox::Ok);
    navigator->showTrackInTree(late);
    // Gives a delayed message box the time to appear, so the empty title below means that there
    // was none.
    QTest::qWait(50);
    QVERIFY(answer.title.isEmpty());
    QCOMPARE(views.calls.size(), 0);
    QCOMPARE(tree->currentItem(), current);
}

void TestNavigatorClicks::searchGoesToTheSecondQueryViewWhenShown()
{
    addPanels({QStringLiteral("Query2")});
    MusicTree *navigator = startOnLibrary();
    QVERIFY(navigator);
    ViewStub views(navigator);
    // Visibility is asked at the time of each call: the same search goes to the second view first
    // and, once that is hidden, to the first.
    navigator->openSearch(QStringLiteral("Similar"), QStringLiteral("SELECT 1"), QueryType::UserQuery);
    fixture->window().findChild<QDockWidget *>(QStringLiteral("Query2"))->hide();
    navigator->openSearch(QStringLiteral("Similar"), QStringLiteral("SELECT 1"), QueryType::UserQuery);
    QCOMPARE(views.calls.size(), 2);
    QCOMPARE(views.calls.at(0).signal, QStringLiteral("changeUserQuery"));
    QCOMPARE(views.calls.at(0).arguments, (QVariantList{"Similar", "SELECT 1", QueryType::UserQuery}));
    QCOMPARE(views.calls.at(1).signal, QStringLiteral("changeQuery"));
    // The signal for the first view has an id at the end, and openSearch() fills it with -1
    // because no track is meant.
    QCOMPARE(views.calls.at(1).arguments, (QVariantList{"Similar", "SELECT 1", QueryType::UserQuery, -1}));
}

// The list panel that shows a playlist takes its new name at once, and
// keeps it over restarts.
void TestNavigatorClicks::renamedPlaylistRetitlesItsList()
{
    // A real view takes the place of the stub here, since the test is about its title. It is added
    // before the navigator starts, as the plain panels are elsewhere.
    CollectionView *shown = fixture->addCollectionView(QStringLiteral("Collection2"));
    MusicTree *navigator = startOnLibrary();
    QVERIFY(navigator);
    // The empty playlist is filled with one track of the library before it is opened.
    Fixture::writeFile(fixture->playlists() + "/Late.m3u", "/m/Tango/a.mp3\n");
    TreeWidget *tree = navigator->tree();
    press(tree, NavigatorFixture::findEntry(tree->branch(TreeWidget::Playlists), QStringLiteral("Late")), 40);
    QCOMPARE(shown->windowTitle(), QStringLiteral(" Playlist: Late"));

    // Setting the text sends the tree's itemChanged signal, the same way an edit in place ends, so
    // this goes through the navigator's handling of a rename.
    NavigatorFixture::findEntry(tree->branch(TreeWidget::Playlists), QStringLiteral("Late"))
        ->setText(0, QStringLiteral("Abend Eins"));
    QCOMPARE(shown->windowTitle(), QStringLiteral(" Playlist: Abend Eins"));
    QCOMPARE(shown->listName(), QStringLiteral("Abend Eins"));
    // The id stays the same; a rename must not turn the list into another playlist.
    QCOMPARE(shown->listId(), lateId);
    // The second round starts from what the first restart saved, so an old name written back on
    // closing would show up there.
    for (int start = 0; start < 2; ++start) {
        fixture->restart();
        // The panel is looked up again after the restart; the earlier pointer belongs to the run
        // before.
        shown = fixture->collectionView(QStringLiteral("Collection2"));
        QCOMPARE(shown->windowTitle(), QStringLiteral(" Playlist: Abend Eins"));
    }
}

// As the class is declared in this .cpp file, its moc file is included after it.
QTEST_MAIN(TestNavigatorClicks)
#include "tst_navigatorclicks.moc"
