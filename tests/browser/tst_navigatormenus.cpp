/*
 * Drives the navigator's context menus and in-place renames and checks that tree entries, database
 * rows, files on disk and emitted signals agree afterwards. Tests usually call startOnLibrary for
 * a known library, find an item with entry, and pass it with a menu code to runMenuCode; one test
 * goes through a real right click instead. A rename is started by setText on an item. A dialog
 * holds up the call that opens it, so its ModalAnswer is created beforehand. Several tests restart
 * the fixture to prove that the library and the files alone give the same tree again.
 */
#include "modalanswer.h"
#include "navigatorfixture.h"

#include "frame/globals.h"
#include "frame/musicinfopayload.h"
#include "frame/querytype.h"
#include "browser/musictree.h"
#include "browser/treewidget.h"
#include "library/librarytables.h"
#include "library/playlistfile.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>
#include <vector>

using Fixture = NavigatorFixture;

namespace {

// startOnLibrary derives the directory ids from this name through importBaseNumber, so the name
// has to keep the form that function reads.
const QString importTable = QStringLiteral("import_200917200000000");

// "caption=code" per entry; a disabled entry ends in "-".
QStringList menuEntries(MusicTree *navigator, QTreeWidgetItem *item)
{
    // The caller owns the menu, hence the unique_ptr. Building it is not free of effects: it can
    // make the navigator forget a cut playlist, which cutIsForgottenWithItsEntryOrAnotherMenu
    // relies on. An item without a menu gives an empty list.
    std::unique_ptr<QMenu> menu(navigator->buildContextMenu(item));
    QStringList entries;
    if (!menu)
        return entries;
    for (const QAction *action : menu->actions())
        entries << action->text() + QLatin1Char('=') + action->data().toString()
                       + (action->isEnabled() ? QString() : QStringLiteral("-"));
    return entries;
}

// Reads the first column of each row as text, in the order the statement gives. A NULL comes out
// as an empty string, so statements that care about it use ifnull.
QStringList column(const QString &statement)
{
    QStringList values;
    QSqlQuery query = TestLibrary::run(statement);
    while (query.next())
        values << query.value(0).toString();
    return values;
}

// The signals a navigator emits that open or show a view, each as
// "name(arguments)"; a track statement stands as the files it selects.
class ViewSignals
{
public:
    // Recording begins with construction, so the object has to be created after startOnLibrary, or
    // signals from the start would be counted too.
    explicit ViewSignals(MusicTree *navigator)
    {
        watch(navigator, &MusicTree::changeQuery, "changeQuery");
        watch(navigator, &MusicTree::changeUserQuery, "changeUserQuery");
        watch(navigator, &MusicTree::changeImportQuery, "changeImportQuery");
        watch(navigator, &MusicTree::openCollectionList, "openCollectionList");
        watch(navigator, &MusicTree::openUserCollectionList, "openUserCollectionList");
        watch(navigator, &MusicTree::openHistoryCollectionList, "openHistoryCollectionList");
        watch(navigator, &MusicTree::signal_showExtraCollection, "showExtraCollection");
        watch(navigator, &MusicTree::signal_showHistoryView, "showHistoryView");
        watch(navigator, &MusicTree::signal_showImportsView, "showImportsView");
    }

    QStringList emitted() const
    {
        // The calls are grouped by signal in the order of the watch lines above, not by the time
        // they were emitted. A test that cares about the order between two signals has to connect
        // to both itself.
        QStringList calls;
        for (const auto &[name, spy] : spies) {
            for (const QList<QVariant> &arguments : *spy) {
                QStringList texts;
                for (const QVariant &argument : arguments)
                    texts << filesOrText(argument.toString());
                calls << name + "(" + texts.join(",") + ")";
            }
        }
        return calls;
    }

private:
    // A template, because the watched signals have different parameter lists. The spy is held by
    // pointer, so it keeps its place in memory while the vector grows.
    template<typename Signal>
    void watch(MusicTree *navigator, Signal signal, const char *name)
    {
        spies.emplace_back(QString::fromLatin1(name), std::make_unique<QSignalSpy>(navigator, signal));
    }

    static QString filesOrText(const QString &text)
    {
        // Other texts, such as the "SELECT 1" of the search Fast, pass through as they are. A
        // track statement is run as a subquery and sorted by path, so the expected text does not
        // depend on the order in which the navigator selects.
        if (!text.startsWith(QLatin1String("SELECT dummy")))
            return text;
        return "[" + column("SELECT filepath FROM (" + text + ") ORDER BY filepath").join(" ") + "]";
    }

    std::vector<std::pair<QString, std::unique_ptr<QSignalSpy>>> spies;
};

} // namespace

class TestNavigatorMenus : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void menuOfEachEntry_data();
    void menuOfEachEntry();
    void showEntriesOpenTheirViews_data();
    void showEntriesOpenTheirViews();
    void editQueryRenamesAndLists_data();
    void editQueryRenamesAndLists();
    void remapImportMovesItsTracks_data();
    void remapImportMovesItsTracks();
    void failedTableRenameChangesNothing();
    void rightClickRunsTheChosenEntry();
    void cutIsForgottenWithItsEntryOrAnotherMenu();
    void insertMovesTheCutPlaylist_data();
    void insertMovesTheCutPlaylist();
    void removePlaylistForgetsOnlyTracksWhoseFolderIsThere();
    void deleteFolderMatchesItsPathAsPlainText_data();
    void deleteFolderMatchesItsPathAsPlainText();
    void rootIsNeverDeletedAndAnImportGoesWhole();
    void createFolderMakesItsDirectory();
    void searchAndDayDeleteButNeverToday();
    void collectionRenames_data();
    void collectionRenames();
    void collectionsDeletedInOneSecondKeepApart();
    void playlistAndFolderRenameTwice();
    void renamedPlaylistKeepsItsSuffix_data();
    void renamedPlaylistKeepsItsSuffix();
    void playlistNameAndFileChangeTogether_data();
    void playlistNameAndFileChangeTogether();
    void playlistFolderRenamesWholeOrTold_data();
    void playlistFolderRenamesWholeOrTold();
    void refusedRenamesKeepTheOldName_data();
    void refusedRenamesKeepTheOldName();
    void globalReplaceMarksMissingThenReloads();
    void savingAndCopyingRunFromTheirMenus();

private:
    MusicTree *startOnLibrary();
    // The key is what NavigatorFixture::findEntry looks for below the branch; the tests use texts,
    // table names, paths and row ids. An empty key gives the branch's own top item.
    QTreeWidgetItem *entry(int branch, const QString &key) const;

    std::unique_ptr<Fixture> fixture;
    // Name of the current day's history table. startOnLibrary sets it, so it is empty before that
    // call.
    QString today;
};

void TestNavigatorMenus::init()
{
    fixture = std::make_unique<Fixture>();
}

void TestNavigatorMenus::cleanup()
{
    fixture.reset();
    // This switch is global and menuOfEachEntry turns it off. Resetting it here also covers a data
    // row that fails halfway, which would otherwise leave the following tests locked.
    editEnabled = true;
}

QTreeWidgetItem *TestNavigatorMenus::entry(int branch, const QString &key) const
{
    // The branch constants of TreeWidget serve directly as indexes of the top level items.
    QTreeWidgetItem *root = fixture->navigator()->tree()->topLevelItem(branch);
    return key.isEmpty() ? root : NavigatorFixture::findEntry(root, key);
}

