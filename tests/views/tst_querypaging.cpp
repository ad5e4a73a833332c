/*
 * Checks how QueryTableWidget pages, sorts and refills, with libraries of up to 500 tracks.
 * setQuery sets the total and the first page; the bar, wheel, keys or a header click then move
 * firstRow, and the rows from there on are shown. The tests read this back as ids in the cells:
 * rows count from 0 and ids from 1, so in id order result row r shows id r + 1. Tracks have to be
 * added before setQuery, and saved settings before the host is created.
 */
#include "querytablehost.h"
#include "testlibrary.h"

#include "frame/globals.h"
#include "frame/qnsettings.h"
#include "library/trackcolumntable.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QWheelEvent>

using namespace QueryTableTesting;

// The track table pages through a result of any size with its outside
// paging bar; it reads only the rows it shows and never writes.
class TestQueryPaging : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pagingTable_data();
    void pagingTable();
    void showIdPagesToTheTrack_data();
    void showIdPagesToTheTrack();
    void headerClicksSortAndAreKept();
    void controlEndAndHome();
    void wheelPagesByWholeNotches();
    void showingNeverWrites();
    void failingTextKeepsTheRows();
    void lowerCaseFromCountsNothing();
    void rowsDeletedAfterTheCountStayBlank();
    void minimumHeight();
    void unusableHeaderStates_data();
    void unusableHeaderStates();

private:
    std::unique_ptr<TestLibrary> library;
};

namespace {

// Counts the item changes that reach the write-back.
class WriteBackSpy : public QueryTableWidget
{
public:
    using QueryTableWidget::QueryTableWidget;
    // Does not call the base class, so a change is counted but not written.
    void dataChanged(QTableWidgetItem *) override { ++writes; }
    // Grows with each item change and is never set back, so one check at the end covers all steps
    // before it.
    int writes = 0;
};

// The delta follows Qt's convention: 120 is one notch, and negative values turn towards the end of
// the list. sendEvent delivers at once, so the caller can check the table right after it.
void wheel(QWidget *target, int delta)
{
    const QPointF at(10, 10);
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &event);
}

QString rowLabel(const QueryTableWidget *table, int row)
{
    const QTableWidgetItem *label = table->verticalHeaderItem(row);
    // A missing label and an empty one both give an empty text, since both look the same to the
    // user.
    return label ? label->text() : QString();
}

int firstShownId(const QueryTableWidget *table)
{
    // An empty cell gives 0, which is no track's id here.
    return cellText(table, 0, TrackField::Id).toInt();
}

} // namespace

void TestQueryPaging::init()
{
    library = std::make_unique<TestLibrary>();
    // When the library does not open, Qt Test leaves out the test function.
    QVERIFY(library->open());
}

void TestQueryPaging::cleanup()
{
    library.reset();
}

void TestQueryPaging::pagingTable_data()
{
    QTest::addColumn<int>("tracks");
    QTest::newRow("none") << 0;
    QTest::newRow("five") << 5;
    // The border case: 20 tracks fill the 20 visible rows and the bar stays hidden. With 21 it
    // appears and has a maximum of 1.
    QTest::newRow("exactly the visible rows") << 20;
    QTest::newRow("one more") << 21;
    QTest::newRow("five hundred") << 500;
}

