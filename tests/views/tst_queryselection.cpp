/*
 * Drives a track list widget in a QueryTableHost with synthetic mouse and key events or direct
 * calls, then reads back its selection, anchor, payloads and signals. A test fills the database
 * first and then calls setQuery(), so the rows are known: in the default order row r shows id r +
 * 1, and sortByIdDescending() turns that round. A fresh library is opened before a test function
 * runs and dropped after it. Drags end in a recording function that keeps their payloads, and
 * queued tracks are caught by signal spies and decoded from bytes.
 */
#include "modalanswer.h"
#include "querytablehost.h"
#include "testlibrary.h"

#include "frame/globals.h"
#include "frame/musicinfopayload.h"
#include "library/trackcolumntable.h"
#include "player/microplayer.h"

#include <QAbstractButton>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFile>
#include <QHeaderView>
#include <QMimeData>
#include <QSignalSpy>
#include <QSqlRecord>
#include <QTest>

using namespace QueryTableTesting;

// Selecting rows of a track list by their tracks, dragging and queueing
// them, and the pre-listen player's reports to the list.
class TestQuerySelection : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void clickCycleOnOneRow();
    void clickCycleWithSeveralRows();
    void shiftOnBothSidesOfTheAnchor_data();
    void shiftOnBothSidesOfTheAnchor();
    void controlA_data();
    void controlA();
    void checkSelectedFilesAsksOnce_data();
    void checkSelectedFilesAsksOnce();
    void dragThreshold_data();
    void dragThreshold();
    void noFileLeftNoDrag();
    void queueingInScreenOrder();
    void queueingSkipsTracksDeletedMeanwhile();
    void emptyQueueingSendsAnEmptyPayload();
    void largeSelectionQueuesInOrder();
    void foreignDragsAreRefusedAndDropsTakeNothing();
    void notifyStatusTable_data();
    void notifyStatusTable();
    void nextOnTheLastRow();
    void nextAndPreviousMoveThePreListening();
    void showInListPagesToTheRow();

private:
    // Tracks 1..count on empty files with blanks, quotes and umlauts in
    // their names.
    void addFileTracks(int count);
    QString filePath(int id) const;

    // Made anew for a test function and for each of its data rows, so no track or file is carried
    // over.
    std::unique_ptr<TestLibrary> library;
    // The decoded payloads of the drags started so far in the running test, filled by the drag
    // runner that init() sets.
    QList<MusicInfoPayload> drags;
};

namespace {

// The point is in viewport coordinates, so events made from it must go to the viewport and not to
// the table.
QPoint cellCentre(const QueryTableWidget *table, int row, int column = TrackField::Title)
{
    return table->visualItemRect(table->item(row, column)).center();
}

void click(QueryTableWidget *table, int row, Qt::KeyboardModifiers modifiers = {})
{
    QTest::mouseClick(table->viewport(), Qt::LeftButton, modifiers, cellCentre(table, row));
}

// `buttons` is what is held during the event: the left button for a press or a drag move, none for
// the release. sendEvent() delivers at once, so the table has reacted when this returns.
void sendMouse(QueryTableWidget *table, QEvent::Type type, const QPoint &at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, table->viewport()->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(table->viewport(), &event);
}

// The selected ids in the order of their rows.
QList<int> selectedIds(const QueryTableWidget *table)
{
    return table->sortSelectionByRow();
}

// Keeps the order of the payload, so comparing the result checks the sequence as well as the set.
QList<int> idsOf(const MusicInfoPayload &payload)
{
    QList<int> ids;
    for (const MusicInfoPayload::Entry &entry : payload.entries)
        ids << entry.track.trackId;
    return ids;
}

// Both ends are included: range(3, 6) gives 3, 4, 5, 6. It is empty when `from` is above `to`.
QList<int> range(int from, int to)
{
    QList<int> ids;
    for (int id = from; id <= to; ++id)
        ids << id;
    return ids;
}

// No header is clicked here, so the indicator is set first and the click handler is then called by
// hand. With 30 tracks row 0 shows id 30 afterwards, and row r shows 30 - r.
void sortByIdDescending(QueryTableWidget *table)
{
    table->horizontalHeader()->setSortIndicator(TrackField::Id, Qt::DescendingOrder);
    table->on_sectionHeaderClicked(TrackField::Id);
}

// Copies of one QIcon share a cache key, so a row's icon can be told from another's without naming
// either. The tests compare with row 0, which they never pre-listen to.
bool showsSameIcon(const QueryTableWidget *table, int row, int otherRow)
{
    return table->item(row, TrackField::Dummy)->icon().cacheKey()
           == table->item(otherRow, TrackField::Dummy)->icon().cacheKey();
}

} // namespace