// A search, an old day and today, two collections, an import with a
// sub-directory, folders Disc1, Disc10 and "a_b%", two playlists, one in a
// folder.
MusicTree *TestNavigatorMenus::startOnLibrary()
{
    // The import's top directory gets this number and its two sub-directories the next two. All
    // five tracks are attached to the top directory's number, whatever folder their path names.
    const int directory = importBaseNumber(importTable);
    // The paths are chosen to trip careless matching. "/m/Disc1" is the beginning of "/m/Disc10",
    // and read as a LIKE pattern "/m/a_b%" would also match "/m/aXbY", because "_" stands for one
    // character and "%" for any number of them.
    for (const char *file : {"/m/Disc1/a.mp3", "/m/Disc1/sub/b.mp3", "/m/Disc10/c.mp3", "/m/a_b%/d.mp3",
                             "/m/aXbY/e.mp3"})
        Fixture::addTrack(QLatin1String(file), QString(), directory);
    TestLibrary::run(QStringLiteral("INSERT INTO userqueries (name, qtext) VALUES ('Fast', 'SELECT 1')"));
    today = historyTableName(QDate::currentDate());
    // IF NOT EXISTS lets the call succeed when the table for today is already there.
    for (const QString &day : {QStringLiteral("history_20_09_17"), today})
        TestLibrary::run(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (id integer primary key, playid integer)").arg(day));
    // One name holds a space and brackets, so the statements that touch it need the quoting of
    // quotedTableName.
    for (const char *table : {"coll_Best [2019]", "coll_Second"})
        TestLibrary::run(QStringLiteral("CREATE TABLE %1 (id integer primary key, filepath varchar(255), "
                                        "diridx integer, title varchar(255))")
                             .arg(quotedTableName(QLatin1String(table))));
    Fixture::addImport(importTable, {{directory, -1, QStringLiteral("/m")},
                                     {directory + 1, directory, QStringLiteral("/m/Disc1")},
                                     {directory + 2, directory, QStringLiteral("/m/Disc10")}});
    // A playlist needs both a file and a row. The row's name is the file's name without its
    // suffix, a rule the rename tests check again after each change.
    for (const QString &file : {fixture->playlists() + "/Late.m3u", fixture->playlists() + "/Sets/Early.m3u"}) {
        Fixture::writeFile(file);
        TestLibrary::run(QStringLiteral("INSERT INTO playlists (name, filepath) VALUES (?, ?)"),
                         {QFileInfo(file).completeBaseName(), file});
    }
    // The start comes last, so that the branches are built from everything written above.
    return fixture->start();
}

void TestNavigatorMenus::menuOfEachEntry_data()
{
    QTest::addColumn<int>("branch");
    QTest::addColumn<QString>("key");  // empty: the branch's root
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QStringList>("entries");

    // The number behind "=" is the code the menu entry carries. One code can serve several kinds
    // of item: 2 deletes a search, a playlist, a day, a collection or an import, and the item
    // decides which.
    const QStringList none;
    const QString show = QStringLiteral("Show in separate table=11");
    QTest::newRow("search") << int(TreeWidget::Searches) << "Fast" << false
                            << QStringList{show, "Edit Query=10", "Delete Query=2"};
    // A locked navigator drops the entries that edit or delete and keeps those that merely show or
    // queue.
    QTest::newRow("search locked") << int(TreeWidget::Searches) << "Fast" << true << QStringList{show};
    QTest::newRow("New Search") << int(TreeWidget::Searches) << "New Search" << false << none;
    QTest::newRow("Searches root") << int(TreeWidget::Searches) << "" << false << none;
    QTest::newRow("playlist") << int(TreeWidget::Playlists) << "Late" << false
                              << QStringList{show, "Queue into Player=1", "Edit Playlist=17", "Remove Playlist=2", "Cut=24"};
    QTest::newRow("playlist locked") << int(TreeWidget::Playlists) << "Late" << true
                                     << QStringList{show, "Queue into Player=1", "Edit Playlist=17"};
    QTest::newRow("playlist folder") << int(TreeWidget::Playlists) << "Sets" << false
                                     << QStringList{"Create Folder=23", "Create empty Playlist=6", "Remove Folder=2"};
    QTest::newRow("playlist folder locked") << int(TreeWidget::Playlists) << "Sets" << true << none;
    QTest::newRow("Import Playlist") << int(TreeWidget::Playlists) << "Import Playlist" << false << none;
    QTest::newRow("old day") << int(TreeWidget::History) << "history_20_09_17" << false
                             << QStringList{show, "Delete History=2"};
    QTest::newRow("old day locked") << int(TreeWidget::History) << "history_20_09_17" << true << QStringList{show};
    // The data rows are made before the library exists, so the day's table name is not known yet.
    // The test replaces "<today>" with it after startOnLibrary.
    QTest::newRow("today") << int(TreeWidget::History) << "<today>" << false << QStringList{show};
    QTest::newRow("collection") << int(TreeWidget::Collections) << "coll_Best [2019]" << false
                                << QStringList{show, "Delete Collection=2", "Copy Collection=21"};
    QTest::newRow("collection locked") << int(TreeWidget::Collections) << "coll_Best [2019]" << true
                                       << QStringList{show};
    QTest::newRow("New Collection") << int(TreeWidget::Collections) << "New Collection" << false << none;
    QTest::newRow("Imports root") << int(TreeWidget::Imports) << "" << false
                                  << QStringList{"Replace Path globally=22"};
    QTest::newRow("Imports root locked") << int(TreeWidget::Imports) << "" << true << none;
    QTest::newRow("Add Music") << int(TreeWidget::Imports) << "Add Music" << false << none;
    // Remapping is offered on the import's top entry alone; the sub-directory in the next row has
    // no such entry.
    QTest::newRow("import") << int(TreeWidget::Imports) << "m" << false
                            << QStringList{show, "Delete this Import=2", "Remap Import Path=14"};
    QTest::newRow("import sub-directory") << int(TreeWidget::Imports) << "Disc10" << false
                                          << QStringList{show, "Delete this Import=2"};
    QTest::newRow("import locked") << int(TreeWidget::Imports) << "m" << true << QStringList{show};
    QTest::newRow("folder") << int(TreeWidget::Filesystem) << "/m/Disc10" << false
                            << QStringList{show, "Queue into Player=1", "Set as new Collection=19", "Save as Playlist=6",
                                          "Delete from Database=3"};
    // Here the locked entry stays in the menu but is disabled, shown by the "-" at the end,
    // whereas other menus leave theirs out.
    QTest::newRow("folder locked") << int(TreeWidget::Filesystem) << "/m/Disc10" << true
                                   << QStringList{show, "Queue into Player=1", "Set as new Collection=19", "Save as Playlist=6",
                                                  "Delete from Database=3-"};
    QTest::newRow("genre") << int(TreeWidget::Genres) << "" << false << none;
}

void TestNavigatorMenus::menuOfEachEntry()
{
    QFETCH(int, branch);
    QFETCH(QString, key);
    QFETCH(bool, locked);
    QFETCH(QStringList, entries);
    MusicTree *navigator = startOnLibrary();
    QTreeWidgetItem *item = entry(branch, key == QLatin1String("<today>") ? today : key);
    QVERIFY(item);
    // Set after the start and before the menu is built, because the menu reads the switch while it
    // is being put together.
    editEnabled = !locked;
    QCOMPARE(menuEntries(navigator, item), entries);
    // Asked directly and not through menuEntries, which would turn a missing menu and an empty one
    // into the same list.
    QCOMPARE(navigator->buildContextMenu(nullptr), nullptr);
}

// Removing the folder also removes the imports its playlists emptied.
void TestNavigatorMenus::showEntriesOpenTheirViews_data()
{
    QTest::addColumn<int>("branch");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("emitted");
    QTest::addColumn<int>("remembered");  // the kind of list remembered afterwards

    // Kinds with this value leave the remembered list alone. The day, the import and the folder
    // are the ones that change it.
    const int none = QueryType::None;
    QTest::newRow("search") << int(TreeWidget::Searches) << "Fast"
                            << QStringList{"changeUserQuery(Fast,SELECT 1,1005)"} << none;
    QTest::newRow("playlist") << int(TreeWidget::Playlists) << "Late"
                              << QStringList{"showExtraCollection(Late,1001,1)"} << none;
    QTest::newRow("day") << int(TreeWidget::History) << "history_20_09_17"
                         << QStringList{"openHistoryCollectionList(history_20_09_17,1003,0)", "showHistoryView()"}
                         << int(QueryType::History);
    QTest::newRow("collection") << int(TreeWidget::Collections) << "coll_Best [2019]"
                                << QStringList{"showExtraCollection(coll_Best [2019],1002,0)"} << none;
    // The files stand in byte order: "/m/Disc1/" before "/m/Disc10" because "/" sorts before "0",
    // and "aXbY" before "a_b%" because "X" sorts before "_".
    QTest::newRow("import")
        << int(TreeWidget::Imports) << "m"
        << QStringList{"changeImportQuery(m,[/m/Disc1/a.mp3 /m/Disc1/sub/b.mp3 /m/Disc10/c.mp3 /m/aXbY/e.mp3 "
                       "/m/a_b%/d.mp3],1007,-1)",
                       "showImportsView()"}
        << int(QueryType::ImportFolder);
    QTest::newRow("folder a_b% only itself") << int(TreeWidget::Filesystem) << "/m/a_b%"
                                             << QStringList{"changeImportQuery(a_b%,[/m/a_b%/d.mp3],1008,-1)",
                                                            "showImportsView()"}
                                             << int(QueryType::Folder);
}

// "Show in separate table" opens the entry in the view its kind has; the
// statements handed on select the entry's tracks.
void TestNavigatorMenus::showEntriesOpenTheirViews()
{
    QFETCH(int, branch);
    QFETCH(QString, key);
    QFETCH(QStringList, emitted);
    QFETCH(int, remembered);
    MusicTree *navigator = startOnLibrary();
    // Cleared first, so that a value found afterwards can only come from the menu entry and not
    // from the start.
    navigator->lastQueryType = QueryType::None;
    const ViewSignals views(navigator);
    QTreeWidgetItem *item = entry(branch, key);
    navigator->runMenuCode(item, MusicTree::ShowSeparately);
    QCOMPARE(views.emitted(), emitted);
    QCOMPARE(navigator->lastQueryType, remembered);
    // The name of the remembered list is compared just where a list is remembered at all.
    if (remembered != QueryType::None)
        QCOMPARE(navigator->lastActiveIndex, item->text(0));
}

// The statement of the search stays "SELECT 1" in both rows; what changes is the name handed on
// with it.
void TestNavigatorMenus::editQueryRenamesAndLists_data()
{
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("name");  // the search's name afterwards
    QTest::addColumn<QStringList>("emitted");
    QTest::newRow("Ok") << true << "Fast [2]" << QStringList{"changeQuery(Fast [2],SELECT 1,1005,-1)"};
    QTest::newRow("Cancel") << false << "Fast" << QStringList{};
}

// An accepted edit renames the entry and lists the search (in Query1 while
// Query2 is hidden); a cancelled one changes nothing.
void TestNavigatorMenus::editQueryRenamesAndLists()
{
    QFETCH(bool, accepted);
    QFETCH(QString, name);
    QFETCH(QStringList, emitted);
    MusicTree *navigator = startOnLibrary();
    const ViewSignals views(navigator);
    QTreeWidgetItem *search = entry(TreeWidget::Searches, "Fast");
    {
        // The answer has to be in place before runMenuCode, because that call does not return
        // until the dialog is closed. The block ends the answer's life before the results are
        // checked.
        ModalAnswer edit([&](QWidget *modal) {
            // The new name is typed in the cancelled case as well, which proves that Cancel throws
            // away what was entered.
            modal->findChild<QLineEdit *>("leQname")->setText("Fast [2]");
            modal->findChild<QPushButton *>(accepted ? "pbOk" : "pbCancel")->click();
            return true;
        });
        navigator->runMenuCode(search, MusicTree::EditSearch);
    }
    // The entry and the row are compared with the same name, so neither can change without the
    // other.
    QCOMPARE(search->text(0), name);
    QCOMPARE(TestLibrary::scalar("SELECT name FROM userqueries").toString(), name);
    QCOMPARE(views.emitted(), emitted);
    if (accepted)
        QCOMPARE(navigator->lastQueryName, name);
}

void TestNavigatorMenus::remapImportMovesItsTracks_data()
{
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("root");  // the import's root afterwards
    QTest::addColumn<QStringList>("signalsSeen");
    QTest::newRow("remapped") << true << "/n" << QStringList{"cortinas", "views"};
    QTest::newRow("closed") << false << "/m" << QStringList{};
}

// An accepted remap moves the import's tracks and rows; the branches show
// the new paths, then the cortinas and the views reload.
void TestNavigatorMenus::remapImportMovesItsTracks()
{
    QFETCH(bool, accepted);
    QFETCH(QString, root);
    QFETCH(QStringList, signalsSeen);
    MusicTree *navigator = startOnLibrary();
    // Both signals write into one list, because their order matters: the cortinas have to come
    // before the views. Two separate spies would show the counts but not the order.
    QStringList seen;
    QObject::connect(navigator, &MusicTree::signal_pathsRemapped, navigator, [&] { seen << "cortinas"; });
    QObject::connect(navigator, &MusicTree::signal_updateAllViews, navigator, [&] { seen << "views"; });
    {
        ModalAnswer remap([&](QWidget *modal) {
            // The unaccepted case rejects the dialog itself, as closing its window would, without
            // filling in a path.
            if (!accepted) {
                qobject_cast<QDialog *>(modal)->reject();
                return true;
            }
            modal->findChild<QLineEdit *>("leNewPath")->setText("/n");
            modal->findChild<QPushButton *>("pbRemap")->click();
            return true;
        });
        navigator->runMenuCode(entry(TreeWidget::Imports, "m"), MusicTree::RemapImport);
    }
    QCOMPARE(seen, signalsSeen);
    // The parent id -1 picks out the row of the import's top directory, whose name is the full
    // path.
    QCOMPARE(TestLibrary::scalar("SELECT name FROM " + quotedTableName(importTable) + " WHERE pdirid=-1").toString(),
             root);
    // The scalar is the first row of the sorted list, so this looks at the track in Disc1 and
    // expects its path under the new root with the rest unchanged.
    QCOMPARE(TestLibrary::scalar("SELECT filepath FROM tracks ORDER BY filepath").toString(), root + "/Disc1/a.mp3");
    // The entry's text lacks the leading slash: "/n" is listed as "n". The full path is in the
    // item's user data, checked two lines below.
    QTreeWidgetItem *import = entry(TreeWidget::Imports, root.mid(1));
    QVERIFY(import);
    QCOMPARE(import->data(0, Qt::UserRole).toString(), root);
    QVERIFY(entry(TreeWidget::Filesystem, root + "/Disc1"));
}

// A table the library cannot rename (here: a view elsewhere in the library
// names a table that is gone, so every rename fails) keeps its collection:
// the entry stays, nothing is queued for dropping, the old name comes back.
void TestNavigatorMenus::failedTableRenameChangesNothing()
{
    MusicTree *navigator = startOnLibrary();
    // Created after the start, so that just the renames of this test run into it.
    TestLibrary::run(QStringLiteral("CREATE VIEW broken AS SELECT * FROM nosuch"));
    QTreeWidgetItem *best = entry(TreeWidget::Collections, "coll_Best [2019]");
    // This panel shows the collection and would be emptied by a successful deletion. The spy must
    // therefore stay silent when the deletion stops.
    Fixture::setShownList(fixture->addPanel("Collection2"), QStringLiteral("coll_Best [2019]"), QueryType::Collection);
    QSignalSpy emptied(navigator, &MusicTree::openCollectionList);
    // Deleting a collection renames its table before queueing it for dropping, so a failed rename
    // has to end the deletion before anything else is touched.
    navigator->runMenuCode(best, MusicTree::DeleteEntry);
    // Compares the item itself, not just its text: the entry must have stayed in place and not
    // been removed and added again.
    QCOMPARE(entry(TreeWidget::Collections, "coll_Best [2019]"), best);
    QVERIFY(emptied.isEmpty());
    QVERIFY(column("SELECT deltablename FROM deldelay").isEmpty());

    // Setting the text acts like an edit in the tree and starts the rename at once. When the
    // rename fails, the navigator writes the old text back before setText returns.
    best->setText(0, "Better");
    QCOMPARE(best->text(0), QStringLiteral("Best [2019]"));
    QCOMPARE(best->data(1, Qt::UserRole).toString(), QStringLiteral("coll_Best [2019]"));
    QVERIFY(TestLibrary::tableNames().contains("coll_Best [2019]"));
}

// The menu a right click opens runs the entry chosen in it; a right click
// on empty space opens none.
void TestNavigatorMenus::rightClickRunsTheChosenEntry()
{
    MusicTree *navigator = startOnLibrary();
    fixture->window().show();
    // The positions used below come from the tree as it is laid out on screen, so the window has
    // to be exposed first.
    QVERIFY(QTest::qWaitForWindowExposed(&fixture->window()));
    TreeWidget *tree = navigator->tree();
    QStringList shown;
    QTimer chooser;
    chooser.setInterval(10);
    // The menu runs an event loop of its own, and the right click does not return until it closes.
    // A timer that fires inside that loop is what makes the choice.
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // Each text is noted, so the comparison at the end also shows that the menu was handled
        // exactly once.
        for (QAction *action : menu->actions()) {
            shown << action->text();
            if (action->text() == QLatin1String("Delete Query"))
                menu->setActiveAction(action);
        }
        // Return runs the entry made active above. If "Delete Query" is not in the menu, Escape
        // closes it, so the test fails in its comparison instead of hanging.
        QTest::keyClick(menu, menu->activeAction() ? Qt::Key_Return : Qt::Key_Escape);
    });
    chooser.start();
    const auto rightClick = [&](const QPoint &point) {
        // The event goes to the viewport, the widget that receives mouse input in an item view,
        // and carries the position both in its coordinates and in those of the screen.
        QContextMenuEvent click(QContextMenuEvent::Mouse, point, tree->viewport()->mapToGlobal(point));
        QApplication::sendEvent(tree->viewport(), &click);
    };

    // With the branches collapsed the lower part of the view is free. The point lies two pixels
    // above the bottom edge, and the check below confirms that no item is there.
    tree->collapseAll();
    const QPoint emptySpace(tree->viewport()->width() / 2, tree->viewport()->height() - 2);
    QVERIFY(!tree->itemAt(emptySpace));
    rightClick(emptySpace);
    QVERIFY(shown.isEmpty());
    QTreeWidgetItem *search = entry(TreeWidget::Searches, "Fast");
    // The search sits in a collapsed branch at this moment. Scrolling to it opens the branch and
    // brings it into view, without which its rectangle would be empty.
    tree->scrollToItem(search);
    rightClick(tree->visualItemRect(search).center());
    QCOMPARE(shown, (QStringList{"Show in separate table", "Edit Query", "Delete Query"}));
    QVERIFY(!entry(TreeWidget::Searches, "Fast"));
    QCOMPARE(TestLibrary::scalar("SELECT COUNT(*) FROM userqueries").toInt(), 0);
}