void TestQueryPaging::pagingTable()
{
    QFETCH(int, tracks);
    addTracks(tracks);
    QueryTableHost host;
    // The numbers below rest on 20 visible rows, so this is checked first.
    QCOMPARE(host->visibleRowCount(), 20);
    QVERIFY(host->setQuery(allTracksSql(), 1006, -1));
    QCOMPARE(host->totalRows, tracks);
    QCOMPARE(host->firstRow, 0);
    QCOMPARE(host.bar->isVisible(), tracks > 20);
    if (tracks > 20)
        QCOMPARE(host.bar->maximum(), tracks - 20);
    // The rows below the result are empty, without a number; the first row
    // is labelled 0.
    for (int row = 0; row < host->rowCount(); ++row) {
        // With five tracks, row 4 shows id 5, and row 5 must have neither id, title nor number.
        const QString id = cellText(host.table, row, TrackField::Id);
        QCOMPARE(id, row < tracks ? QString::number(row + 1) : QString());
        QCOMPARE(cellText(host.table, row, TrackField::Title).isEmpty(), row >= tracks);
        QCOMPARE(rowLabel(host.table, row), row < tracks ? QString::number(row) : QString());
    }
    if (tracks > 20) {
        // Never beyond the last page: 21 tracks allow only 1, while 500 allow the full 7.
        const int value = std::min(7, tracks - 20);
        host.bar->setValue(value);
        QCOMPARE(host->firstRow, value);
        QCOMPARE(firstShownId(host.table), value + 1);
        QCOMPARE(host->verticalHeaderItem(0)->text(), QString::number(value));
        // The last visible row. With 21 tracks and a value of 1 it shows id 21, the end of the
        // list.
        QCOMPARE(cellText(host.table, 19, TrackField::Id), QString::number(value + 20));
    }
    // The numbers' column is as wide as the largest row number needs.
    host->setVerticalHeaderWidth(1001);
    // fontMultiplier is a percentage and the division drops the fraction. A digit 8 wide at 100
    // percent stays 8, so the four digits of 1001 need 4 * 8 + 10 = 42.
    const int digit = host->digitWidth * fontMultiplier / 100;
    QCOMPARE(host->headerItemSize.width(), 4 * digit + 10);
}

void TestQueryPaging::showIdPagesToTheTrack_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("firstRow");
    QTest::newRow("row 57") << 57 << 57;
    // The last page starts at 500 - 20 = 480, so the track cannot stand in the first row; it is
    // found in table row 15.
    QTest::newRow("row 495, on the last page") << 495 << 480;
    QTest::newRow("not in the result") << -1 << 0;
}

void TestQueryPaging::showIdPagesToTheTrack()
{
    QFETCH(int, row);
    QFETCH(int, firstRow);
    addTracks(500);
    QueryTableHost host;
    const int id = row + 1;
    // Row -1 would give id 0, so an id beyond the 500 tracks stands for one that is not in the
    // result.
    QVERIFY(host->setQuery(allTracksSql(), 1006, row == -1 ? 9999 : id));
    QCOMPARE(host->firstRow, firstRow);
    QCOMPARE(host.bar->value(), firstRow);
    QCOMPARE(firstShownId(host.table), firstRow + 1);
    if (row == -1) {
        QVERIFY(host->selection.isEmpty());
        return;
    }
    // The selection maps track ids to rows of the whole result, so it does not depend on the page
    // shown.
    QCOMPARE(host->selection.keys(), QList<int>{id});
    QCOMPARE(host->selection.value(id), row);
    // isRowSelected takes a table row instead: 57 - 57 = 0 in the first case, 495 - 480 = 15 in
    // the second.
    QVERIFY(host->isRowSelected(row - firstRow));
    QCOMPARE(host->item(row - firstRow, TrackField::Title)->background().color(), host->selectionColour);
}

