/*
 * Exercises the one-row play line as a live widget. Before each test function and each data row,
 * init() builds a new line, shows it and waits for its window, and cleanup() destroys it, so no
 * test sees another's track or state. The tests fill the row through setRow, insertRowItems,
 * setLineItems or real drop events, switch it with setState, and then read the cells back while
 * signal spies count what the line reported. Spies are created after the setup steps, so that they
 * count only the action under test. The line holds one row even when it has no track, so isEmpty()
 * and not rowCount() tells the two cases apart.
 */
#include "frame/globals.h"
#include "frame/musicinfopayload.h"
#include "player/playstate.h"
#include "player/playtabline.h"
#include "player/skipsbox.h"
#include "player/waittimedsbox.h"

#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

// The play line: one row that always acts on row 0, fixed while its track
// plays, and telling the player when its track comes and goes.
class TestPlayTabLine : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void setRowFillsTheTenColumns_data();
    void setRowFillsTheTenColumns();
    void setRowOnAnOccupiedLineChangesNothing();
    void stateTakesAndGivesBackTheFlags();
    void deleteKey_data();
    void deleteKey();
    void deleteSelectedItemsOnlyForItself();
    void gainFactor_data();
    void gainFactor();
    void waitIsAlwaysCleared();
    void rowDroppedOntoAnOccupiedLine();
    void queueRowDragged_data();
    void queueRowDragged();
    void takeRowAndLineItems();
    void waitAndSkipOpenNoEditor();

private:
    // The numbers are chosen to be recognisable in the cells: 185 seconds reads as 3:05 (3 * 60 +
    // 5), and id 7, start offset 4 and gain -3 all differ from what a row without a track shows.
    static TrackItem track(const QString &title, int id = 7);
    QStringList texts() const;

    // Replaced for every test function and data row; a test must not keep cell pointers beyond its
    // own run.
    std::unique_ptr<PlayTabLine> line;
};

TrackItem TestPlayTabLine::track(const QString &title, int id)
{
    TrackItem t;
    t.title = title;
    t.artist = QStringLiteral("Canaro");
    t.filePath = QStringLiteral("/music/%1.mp3").arg(title);
    t.length = QStringLiteral("185");
    t.genre = QStringLiteral("Tango");
    t.trackId = id;
    t.gain = -3;
    t.startOffset = 4;
    return t;
}

QStringList TestPlayTabLine::texts() const
{
    QStringList cells;
    for (int column = 0; column < NTableWidget::ColumnCount; ++column) {
        const QTableWidgetItem *cell = line->item(0, column);
        cells << (cell ? cell->text() : QStringLiteral("<none>"));
    }
    return cells;
}

void TestPlayTabLine::init()
{
    line = std::make_unique<PlayTabLine>();
    line->resize(600, 30);
    line->init();
    line->show();
    // Mouse and key events sent later need a window that is really on screen. If this check fails,
    // Qt Test skips the test function that was about to run.
    QVERIFY(QTest::qWaitForWindowExposed(line.get()));
}

void TestPlayTabLine::cleanup()
{
    line.reset();
}

void TestPlayTabLine::setRowFillsTheTenColumns_data()
{
    QTest::addColumn<bool>("given");
    QTest::addColumn<QString>("length");
    QTest::addColumn<QStringList>("cells");

    // The cells stand in column order. The first is empty because the line shows no row number,
    // and the eighth, the wait, starts empty too; offset and gain come last.
    QTest::newRow("a track") << true << QStringLiteral("185")
                             << QStringList{"", "Poema", "Canaro", "3:05", "Tango", "/music/Poema.mp3", "7", "",
                                            "4", "-3"};
    // A length that is no number must neither fail nor leave the cell blank: it is shown as 0:00
    // and the other nine cells are filled as usual.
    QTest::newRow("a length that does not read") << true << QStringLiteral("abc")
                                                 << QStringList{"", "Poema", "Canaro", "0:00", "Tango",
                                                                "/music/Poema.mp3", "7", "", "4", "-3"};
    // With a null track the row still gets all its cells: id -1, offset 0 and length 0:00, but an
    // empty gain instead of a 0.
    QTest::newRow("no track") << false << QString()
                              << QStringList{"", "", "", "0:00", "", "", "-1", "", "0", ""};
}