void TestNavigatorMenus::cutIsForgottenWithItsEntryOrAnotherMenu()
{
    // A second import with a single track. The folder "stick" is created but the file is not, so
    // the track counts as gone and not as being on a drive that is absent.
    const QString goneImport = QStringLiteral("import_200918200000000");
    const QString gone = fixture->folder() + "/stick/gone.mp3";
    QDir().mkpath(fixture->folder() + "/stick");
    Fixture::addTrack(gone, QString(), importBaseNumber(goneImport));
    Fixture::addImport(goneImport, {{importBaseNumber(goneImport), -1, fixture->folder() + "/stick"}});
    MusicTree *navigator = startOnLibrary();
    // startOnLibrary has written this file already, so the line naming the gone track has to be
    // put in afterwards.
    Fixture::writeFile(fixture->playlists() + "/Sets/Early.m3u", gone.toUtf8());
    QTreeWidgetItem *late = entry(TreeWidget::Playlists, "Late");
    navigator->runMenuCode(late, MusicTree::CutOrInsert);
    QVERIFY(navigator->cutPlaylistItem.isValid());
    // Opening the menu of another playlist is enough to drop the mark; no entry has to be chosen.
    // The returned list is of no interest here.
    menuEntries(navigator, entry(TreeWidget::Playlists, "Early"));
    QVERIFY(!navigator->cutPlaylistItem.isValid());

    navigator->runMenuCode(late, MusicTree::CutOrInsert);
    // Early lies inside Sets and is the last one cut, so removing the folder takes the marked
    // entry away with it.
    navigator->runMenuCode(entry(TreeWidget::Playlists, "Early"), MusicTree::CutOrInsert);
    QTreeWidgetItem *sets = entry(TreeWidget::Playlists, "Sets");
    {
        ModalAnswer yes(QMessageBox::Yes);
        navigator->runMenuCode(sets, MusicTree::DeleteEntry);
        QCOMPARE(yes.title, QStringLiteral("Delete Playlist Folder"));
    }
    QVERIFY(!entry(TreeWidget::Playlists, "Sets"));
    QVERIFY(!navigator->cutPlaylistItem.isValid());
    QVERIFY(!menuEntries(navigator, entry(TreeWidget::Playlists, "")).contains("Insert Playlist=24"));
    // Run directly, although the menu does not offer it any more: with nothing cut it must have no
    // effect.
    navigator->runMenuCode(entry(TreeWidget::Playlists, ""), MusicTree::CutOrInsert);
    // Removing a playlist folder takes its entry out of the tree and leaves the directory on disk.
    QVERIFY(QFileInfo::exists(fixture->playlists() + "/Sets"));
    // The chain behind this row: removing the folder forgets the gone track named by Early, that
    // leaves its import without tracks, and the empty import is queued. The other import keeps its
    // tracks and is not queued.
    QCOMPARE(column("SELECT deltablename FROM deldelay"), QStringList{goneImport});
}

