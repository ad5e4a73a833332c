/*
 * Runs the application's main window as a whole and checks the wiring between its docks: an action
 * in one panel has to show in another. A test builds its own MainWindowFixture, writes stored
 * settings before start() where it needs them, and adds library rows after start(), when the
 * shared database connection is used for them. It then acts through member pointers, emitted
 * signals or simulated mouse clicks. Globals such as appSettings, dbAccess, editEnabled,
 * cortinaEditMode and preListenEnabled carry state between window and test.
 */
#include "importcheck.h"
#include "mainwindowfixture.h"
#include "modalanswer.h"
#include "tonewav.h"

#include "app/corvessa.h"
#include "frame/doctitlebar.h"
#include "frame/globals.h"
#include "frame/keycontrol.h"
#include "frame/musicinfopayload.h"
#include "frame/qnsettings.h"
#include "frame/querytype.h"
#include "frame/trackrecord.h"
#include "browser/cortinabutton.h"
#include "browser/cortinadlg.h"
#include "browser/musictree.h"
#include "browser/treewidget.h"
#include "library/dbaccess.h"
#include "library/tags/genrecombobox.h"
#include "library/tags/trackpropertydlg.h"
#include "library/trackcolumntable.h"
#include "player/microplayer.h"
#include "player/ntablewidget.h"
#include "player/playtabline.h"
#include "player/player.h"
#include "views/collectiontable.h"
#include "views/collectionview.h"
#include "views/nqueryview.h"
#include "views/querytablewidget.h"
#include "views/quickquerytablewidget.h"
#include "views/quickqueryview.h"

#include <QDir>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Areas for the panels that may dock at a side but not at the top or bottom.
constexpr Qt::DockWidgetAreas sides = Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea;

// Looks at direct children alone, so a nested object of the same name inside a panel cannot be
// found by mistake. Returns null when no dock has the name.
QDockWidget *panelNamed(Corvessa *window, const QString &objectName)
{
    return window->findChild<QDockWidget *>(objectName, Qt::FindDirectChildrenOnly);
}

// A collection table "coll_<name>" holding one track of the library.
void addCollection(MainWindowFixture &fixture, const QString &name)
{
    // The library row comes first because the collection row refers to the track by path. Just
    // filepath is filled below and title stays NULL, so a title shown in a list has to come from
    // the library.
    fixture.addTrack(name);
    QSqlQuery query(databaseConnection);
    // An identifier cannot be bound as a parameter, so the table name is put into the statement as
    // text, in double quotes. The path is a value and is bound.
    const QString table = QStringLiteral("\"coll_%1\"").arg(name);
    QVERIFY(query.exec(QStringLiteral("CREATE TABLE %1 (id integer primary key, filepath varchar(255), "
                                      "diridx integer, title varchar(255))").arg(table)));
    query.prepare(QStringLiteral("INSERT INTO %1 (filepath) VALUES (?)").arg(table));
    query.addBindValue(QStringLiteral("/music/%1.mp3").arg(name));
    QVERIFY(query.exec());
}

// The title bar's close button, as the DJ clicks it.
void clickClose(CollectionView *view)
{
    // The button is found by its object name, so renaming it in the title bar breaks this at run
    // time and not at compile time.
    auto *close = view->titleBarWidget()->findChild<QPushButton *>(QStringLiteral("pbClose"));
    QVERIFY(close);
    close->click();
}

// A deferred delete waits for the event loop, which a test function does not return to between its
// steps. Sending those events by hand, with null meaning every receiver, destroys closed views
// before the next check.
void deletePostedViews()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Keeps the order of the window's list, so comparing the result checks numbering and order
// together.
QStringList extraViewNames(Corvessa *window)
{
    QStringList names;
    for (CollectionView *view : std::as_const(window->extraCollectionViews))
        names << view->objectName();
    return names;
}

} // namespace

// Qt Test calls the private slots as test functions in the order declared here. A slot ending in
// _data fills the table for the slot of the same name, which then runs once per row.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void panels_data();
    void panels();
    void archiveListsWholeLibrary();
    void editsReachTheQueueAndTheNavigator();
    void archiveRowsReachThePlayer();
    void trackMenuReachesTheNavigatorAndThePlayer();
    void navigatorRoutes_data();
    void navigatorRoutes();
    void navigatorClickListsInTheGenreView();
    void navigatorClickShowsACollection();
    void styleDecorationReachesThePlaylistEditor();
    void importedPlaylistsReachTheViews();
    void searchSimilarOpensInTheSecondViewOnlyWhenShown();
    void quickSearchInTheWindow();
    void cortinaPanelQueuesListensAndFollowsTheLock();
    void extraViewsAddCloseAndNumbering();
    void extraViewsRestoreWithMissingKeys();
    void extraViewsKeepTheirPlaceAfterRestart();
    void preListenDevice_data();
    void preListenDevice();
    void unopenableLibraryStopsInit();
    void settingsFileRelocation();
};

