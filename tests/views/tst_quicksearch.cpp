/*
 * Exercises the quick-search dock in a shown main window over five songs whose words are spread
 * across different columns. Text goes into the line edits of the search row; a finished edit
 * builds one statement from the fields and runs it, and the tests read the outcome from the row
 * count, the window title and the cells. Row 0 of the table is the search row, so the first result
 * stands in row 1. The library must be open before a Dock is built, because the dock takes the
 * default database connection. The search mode, per column or global, decides which fields exist.
 */
#include "modalanswer.h"
#include "querytablehost.h"
#include "testlibrary.h"

#include "frame/doctitlebar.h"
#include "frame/globals.h"
#include "frame/qnsettings.h"
#include "frame/querytype.h"
#include "library/trackcolumntable.h"
#include "views/myheader.h"
#include "views/quickquerytablewidget.h"
#include "views/quickqueryview.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QSqlDatabase>
#include <QTest>

using namespace QueryTableTesting;

// The quick-search dock: what its fields search, when a search runs, the
// search row and its mode, and the dock's showing, locking and settings.
class TestQuickSearch : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void statements_data();
    void statements();
    void sameFinishRunsOnce();
    void emptiedFieldsEmptyTheList();
    void searchRowIsNoTrack();
    void modeComesBackFromTheSettings_data();
    void modeComesBackFromTheSettings();
    void hideAndShowClearTheFields();
    void lockedDockFollowsNoChange();
    void rightPressOpensTheMenuOnce();
    void pressesOfItsOwn();
    void layoutFromAnotherListLosesTheTexts();

private:
    std::unique_ptr<TestLibrary> library;
};