void TestNavigatorMenus::insertMovesTheCutPlaylist_data()
{
    QTest::addColumn<QString>("playlist");
    QTest::addColumn<QString>("folder");  // empty: the Playlists root
    QTest::addColumn<bool>("nameTaken");  // the folder holds a file of the playlist's name
    QTest::addColumn<bool>("refused");    // the library refuses the row's new path
    QTest::addColumn<QString>("file");    // below the playlists folder, afterwards
    QTest::addColumn<QString>("told");    // in the red box; empty: no box

    QTest::newRow("into a folder") << "Late" << "Sets" << false << false << "/Sets/Late.m3u" << "";
    QTest::newRow("out to the root") << "Early" << "" << false << false << "/Early.m3u" << "";
    QTest::newRow("name taken: nothing moves")
        << "Late" << "Sets" << true << false << "/Late.m3u"
        << "\"Late\" could not be moved, and it stays where it was: a file or folder named \"Late.m3u\" is "
           "already there";
    // The text "disk full" is the one raised by the trigger that the test installs, so it proves
    // that the database's own message reaches the box.
    QTest::newRow("row refused: nothing moves") << "Late" << "Sets" << false << true << "/Late.m3u" << "disk full";
}

// The entry goes last into the folder, its file and its row with it; when the
// file cannot move, the entry stays where its file is and stays marked.
void TestNavigatorMenus::insertMovesTheCutPlaylist()
{
    QFETCH(QString, playlist);
    QFETCH(QString, folder);
    QFETCH(bool, nameTaken);
    QFETCH(bool, refused);
    QFETCH(QString, file);
    QFETCH(QString, told);
    // A second playlist in the folder, so that the check for the last place below compares with
    // more than one child.
    const QString other = fixture->playlists() + "/Sets/Other.m3u";
    Fixture::writeFile(other);
    TestLibrary::run(QStringLiteral("INSERT INTO playlists (name, filepath) VALUES ('Other', ?)"), {other});
    MusicTree *navigator = startOnLibrary();
    // Written after the start, so the file is on disk but the tree has no entry for it. The move
    // has to look at the folder itself to notice it.
    if (nameTaken)
        Fixture::writeFile(fixture->playlists() + "/Sets/" + playlist + ".m3u", "taken");
    QTreeWidgetItem *moved = entry(TreeWidget::Playlists, playlist);
    QTreeWidgetItem *oldParent = moved->parent();
    QTreeWidgetItem *target = entry(TreeWidget::Playlists, folder);
    navigator->runMenuCode(moved, MusicTree::CutOrInsert);
    // Opening the menu of a possible target keeps the mark and offers the insertion, unlike the
    // menu of another playlist.
    QVERIFY(menuEntries(navigator, target).contains("Insert Playlist=24"));

    // Installed just before the insertion, since it aborts each update of a playlist row. The file
    // and the entry must then both be where they were.
    if (refused)
        TestLibrary::run(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON playlists "
                                        "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    navigator->runMenuCode(target, MusicTree::CutOrInsert);
    const QString path = fixture->playlists() + file;
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(TestLibrary::scalar("SELECT filepath FROM playlists WHERE name=?", {playlist}).toString(), path);
    const bool stays = nameTaken || refused;
    QCOMPARE(moved->parent(), stays ? oldParent : target);
    // A failed move leaves the playlist marked, so it can be inserted elsewhere without being cut
    // again.
    QCOMPARE(navigator->cutPlaylistItem.isValid(), stays);
    // Without an expected message no box at all may have appeared. On failure the texts shown are
    // printed.
    QVERIFY2(told.isEmpty() ? fixture->flashTexts().isEmpty() : fixture->flashTexts().contains(told),
             qPrintable(fixture->flashTexts()));
    if (!stays) {
        QCOMPARE(moved->data(1, Qt::UserRole).toString(), path);
        QCOMPARE(target->child(target->childCount() - 1), moved);
        QVERIFY(target->isExpanded());
    }
    // The next start lists the playlist where its file is, under its name.
    const QString id = moved->data(0, Qt::UserRole).toString();
    fixture->restart();
    QCOMPARE(TestLibrary::scalar("SELECT filepath FROM playlists WHERE name=?", {playlist}).toString(), path);
    QTreeWidgetItem *listed = entry(TreeWidget::Playlists, id);
    QCOMPARE(listed->text(0), playlist);
    // For "/Sets/Late.m3u" the path is "/Sets" and the folder's text "Sets". For "/Early.m3u" the
    // path is "/", which stands for the branch itself.
    QCOMPARE(listed->parent()->text(0), QFileInfo(file).path() == "/" ? entry(TreeWidget::Playlists, "")->text(0)
                                                                       : QFileInfo(file).path().mid(1));
}

void TestNavigatorMenus::removePlaylistForgetsOnlyTracksWhoseFolderIsThere()
{
    // Three cases: a file that exists, a file missing from a folder that exists, and a file whose
    // whole folder is missing. Just the second one is forgotten, since the third may sit on a
    // drive that is not connected.
    const QString there = fixture->folder() + "/music/there.mp3";
    const QString gone = fixture->folder() + "/music/gone.mp3";
    const QString unplugged = "/no/such/stick/track.mp3";
    Fixture::writeFile(there);
    for (const QString &file : {there, gone, unplugged})
        Fixture::addTrack(file);
    const QString list = fixture->playlists() + "/Tonight.m3u";
    // The line of the gone track ends in "\r\n" and the others in "\n". The carriage return has to
    // be cut off when reading, or the path would not match the track's row.
    Fixture::writeFile(list, QStringLiteral("#EXTM3U\n%1\n%2\r\n%3\n").arg(there, gone, unplugged).toUtf8());
    TestLibrary::run(QStringLiteral("INSERT INTO playlists (name, filepath) VALUES ('Tonight', ?)"), {list});
    MusicTree *navigator = fixture->start();
    QSignalSpy emptied(navigator, &MusicTree::openCollectionList);
    Fixture::setShownList(fixture->addPanel("Collection2"), QStringLiteral("Tonight"), QueryType::Playlist);

    navigator->runMenuCode(entry(TreeWidget::Playlists, "Tonight"), MusicTree::DeleteEntry);
    QVERIFY(!entry(TreeWidget::Playlists, "Tonight"));
    // The entry and the row go, but the playlist's file stays on disk.
    QVERIFY(QFileInfo::exists(list));
    QCOMPARE(TestLibrary::scalar("SELECT COUNT(*) FROM playlists WHERE name='Tonight'").toInt(), 0);
    QCOMPARE(column("SELECT filepath FROM tracks ORDER BY filepath"), (QStringList{unplugged, there}));
    // The panel showing Tonight is the reason for this signal: a view must not go on showing a
    // playlist that has been removed.
    QCOMPARE(emptied.size(), 1);
    QCOMPARE(emptied.at(0).at(2).toInt(), -1);
}

void TestNavigatorMenus::deleteFolderMatchesItsPathAsPlainText_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QStringList>("imports");  // rows left in the import table
    const QStringList all{"/m/Disc1/a.mp3", "/m/Disc1/sub/b.mp3", "/m/Disc10/c.mp3", "/m/aXbY/e.mp3",
                          "/m/a_b%/d.mp3", "/m/disc1/f.mp3"};
    const QStringList allImports{"/m", "/m/Disc1", "/m/Disc10"};
    // Sub-folders go with the folder, so "/m/Disc1/sub/b.mp3" is missing from the list, while
    // Disc10 and disc1 stay in spite of their similar names. The import loses the row of Disc1 as
    // well.
    QTest::newRow("Disc1 leaves Disc10 and disc1")
        << "/m/Disc1" << QMessageBox::Yes
        << QStringList{"/m/Disc10/c.mp3", "/m/aXbY/e.mp3", "/m/a_b%/d.mp3", "/m/disc1/f.mp3"}
        << QStringList{"/m", "/m/Disc10"};
    QTest::newRow("a_b% only itself") << "/m/a_b%" << QMessageBox::Yes
                                      << QStringList{"/m/Disc1/a.mp3", "/m/Disc1/sub/b.mp3", "/m/Disc10/c.mp3",
                                                     "/m/aXbY/e.mp3", "/m/disc1/f.mp3"}
                                      << allImports;
    QTest::newRow("answered No") << "/m/Disc1" << QMessageBox::No << all << allImports;
    QTest::newRow("the import's root empties its table") << "/m" << QMessageBox::Yes << QStringList{}
                                                         << QStringList{};
}