void TestPlayTabLine::setRowFillsTheTenColumns()
{
    QFETCH(bool, given);
    QFETCH(QString, length);
    QFETCH(QStringList, cells);

    QCOMPARE(line->rowCount(), 1);
    // One row exists and yet the line is empty: emptiness depends on the cells, not on the number
    // of rows.
    QVERIFY(line->isEmpty());
    QSignalSpy added(line.get(), &PlayTabLine::signal_playitemadded);
    TrackItem poema = track(QStringLiteral("Poema"));
    poema.length = length;
    // Row 3 does not exist here. The track must land in row 0 all the same, and the row count
    // checked below must not grow.
    line->setRow(3, given ? &poema : nullptr);
    QCOMPARE(added.count(), 1);
    QCOMPARE(line->rowCount(), 1);
    QVERIFY(!line->isEmpty());
    QCOMPARE(texts(), cells);
    QCOMPARE(line->item(0, NTableWidget::IconColumn)->flags(), Qt::ItemIsDragEnabled | Qt::ItemIsEnabled);
    QVERIFY(!line->item(0, NTableWidget::IconColumn)->icon().isNull());
    QCOMPARE(line->item(0, NTableWidget::WaitColumn)->flags(), Qt::ItemIsEditable | Qt::ItemIsEnabled);
    // textAlignment() returns an int, so the flags are cast to give QCOMPARE the same type on both
    // sides.
    QCOMPARE(line->item(0, NTableWidget::TitleColumn)->textAlignment(), int(Qt::AlignLeft | Qt::AlignVCenter));
}

void TestPlayTabLine::setRowOnAnOccupiedLineChangesNothing()
{
    const TrackItem first = track(QStringLiteral("Poema"));
    const TrackItem second = track(QStringLiteral("Milonga"), 9);
    line->setRow(0, &first);
    const QStringList before = texts();
    QSignalSpy added(line.get(), &PlayTabLine::signal_playitemadded);
    line->setRow(0, &second);
    QCOMPARE(texts(), before);
    // The signal goes out even though no cell changed, so whoever receives it cannot conclude that
    // a new track is in the line.
    QCOMPARE(added.count(), 1);
}

// Playing: columns 1 to 9 without flags, no drag, no drop, no keys; the icon
// cell stays selectable. Stopped: back. Paused: as it was.
void TestPlayTabLine::stateTakesAndGivesBackTheFlags()
{
    const TrackItem poema = track(QStringLiteral("Poema"));
    line->setRow(0, &poema);
    line->setState(STATE_PLAYING);
    for (int column = NTableWidget::TitleColumn; column < NTableWidget::ColumnCount; ++column)
        QCOMPARE(line->item(0, column)->flags(), Qt::NoItemFlags);
    QCOMPARE(line->item(0, NTableWidget::IconColumn)->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    QVERIFY(!line->acceptDrops());
    QVERIFY(!line->dragEnabled());
    // Created once the line is already playing, so that a count other than 0 could come from the
    // Delete key alone.
    QSignalSpy removed(line.get(), &PlayTabLine::signal_playitemremoved);
    line->setFocus();
    QTest::keyClick(line.get(), Qt::Key_Delete);
    QCOMPARE(removed.count(), 0);
    QVERIFY(!line->isEmpty());

    line->setState(STATE_PAUSED);
    QCOMPARE(line->item(0, NTableWidget::TitleColumn)->flags(), Qt::NoItemFlags);
    // A value such as -1 must not open the line by accident; it stays as locked as playing left
    // it.
    line->setState(-1);
    QVERIFY(!line->acceptDrops());

    line->setState(STATE_STOPPED);
    // The cells come back selectable and able to take drops, but without ItemIsDragEnabled, which
    // the icon cell carried right after setRow. Whether the line can be dragged from is read from
    // the view's own dragEnabled().
    const Qt::ItemFlags interactive = Qt::ItemIsSelectable | Qt::ItemIsDropEnabled | Qt::ItemIsEnabled;
    for (int column = NTableWidget::TitleColumn; column < NTableWidget::ColumnCount; ++column)
        QCOMPARE(line->item(0, column)->flags(), interactive);
    QVERIFY(line->acceptDrops());
    QVERIFY(line->dragEnabled());

    // The pause before the line's track: fixed too. A start that fails
    // gives the line back.
    line->setState(STATE_WAITING);
    // The line was open a moment ago, after STATE_STOPPED, so a closed line here is the work of
    // STATE_WAITING and no remainder of playing.
    QVERIFY(!line->acceptDrops());
    QVERIFY(!line->dragEnabled());
    line->setState(STATE_ERROR);
    QVERIFY(line->acceptDrops());
    QVERIFY(line->dragEnabled());
}

void TestPlayTabLine::deleteKey_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("preListening");
    QTest::addColumn<bool>("deletes");

    // The states are cast to int because the column was declared as int, and Qt Test insists that
    // the streamed type matches the declared one.
    QTest::newRow("stopped") << int(STATE_STOPPED) << false << true;
    QTest::newRow("playing") << int(STATE_PLAYING) << false << false;
    // The state alone would allow the deletion here; a pre-listen running on the line's icon is
    // enough to block it.
    QTest::newRow("pre-listening") << int(STATE_STOPPED) << true << false;
}

