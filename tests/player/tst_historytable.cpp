/*
 * Puts a HistoryTable and an outside scroll bar into a shown window and checks which rows the
 * table holds after plays, resizes and key presses. Before each test the table gets 20-pixel rows
 * and a height of 120, which makes five empty placeholder rows. Plays then push tracks in at the
 * bottom, and two helpers read the titles and numbers back as lists, placeholders included as
 * empty strings. The tests compare those lists, so an expected list states the row order and the
 * number of placeholders together.
 */
#include "player/historytable.h"

#include <QApplication>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// The player's list of tracks played tonight, at exact pixel heights: rows
// of 20 pixels, so a table 120 pixels high has room for five.
class TestHistoryTable : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void twoPlaysBelowPlaceholders();
    void eightPlaysScroll();
    void resizingTouchesOnlyPlaceholders();
    void smallerRowsKeepEveryPlayedTrack();
    void tooSmallForTwoRows();
    void deleteDoesNothing();
    void columnMenu();

private:
    void play(int count);
    QStringList titles() const;
    QStringList numbers() const;

    std::unique_ptr<QWidget> window;
    // The window owns the table and the bar as its children. Both pointers are valid only from
    // init() to cleanup().
    HistoryTable *history = nullptr;
    QScrollBar *bar = nullptr;
    // Numbers the tracks across several play() calls in one test: the first track is "t0" with id
    // 1, as the id is set after the increment.
    int played = 0;
};

void TestHistoryTable::init()
{
    window = std::make_unique<QWidget>();
    history = new HistoryTable(window.get());
    bar = new QScrollBar(Qt::Vertical, window.get());
    history->initTable(bar);
    history->takeCopies = true;
    history->colouring = false;
    history->fillToHeight = true;
    // In this mode the newest track is numbered -1 and older ones count down from it, so a play
    // renumbers the rows above.
    history->setNumberingMode(2);
    // A horizontal scroll bar would take height from the rows and upset the pixel counts.
    history->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QCOMPARE(history->applyRowHeight(20), 20);
    // Room is one row less than height divided by row height: 120 / 20 = 6, which gives five rows.
    history->setGeometry(0, 0, 400, 120);
    bar->setGeometry(400, 0, 16, 120);
    window->resize(420, 400);
    // isVisible() is true only when the parents are shown too, so the checks on the bar need a
    // shown window.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    played = 0;
}

void TestHistoryTable::cleanup()
{
    window.reset();
}

// Tracks leave the play line for the history as cells.
void TestHistoryTable::play(int count)
{
    for (int i = 0; i < count; ++i) {
        NTableWidget playLine;
        TrackItem track;
        track.title = QStringLiteral("t%1").arg(played++);
        track.filePath = QStringLiteral("/m/%1.mp3").arg(track.title);
        track.length = QStringLiteral("100");
        track.trackId = played;
        playLine.appendTrack(track);
        // playLine is destroyed at the end of this pass, so the row's cells must be taken out of
        // it first.
        history->addRow(playLine.takeRow(0));
    }
}

// Needs a cell in every row, placeholders included, as item() would otherwise return null.
QStringList TestHistoryTable::titles() const
{
    QStringList texts;
    for (int row = 0; row < history->rowCount(); ++row)
        texts << history->item(row, NTableWidget::TitleColumn)->text();
    return texts;
}

QStringList TestHistoryTable::numbers() const
{
    QStringList texts;
    for (int row = 0; row < history->rowCount(); ++row)
        texts << history->item(row, NTableWidget::IconColumn)->text();
    return texts;
}

void TestHistoryTable::twoPlaysBelowPlaceholders()
{
    QCOMPARE(history->visibleRows, 5);
    QCOMPARE(history->rowCount(), 5);
    QVERIFY(history->isEmpty());
    play(2);
    QVERIFY(!history->isEmpty());
    QCOMPARE(titles(), QStringList({"", "", "", "t0", "t1"}));
    QCOMPARE(numbers(), QStringList({"", "", "", "-2", "-1"}));
    QVERIFY(!bar->isVisible());
    // A placeholder cannot be selected or edited, while a played row can be selected. The path
    // cell has no flags even on a played row.
    QCOMPARE(history->item(0, 1)->flags(), Qt::NoItemFlags);
    QVERIFY(history->item(4, 1)->flags() & Qt::ItemIsSelectable);
    QCOMPARE(history->item(4, NTableWidget::PathColumn)->flags(), Qt::NoItemFlags);
}

void TestHistoryTable::eightPlaysScroll()
{
    play(8);
    QCOMPARE(history->rowCount(), 8);
    QVERIFY(bar->isVisible());
    // Eight rows with five in view leave three to scroll by. The value 3 shows that the list has
    // followed the newest track to the bottom.
    QCOMPARE(bar->maximum(), 3);
    QCOMPARE(bar->pageStep(), 5);
    QCOMPARE(bar->value(), 3);
    QCOMPARE(history->rowAt(history->viewport()->height() - 2), 7);
    QCOMPARE(numbers().first(), QStringLiteral("-8"));
    // Moving the outside bar must scroll the table itself: row 0 is then at the top edge.
    bar->setValue(0);
    QCOMPARE(history->rowAt(1), 0);
}

