/*
 * Drives NQueryView docks against a fresh test library: tracks are added by genre, a query is set
 * on the view, and the window title, visibility and row count are read back. The view is the link
 * between the query and the table inside it, so a change in the library shows up after a refresh
 * or when the dock is shown again. Settings carry the last query from one view object to the next.
 * Helpers in the unnamed namespace fill the library and put a view into a shown main window.
 */
#include "querytablehost.h"
#include "testlibrary.h"

#include "frame/doctitlebar.h"
#include "frame/globals.h"
#include "frame/qnsettings.h"
#include "frame/querytype.h"
#include "views/nqueryview.h"

#include <QMainWindow>
#include <QSqlDatabase>
#include <QTest>

using namespace QueryTableTesting;

// The dock of a query view: its title after the query, its caption, when it
// shows and refreshes, and the query it brings back after a restart.
class TestNQueryView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void titles_data();
    void titles();
    void captions_data();
    void captions();
    void startsHiddenWithoutKeys();
    void hiddenViewsDoNotRefresh();
    void lockedViewsTellTheMainWindow();
    void lastQueryBackAfterRestart();

private:
    std::unique_ptr<TestLibrary> library;
};

namespace {

// Tracks of one genre, in one transaction.
void addGenreTracks(int count, const QString &genre)
{
    QSqlDatabase::database().transaction();
    for (int i = 0; i < count; ++i)
        addTrack({"title", QStringLiteral("T%1").arg(i), "genre", genre, "filepath", QStringLiteral("/m/%1").arg(i)});
    QSqlDatabase::database().commit();
}

// A query view docked in a shown main window.
struct DockedView
{
    explicit DockedView(const QString &objectName)
    {
        QSqlDatabase db = QSqlDatabase::database();
        view = new NQueryView(&window, &db, objectName);
        window.addDockWidget(Qt::BottomDockWidgetArea, view);
        window.show();
    }
    NQueryView *operator->() const { return view; }
    QMainWindow window;
    NQueryView *view = nullptr;
};

// Appends its own WHERE to the statement for all tracks. The genre goes between the quotes as it
// stands, so the tests pass names without an apostrophe.
QString genreSql(const QString &genre)
{
    return allTracksSql() + QStringLiteral(" WHERE genre='%1'").arg(genre);
}

} // namespace

// Runs before each test function and again for each data row, so counts start from a new library.
// The _data functions run earlier and cannot use it.
void TestNQueryView::init()
{
    library = std::make_unique<TestLibrary>();
    QVERIFY(library->open());
}

// By now the test function has returned and its local views are destroyed, so no view of the test
// outlives the library.
void TestNQueryView::cleanup()
{
    library.reset();
}

void TestNQueryView::titles_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");

    // Blanks at the edges and doubled blanks are part of the expected title. Genre, user query and
    // archive titles carry the count; the two folder types and None do not.
    QTest::newRow("genre") << QueryType::Genre << "Jazz" << " Genre: Jazz, 812 Entries ";
    QTest::newRow("user query") << QueryType::UserQuery << "Slow ones" << " User Query: Slow ones, 812 Entries ";
    QTest::newRow("import folder") << QueryType::ImportFolder << "/music/new" << " Import Folder: /music/new";
    QTest::newRow("archive") << QueryType::Archive << "Archive" << " Archive:  812  Entries ";
    QTest::newRow("file-system folder") << QueryType::Folder << "/music" << "/music";
    QTest::newRow("none") << QueryType::None << "Queries" << "Queries";
}

void TestNQueryView::titles()
{
    QFETCH(int, type);
    QFETCH(QString, name);
    QFETCH(QString, title);
    addGenreTracks(812, QStringLiteral("Jazz"));
    // Tracks of another genre show that the title counts the query's rows: 812, not the 815 in the
    // library.
    addGenreTracks(3, QStringLiteral("Tango"));
    DockedView view(QStringLiteral("Query1"));

    view->setQuery(name, genreSql(QStringLiteral("Jazz")), type);
    QVERIFY(view->isVisible());
    QCOMPARE(view->windowTitle(), title);

    // A refresh counts again.
    addGenreTracks(1, QStringLiteral("Jazz"));
    view->refresh();
    // Compares two yes-or-no answers, so one line serves both kinds of title. A title that had 812
    // must now have 813; a title without a count must not gain one.
    QCOMPARE(view->windowTitle().contains(QStringLiteral("813")), title.contains(QStringLiteral("812")));
}