void TestPlayTabLine::deleteKey()
{
    QFETCH(int, state);
    QFETCH(bool, preListening);
    QFETCH(bool, deletes);

    const TrackItem poema = track(QStringLiteral("Poema"));
    line->setRow(0, &poema);
    // The header must outlive the deletion. QTableWidget::clear() would take it away together with
    // the cells, clearContents() would not, and the last check of this test tells them apart.
    line->setHorizontalHeaderItem(NTableWidget::TitleColumn, new QTableWidgetItem(QStringLiteral("Title")));
    line->setState(state);
    // Pointing preListenItem at the icon cell is all it takes to look like a running pre-listen;
    // no player is needed.
    if (preListening)
        line->preListenItem = line->item(0, NTableWidget::IconColumn);
    QSignalSpy reset(line.get(), &PlayTabLine::signal_resetVisualisation);
    QSignalSpy removed(line.get(), &PlayTabLine::signal_playitemremoved);
    QSignalSpy changed(line.get(), &NTableWidget::signal_queueChanged);
    line->setFocus();
    QTest::keyClick(line.get(), Qt::Key_Delete);
    QCOMPARE(line->isEmpty(), deletes);
    // int(deletes) turns the expected outcome into a count: one signal of each kind when the key
    // empties the line, none when it is refused.
    QCOMPARE(reset.count(), int(deletes));
    QCOMPARE(removed.count(), int(deletes));
    QCOMPARE(changed.count(), int(deletes));
    QCOMPARE(line->rowCount(), 1);
    QVERIFY(line->horizontalHeaderItem(NTableWidget::TitleColumn));
}

// The trash sends the table a drag came from: a drag from the queue does not
// empty the line.
void TestPlayTabLine::deleteSelectedItemsOnlyForItself()
{
    const TrackItem poema = track(QStringLiteral("Poema"));
    line->setRow(0, &poema);
    QSignalSpy removed(line.get(), &PlayTabLine::signal_playitemremoved);
    NTableWidget queue;
    // The argument is the table the drag came from. Another table, or none at all, must leave the
    // track in place and report nothing.
    line->deleteSelectedItems(&queue);
    line->deleteSelectedItems(nullptr);
    QVERIFY(!line->isEmpty());
    QCOMPARE(removed.count(), 0);

    QSignalSpy stopAndRemove(line.get(), &PlayTabLine::signal_stopAndRemove);
    line->setState(STATE_PLAYING);
    // Playing blocks the Delete key, as the tests above show, but not this path: with the line
    // itself as the source the row is emptied and signal_stopAndRemove is sent once, alongside the
    // usual removal signal.
    line->deleteSelectedItems(line.get());
    QVERIFY(line->isEmpty());
    QCOMPARE(removed.count(), 1);
    QCOMPARE(stopAndRemove.count(), 1);
    QCOMPARE(line->rowCount(), 1);
}