// One row per dock, with the areas held as int so that flags and enums compare and print as plain
// numbers. The object names matter beyond this test: QMainWindow stores a dock's place under its
// objectName, so a renamed panel no longer finds its place in a saved layout.
void TestMainWindow::panels_data()
{
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("className");
    QTest::addColumn<int>("allowedAreas");
    QTest::addColumn<int>("area");

    const int all = Qt::AllDockWidgetAreas;
    const int bottom = Qt::BottomDockWidgetArea;
    QTest::newRow("player") << "Player1" << "Player" << int(sides) << int(Qt::RightDockWidgetArea);
    QTest::newRow("archive") << "Archive_Viewer" << "NQueryView" << all << bottom;
    QTest::newRow("genres") << "Genres" << "NQueryView" << all << bottom;
    QTest::newRow("query 1") << "Query1" << "NQueryView" << all << bottom;
    QTest::newRow("collection 1") << "Collection1" << "CollectionView" << all << bottom;
    QTest::newRow("query 2") << "Query2" << "NQueryView" << all << bottom;
    QTest::newRow("history") << "HistoryViewer" << "CollectionView" << all << bottom;
    QTest::newRow("collection 2") << "Collection2" << "CollectionView" << all << bottom;
    QTest::newRow("imports") << "Imports_Viewer" << "NQueryView" << all << bottom;
    QTest::newRow("navigator") << "MusicTree" << "MusicTree" << int(sides) << int(Qt::LeftDockWidgetArea);
    QTest::newRow("quick search") << "QuickQuery" << "QuickQueryView" << int(sides) << int(Qt::LeftDockWidgetArea);
    QTest::newRow("cortinas") << "CortinaDlg" << "CortinaDlg" << int(sides) << int(Qt::LeftDockWidgetArea);
}

void TestMainWindow::panels()
{
    QFETCH(QString, objectName);
    QFETCH(QString, className);
    QFETCH(int, allowedAreas);
    QFETCH(int, area);

    // The fixture is built anew for each of the twelve rows, so a row sees the default layout and
    // not what an earlier row left behind.
    MainWindowFixture fixture;
    QVERIFY(fixture.start());
    Corvessa *window = fixture.window();
    QDockWidget *panel = panelNamed(window, objectName);
    QVERIFY(panel);
    // The meta object gives the exact class, where a cast would also accept a subclass.
    QCOMPARE(QString::fromLatin1(panel->metaObject()->className()), className);
    QCOMPARE(int(panel->allowedAreas()), allowedAreas);
    QCOMPARE(int(window->dockWidgetArea(panel)), area);

    // The dock found by name must be one of the objects the window itself points to, not a second
    // dock that happens to carry the name.
    const QList<QDockWidget *> members{window->player, window->archiveView, window->genreView,
                                       window->queryView1, window->collectionView1, window->queryView2,
                                       window->historyView, window->collectionView2, window->importsView,
                                       window->musicTree, window->quickQueryView, window->cortinaPanel};
    QVERIFY(members.contains(panel));
    QVERIFY(window->player->isVisible());
    QVERIFY(window->preListenPlayer);
    QVERIFY(!window->preListenPlayer->isVisible());
    QVERIFY(window->trackPropertyDlg);
    QCOMPARE(TrackPropertyDlg::programPopup(), window->trackPropertyDlg);
    // A dialog that takes typing switches the player's key control off and
    // gives it back as the DJ chose it.
    window->player->keysEnabled = true;
    KeyControl::suspend();
    QVERIFY(!window->player->isKeyControlActive());
    KeyControl::restore();
    QVERIFY(window->player->isKeyControlActive());
    // This restore() has no suspend() before it and the DJ's choice is now off. Key control must
    // stay off, so restoring cannot simply mean switching on.
    window->player->keysEnabled = false;
    KeyControl::restore();
    QVERIFY(!window->player->isKeyControlActive());
}

void TestMainWindow::archiveListsWholeLibrary()
{
    MainWindowFixture fixture;
    QVERIFY(fixture.start());
    NQueryView *archive = fixture.window()->archiveView;
    QCOMPARE(archive->queryName(), QStringLiteral("Archive"));
    QCOMPARE(archive->queryType(), 1006);
    // Compared as full text, so adding, dropping or moving a column fails here. The statement has
    // no WHERE clause, which is what makes the archive list the whole library.
    QCOMPARE(archive->querySql(),
             QStringLiteral("SELECT dummy,id,title,artist,comment,genre,rating,songlen,playcount,album,year,"
                            "composer,filepath,lastplayed,bitrate,replaygain,flags,performer FROM tracks"));
    QVERIFY(archive->isVisible());
}