void TestQueryPaging::headerClicksSortAndAreKept()
{
    addTracks(500);
    QString titleOfFirstPage;
    {
        // The inner block destroys this host before the next one is created, as a restart would.
        QueryTableHost host;
        QVERIFY(host->setQuery(allTracksSql(), 1006, -1));
        QHeaderView *header = host->horizontalHeader();
        const auto clickSection = [header](int section) {
            // Five pixels inside the section, to stay off its left edge, where a press could
            // resize columns instead of sorting.
            const QPoint at(header->sectionViewportPosition(section) + 5, header->height() / 2);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        };
        // Leaves the first page, so that the return to row 0 after sorting can be seen.
        host.bar->setValue(100);
        clickSection(TrackField::Title);
        QCOMPARE(host->sortColumn, int(TrackField::Title));
        QCOMPARE(host->firstRow, 0);
        QCOMPARE(host.bar->value(), 0);
        // "Track 9500" (id 500) sorts first.
        QCOMPARE(firstShownId(host.table), 500);

        // A second click on the same column turns the order round.
        clickSection(TrackField::Title);
        QCOMPARE(host->sortOrder, Qt::DescendingOrder);
        QCOMPARE(firstShownId(host.table), 1);

        clickSection(TrackField::SongLength);
        // The order was descending until now, yet track 500 comes first: a new column starts
        // ascending again.
        QCOMPARE(host->sortColumn, int(TrackField::SongLength));
        QCOMPARE(firstShownId(host.table), 500);
        clickSection(TrackField::SongLength);
        QCOMPARE(host->sortOrder, Qt::DescendingOrder);
        QCOMPARE(firstShownId(host.table), 1);

        // The icon column sorts by id, in the order its header shows.
        clickSection(TrackField::Dummy);
        QCOMPARE(host->sortColumn, int(TrackField::Id));
        // The order is taken from the table, because this test does not fix which one the icon
        // column starts with.
        const int expected = host->sortOrder == Qt::AscendingOrder ? 1 : 500;
        QCOMPARE(firstShownId(host.table), expected);

        clickSection(TrackField::Artist);
        // The second click makes the order descending, so the restart has to bring back both a
        // column and an order.
        clickSection(TrackField::Artist);
        titleOfFirstPage = cellText(host.table, 0, TrackField::Title);
        host->saveSettings(QStringLiteral("TestView"));
    }
    // Over a restart.
    QueryTableHost again;
    // Already restored before any query has run.
    QCOMPARE(again->sortColumn, int(TrackField::Artist));
    QCOMPARE(again->sortOrder, Qt::DescendingOrder);
    QVERIFY(again->setQuery(allTracksSql(), 1006, -1));
    // The same first track is expected, not merely the same artist.
    QCOMPARE(cellText(again.table, 0, TrackField::Title), titleOfFirstPage);
    QCOMPARE(cellText(again.table, 0, TrackField::Artist), QStringLiteral("Artist 6"));
}