void TestPlayTabLine::gainFactor_data()
{
    QTest::addColumn<QString>("gain");
    QTest::addColumn<float>("factor");
    QTest::addColumn<int>("dB");

    // The factor is 10 to the power of dB / 20: for -6 that is 10^-0.3 = 0.501187, for +6 it is
    // 10^0.3 = 1.995262.
    QTest::newRow("0 dB") << QStringLiteral("0") << 1.0f << 0;
    QTest::newRow("-6 dB") << QStringLiteral("-6") << 0.501187f << -6;
    QTest::newRow("+6 dB") << QStringLiteral("6") << 1.995262f << 6;
    QTest::newRow("text") << QStringLiteral("loud") << 1.0f << 0;
    // A null string stands for a line without a track; the test then never calls setRow, so there
    // is no gain cell to read.
    QTest::newRow("no cell") << QString() << 1.0f << 0;
}

void TestPlayTabLine::gainFactor()
{
    QFETCH(QString, gain);
    QFETCH(float, factor);
    QFETCH(int, dB);

    if (!gain.isNull()) {
        const TrackItem poema = track(QStringLiteral("Poema"));
        line->setRow(0, &poema);
        line->item(0, NTableWidget::GainColumn)->setText(gain);
    }
    // Starts at a value that no row expects, which proves that gainFactor writes the dB value even
    // when the cell is missing or holds text.
    int read = 12345;
    QVERIFY(qAbs(line->gainFactor(&read) - factor) < 0.0005f);
    QCOMPARE(read, dB);

    // Writing the gain changes an existing cell but must not create one, otherwise a line without
    // a track would stop looking empty.
    line->setGainText(-2);
    if (!gain.isNull())
        QCOMPARE(line->item(0, NTableWidget::GainColumn)->text(), QStringLiteral("-2"));
    else
        QVERIFY(!line->item(0, NTableWidget::GainColumn));
}

void TestPlayTabLine::waitIsAlwaysCleared()
{
    const TrackItem poema = track(QStringLiteral("Poema"));
    line->setRow(0, &poema);
    // No event loop runs between this line and the check, so the text must already be gone when
    // setText returns.
    line->item(0, NTableWidget::WaitColumn)->setText(QStringLiteral("2.5"));
    QCOMPARE(line->item(0, NTableWidget::WaitColumn)->text(), QString());

    // A queue row brings its wait along: it goes too.
    QList<QTableWidgetItem *> cells;
    // Ten cells as a queue row has them, with its row number "1" in front and a wait of 3.0. The
    // line must drop both and keep the rest.
    for (const char *text : {"1", "Milonga", "Donato", "2:40", "Milonga", "/m/m.mp3", "9", "3.0", "0", "0"})
        cells << new QTableWidgetItem(QString::fromLatin1(text));
    line->clearContents();
    // Row 5 is as good as row 0 here, as with setRow.
    line->insertRowItems(5, cells);
    QCOMPARE(line->item(0, NTableWidget::WaitColumn)->text(), QString());
    QCOMPARE(line->item(0, NTableWidget::TitleColumn)->text(), QStringLiteral("Milonga"));
    QCOMPARE(line->item(0, NTableWidget::IconColumn)->text(), QString());
}