void TestQuerySelection::init()
{
    library = std::make_unique<TestLibrary>();
    QVERIFY(library->open());
    // Both are globals that outlive a test; notifyStatusTable() can leave the second one true,
    // which would change what a following test sees.
    preListenEnabled = true;
    preListenWasStopped = false;
    drags.clear();
    // Takes the place of a real drag, which would wait for the mouse in a loop of its own. The
    // payload is decoded during the call, so the QDrag pointer is not needed later.
    QueryTableWidget::setDragRunner([this](QDrag *drag) {
        drags << MusicInfoPayload::fromBytes(drag->mimeData()->data(MusicInfoPayload::mimeType));
        return Qt::IgnoreAction;
    });
}

void TestQuerySelection::cleanup()
{
    // The runner is static and its lambda holds `this`, so it is replaced by an empty one after
    // the test.
    QueryTableWidget::setDragRunner({});
    library.reset();
}

QString TestQuerySelection::filePath(int id) const
{
    // Creating, removing and comparing files all go through this name, so they agree on the blanks
    // and quotes in it.
    return library->folder() + QStringLiteral("/%1 Tänzer 'x' \"y\".mp3").arg(id);
}

void TestQuerySelection::addFileTracks(int count)
{
    // One transaction around the loop spares a commit per track, which counts with the 2,500
    // tracks of the largest test.
    QSqlDatabase::database().transaction();
    for (int id = 1; id <= count; ++id) {
        QFile file(filePath(id));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The play count starts at 0, so a later -1 shows that the track was marked missing; the
        // replaygain of -3 must come back as the gain in a drag payload.
        addTrack({"id", id, "title", QStringLiteral("T%1").arg(id), "filepath", filePath(id), "playcount", 0,
                  "flags", 0, "replaygain", -3});
    }
    QSqlDatabase::database().commit();
}

// One row: the first click selects it alone, the second keeps it, the third
// lets it go.
void TestQuerySelection::clickCycleOnOneRow()
{
    addFileTracks(30);
    QueryTableHost host;
    host->setQuery(allTracksSql(), 1005, -1);

    // Row 3 shows id 4, as the ids start at 1 and the rows at 0.
    click(host.table, 3);
    QCOMPARE(selectedIds(host.table), QList<int>{4});
    QCOMPARE(host->anchorRow, 3);
    click(host.table, 3);
    QCOMPARE(selectedIds(host.table), QList<int>{4});
    click(host.table, 3);
    QVERIFY(host->selection.isEmpty());
    // Letting the last row go also takes the anchor away; -1 stands for none.
    QCOMPARE(host->anchorRow, -1);
    click(host.table, 5);
    QCOMPARE(selectedIds(host.table), QList<int>{6});
}