// Rows dragged from the archive land in the player's queue, and the
// archive lets go of its selection; "Queue into Player" reaches the player
// as well, its first track going to the empty play line.
void TestMainWindow::archiveRowsReachThePlayer()
{
    MainWindowFixture fixture;
    QVERIFY(fixture.start());
    QTemporaryDir files;
    for (int i = 1; i <= 4; ++i) {
        // Spaces, a non-ASCII letter, an apostrophe and double quotes must all survive the way
        // through SQL and the drag data. The third file, for example, is named 3 Ç'a "va".mp3.
        const QString path = files.filePath(QStringLiteral("%1 Ç'a \"va\".mp3").arg(i));
        QFile file(path);
        // Opening for writing creates the file, so the path in the library points to a file that
        // exists, though it is empty.
        QVERIFY(file.open(QIODevice::WriteOnly));
        QSqlQuery insert(databaseConnection);
        insert.prepare(QStringLiteral("INSERT INTO tracks (id, title, filepath) VALUES (?, ?, ?)"));
        insert.addBindValue(i);
        insert.addBindValue(QStringLiteral("Song %1").arg(i));
        insert.addBindValue(path);
        QVERIFY(insert.exec());
    }
    Corvessa *window = fixture.window();
    QueryTableWidget *archive = window->archiveView->table();
    // The rows went in by SQL, past the window, so the archive has to read again before its rows
    // can be counted.
    window->archiveView->refresh();
    QCOMPARE(archive->totalRows, 4);
    NTableWidget *queue = window->player->twQueued;
    // The checks below compare with this count, so they do not depend on what the queue holds at
    // the start.
    const int queuedBefore = queue->rowCount();

    // Two rows with a gap between them, so the drag has to carry the selection and not a
    // continuous range.
    archive->setRowSelected(1, true);
    archive->setRowSelected(3, true);
    // Stands in for the real drag, which would wait for the mouse to be released. It sends the
    // enter and then the drop to the queue's viewport, where a scroll area receives them, and
    // returns the action the drop ended with, as QDrag::exec() would.
    QueryTableWidget::setDragRunner([queue](QDrag *drag) {
        const QPoint at(5, 5);
        QDragEnterEvent enter(at, Qt::MoveAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(queue->viewport(), &enter);
        QDropEvent drop(at, Qt::MoveAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(queue->viewport(), &drop);
        return drop.dropAction();
    });
    const int dragged = archive->startTrackDrag(archive->visualItemRect(archive->item(1, 2)).center());
    // The runner is static and holds a pointer to this window's queue, so it is cleared before the
    // window goes away.
    QueryTableWidget::setDragRunner({});
    QCOMPARE(dragged, 2);
    // Into the empty player: the first waits in the play line.
    QVERIFY(!window->player->twPlay->isEmpty());
    // Two tracks were dropped and the play line took one, which leaves one more row in the queue.
    QCOMPARE(queue->rowCount(), queuedBefore + 1);
    QVERIFY(archive->selection.isEmpty());

    // The play line is now occupied, so this track goes to the queue and makes the second
    // additional row.
    archive->setRowSelected(0, true);
    archive->queueSelection(nullptr);
    QCOMPARE(queue->rowCount(), queuedBefore + 2);
}

// The route number is an index into the list of signatures and also the case label in
// navigatorRoutes(). The three places have to be changed together.
void TestMainWindow::navigatorRoutes_data()
{
    QTest::addColumn<int>("route");
    QTest::addColumn<QString>("receiver");
    for (const auto &[route, receiver] : {std::pair{0, "Genres"}, {1, "Query1"}, {2, "Query2"}, {3, "Imports_Viewer"},
                                          {4, "Collection2"}, {5, "HistoryViewer"}, {6, "Collection1"}})
        QTest::newRow(receiver) << route << QString::fromLatin1(receiver);
}

void TestMainWindow::navigatorRoutes()
{
    QFETCH(int, route);
    QFETCH(QString, receiver);

    MainWindowFixture fixture;
    QVERIFY(fixture.start());
    Corvessa *window = fixture.window();
    MusicTree *tree = window->musicTree;
    const QString name = QStringLiteral("Tango Set");
    const QString sql = QStringLiteral("SELECT dummy,id,title FROM tracks WHERE genre='Tango'");

    // The signals differ in their parameters, so pointers to them would have different types and
    // could not share a list. The string form allows it, but a wrong signature shows up at run
    // time.
    const QList<const char *> signatures{
        SIGNAL(changeGenreQuery(QString,QString,int,int)), SIGNAL(changeQuery(QString,QString,int,int)),
        SIGNAL(changeUserQuery(QString,QString,int)), SIGNAL(changeImportQuery(QString,QString,int,int)),
        SIGNAL(openCollectionList(QString,int,int)), SIGNAL(openHistoryCollectionList(QString,int,int)),
        SIGNAL(openUserCollectionList(QString,int,int))};
    QSignalSpy spy(tree, signatures[route]);
    // Emitting the signals directly tests the connections without a click in the tree. The user
    // query is the one route that carries no id.
    switch (route) {
    case 0: emit tree->changeGenreQuery(name, sql, 1004, 7); break;
    case 1: emit tree->changeQuery(name, sql, 1005, 7); break;
    case 2: emit tree->changeUserQuery(name, sql, 1005); break;
    case 3: emit tree->changeImportQuery(name, sql, 1007, 7); break;
    case 4: emit tree->openCollectionList(name, 1002, 7); break;
    case 5: emit tree->openHistoryCollectionList(name, 1003, 7); break;
    case 6: emit tree->openUserCollectionList(name, 1001, 7); break;
    }
    // Proves that the signal emitted in the switch is the one listed at the same index; a
    // mismatched pair would count 0.
    QCOMPARE(spy.count(), 1);

    // Exactly the one view shows the list, and shows itself.
    const QList<NQueryView *> queryViews{window->archiveView, window->genreView, window->queryView1,
                                         window->queryView2, window->importsView};
    // Each view is checked in both directions. For route 1, Query1 has to carry the name and the
    // other four must not; for routes 4 to 6 all five must be without it.
    for (NQueryView *view : queryViews) {
        const bool isReceiver = view->objectName() == receiver;
        QCOMPARE(view->queryName() == name, isReceiver);
        if (isReceiver) {
            QCOMPARE(view->querySql(), sql);
            QVERIFY(view->isVisible());
        }
    }
    const QList<CollectionView *> collectionViews{window->collectionView1, window->collectionView2,
                                                  window->historyView};
    for (CollectionView *view : collectionViews) {
        const bool isReceiver = view->objectName() == receiver;
        QCOMPARE(view->listName() == name, isReceiver);
        if (isReceiver) {
            // The last argument of the signal has to arrive as the list's id.
            QCOMPARE(view->listId(), 7);
            QVERIFY(view->isVisible());
        }
    }
}

// The whole road of a click: the entry " NOT SET" lists the tracks whose
// genre is empty or NULL in the genre view, with the view's own order.
void TestMainWindow::navigatorClickListsInTheGenreView()
{
    MainWindowFixture fixture;
    QVERIFY(fixture.start());
    Corvessa *window = fixture.window();
    for (const QString &title : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
        fixture.addTrack(title);
    // Track a gets an empty genre, c gets Tango, and b stays as the fixture added it. The entry
    // must list a and b, hence the 2 expected at the end.
    QSqlQuery(databaseConnection).exec(QStringLiteral("UPDATE tracks SET genre='' WHERE title='a'"));
    QSqlQuery(databaseConnection).exec(QStringLiteral("UPDATE tracks SET genre='Tango' WHERE title='c'"));
    // The updates went straight to the database, so the library's genres are read again first and
    // the navigator's branch after them.
    dbAccess->loadGenres();
    window->musicTree->loadGenres();
    window->show();
    // The click below goes to coordinates, which have a meaning only after the window is shown and
    // laid out.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    TreeWidget *tree = window->musicTree->tree();
    // Items of a collapsed branch have no visible rectangle, so the branch is opened before the
    // position of its child is asked for.
    tree->branch(TreeWidget::Genres)->setExpanded(true);
    // The entry is taken by position, so the test relies on it standing first in the branch.
    QTreeWidgetItem *notSet = tree->branch(TreeWidget::Genres)->child(0);
    tree->scrollToItem(notSet);
    // visualItemRect() is in viewport coordinates, so the click has to go to the viewport and not
    // to the tree itself.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(40, tree->visualItemRect(notSet).center().y()));
    QVERIFY(window->genreView->isVisible());
    QCOMPARE(window->genreView->queryType(), 1004);
    QCOMPARE(window->genreView->table()->totalRows, 2);
}

// The playlist editor opened from the navigator highlights in the style's
// decoration colour.
void TestMainWindow::styleDecorationReachesThePlaylistEditor()
{
    MainWindowFixture fixture;
    QVERIFY(fixture.start());
    Corvessa *window = fixture.window();
    // The signal carries no colour. It has to be set in the window before the signal is emitted,
    // or the navigator would pick up the old one.
    window->decorationColor = QColor(255, 128, 0);
    emit window->signal_styleSheetLoaded();
    QCOMPARE(window->musicTree->decorationColor, QColor(255, 128, 0));
}

// A collection clicked in the navigator opens in "Collection2", in its own
// order, titled with its name.
void TestMainWindow::navigatorClickShowsACollection()
{
    MainWindowFixture fixture;
    QVERIFY(fixture.start());
    Corvessa *window = fixture.window();
    for (const QString &title : {QStringLiteral("b"), QStringLiteral("a")})
        addCollection(fixture, title);
    // Collection a now holds a.mp3 and then b.mp3, while the library received b before a. Finding
    // a in row 0 shows that the list follows the collection and not the order of the library.
    QSqlQuery(databaseConnection).exec(QStringLiteral("INSERT INTO \"coll_a\" (filepath) VALUES ('/music/b.mp3')"));
    window->musicTree->loadCollections();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    TreeWidget *tree = window->musicTree->tree();
    QTreeWidgetItem *branch = tree->branch(TreeWidget::Collections);
    branch->setExpanded(true);
    QTreeWidgetItem *entry = nullptr;
    for (int i = 0; i < branch->childCount(); ++i) {
        // The navigator shows the name without the table's prefix: the table coll_a appears as
        // "a".
        if (branch->child(i)->text(0) == QLatin1String("a"))
            entry = branch->child(i);
    }
    QVERIFY(entry);
    tree->scrollToItem(entry);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(40, tree->visualItemRect(entry).center().y()));
    CollectionView *view = window->collectionView2;
    QVERIFY(view->isVisible());
    QCOMPARE(view->windowTitle(), QStringLiteral(" Collection: a"));
    QCOMPARE(view->table()->totalRows, 2);
    QCOMPARE(view->table()->item(0, TrackField::Title)->text(), QStringLiteral("a"));
    QCOMPARE(view->table()->item(1, TrackField::Title)->text(), QStringLiteral("b"));
}

// Tracks that imported playlists bring into the library are listed at once
// in the archive.
void TestMainWindow::importedPlaylistsReachTheViews()
{
    MainWindowFixture fixture;
    QVERIFY(fixture.start());
    Corvessa *window = fixture.window();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Starts the archive from a list known to be empty, so the rows counted at the end come from
    // the import.
    window->archiveView->refresh();
    QCOMPARE(window->archiveView->table()->totalRows, 0);
    QTemporaryDir lists;
    QStringList playlists;
    for (const char *name : {"one", "two"}) {
        // A real sound file is written for each playlist, and the playlist names it without a
        // folder, so it has to be resolved against the playlist's own place.
        const QString track = writeToneWav(lists.filePath(QStringLiteral("%1.wav").arg(QLatin1String(name))), 200);
        QFile playlist(lists.filePath(QStringLiteral("%1.m3u").arg(QLatin1String(name))));
        QVERIFY(!track.isEmpty() && playlist.open(QIODevice::WriteOnly));
        playlist.write(QFileInfo(track).fileName().toUtf8() + '\n');
        // The playlist is closed, and so flushed to disk, when it leaves the scope at the end of
        // this pass, before the import reads it.
        playlists << playlist.fileName();
    }
    // Has to be in place before the import starts, because the call below does not return while
    // its dialog waits for Finish.
    ModalAnswer finish([](QWidget *modal) {
        ImportCheck::pressFinishWhenEnabled(modal);
        return false;
    });
    window->musicTree->importPlaylistPaths(playlists);
    // No refresh() is called after the import: the archive must have updated itself. Two playlists
    // with one track each give 2.
    QCOMPARE(window->archiveView->table()->totalRows, 2);
}

// "Search Similar" of any list goes to "Query2" while it is shown, otherwise
// to "Query1", titled as a user query.
void TestMainWindow::searchSimilarOpensInTheSecondViewOnlyWhenShown()
{
    MainWindowFixture fixture;
    QVERIFY(fixture.start());
    Corvessa *window = fixture.window();
    for (const QString &title : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
        fixture.addTrack(title);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Of the titles a, b and c just b contains the letter, so the search finds one track, as the
    // title "1 Entries" below expects.
    const QString sql = TrackRecord::selectWhere(QStringLiteral("(LOWER(title) LIKE \"%b%\") AND id!=1  "));

    window->queryView2->hide();
    emit window->genreView->table()->signal_openSearch(QStringLiteral("first"), sql, QueryType::UserQuery);
    QCOMPARE(window->queryView1->queryName(), QStringLiteral("first"));
    QVERIFY(window->queryView1->isVisible());
    QVERIFY(!window->queryView2->isVisible());
    QCOMPARE(window->queryView1->windowTitle(), QStringLiteral(" User Query: first, 1 Entries "));

    window->queryView2->show();
    // This search comes from another list than the first one, to show that more than one table is
    // connected. Query1 must keep the earlier search.
    emit window->quickQueryView->table()->signal_openSearch(QStringLiteral("second"), sql, QueryType::UserQuery);
    QCOMPARE(window->queryView2->queryName(), QStringLiteral("second"));
    QCOMPARE(window->queryView1->queryName(), QStringLiteral("first"));
}

// The quick search in the running window: a search lists its tracks, the
// lock keeps them through a library change, and unlocking reads them anew.
void TestMainWindow::quickSearchInTheWindow()
{
    MainWindowFixture fixture;
    QVERIFY(fixture.start());
    Corvessa *window = fixture.window();
    for (const QString &title : {QStringLiteral("Blue"), QStringLiteral("Moon"), QStringLiteral("Blue Moon")})
        fixture.addTrack(title);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The call is a toggle and would hide a panel that is already shown.
    if (!window->quickQueryView->isVisible())
        window->toggleQuickSearch();
    QVERIFY(window->quickQueryView->isVisible());
    QuickQueryTableWidget *table = window->quickQueryView->table();
    QLineEdit *title = table->searchEdit(TrackField::Title);
    QVERIFY(title);
    // setText() does not emit editingFinished(), which normally follows Return or a loss of focus,
    // so it is emitted by hand. The text matches "Moon" and "Blue Moon" but not "Blue", without
    // regard to case, which gives 2.
    title->setText(QStringLiteral("moon"));
    emit title->editingFinished();
    QCOMPARE(table->totalRows, 2);
    QCOMPARE(window->quickQueryView->windowTitle(), QStringLiteral("Quick Search - 2 Results"));

    window->quickQueryView->setInternalUpdateEnabled(false);
    fixture.addTrack(QStringLiteral("Moonlight"));
    window->updatAllViews();
    QCOMPARE(table->totalRows, 2);
    // Moonlight was added while updates were off, so switching them on must bring the count to 3
    // with no further call. "Full Moon" then arrives through the ordinary update and makes 4.
    window->quickQueryView->setInternalUpdateEnabled(true);
    QCOMPARE(table->totalRows, 3);
    fixture.addTrack(QStringLiteral("Full Moon"));
    window->updatAllViews();
    QCOMPARE(table->totalRows, 4);
    QCOMPARE(window->quickQueryView->windowTitle(), QStringLiteral("Quick Search - 4 Results"));
}

// A title edited in a list shows in the queue's rows of the track; a genre
// chosen moves the navigator's counts.
// "Show in Filesystem" lists the track's folder in "Query1"; "Queue into
// Player" queues the selection.
void TestMainWindow::trackMenuReachesTheNavigatorAndThePlayer()
{
    MainWindowFixture fixture;
    QVERIFY(fixture.start());
    QTemporaryDir files;
    for (int i = 1; i <= 3; ++i) {
        const QString path = files.filePath(QStringLiteral("%1 Ç'a.mp3").arg(i));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QSqlQuery insert(databaseConnection);
        // Unlike in the drag test, the path column is filled with the folder, since one of the
        // commands lists the tracks of a folder.
        insert.prepare(QStringLiteral("INSERT INTO tracks (id, title, filepath, path) VALUES (?, ?, ?, ?)"));
        for (const QVariant &value : QVariantList{i, QStringLiteral("Song %1").arg(i), path, files.path()})
            insert.addBindValue(value);
        QVERIFY(insert.exec());
    }
    Corvessa *window = fixture.window();
    window->musicTree->reloadFileSystem();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QueryTableWidget *archive = window->archiveView->table();
    window->archiveView->refresh();
    QCOMPARE(archive->totalRows, 3);
    // Opens the context menu on a row and picks the entry whose data equals the command. The
    // runner replaces the menu's blocking exec(); returning null means that nothing was chosen. It
    // is cleared again after each use because it is static.
    const auto choose = [archive](int row, int command) {
        QueryTableWidget::setMenuRunner([command](QMenu *menu, const QPoint &) -> QAction * {
            for (QAction *action : menu->actions()) {
                if (action->data().toInt() == command)
                    return action;
            }
            return nullptr;
        });
        archive->contextMenuRequested(archive->visualItemRect(archive->item(row, TrackField::Title)).center());
        QueryTableWidget::setMenuRunner({});
    };

    choose(1, QueryTableWidget::ShowInFilesystemCommand);
    QueryTableWidget *query1 = window->queryView1->table();
    // The list may fill after the call returns, so the check is repeated while events are
    // processed.
    QTRY_COMPARE(query1->totalRows, 3);
    // A row of the query and a row of the table can be numbered differently, so the query row is
    // translated first. The track clicked in the archive must be the one selected here.
    QVERIFY(query1->isRowSelected(query1->tableRowOfQueryRow(1)));
    QVERIFY(archive->selection.isEmpty());

    QSignalSpy queued(archive, &QueryTableWidget::signal_queueTrack);
    // Rows 0 and 2 are selected but the menu is opened on row 1. The payload must hold the two
    // selected tracks, ending with id 3, and not the track under the mouse.
    archive->setRowSelected(0, true);
    archive->setRowSelected(2, true);
    choose(1, QueryTableWidget::QueueCommand);
    QCOMPARE(queued.size(), 1);
    // The signal carries the tracks as bytes, which are turned back into entries to look at their
    // ids.
    const MusicInfoPayload payload = MusicInfoPayload::fromBytes(queued.first().first().toByteArray());
    QCOMPARE(payload.entries.size(), 2);
    QCOMPARE(payload.entries.last().track.trackId, 3);
    QVERIFY(archive->selection.isEmpty());
}

// A queued row and a library row belong together by track id. The test edits the track with id 1
// in the archive, first its title and then its genre, and waits for both to reach the queue and
// the genre counts.
void TestMainWindow::editsReachTheQueueAndTheNavigator()
{
    MainWindowFixture fixture;
    QVERIFY(fixture.start());
    Corvessa *window = fixture.window();
    fixture.addTrack(QStringLiteral("a"));
    fixture.addTrack(QStringLiteral("b"));
    QSqlQuery(databaseConnection).exec(QStringLiteral("UPDATE tracks SET genre='Swing' WHERE title='a'"));
    QSqlQuery(databaseConnection).exec(QStringLiteral("UPDATE tracks SET genre='Tango' WHERE title='b'"));
    dbAccess->loadGenres();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->setEditEnabledForAll(true);
    QueryTableWidget *archive = window->archiveView->table();
    window->archiveView->refresh();
    // Makes sure that row 0 is the track queued below; otherwise the edits would go to a track the
    // queue does not hold.
    QCOMPARE(archive->trackIdAtRow(0), 1);
    TrackItem queued;
    queued.title = QStringLiteral("a");
    queued.filePath = QStringLiteral("/music/a.mp3");
    queued.trackId = 1;
    window->player->twQueued->appendTrack(queued);

    // Setting an item's text raises the table's change signal, so this acts like a title typed
    // into the cell.
    archive->item(0, TrackField::Title)->setText(QStringLiteral("Nueva"));
    QTRY_COMPARE(window->player->twQueued->item(0, NTableWidget::TitleColumn)->text(), QStringLiteral("Nueva"));

    const QPoint genreCell = archive->visualItemRect(archive->item(0, TrackField::Genre)).center();
    // The genre is not typed into the cell: a click opens an editor reached through a static call.
    // The text is put there, and a click on another row's title leaves the cell and commits it.
    QTest::mouseClick(archive->viewport(), Qt::LeftButton, {}, genreCell);
    QVERIFY(QueryTableWidget::genreEditor()->isVisible());
    QueryTableWidget::genreEditor()->lineEdit()->setText(QStringLiteral("Tango"));
    const QPoint titleCell = archive->visualItemRect(archive->item(1, TrackField::Title)).center();
    QTest::mouseClick(archive->viewport(), Qt::LeftButton, {}, titleCell);
    // The counts begin as one Swing and one Tango. The edit moves track a over, so Tango becomes 2
    // and Swing has to disappear from the map instead of staying with 0.
    QTRY_COMPARE(dbAccess->genreCounts.value(QStringLiteral("Tango")), 2);
    QVERIFY(!dbAccess->genreCounts.contains(QStringLiteral("Swing")));
    QTRY_COMPARE(window->player->twQueued->item(0, NTableWidget::GenreColumn)->text(), QStringLiteral("Tango"));
}

// The cortina panel queues into the player, pre-listens on the pre-listen
// player and follows the navigator's lock.
void TestMainWindow::cortinaPanelQueuesListensAndFollowsTheLock()
{
    MainWindowFixture fixture;
    QVERIFY(fixture.start());
    Corvessa *window = fixture.window();
    QTemporaryDir music;
    const QString file = writeToneWav(music.filePath(QStringLiteral("cortina.wav")), 200);
    QSqlQuery insert(databaseConnection);
    insert.prepare(QStringLiteral("INSERT INTO tracks (title, songlen, filepath) VALUES ('Cortina', 65, ?)"));
    insert.addBindValue(file);
    QVERIFY(insert.exec());
    QSqlQuery cortina(databaseConnection);
    cortina.prepare(QStringLiteral("INSERT INTO cortinas (name,dbid,songlen,filepath) VALUES ('Uno',?,65,?)"));
    // Ties the cortina to the library row inserted just before, so the track has to go in first.
    cortina.addBindValue(insert.lastInsertId());
    cortina.addBindValue(file);
    QVERIFY(cortina.exec());
    // The buttons have to be built again because the cortina was added after the window started.
    window->cortinaPanel->reloadButtons();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));

    CortinaButton *first = window->cortinaPanel->buttons().first();
    // The length is given in seconds: 65 is shown as 1:05.
    QCOMPARE(first->text(), QStringLiteral("Uno (1:05)"));
    QTest::mouseClick(first, Qt::LeftButton);
    // The player was empty, so the cortina goes to the play line. The stop marker that follows
    // finds the line taken and lands in the queue.
    QCOMPARE(window->player->twPlay->rowCount(), 1);
    QCOMPARE(window->player->twPlay->filePathAt(0), file);
    QTest::mouseClick(window->cortinaPanel->stopHereButton(), Qt::LeftButton);
    QCOMPARE(window->player->twQueued->rowCount(), 1);
    QCOMPARE(window->player->twQueued->trackIdAt(0), int(NTableWidget::StopMarkerId));

    // Listen mode plays the cortina unseen on the pre-listen player; a second
    // click stops it.
    microplayer *preListen = window->preListenPlayer;
    // The listening checks need a working audio device; without one the test ends here as failed.
    QVERIFY(preListen->isDeviceReady());
    auto *listen = window->cortinaPanel->findChild<QPushButton *>(QStringLiteral("pBListen"));
    QTest::mouseClick(listen, Qt::LeftButton);
    QTest::mouseClick(first, Qt::LeftButton);
    // Sound starts some time after the click, so this waits for it, while stopping is expected to
    // take effect at once.
    QTRY_VERIFY(preListen->hasSound());
    QCOMPARE(preListen->loadedFile(), file);
    QCOMPARE(preListen->currentRequester(), window->cortinaPanel);
    QVERIFY(!preListen->isVisible());
    QTest::mouseClick(first, Qt::LeftButton);
    QVERIFY(!preListen->hasSound());
    QVERIFY(!first->isChecked());
    // Leaves listen mode, so the rest of the test starts with the panel in its ordinary state.
    QTest::mouseClick(listen, Qt::LeftButton);

    auto *edit = window->cortinaPanel->findChild<QPushButton *>(QStringLiteral("pBEdit"));
    QTest::mouseClick(edit, Qt::LeftButton);
    QVERIFY(cortinaEditMode);
    auto *lock = window->musicTree->findChild<QPushButton *>(QStringLiteral("pushButton_2"));
    // Editing is unlocked at this point, so the first click locks. That must end the cortina edit
    // mode as well as disable its button; the second click makes the button usable again.
    lock->click();
    QVERIFY(!editEnabled);
    QVERIFY(!edit->isEnabled());
    QVERIFY(!cortinaEditMode);
    lock->click();
    QVERIFY(edit->isEnabled());
}

void TestMainWindow::extraViewsAddCloseAndNumbering()
{
    MainWindowFixture fixture;
    QVERIFY(fixture.start());
    Corvessa *window = fixture.window();

    // The new views are expected as tabs beside this one, so it is shown first.
    window->collectionView1->show();
    CollectionView *first = window->addExtraCollectionView(QStringLiteral("Warm-up"), 1002, 0);
    CollectionView *second = window->addExtraCollectionView(QStringLiteral("Milongas"), 1001, 3);
    QCOMPARE(extraViewNames(window), (QStringList{"xcoll1", "xcoll2"}));
    QCOMPARE(first->windowTitle(), QStringLiteral("Warm-up"));
    QVERIFY(window->tabifiedDockWidgets(window->collectionView1).contains(second));

    // Written by hand so that closing the view has a stored key to remove.
    appSettings->setValue(QStringLiteral("xcollections/xcoll1/lastQueryName"), QStringLiteral("Warm-up"));
    QSignalSpy closed(first, &CollectionView::closeMe);
    clickClose(first);
    QCOMPARE(closed.count(), 1);
    // The list is looked at after the closed view has really been destroyed.
    deletePostedViews();
    QCOMPARE(extraViewNames(window), QStringList{"xcoll2"});
    QVERIFY(!appSettings->contains(QStringLiteral("xcollections/xcoll1/lastQueryName")));

    // The new view numbers after the list's size, beside the old number 2.
    window->addExtraCollectionView(QStringLiteral("Valses"), 1002, 0);
    QCOMPARE(extraViewNames(window), (QStringList{"xcoll2", "xcoll2"}));

    // Saving renames the views by position: Milongas, until now xcoll2, becomes xcoll1, and Valses
    // stays xcoll2. This clears the double name, which would otherwise make both views write to
    // the same keys.
    window->saveExtraCollectionViews();
    QCOMPARE(extraViewNames(window), (QStringList{"xcoll1", "xcoll2"}));
    QCOMPARE(appSettings->value(QStringLiteral("xcollections/count")).toInt(), 2);
    QCOMPARE(appSettings->value(QStringLiteral("xcollections/xcoll1/lastQueryName")).toString(),
             QStringLiteral("Milongas"));
    QCOMPARE(appSettings->value(QStringLiteral("xcollections/xcoll2/lastQueryName")).toString(),
             QStringLiteral("Valses"));

    // A fixed view is only hidden by its title bar and stays.
    clickClose(window->collectionView1);
    deletePostedViews();
    QVERIFY(window->collectionView1->isHidden());
    // Removal is refused for a view that is not one of the extra ones.
    QVERIFY(!window->removeExtraCollectionView(window->collectionView1));
}

void TestMainWindow::extraViewsRestoreWithMissingKeys()
{
    MainWindowFixture fixture;
    // The count promises two views but keys exist for the second alone. Both still have to be
    // created, the first without any stored values.
    fixture.writeSetting(QStringLiteral("xcollections/count"), 2);
    fixture.writeSetting(QStringLiteral("xcollections/xcoll2/lastQueryName"), QStringLiteral("Cortinas"));
    fixture.writeSetting(QStringLiteral("xcollections/xcoll2/lastQueryType"), 1002);
    fixture.writeSetting(QStringLiteral("xcollections/xcoll2/lastQueryId"), 4);
    QVERIFY(fixture.start());
    Corvessa *window = fixture.window();

    QCOMPARE(extraViewNames(window), (QStringList{"xcoll1", "xcoll2"}));
    // Neither stored list loads: both views forget it and stay hidden.
    for (CollectionView *view : std::as_const(window->extraCollectionViews)) {
        QCOMPARE(view->listName(), QString());
        // The stored type 1002 and id 4 must not survive a list that failed to load; they fall
        // back to 1000 and 0.
        QCOMPARE(view->listType(), 1000);
        QCOMPARE(view->listId(), 0);
        QVERIFY(view->isHidden());
    }
    CollectionView *second = window->extraCollectionViews[1];
    QCOMPARE(int(second->allowedAreas()), int(Qt::AllDockWidgetAreas));
}

// The saved layout names the views as they will be numbered next time, so a
// restart puts every one of them into a dock area.
void TestMainWindow::extraViewsKeepTheirPlaceAfterRestart()
{
    MainWindowFixture fixture;
    QVERIFY(fixture.start());
    Corvessa *window = fixture.window();
    for (const char *name : {"One", "Two", "Three"}) {
        addCollection(fixture, QString::fromLatin1(name));
        window->addExtraCollectionView(QStringLiteral("coll_") + QString::fromLatin1(name), 1002, 0);
    }
    // Closing the first leaves xcoll2 and xcoll3, while the next start creates xcoll1 and xcoll2.
    // A layout saved under the old names would have no place for xcoll1.
    clickClose(window->extraCollectionViews[0]);
    deletePostedViews();
    window->saveSettings();
    window->saveExtraCollectionViews();
    fixture.stop();

    QVERIFY(fixture.start());
    // The old window is gone after stop(), so the pointer has to be fetched again.
    window = fixture.window();
    QCOMPARE(window->extraCollectionViews.size(), 2);
    for (CollectionView *view : std::as_const(window->extraCollectionViews)) {
        QVERIFY2(window->dockWidgetArea(view) != Qt::NoDockWidgetArea, qPrintable(view->objectName()));
        QVERIFY(!view->isFloating());
    }
    QCOMPARE(window->extraCollectionViews[0]->listName(), QStringLiteral("coll_Two"));
    QCOMPARE(window->extraCollectionViews[1]->listName(), QStringLiteral("coll_Three"));
    // Shows that the list was really loaded again and not just its name: the collection holds one
    // track.
    QCOMPARE(window->extraCollectionViews[1]->table()->totalRows, 1);
}

void TestMainWindow::preListenDevice_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("enabled");
    // An invalid QVariant stands for a key that is absent from the settings, which differs from an
    // empty value stored there.
    QTest::newRow("nothing stored") << QVariant() << true;
    QTest::newRow("a device") << QVariant(QStringLiteral("USB Headphones")) << true;
    QTest::newRow("unused") << QVariant(QStringLiteral("Unused")) << false;
}