void TestNavigatorMenus::deleteFolderMatchesItsPathAsPlainText()
{
    QFETCH(QString, folder);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QStringList, left);
    QFETCH(QStringList, imports);
    // Differs from Disc1 in letter case only.
    Fixture::addTrack(QStringLiteral("/m/disc1/f.mp3"));
    MusicTree *navigator = startOnLibrary();
    {
        ModalAnswer reply(answer);
        navigator->runMenuCode(entry(TreeWidget::Filesystem, folder), MusicTree::DeleteFromLibrary);
        // The question has to name the folder that is about to go.
        QVERIFY(reply.text.contains(folder));
    }
    QCOMPARE(column("SELECT filepath FROM tracks ORDER BY filepath"), left);
    // An empty list stands for a table that is gone. It is looked up among the table names,
    // because selecting from it would fail.
    if (imports.isEmpty())
        QVERIFY(!TestLibrary::tableNames().contains(importTable));
    else
        QCOMPARE(column("SELECT name FROM " + quotedTableName(importTable) + " ORDER BY name"), imports);
}

// The root "/" would select every track: refused, with no question. An
// import's top entry takes its tracks, and its emptied table is queued.
void TestNavigatorMenus::rootIsNeverDeletedAndAnImportGoesWhole()
{
    MusicTree *navigator = startOnLibrary();
    QTreeWidgetItem *root = entry(TreeWidget::Filesystem, "/");
    QVERIFY(root);
    // Called directly as well, so the refusal is shown to lie in the method and not just in the
    // menu.
    QVERIFY(!navigator->deleteFolderFromDatabase(root));
    {
        // This would agree to any question. That no text was recorded shows that none was asked.
        ModalAnswer yes(QMessageBox::Yes);
        navigator->runMenuCode(root, MusicTree::DeleteFromLibrary);
        QVERIFY(yes.text.isEmpty());
    }
    QCOMPARE(TestLibrary::scalar("SELECT COUNT(*) FROM tracks").toInt(), 5);

    QSignalSpy emptied(navigator, &MusicTree::changeQuery);
    navigator->runMenuCode(entry(TreeWidget::Imports, "m"), MusicTree::DeleteEntry);
    QCOMPARE(TestLibrary::scalar("SELECT COUNT(*) FROM tracks").toInt(), 0);
    QCOMPARE(column("SELECT deltablename FROM deldelay"), QStringList{importTable});
    QVERIFY(!entry(TreeWidget::Imports, "m"));
    // The tracks are gone from the library, so the file system branch has to lose their folders
    // too.
    QVERIFY(!entry(TreeWidget::Filesystem, "/m/Disc1"));
    QCOMPARE(emptied.size(), 1);
}

void TestNavigatorMenus::searchAndDayDeleteButNeverToday()
{
    MusicTree *navigator = startOnLibrary();
    navigator->runMenuCode(entry(TreeWidget::Searches, "Fast"), MusicTree::DeleteEntry);
    QVERIFY(!entry(TreeWidget::Searches, "Fast"));
    QCOMPARE(TestLibrary::scalar("SELECT COUNT(*) FROM userqueries").toInt(), 0);
    navigator->runMenuCode(entry(TreeWidget::History, "history_20_09_17"), MusicTree::DeleteEntry);
    // The menu of today's entry has no delete entry, so its code is run directly here. The refusal
    // therefore has to be in the handler, not just in the menu.
    navigator->runMenuCode(entry(TreeWidget::History, today), MusicTree::DeleteEntry);
    QVERIFY(!entry(TreeWidget::History, "history_20_09_17"));
    QVERIFY(entry(TreeWidget::History, today));
    // The old day's table is queued for dropping, and today's table is not.
    QCOMPARE(column("SELECT deltablename FROM deldelay"), QStringList{"history_20_09_17"});
}