namespace {

// Texts typed into the fields over these columns.
using Fields = QList<std::pair<int, QString>>;

// The dock in a shown main window.
struct Dock
{
    // The settings are read after the window is shown, so a test that wants a stored mode must
    // write it before building a Dock. The events are then processed, so that pending layout work
    // is done before cell positions are used.
    Dock()
    {
        QSqlDatabase db = QSqlDatabase::database();
        view = new QuickQueryView(&window, &db, QStringLiteral("QuickQuery"));
        window.addDockWidget(Qt::LeftDockWidgetArea, view);
        window.resize(1200, 600);
        window.show();
        view->restoreSettings();
        QCoreApplication::processEvents();
    }
    QuickQueryTableWidget *table() const { return view->table(); }
    // Types into the field over `column` and presses Return.
    void search(int column, const QString &text) const
    {
        // Returns null for a column that has no field in the present mode: in global mode Artist
        // has none and Title has one.
        QLineEdit *edit = table()->searchEdit(column);
        QVERIFY(edit);
        // Typing would otherwise add to the text of an earlier search. Clearing does not finish
        // the edit, so no search runs here.
        edit->clear();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    QMainWindow window;
    // Owned by the main window, which deletes it along with its other children.
    QuickQueryView *view = nullptr;
};

// "moon" is in two titles, one composer and one album, and "album" is a word in a comment as well
// as in an album name, so the global search has to look beyond the title.
void addSongs()
{
    QSqlDatabase::database().transaction();
    const QVariantList songs[] = {
        {"title", "Blue Moon", "artist", "Billie Holiday", "genre", "Jazz", "album", "Songs", "filepath", "/m/1"},
        {"title", "Moonlight", "artist", "Glenn Miller", "genre", "Swing", "comment", "album", "filepath", "/m/2"},
        {"title", "Sea Song", "artist", "Billie Holiday", "genre", "Jazz", "composer", "Moon", "filepath", "/m/3"},
        {"title", "Tango", "artist", "Canaro", "genre", "Tango", "album", "Moon Album", "filepath", "/m/4"},
        {"title", "Vals", "artist", "Di Sarli", "genre", "Vals", "filepath", "/m/5"},
    };
    for (const QVariantList &song : songs)
        addTrack(song);
    QSqlDatabase::database().commit();
}

// For "title" and "moon" this gives (LOWER(title) LIKE "%moon%"). The term must be passed in lower
// case, as only the column is lowered.
QString like(const char *column, const char *term)
{
    return QStringLiteral("(LOWER(%1) LIKE \"%%2%\")").arg(QLatin1String(column), QLatin1String(term));
}

QString select(const QString &where)
{
    return allTracksSql() + QStringLiteral(" WHERE ") + where;
}

} // namespace

void TestQuickSearch::init()
{
    library = std::make_unique<TestLibrary>();
    QVERIFY(library->open());
    addSongs();
}

void TestQuickSearch::cleanup()
{
    // The menu runner is static, and the one set in rightPressOpensTheMenuOnce() refers to a local
    // variable of that test.
    QueryTableWidget::setMenuRunner({});
    library.reset();
}

// Per column the filled fields must all match; the global field may match
// in any of the six columns, also where the term is a column's name.
void TestQuickSearch::statements_data()
{
    QTest::addColumn<bool>("global");
    QTest::addColumn<Fields>("fields");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<int>("results");

    // The blanks around the word are cut and the capital is lowered before the statement is built.
    // Two of the songs are by this artist.
    QTest::newRow("artist only") << false << Fields{{TrackField::Artist, " Billie "}}
                                 << select(like("artist", "billie")) << 2;
    // The fields are given with the genre first, but the statement follows the order of the
    // columns. "moon" is in two titles, and only one of those songs is Jazz.
    QTest::newRow("title and genre") << false << Fields{{TrackField::Genre, "JAZZ"}, {TrackField::Title, "moon"}}
                                     << select(like("title", "moon") + " AND " + like("genre", "jazz")) << 1;
    // The two hits are the song with "album" in its comment and the one on "Moon Album".
    QStringList album;
    for (const char *column : {"title", "artist", "comment", "album", "composer", "genre"})
        album << like(column, "album");
    QTest::newRow("global album") << true << Fields{{TrackField::Title, "album"}} << select(album.join(" OR "))
                                  << 2;
    // The bar separates alternatives within each column's bracket. Four songs hold "moon" in some
    // column and the fifth is "Vals", so all five match.
    QStringList moon;
    for (const char *column : {"title", "artist", "comment", "album", "composer", "genre"})
        moon << QStringLiteral("(LOWER(%1) LIKE \"%moon%\" OR LOWER(%1) LIKE \"%vals%\")").arg(column);
    QTest::newRow("global either") << true << Fields{{TrackField::Title, "moon | vals"}} << select(moon.join(" OR "))
                                   << 5;
}

void TestQuickSearch::statements()
{
    QFETCH(bool, global);
    QFETCH(Fields, fields);
    QFETCH(QString, statement);
    QFETCH(int, results);
    Dock dock;
    // Comes before the texts, because the mode decides which fields there are to fill.
    dock.table()->setGlobalSearch(global);

    // setText() does not finish an edit, so all fields are filled before the single search below
    // runs.
    for (const auto &[column, text] : fields)
        dock.table()->searchEdit(column)->setText(text);
    QCOMPARE(dock.table()->searchStatement(), statement);
    // Finishing one field searches with the texts of all of them, so the first one is enough.
    emit dock.table()->searchEdit(fields.first().first)->editingFinished();
    QCOMPARE(dock.table()->totalRows, results);
    QCOMPARE(dock.table()->queryType, QueryType::QuickSearch);
    QCOMPARE(dock.view->windowTitle(), QStringLiteral("Quick Search - %1 Results").arg(results));
    QCOMPARE(cellText(dock.table(), 1, TrackField::Title).isEmpty(), results == 0);
}

// A finish that repeats the search does not run it again; after a mode
// toggle the same search runs anew.
void TestQuickSearch::sameFinishRunsOnce()
{
    Dock dock;
    dock.search(TrackField::Artist, QStringLiteral("billie"));
    QCOMPARE(dock.table()->totalRows, 2);
    // A third match is added, so the count tells whether the search ran again: 2 means it did not,
    // 3 that it did.
    addTrack({"title", "Later", "artist", "Billie Holiday", "filepath", "/m/6"});
    dock.search(TrackField::Artist, QStringLiteral("billie"));
    QCOMPARE(dock.table()->totalRows, 2);

    MyHeader *header = qobject_cast<MyHeader *>(dock.table()->verticalHeader());
    QVERIFY(header);
    // A click on header section 0 switches the mode. Two of them come back to per-column search,
    // but the search before them no longer counts as a repeat.
    emit header->sectionClicked(0);
    QVERIFY(dock.table()->isGlobalSearch());
    emit header->sectionClicked(0);
    QVERIFY(!dock.table()->isGlobalSearch());
    dock.search(TrackField::Artist, QStringLiteral("billie"));
    QCOMPARE(dock.table()->totalRows, 3);
}

// Emptied per-column fields empty the list; an emptied global field leaves
// it. The title keeps the last count in both.
void TestQuickSearch::emptiedFieldsEmptyTheList()
{
    Dock dock;
    dock.search(TrackField::Artist, QStringLiteral("billie"));
    const QString title = dock.view->windowTitle();
    QCOMPARE(title, QStringLiteral("Quick Search - 2 Results"));
    // Blanks alone count as empty, so no field holds a term and the list is emptied rather than
    // filled with all tracks.
    dock.search(TrackField::Artist, QStringLiteral("  "));
    QCOMPARE(dock.table()->totalRows, 0);
    QVERIFY(cellText(dock.table(), 1, TrackField::Title).isEmpty());
    QCOMPARE(dock.view->windowTitle(), title);

    // Punctuation alone is no term either.
    dock.search(TrackField::Genre, QStringLiteral("jazz"));
    QCOMPARE(dock.table()->totalRows, 2);
    // Switching the mode leaves the shown list alone; the two Jazz songs are still there for the
    // next step.
    dock.table()->setGlobalSearch(true);
    // Nothing is left of this text once the punctuation is dropped, so no search runs and the two
    // rows stay.
    dock.search(TrackField::Title, QStringLiteral("\"%;--"));
    QCOMPARE(dock.table()->totalRows, 2);
    QCOMPARE(dock.view->windowTitle(), QStringLiteral("Quick Search - 2 Results"));
}

// The search row is neither selected nor edited; its header cell switches
// the mode, the header of a track row selects the track.
void TestQuickSearch::searchRowIsNoTrack()
{
    Dock dock;
    QuickQueryTableWidget *table = dock.table();
    dock.search(TrackField::Artist, QStringLiteral("billie"));
    // A cell without flags can be neither selected nor edited nor enabled, and this holds for the
    // hidden columns too.
    for (int column = 0; column < QueryTableWidget::ColumnCount; ++column)
        QCOMPARE(table->item(0, column)->flags(), Qt::ItemFlags());
    QVERIFY(table->isColumnHidden(TrackField::Id));
    QCOMPARE(table->searchEdit(TrackField::Genre)->parentWidget(), table->viewport());

    QHeaderView *header = table->verticalHeader();
    // The middle of the section is worked out from the header itself, so the click lands in the
    // search row whatever its height.
    const int y0 = header->sectionViewportPosition(0) + header->sectionSize(0) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->width() / 2, y0));
    QVERIFY(table->isGlobalSearch());
    QVERIFY(table->selection.isEmpty());
    // In global mode the per-column fields are gone and the one over the title remains.
    QVERIFY(!table->searchEdit(TrackField::Artist));
    QVERIFY(table->searchEdit(TrackField::Title));

    const int y1 = header->sectionViewportPosition(1) + header->sectionSize(1) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->width() / 2, y1));
    // The header of row 1 selects the first result and leaves the mode as it was; only section 0
    // switches it.
    QCOMPARE(table->selection.size(), 1);
    QVERIFY(table->isRowSelected(1));
    QVERIFY(table->isGlobalSearch());
}