// A row dropped onto a stopped line that still holds its track (its sound
// still loaded): the player hears of the old track leaving while the line
// still shows it, then of the new one, already in place.
void TestPlayTabLine::rowDroppedOntoAnOccupiedLine()
{
    const TrackItem poema = track(QStringLiteral("Poema"));
    line->setRow(0, &poema);
    line->setState(STATE_STOPPED);
    QStringList seen;
    // Reads the title that the line shows at the moment of the call. Run from the slots below, it
    // reveals whether a signal came before or after the cells were exchanged.
    const auto shown = [this] {
        QString title;
        line->titleText(title);
        return title;
    };
    // Sender and receiver live in the same thread, so the slot runs inside the emit and sees the
    // line exactly as it is at that point.
    connect(line.get(), &PlayTabLine::signal_playitemremoved, this, [&] { seen << "removed " + shown(); });
    connect(line.get(), &PlayTabLine::signal_playitemadded, this, [&] { seen << "added " + shown(); });

    NTableWidget queue;
    const TrackItem milonga = track(QStringLiteral("Milonga"), 9);
    queue.appendTrack(milonga);
    // takeRow removes the row from the queue and hands over its cells, which then go into the line
    // as they are.
    line->insertRowItems(0, queue.takeRow(0));
    QCOMPARE(seen, QStringList({"removed Poema", "added Milonga"}));
    QCOMPARE(line->pathText(), QStringLiteral("/music/Milonga.mp3"));
    QCOMPARE(line->rowCount(), 1);

    // Into an empty line nothing was there to leave; the track arrives.
    seen.clear();
    line->removeRow(0);
    // Drops whatever removeRow reported, so that only the insertion below is recorded.
    seen.clear();
    queue.appendTrack(poema);
    line->insertRowItems(0, queue.takeRow(0));
    QCOMPARE(seen, QStringList({"added Poema"}));
    QString title;
    QVERIFY(line->titleText(title));
    QCOMPARE(title, QStringLiteral("Poema"));
    // An empty list of cells must not wipe the track: titleText still finds one afterwards.
    line->insertRowItems(0, {});
    QVERIFY(line->titleText(title));
}

void TestPlayTabLine::queueRowDragged_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QStringList>("seen");
    QTest::addColumn<QString>("title");

    QTest::newRow("onto the stopped line") << int(STATE_STOPPED) << QStringList{"removed Poema", "added Milonga"}
                                          << QStringLiteral("Milonga");
    QTest::newRow("onto the playing line") << int(STATE_PLAYING) << QStringList() << QStringLiteral("Poema");
    QTest::newRow("onto the line waiting in the pause") << int(STATE_WAITING) << QStringList()
                                                         << QStringLiteral("Poema");
}