void TestNavigatorMenus::createFolderMakesItsDirectory()
{
    MusicTree *navigator = startOnLibrary();
    // The pre-listen player lets go of the keyboard before each dialog opens.
    QSignalSpy typing(navigator, &MusicTree::signal_typingDialogOpens);
    // Holds the spy's count as seen from inside each open dialog. The final 1, 2, 3, 4 shows one
    // signal before each of the four dialogs, including the two whose name is refused.
    QList<qsizetype> releasedBefore;
    for (const QString &name : {QStringLiteral("Tänze [2]"), QStringLiteral("x/y"), QStringLiteral("x\ty")}) {
        ModalAnswer type([&](QWidget *modal) {
            releasedBefore << typing.size();
            modal->findChild<QLineEdit *>()->setText(name);
            modal->findChild<QPushButton *>("pushButton")->click();
            return true;
        });
        navigator->runMenuCode(entry(TreeWidget::Playlists, "Sets"), MusicTree::CreateFolder);
    }
    QTreeWidgetItem *made = entry(TreeWidget::Playlists, "Tänze [2]");
    QVERIFY(made);
    QCOMPARE(made->parent()->text(0), QStringLiteral("Sets"));
    // An exact comparison: a folder takes drops and can be renamed, but it can be neither selected
    // nor dragged.
    QCOMPARE(int(made->flags()), int(Qt::ItemIsEnabled | Qt::ItemIsDropEnabled | Qt::ItemIsEditable));
    QVERIFY(QFileInfo(fixture->playlists() + "/Sets/Tänze [2]").isDir());
    QVERIFY(!entry(TreeWidget::Playlists, "x/y"));
    QVERIFY(!entry(TreeWidget::Playlists, "x\ty"));
    // Looks at the disk as well, so that "x/y" has not left behind a directory "x".
    QCOMPARE(QDir(fixture->playlists() + "/Sets").entryList(QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList{"Tänze [2]"});
    for (const char *reason : {"cannot hold \"/\"", "control characters"})
        QVERIFY2(fixture->flashTexts().contains(QLatin1String(reason)), qPrintable(fixture->flashTexts()));

    ModalAnswer type([&](QWidget *modal) {
        releasedBefore << typing.size();
        modal->findChild<QLineEdit *>()->setText("Empty");
        modal->findChild<QPushButton *>("pushButton")->click();
        return true;
    });
    // On a playlist folder this code creates an empty playlist, while on other kinds of item it
    // saves their tracks. The folder used is the one made above, which shows that a new entry has
    // a usable path right away.
    navigator->runMenuCode(made, MusicTree::SavePlaylist);
    const QString file = fixture->playlists() + "/Sets/Tänze [2]/Empty.m3u";
    QVERIFY(QFileInfo::exists(file));
    QCOMPARE(TestLibrary::scalar("SELECT filepath FROM playlists WHERE name='Empty'").toString(), file);
    QVERIFY(entry(TreeWidget::Playlists, "Empty"));
    QCOMPARE(navigator->lastQueryName, QStringLiteral("Empty"));
    QCOMPARE(releasedBefore, QList<qsizetype>({1, 2, 3, 4}));
}

void TestNavigatorMenus::collectionRenames_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("table");  // the collection's table afterwards
    QTest::addColumn<QString>("shown");  // the entry's text afterwards
    // The names in these rows contain characters with a meaning in SQL or outside ASCII. They must
    // arrive in the table name unchanged behind the prefix "coll_".
    QTest::newRow("bracket") << "x] AS SELECT * FROM tracks --" << "coll_x] AS SELECT * FROM tracks --"
                             << "x] AS SELECT * FROM tracks --";
    QTest::newRow("quotes") << "Best \"live\" 'n'" << "coll_Best \"live\" 'n'" << "Best \"live\" 'n'";
    QTest::newRow("non-ASCII") << "Tänze" << "coll_Tänze" << "Tänze";
    QTest::newRow("empty refused") << "" << "coll_Best [2019]" << "Best [2019]";
    // "Second" belongs to the other collection of the library, whose table must survive the
    // attempt.
    QTest::newRow("taken name refused") << "Second" << "coll_Best [2019]" << "Best [2019]";
    // Unlike the two refused rows, this text stays in the entry while the table keeps its old
    // name.
    QTest::newRow("Quick Collection") << "Quick Collection" << "coll_Best [2019]" << "Quick Collection";
}

void TestNavigatorMenus::collectionRenames()
{
    QFETCH(QString, text);
    QFETCH(QString, table);
    QFETCH(QString, shown);
    MusicTree *navigator = startOnLibrary();
    QSignalSpy opened(navigator, &MusicTree::openCollectionList);
    QTreeWidgetItem *item = entry(TreeWidget::Collections, "coll_Best [2019]");
    // The rename runs inside this call, so the results can be checked directly afterwards.
    item->setText(0, text);
    QCOMPARE(item->data(1, Qt::UserRole).toString(), table);
    QCOMPARE(item->text(0), shown);
    QVERIFY(TestLibrary::tableNames().contains(table));
    QVERIFY(TestLibrary::tableNames().contains("coll_Second"));
    // The collection is opened when its table got a new name, and not when the table stayed as it
    // was.
    QCOMPARE(opened.size(), table == QLatin1String("coll_Best [2019]") ? 0 : 1);
}

void TestNavigatorMenus::collectionsDeletedInOneSecondKeepApart()
{
    MusicTree *navigator = startOnLibrary();
    QSignalSpy emptied(navigator, &MusicTree::openUserCollectionList);
    // Just the second collection is on view, so the first deletion must not send the signal and
    // the second one sends it once.
    Fixture::setShownList(fixture->addPanel("Collection1"), QStringLiteral("coll_Second"), QueryType::Collection);
    navigator->runMenuCode(entry(TreeWidget::Collections, "coll_Best [2019]"), MusicTree::DeleteEntry);
    navigator->runMenuCode(entry(TreeWidget::Collections, "coll_Second"), MusicTree::DeleteEntry);
    QVERIFY(!entry(TreeWidget::Collections, "coll_Best [2019]"));
    QVERIFY(!entry(TreeWidget::Collections, "coll_Second"));
    const QStringList queued = column("SELECT deltablename FROM deldelay");
    QCOMPARE(queued.size(), 2);
    // A deleted table is renamed before it is queued. Two deletions in quick succession must not
    // arrive at the same new name, or the second rename would fail.
    QVERIFY(queued[0] != queued[1]);
    // Queued tables are still in the library under their new names; dropping them comes later.
    for (const QString &table : queued)
        QVERIFY(TestLibrary::tableNames().contains(table));
    QVERIFY(!TestLibrary::tableNames().contains("coll_Second"));
    QCOMPARE(emptied.size(), 1);
    QCOMPARE(emptied.at(0), (QVariantList{QString(), QueryType::Collection, -1}));
}

void TestNavigatorMenus::playlistAndFolderRenameTwice()
{
    startOnLibrary();
    const QString folder = fixture->playlists();
    QTreeWidgetItem *late = entry(TreeWidget::Playlists, "Late");
    // The second round starts from the result of the first. It succeeds only if the entry took
    // over the new path after the first rename.
    for (const QString &name : {QStringLiteral("Late Night"), QStringLiteral("Später")}) {
        late->setText(0, name);
        QCOMPARE(TestLibrary::scalar("SELECT filepath FROM playlists WHERE name=?", {name}).toString(),
                 folder + "/" + name + ".m3u");
        QVERIFY(QFileInfo::exists(folder + "/" + name + ".m3u"));
    }
    // The slash would lead out of the playlists folder, so the name is refused and the entry goes
    // back to the last good one.
    late->setText(0, "../Elsewhere");
    QCOMPARE(late->text(0), QStringLiteral("Später"));
    QVERIFY(QFileInfo::exists(folder + "/Später.m3u"));

    QTreeWidgetItem *sets = entry(TreeWidget::Playlists, "Sets");
    for (const QString &name : {QStringLiteral("Sets 2"), QStringLiteral("Sets [3]")}) {
        sets->setText(0, name);
        // A folder's stored path ends in a slash, and that has to hold after the rename too. The
        // rows of the playlists inside follow the folder.
        QCOMPARE(sets->data(1, Qt::UserRole).toString(), folder + "/" + name + "/");
        QCOMPARE(TestLibrary::scalar("SELECT filepath FROM playlists WHERE name='Early'").toString(),
                 folder + "/" + name + "/Early.m3u");
        QVERIFY(QFileInfo::exists(folder + "/" + name + "/Early.m3u"));
    }
    sets->setText(0, "a/b");
    QCOMPARE(sets->text(0), QStringLiteral("Sets [3]"));
    QVERIFY(QFileInfo::exists(folder + "/Sets [3]/Early.m3u"));
}