void TestQueryPaging::controlEndAndHome()
{
    addTracks(500);
    QueryTableHost host;
    QVERIFY(host->setQuery(allTracksSql(), 1006, -1));
    host->setFocus();
    QTest::keyClick(host.table, Qt::Key_End, Qt::ControlModifier);
    // 500 tracks less 20 visible rows.
    QCOMPARE(host->firstRow, 480);
    QCOMPARE(firstShownId(host.table), 481);
    QCOMPARE(cellText(host.table, 19, TrackField::Id), QStringLiteral("500"));
    // The table has a row below the 20 full ones. The result ends before it, so it must be blank.
    QCOMPARE(cellText(host.table, 20, TrackField::Id), QString());
    QCOMPARE(host->verticalHeaderItem(0)->text(), QStringLiteral("480"));
    // Paging changes firstRow and leaves the table's own scroll bar at the top. The usual
    // Control+End of a table view would scroll it.
    QCOMPARE(host->verticalScrollBar()->value(), 0);

    QTest::keyClick(host.table, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(host->firstRow, 0);
    QCOMPARE(firstShownId(host.table), 1);
}

void TestQueryPaging::wheelPagesByWholeNotches()
{
    addTracks(500);
    QueryTableHost host;
    QVERIFY(host->setQuery(allTracksSql(), 1006, -1));
    wheel(host->viewport(), -120);
    QCOMPARE(host->firstRow, 1);
    // Two notches in one event move two rows, from 1 to 3.
    wheel(host->viewport(), -240);
    QCOMPARE(host->firstRow, 3);
    wheel(host->viewport(), 120);
    QCOMPARE(host->firstRow, 2);
    // A touchpad sends fractions of a notch.
    for (int i = 0; i < 5; ++i)
        wheel(host->viewport(), -40);
    // Five times -40 make -200. One notch of 120 moves from row 2 to 3, and the remaining 80 are
    // kept.
    QCOMPARE(host->firstRow, 3);
    wheel(host->viewport(), -40);
    // 80 kept and 40 new make the next full notch. Had the rest been dropped, the row would still
    // be 3.
    QCOMPARE(host->firstRow, 4);
    QCOMPARE(firstShownId(host.table), 5);

    // Nothing to page: nothing happens.
    QVERIFY(host->setQuery(allTracksSql() + QStringLiteral(" WHERE id <= 5"), 1005, -1));
    // Five tracks fit on the page, so a full notch has no row to go to.
    wheel(host->viewport(), -120);
    QCOMPARE(host->firstRow, 0);
    QCOMPARE(firstShownId(host.table), 1);
}

// Filling, paging, sorting, colours, marks and resizing: the library stays
// as it was and no item change reaches the write-back.
void TestQueryPaging::showingNeverWrites()
{
    addTracks(300);
    const QString before = tracksChecksum();
    QWidget window;
    auto *bar = new QScrollBar(&window);
    // Built by hand with its own bar, because the spy class has to take the place of the plain
    // table.
    auto *table = new WriteBackSpy(&window);
    QSqlDatabase db = QSqlDatabase::database();
    table->init(&db, QStringLiteral("Spy"), QString(), bar);
    table->resize(3600, 600);
    window.show();
    // The id 150 also selects a track, so the marking of a row is among the steps checked.
    QVERIFY(table->setQuery(allTracksSql(), 1006, 150));
    for (int value : {10, 250, 3, 280})
        bar->setValue(value);
    table->on_sectionHeaderClicked(TrackField::Title);
    QColor red(Qt::red), blue(Qt::blue), white(Qt::white);
    table->setColors(&red, &blue, &white, false, QStringLiteral("Spy"));
    table->fillVisibleRows(-1);
    table->markPlayedRows();
    table->unselectAll();
    table->resize(3600, 300);
    table->requery(true, true);
    table->fillVisibleRows(-1);
    table->setCtrlImages(QStringLiteral(":/images/media-play-5.png;:/images/player-stop.png"));
    QCOMPARE(table->writes, 0);
    QCOMPARE(tracksChecksum(), before);
    // Painting must be on again after all the steps, otherwise the table would stay frozen.
    QVERIFY(table->updatesEnabled());

    // The user's own change does reach it.
    table->item(2, TrackField::Title)->setText(QStringLiteral("typed"));
    // Shows that the spy does receive item changes; without this the 0 above could come from a spy
    // that hears nothing.
    QCOMPARE(table->writes, 1);
}

void TestQueryPaging::failingTextKeepsTheRows()
{
    addTracks(500);
    QueryTableHost host;
    QVERIFY(host->setQuery(allTracksSql(), 1006, -1));
    host.bar->setValue(40);
    // This text names a table that does not exist, the next one is no SQL at all. Both have to be
    // refused with false.
    QVERIFY(!host->setQuery(QStringLiteral("SELECT %1 FROM nosuchtable").arg("dummy,id"), 1005, -1));
    QVERIFY(!host->setQuery(QStringLiteral("SELEKT nonsense"), 1005, -1));
    // The refused texts leave the total and the page of the earlier query as they were.
    QCOMPARE(host->totalRows, 500);
    QCOMPARE(firstShownId(host.table), 41);
    host.bar->setValue(100);
    // Paging still works on the last good query: row 100 shows id 101.
    QCOMPARE(firstShownId(host.table), 101);
    // The refresh after the next played track runs the failing text again.
    host->requery(true, true);
    host->fillVisibleRows(-1);
    QCOMPARE(firstShownId(host.table), 101);
}

void TestQueryPaging::lowerCaseFromCountsNothing()
{
    addTracks(500);
    QueryTableHost host;
    QVERIFY(host->setQuery(allTracksSql(), 1006, -1));
    QVERIFY(host->setQuery(QStringLiteral("select %1 from tracks where id > 400").arg("dummy,id,title"), 1005, -1));
    // The total stays at the 500 of the query before, although only 100 tracks match, while the
    // rows themselves come from the new text.
    QCOMPARE(host->totalRows, 500);
    QCOMPARE(firstShownId(host.table), 401);
}

void TestQueryPaging::rowsDeletedAfterTheCountStayBlank()
{
    addTracks(100);
    QueryTableHost host;
    QVERIFY(host->setQuery(allTracksSql(), 1006, -1));
    // Removes six tracks, 96 to 100 and 83, and leaves 94. One gap lies inside the last page, the
    // others at its end.
    TestLibrary::run(QStringLiteral("DELETE FROM tracks WHERE id > 95 OR id = 83"));
    host->requery(true, false);
    QTest::keyClick(host.table, Qt::Key_End, Qt::ControlModifier);
    // The last page is still reckoned from the old total: 100 - 20 = 80.
    QCOMPARE(host->firstRow, 80);
    QCOMPARE(firstShownId(host.table), 81);
    // With 83 gone, id 95 moves up to result row 93, which is table row 93 - 80 = 13. The next row
    // is the first blank one.
    QCOMPARE(cellText(host.table, 13, TrackField::Id), QStringLiteral("95"));
    for (int row = 14; row < host->rowCount(); ++row)
        QCOMPARE(cellText(host.table, row, TrackField::Title), QString());
    // Text is not all that has to go: an icon of the earlier contents would make the row look
    // filled.
    QCOMPARE(host->item(14, TrackField::Rating)->icon().isNull(), true);
}

void TestQueryPaging::minimumHeight()
{
    addTracks(50);
    QueryTableHost host(0);
    host->setFixedHeight(12);
    // Lets the new height reach the table before the query depends on it.
    QCoreApplication::processEvents();
    QVERIFY(host->setQuery(allTracksSql(), 1006, -1));
    QCOMPARE(host->visibleRowCount(), 0);
    // With no full row visible the step must still be at least 1, or paging by the bar would not
    // move.
    QVERIFY(host.bar->pageStep() >= 1);
    // With no visible rows nothing is subtracted from the 50 tracks.
    QCOMPARE(host.bar->maximum(), 50);
    host.bar->setValue(49);
    QCOMPARE(host->firstRow, 49);
    // Growing again: the last page ends with the last track.
    host->setMinimumHeight(0);
    // setFixedHeight set both limits, so both must be lifted before the table can grow.
    host->setMaximumHeight(QWIDGETSIZE_MAX);
    host.showRows(20);
    QCOMPARE(host->visibleRowCount(), 20);
    // Staying at row 49 would leave one track on the page, so the first row moves back to 50 - 20
    // = 30.
    QCOMPARE(host->firstRow, 30);
    QCOMPARE(cellText(host.table, 19, TrackField::Id), QStringLiteral("50"));
    // Tall enough for all: from the first track on, numbered from 0.
    host.showRows(60);
    // 60 visible rows hold all 50 tracks, so there is nothing left to page and the bar disappears.
    QCOMPARE(host->firstRow, 0);
    QVERIFY(!host.bar->isVisible());
    QCOMPARE(firstShownId(host.table), 1);
    QCOMPARE(host->verticalHeaderItem(0)->text(), QStringLiteral("0"));
    QCOMPARE(cellText(host.table, 50, TrackField::Id), QString());
}

void TestQueryPaging::unusableHeaderStates_data()
{
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<int>("sortColumn");
    QHeaderView five(Qt::Horizontal);
    QStandardItemModel model(0, 5);
    five.setModel(&model);
    // Column 3 exists in both the five-column header and the table, so this sorting can be taken
    // over.
    five.setSortIndicator(3, Qt::DescendingOrder);
    QHeaderView none(Qt::Horizontal);
    QStandardItemModel full(0, 18);
    none.setModel(&full);
    // In Qt, -1 means that no section carries the sort indicator. The table cannot sort by that
    // and is expected to use column 1.
    none.setSortIndicator(-1, Qt::DescendingOrder);
    QTest::newRow("garbage") << QByteArray("not a header state") << 1;
    QTest::newRow("a header of five columns") << five.saveState() << 3;
    QTest::newRow("sorted by no column") << none.saveState() << 1;
}

void TestQueryPaging::unusableHeaderStates()
{
    QFETCH(QByteArray, state);
    QFETCH(int, sortColumn);
    addTracks(30);
    // Has to be stored before the host is created, which is when the table reads its header state.
    appSettings->setValue(QStringLiteral("TestView/header"), state);
    QueryTableHost host;
    // The five-column state must not shrink the table: model and header both keep 18 columns.
    QCOMPARE(host->columnCount(), 18);
    QCOMPARE(host->horizontalHeader()->count(), 18);
    QCOMPARE(host->sortColumn, sortColumn);
    QVERIFY(host->setQuery(allTracksSql(), 1006, -1));
    QCOMPARE(host->totalRows, 30);
    if (sortColumn == TrackField::Id)
        QCOMPARE(firstShownId(host.table), host->sortOrder == Qt::AscendingOrder ? 1 : 30);
    // An empty table would give 0, so this shows that tracks appear whichever state was stored.
    QVERIFY(firstShownId(host.table) > 0);
}

QTEST_MAIN(TestQueryPaging)
#include "tst_querypaging.moc"