// Several rows: two clicks on one of them keep all (a drag may follow), the
// third keeps that row alone.
void TestQuerySelection::clickCycleWithSeveralRows()
{
    addFileTracks(30);
    QueryTableHost host;
    host->setQuery(allTracksSql(), 1005, -1);

    // The last Ctrl click falls on row 5, so the plain clicks on row 3 that follow count from one.
    for (int row : {1, 3, 5})
        click(host.table, row, Qt::ControlModifier);
    QCOMPARE(selectedIds(host.table), (QList<int>{2, 4, 6}));
    click(host.table, 3);
    QCOMPARE(selectedIds(host.table), (QList<int>{2, 4, 6}));
    click(host.table, 3);
    QCOMPARE(selectedIds(host.table), (QList<int>{2, 4, 6}));
    click(host.table, 3);
    QCOMPARE(selectedIds(host.table), QList<int>{4});
    QCOMPARE(host->anchorRow, 3);
    // Ctrl adds to the single row left by the third click. The new row comes first in the result
    // because it lies higher, not because of when it was clicked.
    click(host.table, 1, Qt::ControlModifier);
    QCOMPARE(selectedIds(host.table), (QList<int>{2, 4}));
}

void TestQuerySelection::shiftOnBothSidesOfTheAnchor_data()
{
    QTest::addColumn<int>("shiftRow");
    QTest::addColumn<QList<int>>("selected");

    // The anchor is row 5 with id 6. Shift on row 9 takes rows 5 to 9, ids 6 to 10; Shift on row 2
    // takes rows 2 to 5, ids 3 to 6.
    QTest::newRow("below the anchor") << 9 << range(6, 10);
    QTest::newRow("above the anchor") << 2 << range(3, 6);
    QTest::newRow("on the anchor") << 5 << QList<int>{6};
}

void TestQuerySelection::shiftOnBothSidesOfTheAnchor()
{
    QFETCH(int, shiftRow);
    QFETCH(QList<int>, selected);
    addFileTracks(30);
    QueryTableHost host;
    host->setQuery(allTracksSql(), 1005, -1);

    click(host.table, 5);
    click(host.table, shiftRow, Qt::ShiftModifier);
    QCOMPARE(selectedIds(host.table), selected);
    // The Shift click moves the anchor to its own row, so it does not stay at row 5.
    QCOMPARE(host->anchorRow, shiftRow);
}

void TestQuerySelection::controlA_data()
{
    QTest::addColumn<int>("tracks");
    QTest::addColumn<int>("selected");

    // The pair marks the limit of Ctrl+A: with 100 rows all are selected, with 101 none at all
    // rather than the first 100.
    QTest::newRow("100 rows") << 100 << 100;
    QTest::newRow("101 rows") << 101 << 0;
}

void TestQuerySelection::controlA()
{
    QFETCH(int, tracks);
    QFETCH(int, selected);
    addTracks(tracks);
    QueryTableHost host;
    host->setQuery(allTracksSql(), 1005, -1);

    QTest::keyClick(host.table, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(host->selection.size(), selected);
    // Emptied before the second key press, so that a selection seen afterwards could only come
    // from Ctrl+Shift+A.
    host->unselectAll();
    QTest::keyClick(host.table, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(host->selection.isEmpty());
}

void TestQuerySelection::checkSelectedFilesAsksOnce_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QVariant>("secondTrack");   // its play count afterwards; invalid: gone

    // After Yes the record is gone, so reading its play count yields an invalid QVariant.
    QTest::newRow("Yes deletes the track") << int(QMessageBox::Yes) << QVariant();
    QTest::newRow("No marks it missing") << int(QMessageBox::No) << QVariant(-1);
}

// The missing file is named in one question; the other two records stay.
void TestQuerySelection::checkSelectedFilesAsksOnce()
{
    QFETCH(int, answer);
    QFETCH(QVariant, secondTrack);
    addFileTracks(3);
    QueryTableHost host;
    host->setQuery(allTracksSql(), 1005, -1);
    QSignalSpy changed(host.table, &QueryTableWidget::signal_dataInDBchanged);
    for (int row : {0, 1, 2})
        host->setRowSelected(row, true);
    // The file goes only after the list was read and the rows were selected, so the list still
    // shows the track.
    QVERIFY(QFile::remove(filePath(2)));

    QList<QSqlRecord> selected;
    // Reading the selection does not look at the files: all three records come back, and
    // checkSelectedFiles() sorts out the missing one.
    QCOMPARE(host->querySelection(&selected), 3);
    QList<QSqlRecord> existing;
    QStringList questions;
    ModalAnswer answers([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box)
            return false;
        // The text is noted before the click answers the box. The comparison below allows exactly
        // one entry, so one question more or less fails the test.
        questions << box->text();
        box->button(QMessageBox::StandardButton(answer))->click();
        return false;
    });
    // Returns how many of the selected tracks have a file; their records land in `existing` in the
    // order they were given.
    QCOMPARE(host->checkSelectedFiles(selected, &existing), 2);
    QCOMPARE(questions, QStringList{QStringLiteral("The track: 'T2' does not exist!")});
    QCOMPARE(existing.size(), 2);
    QCOMPARE(existing[0].value(TrackField::Id).toInt(), 1);
    QCOMPARE(existing[1].value(TrackField::Id).toInt(), 3);
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT playcount FROM tracks WHERE id=2")), secondTrack);
    // The row count stays 3 even when Yes has deleted a record; only the rows move up, so row 1
    // shows track 3 after Yes and still track 2 after No.
    QCOMPARE(host->totalRows, 3);
    QCOMPARE(cellText(host.table, 1, TrackField::Id), secondTrack.isValid() ? QStringLiteral("2") : QStringLiteral("3"));
    QVERIFY(!changed.isEmpty());
}