// A queue row dragged onto the line, through the drop handling: stopped, the
// row replaces the track, the player hearing of the old one leaving first;
// playing, or waiting in the pause before its track, the line takes nothing
// and the queue keeps its row.
void TestPlayTabLine::queueRowDragged()
{
    QFETCH(int, state);
    QFETCH(QStringList, seen);
    QFETCH(QString, title);

    const TrackItem poema = track(QStringLiteral("Poema"));
    line->setRow(0, &poema);
    line->setState(state);
    NTableWidget queue;
    queue.appendTrack(track(QStringLiteral("Milonga"), 9));
    MusicInfoPayload payload;
    // Pausing reached from playing keeps the cells locked; it neither locks nor frees anything by
    // itself.
    payload.setSource(&queue);
    // The payload names the queue as its source and row 0 as the row's place there, which lets the
    // drop take the row out of the queue instead of copying it.
    payload.append(track(QStringLiteral("Milonga"), 9), 0);
    QMimeData mime;
    mime.setData(MusicInfoPayload::mimeType, payload.toBytes());

    // The trailing underscore is needed because Qt defines signals as a macro.
    QStringList signals_;
    const auto shown = [this] {
        QString text;
        line->titleText(text);
        return text;
    };
    connect(line.get(), &PlayTabLine::signal_playitemremoved, this, [&] { signals_ << "removed " + shown(); });
    connect(line.get(), &PlayTabLine::signal_playitemadded, this, [&] { signals_ << "added " + shown(); });
    const QPoint onTheLine(20, 10);
    // A real drag enters before it drops, so both events are sent. They go to the viewport, where
    // an item view receives its drag events.
    QDragEnterEvent enter(onTheLine, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(line->viewport(), &enter);
    QDropEvent drop(onTheLine, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(line->viewport(), &drop);
    QCOMPARE(signals_, seen);
    QCOMPARE(shown(), title);
    // Moved, the row has left the queue (0 rows); refused, it is still there (1 row). Nothing may
    // end up in both places or in neither.
    QCOMPARE(queue.rowCount(), title == QLatin1String("Milonga") ? 0 : 1);
    QCOMPARE(line->rowCount(), 1);
}

void TestPlayTabLine::takeRowAndLineItems()
{
    QSignalSpy removed(line.get(), &PlayTabLine::signal_playitemremoved);
    // Taking from an empty line yields no cells, yet the removal signal is still sent.
    QVERIFY(line->takeRow(0).isEmpty());
    QCOMPARE(removed.count(), 1);

    const TrackItem poema = track(QStringLiteral("Poema"));
    line->setRow(0, &poema);
    // takeItem gives up the table's ownership, so the cell has to be deleted here. The hole it
    // leaves must come back from takeRow as a cell with empty text.
    delete line->takeItem(0, NTableWidget::ArtistColumn);
    QList<QTableWidgetItem *> cells = line->takeRow(0);
    QCOMPARE(removed.count(), 2);
    QCOMPARE(cells.size(), int(NTableWidget::ColumnCount));
    QCOMPARE(cells[NTableWidget::TitleColumn]->text(), QStringLiteral("Poema"));
    QCOMPARE(cells[NTableWidget::ArtistColumn]->text(), QString());
    QVERIFY(line->isEmpty());
    QString path;
    QVERIFY(!line->pathText(path));

    // The player moves a queue row in: every cell drag-enabled, the icon
    // cell without its number.
    cells[NTableWidget::IconColumn]->setText(QStringLiteral("1"));
    // The list now holds a null entry, which setLineItems has to pass over. std::exchange clears
    // the pointer in the same step, so no dangling one stays in the list.
    delete std::exchange(cells[NTableWidget::ArtistColumn], nullptr);
    line->setLineItems(cells);
    QCOMPARE(line->item(0, NTableWidget::IconColumn)->text(), QString());
    QVERIFY(!line->item(0, NTableWidget::ArtistColumn));
    for (int column : {int(NTableWidget::IconColumn), int(NTableWidget::TitleColumn), int(NTableWidget::SkipColumn)})
        QCOMPARE(line->item(0, column)->flags(), Qt::ItemIsDragEnabled | Qt::ItemIsEnabled);
    QVERIFY(line->item(0, NTableWidget::LengthColumn)->textAlignment() & Qt::AlignVCenter);
    QVERIFY(line->pathText(path));
    QCOMPARE(path, QStringLiteral("/music/Poema.mp3"));
    // Still the two removals from the takeRow calls: setLineItems reports no track leaving.
    QCOMPARE(removed.count(), 2);
}

// The play line offers no wait or skip editor; the saved queue ignores it.
void TestPlayTabLine::waitAndSkipOpenNoEditor()
{
    const TrackItem poema = track(QStringLiteral("Poema"));
    line->setRow(0, &poema);
    for (int column : {int(NTableWidget::WaitColumn), int(NTableWidget::SkipColumn)}) {
        // The click goes to the middle of the cell, the place where a table that offers these
        // editors would open one.
        const QPoint centre = line->visualItemRect(line->item(0, column)).center();
        QTest::mouseClick(line->viewport(), Qt::LeftButton, {}, centre);
        QVERIFY(!line->waitEditor);
        QVERIFY(!line->skipEditor);
        QVERIFY(!line->cellWidget(0, column));
    }
    // Even a point far below the row maps to row 0, since nothing can be dropped behind it.
    QCOMPARE(line->dropRowAt(QPoint(5, 500)), 0);
    // Neither call may have the effect it has on a queue: the line keeps its single row, and the
    // icon cell gets no number.
    line->insertRow(0);
    line->renumberRows();
    QCOMPARE(line->rowCount(), 1);
    QCOMPARE(line->item(0, NTableWidget::IconColumn)->text(), QString());
}

// The class with Q_OBJECT is defined in a source file and not in a header, so the output of moc
// has to be included at the end.
QTEST_MAIN(TestPlayTabLine)
#include "tst_playtabline.moc"