void TestQuickSearch::modeComesBackFromTheSettings_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("global");
    QTest::newRow("no key") << QVariant() << false;
    QTest::newRow("global") << QVariant(true) << true;
    QTest::newRow("per column") << QVariant(false) << false;
}

void TestQuickSearch::modeComesBackFromTheSettings()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, global);
    // An invalid value stands for a key that was never written, in which case the dock starts with
    // per-column search.
    if (stored.isValid())
        appSettings->setValue(QStringLiteral("QuickQuery/globalSearch"), stored);
    {
        Dock dock;
        QCOMPARE(dock.table()->isGlobalSearch(), global);
        QCOMPARE(dock.table()->searchEdit(TrackField::Composer) == nullptr, global);
        QVERIFY(dock.table()->searchEdit(TrackField::Title));
        // Switched to the opposite before saving, so the value read back must come from this save
        // and not from the one stored above.
        dock.table()->setGlobalSearch(!global);
        dock.view->saveSettings();
    }
    QCOMPARE(appSettings->value(QStringLiteral("QuickQuery/globalSearch")).toBool(), !global);
    QVERIFY(appSettings->contains(QStringLiteral("QuickQuery/geometry")));
}

// Showing the dock again empties its fields, keeps the list of the last
// search and reads it anew.
void TestQuickSearch::hideAndShowClearTheFields()
{
    Dock dock;
    dock.search(TrackField::Artist, QStringLiteral("billie"));
    dock.search(TrackField::Title, QStringLiteral("sea"));
    // Both fields apply together: two songs are by this artist, and one of them has "sea" in its
    // title.
    QCOMPARE(dock.table()->totalRows, 1);
    dock.view->hide();
    // Matches the last search and is added while the dock is hidden, so the count can only become
    // 2 if showing the dock reads the list again.
    addTrack({"title", "Sea Again", "artist", "Billie Holiday", "filepath", "/m/6"});
    dock.view->show();
    QCoreApplication::processEvents();
    QVERIFY(dock.table()->searchEdit(TrackField::Artist)->text().isEmpty());
    QVERIFY(dock.table()->searchEdit(TrackField::Title)->text().isEmpty());
    // The fields are empty, yet the list does not empty with them: the last statement is kept
    // apart from the texts.
    QCOMPARE(dock.table()->totalRows, 2);
    QCOMPARE(dock.view->windowTitle(), QStringLiteral("Quick Search - 2 Results"));
}