void TestNavigatorMenus::renamedPlaylistKeepsItsSuffix_data()
{
    QTest::addColumn<QString>("name");
    // Each of these names also occurs in ".m3u". Replacing the name throughout "3.m3u" would give
    // "3X.m3Xu"; the right result is "3X.m3u".
    for (const char *name : {"3", "m", "u", "m3"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// The name may stand in the suffix: the new file is the new name and the
// old suffix, found as a playlist at the next start.
void TestNavigatorMenus::renamedPlaylistKeepsItsSuffix()
{
    QFETCH(QString, name);
    const QString file = fixture->playlists() + "/" + name + ".m3u";
    Fixture::writeFile(file, "/m/a.mp3\n");
    TestLibrary::run(QStringLiteral("INSERT INTO playlists (name, filepath) VALUES (?, ?)"), {name, file});
    fixture->start();
    entry(TreeWidget::Playlists, name)->setText(0, name + "X");
    const QString renamed = fixture->playlists() + "/" + name + "X.m3u";
    QCOMPARE(TestLibrary::scalar("SELECT filepath FROM playlists WHERE name=?", {name + "X"}).toString(), renamed);
    // The content is compared, so a new empty file beside a lost one would be noticed.
    QFile renamedFile(renamed);
    QVERIFY(renamedFile.open(QIODevice::ReadOnly));
    QCOMPARE(renamedFile.readAll(), QByteArray("/m/a.mp3\n"));
    QVERIFY(!QFileInfo::exists(file));
    fixture->restart();
    QVERIFY(entry(TreeWidget::Playlists, name + "X"));
}

void TestNavigatorMenus::playlistNameAndFileChangeTogether_data()
{
    QTest::addColumn<QString>("playlist");
    QTest::addColumn<QString>("text");   // typed into the entry
    QTest::addColumn<QString>("taken");  // a file written beside it first, below the playlists folder
    QTest::addColumn<QString>("name");   // the entry's text and the row's name afterwards
    QTest::addColumn<QString>("file");   // the row's file afterwards, below the playlists folder
    QTest::addColumn<QString>("told");   // in the red box; empty: no box

    // The limit is 255 bytes: 251 letters and the four bytes of ".m3u" just fit.
    const QString longest(251, QLatin1Char('y'));  // with ".m3u" the 255 bytes a name may have
    QTest::newRow("a free name") << "Late" << "Later" << "" << "Later" << "/Later.m3u" << "";
    QTest::newRow("the longest name") << "Late" << longest << "" << longest << "/" + longest + ".m3u" << "";
    // The name is free in the playlists folder's own rows for Sets, so it is the file on disk that
    // stands in the way.
    QTest::newRow("a file of that name beside it")
        << "Early" << "Late" << "/Sets/Late.m3u" << "Early" << "/Sets/Early.m3u"
        << "\"Early\" could not be renamed, and the old name stays: a file or folder named \"Late.m3u\" is "
           "already there";
    // Writing a file below "Later.m3u" makes a folder of that name, which blocks the rename just
    // as a file does.
    QTest::newRow("a folder of that name beside it") << "Late" << "Later" << "/Later.m3u/x.m3u" << "Late"
                                                     << "/Late.m3u" << "named \"Later.m3u\" is already there";
    QTest::newRow("300 characters") << "Late" << QString(300, QLatin1Char('x')) << "" << "Late" << "/Late.m3u"
                                    << "longer than the file system takes";
    // Each of the 126 characters takes two bytes in UTF-8. That makes 252, with the suffix 256,
    // one more than the limit, although there are just 130 characters.
    QTest::newRow("bytes, not characters, count") << "Late" << QString(126, QChar(0xe4)) << "" << "Late"
                                                  << "/Late.m3u" << "longer than the file system takes";
    QTest::newRow("a line break") << "Late" << "Late\nNight" << "" << "Late" << "/Late.m3u"
                                  << "control characters";
    QTest::newRow("a tab") << "Early" << "Early\t2" << "" << "Early" << "/Sets/Early.m3u" << "control characters";
    QTest::newRow("a slash") << "Late" << "../Late" << "" << "Late" << "/Late.m3u" << "cannot hold \"/\"";
}

// The entry, the row's name and the file's name stay one, also at the next
// start; a rename that cannot be done is told and changes nothing.
void TestNavigatorMenus::playlistNameAndFileChangeTogether()
{
    QFETCH(QString, playlist);
    QFETCH(QString, text);
    QFETCH(QString, taken);
    QFETCH(QString, name);
    QFETCH(QString, file);
    QFETCH(QString, told);
    startOnLibrary();
    if (!taken.isEmpty())
        Fixture::writeFile(fixture->playlists() + taken, "taken");
    QTreeWidgetItem *item = entry(TreeWidget::Playlists, playlist);
    const QString id = item->data(0, Qt::UserRole).toString();
    const QString row = name + "=" + fixture->playlists() + file;
    // Selected by id, because the name is what changes.
    const QString rowOfId = QStringLiteral("SELECT name || '=' || filepath FROM playlists WHERE id=") + id;

    item->setText(0, text);
    QCOMPARE(item->text(0), name);
    QCOMPARE(column(rowOfId), QStringList{row});
    QVERIFY(QFileInfo::exists(fixture->playlists() + file));
    // Whatever stood in the way must still have its own content.
    if (!taken.isEmpty())
        QCOMPARE(PlaylistFile::entries(fixture->playlists() + taken), QStringList{"taken"});
    QVERIFY2(told.isEmpty() ? fixture->flashTexts().isEmpty() : fixture->flashTexts().contains(told),
             qPrintable(fixture->flashTexts()));

    fixture->restart();
    QCOMPARE(column(rowOfId), QStringList{row});
    QCOMPARE(entry(TreeWidget::Playlists, id)->text(0), name);
    QSqlQuery rows = TestLibrary::run(QStringLiteral("SELECT name, filepath FROM playlists"));
    // Checks the rule for the whole table, not just for the renamed row. completeBaseName cuts off
    // the last suffix alone, so dots within a name stay part of it.
    while (rows.next())
        QCOMPARE(rows.value(0).toString(), QFileInfo(rows.value(1).toString()).completeBaseName());
}

void TestNavigatorMenus::playlistFolderRenamesWholeOrTold_data()
{
    QTest::addColumn<QString>("text");    // typed into the folder's entry
    QTest::addColumn<QString>("folder");  // the folder's name afterwards
    QTest::addColumn<QString>("told");    // in the red box; empty: no box
    QTest::newRow("a free name") << "Sets 2" << "Sets 2" << "";
    // startOnLibrary has already put the file Late.m3u beside the folder, so nothing has to be
    // written for this case.
    QTest::newRow("a file of that name beside it") << "Late.m3u" << "Sets"
                                                   << "named \"Late.m3u\" is already there";
    QTest::newRow("a line break") << "Sets\n2" << "Sets" << "control characters";
}

void TestNavigatorMenus::playlistFolderRenamesWholeOrTold()
{
    QFETCH(QString, text);
    QFETCH(QString, folder);
    QFETCH(QString, told);
    startOnLibrary();
    // Built from the folder name expected afterwards, so it is the new path after a rename and the
    // old one after a refusal.
    const QString early = fixture->playlists() + "/" + folder + "/Early.m3u";
    QTreeWidgetItem *sets = entry(TreeWidget::Playlists, "Sets");
    sets->setText(0, text);
    QCOMPARE(sets->text(0), folder);
    QCOMPARE(sets->data(1, Qt::UserRole).toString(), fixture->playlists() + "/" + folder + "/");
    QCOMPARE(TestLibrary::scalar("SELECT filepath FROM playlists WHERE name='Early'").toString(), early);
    QVERIFY(QFileInfo::exists(early));
    // In the second data row this file is the obstacle, and it must still be a plain file.
    QVERIFY(QFileInfo(fixture->playlists() + "/Late.m3u").isFile());
    QVERIFY2(told.isEmpty() ? fixture->flashTexts().isEmpty() : fixture->flashTexts().contains(told),
             qPrintable(fixture->flashTexts()));
    fixture->restart();
    QCOMPARE(entry(TreeWidget::Playlists, "Early")->parent()->text(0), folder);
}

void TestNavigatorMenus::refusedRenamesKeepTheOldName_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("kept");  // below the playlists folder
    QTest::newRow("a playlist") << "Late" << "/Late.m3u";
    QTest::newRow("a playlist folder") << "Sets" << "/Sets/Early.m3u";
}

// The file or folder goes back, the entry shows the old name, the DJ is told.
void TestNavigatorMenus::refusedRenamesKeepTheOldName()
{
    QFETCH(QString, key);
    QFETCH(QString, kept);
    startOnLibrary();
    // Installed after the start. Reading still works, but each update of a playlist row fails, so
    // the database refuses the change while the disk would allow it.
    TestLibrary::run(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON playlists "
                                    "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    const QStringList rowsBefore = column("SELECT name || '=' || filepath FROM playlists ORDER BY id");
    QTreeWidgetItem *item = entry(TreeWidget::Playlists, key);
    item->setText(0, key + " 2");
    QCOMPARE(item->text(0), key);
    QVERIFY(QFileInfo::exists(fixture->playlists() + kept));
    // Together with the next line this covers both kinds: a folder would leave the bare new name
    // behind, a playlist the name with its suffix.
    QVERIFY(!QFileInfo::exists(fixture->playlists() + "/" + key + " 2"));
    QVERIFY(!QFileInfo::exists(fixture->playlists() + "/" + key + " 2.m3u"));
    QCOMPARE(column("SELECT name || '=' || filepath FROM playlists ORDER BY id"), rowsBefore);
    QVERIFY2(fixture->flashTexts().contains(QStringLiteral("disk full")), qPrintable(fixture->flashTexts()));
}

// The dialog rewrites the paths; the navigator then marks what is still
// missing below the new path (as plain text: "/new_" is no pattern), and
// only then do the branches, the cortinas and the views reload.
void TestNavigatorMenus::globalReplaceMarksMissingThenReloads()
{
    const QString there = fixture->folder() + "/new_/there.mp3";
    Fixture::writeFile(there);
    // No file exists below "old". Once the path is rewritten, there.mp3 is found below "new_" and
    // keeps its count of 0, while gone.mp3 is not found and becomes -1.
    Fixture::addTrack(fixture->folder() + "/old/there.mp3");
    Fixture::addTrack(fixture->folder() + "/old/gone.mp3");
    // This file is missing as well, but its folder was not part of the replacement. Read as a
    // pattern, "new_" would match "newX" and mark this track too.
    Fixture::addTrack(fixture->folder() + "/newX/gone.mp3");
    MusicTree *navigator = fixture->start();
    QStringList order;
    QObject::connect(navigator, &MusicTree::signal_pathsRemapped, navigator, [&] { order << "cortinas"; });
    QObject::connect(navigator, &MusicTree::signal_updateAllViews, navigator, [&] { order << "views"; });
    ModalAnswer fill([&](QWidget *modal) {
        modal->findChild<QLineEdit *>("leOldPath")->setText(fixture->folder() + "/old");
        modal->findChild<QLineEdit *>("leNewPath")->setText(fixture->folder() + "/new_");
        modal->findChild<QPushButton *>("pbRemap")->click();
        return true;
    });
    navigator->runMenuCode(entry(TreeWidget::Imports, ""), MusicTree::ReplacePathGlobally);
    QCOMPARE(column("SELECT filepath || ' ' || ifnull(playcount,0) FROM tracks ORDER BY id"),
             (QStringList{there + " 0", fixture->folder() + "/new_/gone.mp3 -1",
                          fixture->folder() + "/newX/gone.mp3 0"}));
    // The views are told twice, once before the cortinas and once after them.
    QCOMPARE(order, (QStringList{"views", "cortinas", "views"}));
    // The top item of the branch remembers the new path after the replacement.
    QCOMPARE(entry(TreeWidget::Imports, "")->data(0, Qt::UserRole).toString(), fixture->folder() + "/new_");
    QVERIFY(entry(TreeWidget::Filesystem, fixture->folder() + "/new_"));
}

// A day or collection with rows offers "Save to Playlist"; each entry does
// what it names.
void TestNavigatorMenus::savingAndCopyingRunFromTheirMenus()
{
    MusicTree *navigator = startOnLibrary();
    // A day stores the track's id and a collection stores its path, so the two playlists saved
    // below get to the same file by different ways.
    const int track = TestLibrary::scalar(QStringLiteral("SELECT id FROM tracks WHERE filepath='/m/Disc10/c.mp3'")).toInt();
    TestLibrary::run(QStringLiteral("INSERT INTO history_20_09_17 (playid) VALUES (?)"), {track});
    TestLibrary::run(QStringLiteral("INSERT INTO \"coll_Best [2019]\" (filepath) VALUES ('/m/Disc10/c.mp3')"));
    QTreeWidgetItem *day = entry(TreeWidget::History, QStringLiteral("history_20_09_17"));
    QTreeWidgetItem *collection = entry(TreeWidget::Collections, QStringLiteral("coll_Best [2019]"));
    QTreeWidgetItem *folder = entry(TreeWidget::Filesystem, QStringLiteral("/m/Disc10"));
    // The tables were empty in menuOfEachEntry, where this entry is missing. The menu looks at the
    // rows each time it is built, as no restart lies in between.
    QVERIFY(menuEntries(navigator, day).contains(QStringLiteral("Save to Playlist=6")));
    QVERIFY(menuEntries(navigator, collection).contains(QStringLiteral("Save to Playlist=6")));
    const QString playlists = fixture->playlists() + QLatin1Char('/');

    navigator->runMenuCode(day, MusicTree::SavePlaylist);
    navigator->runMenuCode(collection, MusicTree::SavePlaylist);
    navigator->runMenuCode(folder, MusicTree::SavePlaylist);
    // The files are named after the table for a day and a collection, with the prefix "coll_"
    // kept, and after the last part of the path for a folder.
    for (const char *name : {"history_20_09_17.m3u", "coll_Best [2019].m3u", "Disc10.m3u"})
        QCOMPARE(PlaylistFile::entries(playlists + QLatin1String(name)), QStringList(QStringLiteral("/m/Disc10/c.mp3")));

    navigator->runMenuCode(collection, MusicTree::CopyCollection);
    navigator->runMenuCode(folder, MusicTree::CollectionFromFolder);
    // The name of the collection is taken, so the copy gets "(1)" behind it.
    QVERIFY(entry(TreeWidget::Collections, QStringLiteral("coll_Best [2019](1)")));
    QVERIFY(entry(TreeWidget::Collections, QStringLiteral("coll_Disc10")));

    const QString song = fixture->folder() + QStringLiteral("/song.mp3");
    Fixture::writeFile(song, "x");
    Fixture::addTrack(song);
    // Written after the start, so the playlist's file has to be read at the moment of queueing.
    // The "#EXTM3U" line is no track and must not be counted.
    Fixture::writeFile(playlists + QStringLiteral("Late.m3u"), "#EXTM3U\n" + song.toUtf8() + "\n");
    QSignalSpy queued(navigator, &MusicTree::signal_queueTrack);
    navigator->runMenuCode(entry(TreeWidget::Playlists, QStringLiteral("Late")), MusicTree::QueueTracks);
    // The tracks of a playlist travel in one signal, as a payload with one entry for this song.
    QCOMPARE(queued.size(), 1);
    QCOMPARE(MusicInfoPayload::fromBytes(queued[0][0].toByteArray()).entries.size(), 1);
    navigator->runMenuCode(entry(TreeWidget::Playlists, QStringLiteral("Early")), MusicTree::QueueTracks);
    // Early has nothing to queue, so no second signal with an empty payload may follow.
    QCOMPARE(queued.size(), 1);
}

QTEST_MAIN(TestNavigatorMenus)
#include "tst_navigatormenus.moc"