void TestQuerySelection::dragThreshold_data()
{
    QTest::addColumn<QPoint>("move");
    QTest::addColumn<bool>("drags");

    QTest::newRow("5 pixels") << QPoint(3, 4) << false;
    // The length of (4, 4) is the root of 32, about 5.66. It is cut to 5 and so is not above the
    // limit, whereas rounding would give 6 and start a drag.
    QTest::newRow("5.7 pixels count as 5") << QPoint(4, 4) << false;
    QTest::newRow("6 pixels") << QPoint(6, 0) << true;
}

// A press on an unselected row selects it; a move of more than 5 pixels
// with the button held drags it.
void TestQuerySelection::dragThreshold()
{
    QFETCH(QPoint, move);
    QFETCH(bool, drags);
    addFileTracks(10);
    QueryTableHost host;
    host->setQuery(allTracksSql(), 1005, -1);
    sortByIdDescending(host.table);

    // With 10 tracks in descending order row 4 shows id 6, so a mix-up of row and id would show in
    // the payload.
    const QPoint from = cellCentre(host.table, 4);
    sendMouse(host.table, QEvent::MouseButtonPress, from, Qt::LeftButton);
    QCOMPARE(selectedIds(host.table), QList<int>{6});
    sendMouse(host.table, QEvent::MouseMove, from + move, Qt::LeftButton);
    sendMouse(host.table, QEvent::MouseButtonRelease, from + move, Qt::NoButton);
    // The data column `drags` hides the member of that name inside this function, hence `this->`.
    QCOMPARE(this->drags.size(), drags ? 1 : 0);
    if (drags)
        QCOMPARE(idsOf(this->drags.first()), QList<int>{6});
}

// Nothing left to drag after the question: no drag starts.
void TestQuerySelection::noFileLeftNoDrag()
{
    addFileTracks(10);
    QueryTableHost host;
    host->setQuery(allTracksSql(), 1005, -1);
    for (int row : {1, 2, 3})
        host->setRowSelected(row, true);
    for (int id : {2, 3, 4})
        QVERIFY(QFile::remove(filePath(id)));
    // One answer covers all three missing tracks, as they are listed together in a single
    // question.
    ModalAnswer no(QMessageBox::No);
    // The result is the number of tracks dragged; at 0 the drag runner must not have been called.
    QCOMPARE(host->startTrackDrag(cellCentre(host.table, 1)), 0);
    QVERIFY(drags.isEmpty());
    QVERIFY(no.text.startsWith(QStringLiteral("The tracks: \n  'T2'\n  'T3'\n  'T4'\n")));

    // Opening for writing creates the empty files again. Track 4 stays without one, so the second
    // attempt drags two of the three selected tracks.
    for (int id : {2, 3})
        QVERIFY(QFile(filePath(id)).open(QIODevice::WriteOnly));
    // Nothing is selected anew here: the rows have stayed selected through the failed attempt.
    QCOMPARE(host->startTrackDrag(cellCentre(host.table, 1)), 2);
    QCOMPARE(drags.size(), 1);
    const MusicInfoPayload &payload = drags.first();
    QCOMPARE(idsOf(payload), (QList<int>{2, 3}));
    // The source survives the trip through bytes and leads back to this very table.
    QCOMPARE(payload.source(), host.table);
    QCOMPARE(payload.entries[0].track.filePath, filePath(2));
    QCOMPARE(payload.entries[0].track.gain, -3);
    QCOMPARE(payload.entries[0].track.startOffset, 0);
}