// A locked dock keeps its list through library changes; unlocking runs the
// search again and counts anew, so the new match can be reached.
void TestQuickSearch::lockedDockFollowsNoChange()
{
    Dock dock;
    dock.search(TrackField::Genre, QStringLiteral("jazz"));
    QCOMPARE(dock.table()->totalRows, 2);
    dock.view->setInternalUpdateEnabled(false);
    QVERIFY(!dock.view->isInternalUpdateEnabled());
    // A third Jazz song, which the locked dock must not count until it is unlocked.
    addTrack({"title", "Another", "genre", "Jazz", "filepath", "/m/6"});
    QCOMPARE(dock.table()->totalRows, 2);

    dock.view->setInternalUpdateEnabled(true);
    QVERIFY(dock.view->isInternalUpdateEnabled());
    QCOMPARE(dock.table()->totalRows, 3);
    // Row 3 is the third result, because the search row takes row 0.
    QCOMPARE(cellText(dock.table(), 3, TrackField::Title), QStringLiteral("Another"));
    QCOMPARE(dock.view->windowTitle(), QStringLiteral("Quick Search - 3 Results"));

    // A refresh after a change counts anew as well.
    addTrack({"title", "And Another", "genre", "Jazz", "filepath", "/m/7"});
    dock.view->refresh();
    QCOMPARE(dock.table()->totalRows, 4);
    QCOMPARE(dock.view->windowTitle(), QStringLiteral("Quick Search - 4 Results"));
}