void TestNQueryView::captions_data()
{
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("caption");

    QTest::newRow("Archive_Viewer") << "Archive_Viewer" << "Archive";
    QTest::newRow("Imports_Viewer") << "Imports_Viewer" << "Imports";
    QTest::newRow("Genres") << "Genres" << "Genres";
    QTest::newRow("Query1") << "Query1" << "Query1";
}

void TestNQueryView::captions()
{
    QFETCH(QString, objectName);
    QFETCH(QString, caption);
    // Declared before the view, so the pointer handed over stays valid until the view is
    // destroyed.
    QSqlDatabase db = QSqlDatabase::database();
    NQueryView view(nullptr, &db, objectName);
    QCOMPARE(view.windowTitle(), caption);
}

// A view without saved keys waits hidden for its first query.
void TestNQueryView::startsHiddenWithoutKeys()
{
    addGenreTracks(3, QStringLiteral("Tango"));
    DockedView view(QStringLiteral("Genres"));
    view->restoreSettings();
    QVERIFY(view->isHidden());

    // No show() here: setting the query has to bring the dock up by itself.
    view->setQuery(QStringLiteral("Tango"), genreSql(QStringLiteral("Tango")), QueryType::Genre, -1);
    QVERIFY(view->isVisible());
    QCOMPARE(view->table()->totalRows, 3);
}

// A hidden view reads nothing; showing it brings it up to date.
void TestNQueryView::hiddenViewsDoNotRefresh()
{
    addGenreTracks(3, QStringLiteral("Tango"));
    DockedView view(QStringLiteral("Genres"));
    view->setQuery(QStringLiteral("Tango"), genreSql(QStringLiteral("Tango")), QueryType::Genre, -1);
    view->hide();

    // Added after hiding, so the table still holding 3 rows after refresh() proves that the
    // library was not read.
    addGenreTracks(2, QStringLiteral("Tango"));
    view->refresh();
    QCOMPARE(view->table()->totalRows, 3);
    view->show();
    QCOMPARE(view->table()->totalRows, 5);
    QCOMPARE(view->windowTitle(), QStringLiteral(" Genre: Tango, 5 Entries "));
}

// The lock of the title bar decides whether the main window refreshes the
// view; without editing the lock is not offered.
void TestNQueryView::lockedViewsTellTheMainWindow()
{
    QSqlDatabase db = QSqlDatabase::database();
    NQueryView view(nullptr, &db, QStringLiteral("Query1"));
    QVERIFY(view.isInternalUpdateEnabled());
    // Emits the title bar's signal directly in place of a click. False switches the updates from
    // the main window off, true switches them on again.
    view.titleBarWidget()->signal_lockStateChanged(false);
    QVERIFY(!view.isInternalUpdateEnabled());
    view.titleBarWidget()->signal_lockStateChanged(true);
    QVERIFY(view.isInternalUpdateEnabled());

    auto *lock = view.titleBarWidget()->findChild<QWidget *>(QStringLiteral("pbLock"));
    QVERIFY(lock);
    view.setEditingEnabled(false);
    // The test does not show the view, and a child of an unshown window never counts as visible.
    // isHidden() still tells whether the button itself was switched off.
    QVERIFY(lock->isHidden());
    QVERIFY(!view.table()->isEditable());
    view.setEditingEnabled(true);
    QVERIFY(!lock->isHidden());
}

void TestNQueryView::lastQueryBackAfterRestart()
{
    addGenreTracks(4, QStringLiteral("Vals"));
    const QString sql = genreSql(QStringLiteral("Vals"));
    {
        DockedView view(QStringLiteral("Genres"));
        view->setQuery(QStringLiteral("Vals"), sql, QueryType::Genre, -1);
        view->saveSettings();
    }
    DockedView view(QStringLiteral("Genres"));
    view->restoreSettings();
    QVERIFY(view->isVisible());
    QCOMPARE(view->querySql(), sql);
    QCOMPARE(view->queryName(), QStringLiteral("Vals"));
    QCOMPARE(view->queryType(), QueryType::Genre);
    // The count in the title shows that the restored query was also run, not just remembered.
    QCOMPARE(view->windowTitle(), QStringLiteral(" Genre: Vals, 4 Entries "));
}

QTEST_MAIN(TestNQueryView)
#include "tst_nqueryview.moc"