// The tracks reach the player in the order of their rows, not of the clicks
// or of the ids.
void TestQuerySelection::queueingInScreenOrder()
{
    addFileTracks(30);
    QueryTableHost host;
    host->setQuery(allTracksSql(), 1005, -1);
    sortByIdDescending(host.table);
    QSignalSpy queued(host.table, &QueryTableWidget::signal_queueTrack);
    for (int row : {7, 2, 5})
        click(host.table, row, Qt::ControlModifier);

    // The item handed over is on a selected row, and the whole selection is queued, not that row
    // alone.
    host->queueSelection(host->item(2, TrackField::Title));
    QCOMPARE(queued.size(), 1);
    const MusicInfoPayload payload = MusicInfoPayload::fromBytes(queued.first().first().toByteArray());
    // Descending over 30 tracks, rows 2, 5 and 7 show ids 28, 25 and 23. The clicks came as 7, 2,
    // 5, which would have given 23, 28, 25.
    QCOMPARE(idsOf(payload), (QList<int>{28, 25, 23}));
    QCOMPARE(payload.entries[0].track.title, QStringLiteral("T28"));
}

void TestQuerySelection::queueingSkipsTracksDeletedMeanwhile()
{
    addFileTracks(5);
    QueryTableHost host;
    host->setQuery(allTracksSql(), 1005, -1);
    QSignalSpy queued(host.table, &QueryTableWidget::signal_queueTrack);
    for (int row : {0, 1, 2})
        host->setRowSelected(row, true);
    // The record goes while its id is still selected. Queueing must leave it out and keep the
    // order of the others.
    TestLibrary::run(QStringLiteral("DELETE FROM tracks WHERE id=2"));

    host->queueSelection(nullptr);
    QCOMPARE(idsOf(MusicInfoPayload::fromBytes(queued.first().first().toByteArray())), (QList<int>{1, 3}));
}

// Without a selection the clicked row's file is only looked at.
void TestQuerySelection::emptyQueueingSendsAnEmptyPayload()
{
    addFileTracks(5);
    QueryTableHost host;
    host->setQuery(allTracksSql(), 1005, -1);
    QSignalSpy queued(host.table, &QueryTableWidget::signal_queueTrack);
    QVERIFY(QFile::remove(filePath(3)));
    ModalAnswer cancel(QMessageBox::Cancel);

    host->queueSelection(host->item(2, TrackField::Title));
    QCOMPARE(queued.size(), 1);
    // The signal is sent even with nothing to queue, so a receiver must cope with an empty byte
    // array.
    QVERIFY(queued.first().first().toByteArray().isEmpty());
    QCOMPARE(cancel.text, QStringLiteral("The track: 'T3' does not exist!"));
    // With neither a selection nor a clicked item there is no file to look at, yet the empty
    // payload is sent all the same.
    host->queueSelection(nullptr);
    QVERIFY(queued.last().first().toByteArray().isEmpty());
}