void TestHistoryTable::resizingTouchesOnlyPlaceholders()
{
    play(2);
    history->resize(400, 80);
    // 80 / 20 - 1 = 3 rows, so two of the three placeholders go and one stays above the two
    // tracks.
    QCOMPARE(history->visibleRows, 3);
    QCOMPARE(titles(), QStringList({"", "t0", "t1"}));
    // Played rows are kept even where they no longer fit. Growing to 160 makes room for seven
    // rows, so five placeholders come back on top.
    history->resize(400, 40);
    QCOMPARE(titles(), QStringList({"t0", "t1"}));
    history->resize(400, 160);
    QCOMPARE(titles(), QStringList({"", "", "", "", "", "t0", "t1"}));
    QCOMPARE(numbers().last(), QStringLiteral("-1"));
}

// Five played, no placeholder left; smaller rows make room for eight. The
// next play must not take the first track with it.
void TestHistoryTable::smallerRowsKeepEveryPlayedTrack()
{
    history->applyRowHeight(30);
    history->resize(400, 180);
    QCOMPARE(history->visibleRows, 5);
    play(5);
    QCOMPARE(titles(), QStringList({"t0", "t1", "t2", "t3", "t4"}));
    history->applyRowHeight(20);
    // At 30 pixels, 180 / 30 - 1 gave five rows; at 20 pixels, 180 / 20 - 1 gives eight.
    QCOMPARE(history->visibleRows, 8);
    play(1);
    const QStringList shown = titles();
    QCOMPARE(shown.size(), 8);
    // Eight rows for six tracks leave two placeholders on top; skipping them must show the six
    // tracks unbroken.
    QCOMPARE(shown.mid(2), QStringList({"t0", "t1", "t2", "t3", "t4", "t5"}));
}

// Room for one row, then for none: no placeholders, and a play still shows.
void TestHistoryTable::tooSmallForTwoRows()
{
    history->resize(400, 30);
    QCOMPARE(history->rowCount(), 0);
    play(1);
    QCOMPARE(titles(), QStringList({"t0"}));
    QVERIFY(!bar->isVisible());
    history->resize(400, 10);
    QCOMPARE(titles(), QStringList({"t0"}));
    play(1);
    QCOMPARE(titles(), QStringList({"t0", "t1"}));
    QCOMPARE(numbers(), QStringList({"-2", "-1"}));
}

void TestHistoryTable::deleteDoesNothing()
{
    play(3);
    history->selectAll();
    history->setFocus();
    // Deleting is tried both through the key and by the direct call, with the three tracks
    // selected.
    QTest::keyClick(history, Qt::Key_Delete);
    history->deleteSelectedItems(history);
    QCOMPARE(titles(), QStringList({"", "", "t0", "t1", "t2"}));
    // Dragging out copies: the row stays.
    const QList<QTableWidgetItem *> copies = history->takeRow(4);
    QCOMPARE(copies.at(NTableWidget::TitleColumn)->text(), QStringLiteral("t2"));
    QCOMPARE(history->rowCount(), 5);
    // The returned cells are copies outside the table, so the caller has to delete them.
    qDeleteAll(copies);
}

// "Genre" unticked in the header's menu: the player is told, the table
// itself stays as it is.
void TestHistoryTable::columnMenu()
{
    QSignalSpy changed(history, &HistoryTable::signal_columnVisibilityChanged);
    QStringList entries;
    // Queued before the menu opens, because the request below returns only after the menu has
    // closed. The timer fires while the menu is up, notes its entries ("+" for ticked) and picks
    // one.
    QTimer::singleShot(0, this, [&entries] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        for (QAction *action : menu->actions()) {
            entries << action->text() + (action->isChecked() ? QStringLiteral("+") : QString());
            if (action->text() == QLatin1String("Genre"))
                menu->setActiveAction(action);
        }
        QTest::keyClick(menu, Qt::Key_Return);
    });
    // A column hidden beforehand must appear in the menu without a tick.
    history->setColumnHidden(NTableWidget::SkipColumn, true);
    history->headerContextMenuRequested(QPoint(10, 5));
    QCOMPARE(entries, QStringList({"Title+", "Artist+", "Length+", "Genre+", "Wait", "Skip"}));
    QCOMPARE(changed.count(), 1);
    // Column 4 is reported as no longer visible. Hiding it is left to the receiver of the signal,
    // so the column is still shown here.
    QCOMPARE(changed.first().at(0).toInt(), 4);
    QCOMPARE(changed.first().at(1).toBool(), false);
    QVERIFY(!history->isColumnHidden(NTableWidget::GenreColumn));
}

QTEST_MAIN(TestHistoryTable)
#include "tst_historytable.moc"