// The right press opens the track menu itself; the context-menu event that
// follows it opens no second one.
void TestQuickSearch::rightPressOpensTheMenuOnce()
{
    Dock dock;
    QuickQueryTableWidget *table = dock.table();
    dock.search(TrackField::Artist, QStringLiteral("billie"));
    // The songs' files are not there: the question before the menu is
    // cancelled, and the menu still opens.
    ModalAnswer cancel(QMessageBox::Cancel);
    int menus = 0;
    // Stands in for showing the menu, which would wait for a choice; the null result means that no
    // action was chosen.
    QueryTableWidget::setMenuRunner([&menus](QMenu *, const QPoint &) -> QAction * {
        ++menus;
        return nullptr;
    });
    const QPoint at = table->visualItemRect(table->item(1, TrackField::Title)).center();
    // Only the press is sent, to show that the menu does not wait for the release.
    QTest::mousePress(table->viewport(), Qt::RightButton, {}, at);
    QCOMPARE(menus, 1);
    // The event's reason tells the two cases apart: one caused by the mouse is ignored after the
    // press, one from the keyboard has had no press and opens the menu.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(table->viewport(), &event);
    QTest::mouseRelease(table->viewport(), Qt::RightButton, {}, at);
    QCOMPARE(menus, 1);
    QContextMenuEvent key(QContextMenuEvent::Keyboard, at, table->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(table->viewport(), &key);
    QCOMPARE(menus, 2);
}

// Unlike the other lists: the middle button selects a row alone, and the
// third press on a row of a selection keeps the Shift anchor where it was.
void TestQuickSearch::pressesOfItsOwn()
{
    Dock dock;
    QuickQueryTableWidget *table = dock.table();
    dock.search(TrackField::Title, QStringLiteral("o"));
    // "o" is in four of the five titles, all but "Vals", so rows 1 to 3 used below hold tracks.
    QVERIFY(table->totalRows >= 4);
    const auto press = [table](int row, int column, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
        const QPoint at = table->visualItemRect(table->item(row, column)).center();
        QTest::mousePress(table->viewport(), button, modifiers, at);
        QTest::mouseRelease(table->viewport(), button, modifiers, at);
    };

    press(1, TrackField::Title, Qt::LeftButton, {});
    // The middle button replaces the selection made by the left press on row 1 instead of adding
    // to it.
    press(2, TrackField::Title, Qt::MiddleButton, {});
    QCOMPARE(table->selection.size(), 1);
    QVERIFY(table->isRowSelected(2));

    table->unselectAll();
    press(1, TrackField::Title, Qt::LeftButton, Qt::ControlModifier);
    press(3, TrackField::Title, Qt::LeftButton, Qt::ControlModifier);
    // The anchor counts tracks without the search row: table row 3 is the track at position 2.
    QCOMPARE(table->anchorRow, 2);
    // The third press leaves row 1 as the only selected row, but the anchor stays at 2 and does
    // not move to 0.
    for (int i = 0; i < 3; ++i)
        press(1, TrackField::Title, Qt::LeftButton, {});
    QCOMPARE(table->selection.size(), 1);
    QVERIFY(table->isRowSelected(1));
    QCOMPARE(table->anchorRow, 2);
}

void TestQuickSearch::layoutFromAnotherListLosesTheTexts()
{
    Dock dock;
    QuickQueryTableWidget *table = dock.table();
    table->searchEdit(TrackField::Artist)->setText(QStringLiteral("bil"));
    // Any object other than the table itself counts as another list; a bare QObject is enough, as
    // only its identity matters here.
    QObject otherList;
    // The same state is applied twice, so the differing results can only come from the source
    // passed along with it.
    const QByteArray state = table->horizontalHeader()->saveState();
    table->setHeaderLayout(state, table);
    QCOMPARE(table->searchEdit(TrackField::Artist)->text(), QStringLiteral("bil"));
    table->setHeaderLayout(state, &otherList);
    QVERIFY(table->searchEdit(TrackField::Artist)->text().isEmpty());
    // The fields must still search after the layout was taken over; "moon" is in one album name
    // only.
    dock.search(TrackField::Album, QStringLiteral("moon"));
    QCOMPARE(table->totalRows, 1);
}

QTEST_MAIN(TestQuickSearch)
#include "tst_quicksearch.moc"