// More than 2,000 selected tracks used to read nothing at all.
void TestQuerySelection::largeSelectionQueuesInOrder()
{
    addFileTracks(2500);
    QueryTableHost host;
    host->setQuery(allTracksSql(), 1005, -1);
    sortByIdDescending(host.table);
    QSignalSpy queued(host.table, &QueryTableWidget::signal_queueTrack);

    click(host.table, 0);
    // Scrolls to the end by key, which must leave the anchor on the first track for the Shift
    // click below.
    QTest::keyClick(host.table, Qt::Key_End, Qt::ControlModifier);
    // Table rows count from the first row shown. The last of the 2,500 tracks has the list
    // position 2499, so firstRow is taken off to find its table row.
    const int lastRow = 2499 - host->firstRow;
    QCOMPARE(host->trackIdAtRow(lastRow), 1);
    click(host.table, lastRow, Qt::ShiftModifier);
    QCOMPARE(host->selection.size(), 2500);

    host->queueSelection(nullptr);
    // Descending order puts id 2500 first, so the ascending range is reversed for the comparison.
    QList<int> expected = range(1, 2500);
    std::reverse(expected.begin(), expected.end());
    QCOMPARE(idsOf(MusicInfoPayload::fromBytes(queued.first().first().toByteArray())), expected);
}

// Another program's drag of the same type, a payload without a live source
// and a drop on the table itself change nothing.
void TestQuerySelection::foreignDragsAreRefusedAndDropsTakeNothing()
{
    addFileTracks(5);
    QueryTableHost host;
    host->setQuery(allTracksSql(), 1005, -1);
    MusicInfoPayload payload;
    payload.setSource(host.table);
    QMimeData mime;
    mime.setData(MusicInfoPayload::mimeType, payload.toBytes());
    const QPoint at = cellCentre(host.table, 1);

    // The event is built by hand and sent to the viewport, so no drag has to run for the test.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(host->viewport(), &enter);
    QVERIFY(!enter.isAccepted());

    // Sent although the enter event was refused, so the drop handler is checked for itself.
    QDropEvent drop(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(host->viewport(), &drop);
    QVERIFY(!drop.isAccepted());
    // The ids still run from 1 to 5, so the drop has not moved any row.
    for (int row = 0; row < 5; ++row)
        QCOMPARE(cellText(host.table, row, TrackField::Id), QString::number(row + 1));
}

void TestQuerySelection::notifyStatusTable_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("stopIcon");
    QTest::addColumn<int>("preListenRow");
    QTest::addColumn<bool>("selectionKept");
    QTest::addColumn<bool>("stoppedByUser");

    QTest::newRow("7 playing") << 7 << true << 3 << true << false;
    QTest::newRow("1 stopped") << 1 << false << 3 << true << true;
    // Statuses 2 and 5 end the pre-listening for this list: the row goes back to -1 and the
    // selection is emptied. Status 1 only takes the stop icon away and keeps both.
    QTest::newRow("2 another list") << 2 << false << -1 << false << false;
    QTest::newRow("5 closed") << 5 << false << -1 << false << false;
    QTest::newRow("6 file missing") << 6 << true << 3 << true << false;
}

void TestQuerySelection::notifyStatusTable()
{
    QFETCH(int, status);
    QFETCH(bool, stopIcon);
    QFETCH(int, preListenRow);
    QFETCH(bool, selectionKept);
    QFETCH(bool, stoppedByUser);
    addFileTracks(10);
    QueryTableHost host;
    host->setQuery(allTracksSql(), 1005, -1);
    // A click in the Dummy column starts the pre-listening and selects the row as well, which
    // gives the status something to change.
    QTest::mouseClick(host->viewport(), Qt::LeftButton, {}, cellCentre(host.table, 3, TrackField::Dummy));
    QCOMPARE(host->preListenRow, 3);
    QCOMPARE(selectedIds(host.table), QList<int>{4});

    host->notifyStatus(status);
    // Row 3 differs from the untouched row 0 only while it carries the stop icon.
    QCOMPARE(!showsSameIcon(host.table, 3, 0), stopIcon);
    QCOMPARE(host->preListenRow, preListenRow);
    QCOMPARE(!host->selection.isEmpty(), selectionKept);
    QCOMPARE(preListenWasStopped, stoppedByUser);
}