void TestMainWindow::preListenDevice()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, enabled);
    MainWindowFixture fixture;
    if (stored.isValid())
        fixture.writeSetting(QStringLiteral("microplayer/deviceinfo"), stored);
    // The global is set to the opposite of the expected result, so the test passes only if start()
    // sets it.
    preListenEnabled = !enabled;
    QVERIFY(fixture.start());
    QCOMPARE(preListenEnabled, enabled);
}

void TestMainWindow::unopenableLibraryStopsInit()
{
    MainWindowFixture fixture;
    // The answer is prepared first because the question appears inside start(), which waits for
    // it.
    ModalAnswer::press(QMessageBox::Cancel);
    // The folder does not exist, so the database file can be neither opened nor created there.
    QVERIFY(!fixture.start(QStringLiteral("/nonexistent-folder/for/sure/l.db3")));
    QVERIFY(!fixture.window());
}

void TestMainWindow::settingsFileRelocation()
{
    MainWindowFixture fixture;
    fixture.writeSetting(QStringLiteral("main/ownGenres"), true);

    // The same file named relatively is no move.
    fixture.settingsTarget = QDir::current().relativeFilePath(fixture.settingsPath());
    QVERIFY(fixture.start());
    QCOMPARE(QFileInfo(appSettings->fileName()).absoluteFilePath(), fixture.settingsPath());
    fixture.stop();

    // The second start points to a new file in the same folder. The value written at the beginning
    // must be readable from there, which shows that the settings moved along with the file name.
    const QString elsewhere = QFileInfo(fixture.settingsPath()).absolutePath() + QStringLiteral("/moved.ini");
    fixture.settingsTarget = elsewhere;
    QVERIFY(fixture.start());
    QCOMPARE(appSettings->fileName(), elsewhere);
    QVERIFY(!appSettings->frozen);
    QCOMPARE(appSettings->value(QStringLiteral("main/ownGenres")).toBool(), true);
    QVERIFY(QFileInfo(elsewhere).isWritable());
}

// Supplies main() with the application object that widgets need. The class is declared in a source
// file, so its generated meta-object code has to be included below.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