// "Next" on the last row offers that row again: played, or after the stop
// button only shown.
void TestQuerySelection::nextOnTheLastRow()
{
    addFileTracks(5);
    QueryTableHost host;
    host->setQuery(allTracksSql(), 1005, -1);
    QSignalSpy plays(host.table, &QueryTableWidget::signal_showAndPlay);
    QSignalSpy shows(host.table, &QueryTableWidget::signal_showAndStop);
    QTest::mouseClick(host->viewport(), Qt::LeftButton, {}, cellCentre(host.table, 4, TrackField::Dummy));
    QCOMPARE(plays.size(), 1);

    host->notifyStatus(microplayer::StatusNext);
    QCOMPARE(plays.size(), 2);
    // The third argument of the signal is the row: still 4, the last of five, as there is no row
    // after it.
    QCOMPARE(plays.last().at(2).toUInt(), 4u);
    QVERIFY(!showsSameIcon(host.table, 4, 0));

    // The stop changes what the following "Next" does: the track goes out through
    // signal_showAndStop and the number of plays stays at 2.
    host->notifyStatus(microplayer::StatusStopped);
    host->notifyStatus(microplayer::StatusNext);
    QCOMPARE(plays.size(), 2);
    QCOMPARE(shows.size(), 1);
    QCOMPARE(shows.last().at(0).toString(), filePath(5));
    QVERIFY(showsSameIcon(host.table, 4, 0));
    // That "Next" has also cleared the note that the user had stopped the player.
    QVERIFY(!preListenWasStopped);
}

void TestQuerySelection::nextAndPreviousMoveThePreListening()
{
    addFileTracks(40);
    QueryTableHost host(10);
    host->setQuery(allTracksSql(), 1005, -1);
    QSignalSpy plays(host.table, &QueryTableWidget::signal_showAndPlay);
    // The last row that is fully in view, so that "Next" has to scroll; its number depends on the
    // height of the host.
    const int lastShown = host->visibleRowCount() - 1;
    QTest::mouseClick(host->viewport(), Qt::LeftButton, {}, cellCentre(host.table, lastShown, TrackField::Dummy));

    host->notifyStatus(microplayer::StatusNext);
    // The pre-listen row is a position in the whole list. It goes up by one while firstRow goes
    // from 0 to 1, so the new row becomes the last one shown.
    QCOMPARE(host->preListenRow, lastShown + 1);
    QCOMPARE(host->firstRow, 1);
    // Position lastShown + 1 holds id lastShown + 2, since the ids start at 1.
    QCOMPARE(selectedIds(host.table), QList<int>{lastShown + 2});
    QCOMPARE(plays.last().at(0).toString(), filePath(lastShown + 2));

    host->notifyStatus(microplayer::StatusPrevious);
    QCOMPARE(host->preListenRow, lastShown);
    QCOMPARE(selectedIds(host.table), QList<int>{lastShown + 1});
    // The anchor follows the pre-listening, so a Shift click afterwards extends from the row being
    // played.
    QCOMPARE(host->anchorRow, lastShown);
}

void TestQuerySelection::showInListPagesToTheRow()
{
    addTracks(1000);
    QueryTableHost host;
    host->setQuery(allTracksSql(), 1005, -1);

    host->showInList(451, 450);
    // Row 450 is not on the first page, so the list pages until that row stands at the top.
    QCOMPARE(host->firstRow, 450);
    QCOMPARE(selectedIds(host.table), QList<int>{451});
    // Row 452 is already in view, so the page stays. The row decides and not the first argument:
    // row 452 holds id 453, and that one is selected.
    host->showInList(452, 452);
    QCOMPARE(host->firstRow, 450);
    QCOMPARE(selectedIds(host.table), QList<int>{453});

    // A row beyond the 1,000 tracks selects nothing and also drops the selection made before; -1
    // likewise leaves none.
    host->showInList(0, 5000);
    QVERIFY(host->selection.isEmpty());
    host->showInList(0, -1);
    QVERIFY(host->selection.isEmpty());
}

QTEST_MAIN(TestQuerySelection)
#include "tst_queryselection.moc"
