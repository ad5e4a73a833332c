/*
 * Drives the queue table through scripted and random edits, then checks that undo puts the tracks
 * back and that rows follow changes in the library. Scripted steps call the table's row operations
 * directly and bracket several rows into one undo group, while random chains use drop events and
 * the delete key. The random part keeps its own stack of edits beside the table's undo stack, and
 * the two must grow and shrink together for the comparison to hold. A row taken or inserted
 * without being recorded still has to shift the row numbers held by older undo entries.
 */
#include "testlibrary.h"

#include "frame/globals.h"
#include "frame/musicinfopayload.h"
#include "frame/sortintlist.h"
#include "library/dbaccess.h"
#include "player/ntablewidget.h"

#include <QDropEvent>
#include <QMimeData>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <set>

// Undo in the queue, and queue rows that follow edits in the library.
class TestQueueUndo : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls a slot ending in _data before its partner and then runs the partner once per
    // row added there, so these names have to stay in pairs.
    void sortIntList_data();
    void sortIntList();
    void updateTrackRows();
    void scenarios_data();
    void scenarios();
    void ctrlZ();
    void movedStopMarkerComesBackAsOne();
    void randomChainsAgainstAModel();
};

namespace {

// The length of 150 seconds is what later checks read back from the length column as "2:30".
TrackItem track(const QString &title, int id)
{
    TrackItem t;
    t.title = title;
    t.artist = QStringLiteral("Troilo");
    t.filePath = QStringLiteral("/music/%1.mp3").arg(title);
    t.length = QStringLiteral("150");
    t.genre = QStringLiteral("Tango");
    t.trackId = id;
    return t;
}

// The queue A to E as loading leaves it: recording on, nothing recorded.
void loadQueue(NTableWidget &queue)
{
    int id = 1;
    for (const char *title : {"A", "B", "C", "D", "E"})
        queue.appendTrack(track(QString::fromLatin1(title), id++));
    // Recording starts after the five appends, so an undo straight after loading has nothing to
    // take back.
    queue.undoHandler.setEnabled(true);
}

// Longer titles are put in parentheses so that rows cannot be confused: two rows A and B give
// "AB", one row titled AB gives "(AB)".
QString titles(const NTableWidget &queue)
{
    QString text;
    for (int row = 0; row < queue.rowCount(); ++row) {
        const QString title = queue.item(row, NTableWidget::TitleColumn)->text();
        text += title.size() == 1 ? title : QStringLiteral("(%1)").arg(title);
    }
    return text;
}

// Turns "0,2,4" into the numbers 0, 2 and 4. A part that is not a number becomes 0, so a mistyped
// step would act on the first row.
QList<int> rows(const QString &text)
{
    QList<int> numbers;
    for (const QString &number : text.split(QLatin1Char(',')))
        numbers << number.toInt();
    return numbers;
}

// The table's row operations as the drops and the delete call them.
void outsideDrop(NTableWidget &queue, int row, const QStringList &names)
{
    // The group gathers the inserts of one drop. Several tracks close it with an OutsideDrop entry
    // holding the first row and the count; a single track closes it without one, yet must still
    // come out with one undo.
    queue.beginUndoGroup();
    for (int i = 0; i < names.size(); ++i) {
        const TrackItem t = track(names[i], 100 + i);
        // Counting up from the drop row keeps the dropped order: XYZ at row 2 fills rows 2, 3 and
        // 4 and gives ABXYZCDE.
        queue.insertRow(row + i);
        queue.setRow(row + i, &t);
    }
    if (names.size() > 1)
        queue.addUndoEntry(UndoItem::OutsideDrop, row, int(names.size()));
    else
        queue.endUndoGroup();
    queue.renumberRows();
}

void deleteRows(NTableWidget &queue, QList<int> selected)
{
    // Order 2 sorts descending, so a removal does not shift the rows still to be removed. For 0, 2
    // and 4 the rows go as 4, 2, 0 and leave BD; ascending, the second removal would hit D instead
    // of C.
    sortIntList(selected, 2);
    queue.beginUndoGroup();
    for (int row : selected)
        queue.removeRow(row);
    queue.addUndoEntry(UndoItem::RowsDeleted, 0, int(selected.size()));
}

void moveRow(NTableWidget &queue, int from, int to)
{
    // The row is out of the table before it is inserted again, so the target counts in the
    // shortened queue: from 1 to 3, ABCDE becomes ACDE and then ACDBE.
    queue.insertRowItems(to, queue.takeRow(from));
    queue.addUndoEntry(UndoItem::RowMoved, from, to);
    queue.renumberRows();
}

// Rows dropped onto the first of them: every one goes back to its place.
void selfDrop(NTableWidget &queue, const QList<int> &selected)
{
    // Rows return to their own place only when they are adjacent and ascending: 1,2 moves 1 to 1
    // and 2 to 2, whereas 1,3 would really move row 3 to row 2.
    const int dropRow = selected.first();
    queue.beginUndoGroup();
    for (int i = 0; i < selected.size(); ++i)
        moveRow(queue, selected[i], dropRow + i);
    queue.addUndoEntry(UndoItem::RowsMoved, dropRow, int(selected.size()));
}

void copyRow(NTableWidget &queue, int from, int to)
{
    // A table item can sit in one cell only, so the copy needs clones. They are made before the
    // insert, which would shift the source row when the target is at or above it.
    QList<QTableWidgetItem *> copies;
    for (int column = 0; column < NTableWidget::ColumnCount; ++column)
        copies << queue.item(from, column)->clone();
    queue.insertRowItems(to, copies);
    queue.addUndoEntry(UndoItem::RowCopied, to, 0);
    queue.renumberRows();
}

// "drop:2:XYZ" three tracks from a view at row 2 ("drop:1:70" seventy),
// "del:0,2" a delete, "move:1:3", "copy:0:2", "self:1,2" rows dropped onto
// their own place, "hand" the first row leaves for the play line, "take:3"
// row 3 does ("Play now"), "ext:1:Q"
// a row inserted at 1 from another player table, "undo" Ctrl+Z.
void run(NTableWidget &queue, const QString &step)
{
    const QStringList parts = step.split(QLatin1Char(':'));
    const QString &op = parts[0];
    if (op == QLatin1String("drop")) {
        QStringList names;
        // Tested before the split into letters, which would otherwise turn "70" into two tracks
        // titled 7 and 0.
        if (parts[2] == QLatin1String("70")) {
            for (int i = 0; i < 70; ++i)
                names << QStringLiteral("t%1").arg(i);
        } else {
            // Splitting on an empty separator yields one part per character plus empty ends, which
            // SkipEmptyParts drops: "XYZ" gives X, Y and Z.
            names = parts[2].split(QString(), Qt::SkipEmptyParts);
        }
        outsideDrop(queue, parts[1].toInt(), names);
    } else if (op == QLatin1String("del")) {
        deleteRows(queue, rows(parts[1]));
    } else if (op == QLatin1String("move")) {
        moveRow(queue, parts[1].toInt(), parts[2].toInt());
    } else if (op == QLatin1String("copy")) {
        copyRow(queue, parts[1].toInt(), parts[2].toInt());
    } else if (op == QLatin1String("self")) {
        selfDrop(queue, rows(parts[1]));
    } else if (op == QLatin1String("hand")) {
        // The items of a taken row belong to the caller, so they are deleted here. The undo
        // entries are then told that the row has gone, since nothing was recorded for it.
        qDeleteAll(queue.takeRow(0));
        queue.shiftUndoRows();
    } else if (op == QLatin1String("take")) {
        qDeleteAll(queue.takeRow(parts[1].toInt()));
        queue.shiftUndoRows(parts[1].toInt());
    } else if (op == QLatin1String("ext")) {
        // This table dies at the end of the branch; taking the row out first lets its items live
        // on in the queue.
        NTableWidget other;
        other.appendTrack(track(parts[2], 77));
        queue.insertRowItems(parts[1].toInt(), other.takeRow(0));
        // Entries at or below the new row have to move down by one. After X is dropped at 3 and Q
        // comes in at 1, X stands at row 4, and undo must remove that row.
        queue.shiftUndoRowsFrom(parts[1].toInt());
        queue.renumberRows();
    } else if (op == QLatin1String("undo")) {
        queue.Undo();
    }
}

} // namespace

void TestQueueUndo::sortIntList_data()
{
    QTest::addColumn<QList<int>>("list");
    QTest::addColumn<int>("order");
    QTest::addColumn<QList<int>>("sorted");

    QTest::newRow("ascending") << QList<int>{3, 1, 2} << 1 << QList<int>{1, 2, 3};
    QTest::newRow("descending") << QList<int>{3, 1, 2} << 2 << QList<int>{3, 2, 1};
    QTest::newRow("any other order descends") << QList<int>{1, 3} << 0 << QList<int>{3, 1};
    QTest::newRow("duplicates") << QList<int>{2, 5, 2, 0} << 1 << QList<int>{0, 2, 2, 5};
    QTest::newRow("empty") << QList<int>{} << 1 << QList<int>{};
}

// The call is qualified with :: because this slot has the same name as the free function and would
// hide it. The list is sorted in place.
void TestQueueUndo::sortIntList()
{
    QFETCH(QList<int>, list);
    QFETCH(int, order);
    QFETCH(QList<int>, sorted);
    ::sortIntList(list, order);
    QCOMPARE(list, sorted);
}

// Every row of the edited track follows the library; its length stays.
void TestQueueUndo::updateTrackRows()
{
    TestLibrary library;
    QVERIFY(library.open());
    TestLibrary::run(QStringLiteral("INSERT INTO tracks (id, title, artist, genre, songlen, filepath, replaygain) "
                                    "VALUES (7, 'Old', 'Someone', 'Tango', 200, '/m/old.mp3', 0)"));
    // The double quotes in the genre name check that such a name survives both the database and
    // the colour lookup.
    library.library().genreColors.insert(QStringLiteral("Vals \"criollo\""), QColor(1, 120, 2));
    NTableWidget queue;
    // Two rows share id 7 with another track between them, so an update that stopped at the first
    // match or touched neighbours would show.
    queue.appendTrack(track(QStringLiteral("Old"), 7));
    queue.appendTrack(track(QStringLiteral("Other"), 8));
    queue.appendTrack(track(QStringLiteral("Old"), 7));
    // The new length of 90 seconds differs from the row's 150, so the check for "2:30" below
    // proves that the length was not taken over.
    TestLibrary::run(QStringLiteral("UPDATE tracks SET title=?, artist=?, genre=?, songlen=?, replaygain=? WHERE id=7"),
                     {QStringLiteral("Nueva"), QStringLiteral("Pugliese"), QStringLiteral("Vals \"criollo\""), 90, -3});

    queue.updateTrackRows(7);
    for (int row : {0, 2}) {
        QCOMPARE(queue.item(row, NTableWidget::TitleColumn)->text(), QStringLiteral("Nueva"));
        QCOMPARE(queue.item(row, NTableWidget::ArtistColumn)->text(), QStringLiteral("Pugliese"));
        QCOMPARE(queue.item(row, NTableWidget::GenreColumn)->text(), QStringLiteral("Vals \"criollo\""));
        QCOMPARE(queue.item(row, NTableWidget::GainColumn)->text(), QStringLiteral("-3"));
        QCOMPARE(queue.item(row, NTableWidget::LengthColumn)->text(), QStringLiteral("2:30"));
        // The library holds /m/old.mp3 for this track, so the row's own path must have been kept.
        QCOMPARE(queue.filePathAt(row), QStringLiteral("/music/Old.mp3"));
        QCOMPARE(queue.item(row, NTableWidget::ArtistColumn)->background().color(), QColor(1, 120, 2));
    }
    QCOMPARE(queue.item(1, NTableWidget::TitleColumn)->text(), QStringLiteral("Other"));

    // A NULL title: the file's name; a track gone from the library: rows unchanged.
    TestLibrary::run(QStringLiteral("UPDATE tracks SET title=NULL WHERE id=7"));
    queue.updateTrackRows(7);
    // The lower-case name comes from the library's path /m/old.mp3; the row's own path would have
    // given "Old".
    QCOMPARE(queue.item(0, NTableWidget::TitleColumn)->text(), QStringLiteral("old"));
    TestLibrary::run(QStringLiteral("DELETE FROM tracks WHERE id=7"));
    queue.updateTrackRows(7);
    QCOMPARE(queue.item(0, NTableWidget::TitleColumn)->text(), QStringLiteral("old"));
}

// Each row holds the steps to run, the queue expected after them, and the queue expected after one
// further undo.
void TestQueueUndo::scenarios_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");

    QTest::newRow("3-track drop, one Ctrl+Z") << QStringList{"drop:2:XYZ"} << "ABXYZCDE" << "ABCDE";
    QTest::newRow("delete 1 row") << QStringList{"del:3"} << "ABCE" << "ABCDE";
    QTest::newRow("delete 3 rows") << QStringList{"del:0,2,4"} << "BD" << "ABCDE";
    QTest::newRow("move 1 to 4") << QStringList{"move:1:3"} << "ACDBE" << "ABCDE";
    QTest::newRow("copy") << QStringList{"copy:0:2"} << "ABACDE" << "ABCDE";
    // Dropping B onto itself must leave the delete as the newest entry, so the undo brings E back.
    QTest::newRow("self-drop records nothing") << QStringList{"del:4", "self:1"} << "ABCD" << "ABCDE";
    QTest::newRow("empty stack") << QStringList{} << "ABCDE" << "ABCDE";
    QTest::newRow("2-row self-drop leaves older entries")
        << QStringList{"drop:5:XY", "self:1,2"} << "ABCDEXY" << "ABCDE";
    // E stays deleted afterwards: the undo must take out the 70 tracks and not reach into the
    // older delete.
    QTest::newRow("70-track drop removed exactly") << QStringList{"del:4", "drop:1:70"} << "" << "ABCD";
    QTest::newRow("group across the hand-over") << QStringList{"drop:0:XYZ", "hand"} << "YZABCDE" << "ABCDE";
    // The delete leaves ABE and the hand-over BE. C and D were recorded at rows 2 and 3 but now
    // belong at 1 and 2.
    QTest::newRow("delete group across the hand-over") << QStringList{"del:2,3", "hand"} << "BE" << "BCDE";
    QTest::newRow("a later row played now") << QStringList{"drop:1:X", "take:3"} << "AXBDE" << "ABDE";
    // The queue goes ACDE, ACDXE, ACDE. With X played, the drop has nothing left to undo, so the
    // undo goes on to the delete and brings back B.
    QTest::newRow("the dropped row played now") << QStringList{"del:1", "drop:3:X", "take:3"} << "ACDE" << "ABCDE";
    QTest::newRow("a row above a delete played now") << QStringList{"del:3", "take:1"} << "ACE" << "ACDE";
    // Taking Y out of AXYZBCDE shrinks the drop to two rows, and the undo must remove X and Z
    // without reaching B.
    QTest::newRow("a row of a drop played now") << QStringList{"drop:1:XYZ", "take:2"} << "AXZBCDE" << "ABCDE";
    QTest::newRow("unrecorded insert above an entry") << QStringList{"drop:3:X", "ext:1:Q"} << "AQBCXDE" << "AQBCDE";
    // An entry's row counts in the queue as it was when recorded. X was recorded at 3 but stands
    // at 4 once Y is on top, so H coming in at 4 lands above X. Compared directly with 3, the
    // insert would seem to lie below X, and the last undo would take out H instead.
    QTest::newRow("an insert from the history below two drops")
        << QStringList{"drop:3:X", "drop:0:Y", "ext:4:H", "undo"} << "ABCHXDE" << "ABCHDE";
    // Q enters BDQE below the place A was deleted from, so the newest entry must keep row 0 and
    // the undo gives ABDQE.
    QTest::newRow("an insert from the line below a newer delete")
        << QStringList{"del:2", "del:0", "ext:2:Q"} << "BDQE" << "ABDQE";
    QTest::newRow("two steps back") << QStringList{"drop:5:X", "move:0:2", "undo"} << "ABCDEX" << "ABCDE";
}

void TestQueueUndo::scenarios()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, before);
    QFETCH(QString, after);

    NTableWidget queue;
    loadQueue(queue);
    for (const QString &step : steps)
        run(queue, step);
    // An empty expectation skips this check; the 70-track scenario uses that to avoid spelling out
    // its long queue.
    if (!before.isEmpty())
        QCOMPARE(titles(queue), before);
    // The spy starts after the steps, so it counts the signals of this one undo: a single one
    // however many rows change, and none when there was nothing to undo.
    QSignalSpy changed(&queue, &NTableWidget::signal_queueChanged);
    queue.Undo();
    QCOMPARE(titles(queue), after);
    QCOMPARE(changed.count(), steps.isEmpty() ? 0 : 1);
    for (int row = 0; row < queue.rowCount(); ++row)
        QCOMPARE(queue.item(row, NTableWidget::IconColumn)->text(), QString::number(row + 1));
    // Recording must be on again after an undo, or the user's next edit could not be taken back.
    QVERIFY(queue.undoHandler.isEnabled());
}

// The first key press meets an empty undo stack and must do no harm. The spy starts after the
// delete, so its one signal, carrying false, comes from the undo that empties the stack.
void TestQueueUndo::ctrlZ()
{
    NTableWidget queue;
    loadQueue(queue);
    QTest::keyClick(&queue, Qt::Key_Z, Qt::ControlModifier);
    run(queue, QStringLiteral("del:1"));
    QSignalSpy available(&queue.undoHandler, &UndoHandler::s_undoAvailable);
    QTest::keyClick(&queue, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(titles(queue), QStringLiteral("ABCDE"));
    QCOMPARE(queue.item(1, NTableWidget::LengthColumn)->text(), QStringLiteral("2:30"));
    QCOMPARE(available.count(), 1);
    QCOMPARE(available.first().first().toBool(), false);
}

void TestQueueUndo::movedStopMarkerComesBackAsOne()
{
    NTableWidget queue;
    loadQueue(queue);
    // Recording is off while the marker is appended, so the stack holds just the move and the
    // delete. The two undos put the marker back at row 1 and then at row 5.
    queue.undoHandler.setEnabled(false);
    queue.appendTrack(TrackItem::stopMarker(NTableWidget::StopMarkerId));
    queue.undoHandler.setEnabled(true);
    moveRow(queue, 5, 1);
    run(queue, QStringLiteral("del:1"));
    queue.Undo();
    queue.Undo();
    // Being moved, deleted and restored must not turn the marker into an ordinary track: its id,
    // red background and empty path have to survive.
    QCOMPARE(queue.trackIdAt(5), -2);
    QCOMPARE(queue.item(5, NTableWidget::TitleColumn)->background().color(), QColor(Qt::red));
    QVERIFY(queue.filePathAt(5).isEmpty());
}

namespace {

// A queue whose drop row is the y of the drop point, so a drop needs no
// geometry.
class RowDropTable : public NTableWidget
{
public:
    int dropRowAt(QPoint pos) const override { return pos.y(); }
};

QStringList titleList(const NTableWidget &table)
{
    QStringList list;
    for (int row = 0; row < table.rowCount(); ++row)
        list << table.item(row, NTableWidget::TitleColumn)->text();
    return list;
}

// Filters without reordering, so two filtered lists are equal exactly when the kept titles stand
// in the same order.
QStringList only(const QStringList &list, const std::function<bool(const QString &)> &keep)
{
    QStringList kept;
    for (const QString &title : list) {
        if (keep(title))
            kept << title;
    }
    return kept;
}

// The queue's edits in a random chain, and a model of what each Ctrl+Z must
// bring back. Every track has its own title. The model takes the table's
// result of each edit as given and remembers what the edit did: its tracks
// (brought in, removed or moved) and the queue before it. Undone, an edit
// must take out exactly what it brought in, bring back what it removed in
// the order of the queue before it, and leave every other track in the
// order it has now. Tracks the player takes or the history and the line
// bring in are recorded by no edit.
class UndoChain
{
public:
    explicit UndoChain(quint32 seed)
        : random(seed)
    {
        // The five tracks share one id on purpose or not matters little here, because the model
        // tells tracks apart by title alone.
        for (const char *title : {"A", "B", "C", "D", "E"})
            queue.appendTrack(track(QString::fromLatin1(title), 1));
        queue.undoHandler.setEnabled(true);
        queue.setAcceptDrops(true);
        history.takeCopies = true;
    }

    // One random step; false with the reason when the table went wrong.
    bool step(QString &failure)
    {
        return noted(randomStep(failure));
    }

    bool undoAll(QString &failure)
    {
        while (!edits.isEmpty()) {
            if (!noted(undo(failure)))
                return false;
        }
        // With the model's stack empty, one more undo must leave the queue unchanged.
        return noted(undo(failure));
    }

    QStringList log;

private:
    bool randomStep(QString &failure)
    {
        const int kind = int(random.bounded(9));
        const int rows = queue.rowCount();
        // An empty queue offers no row to pick, so whatever kind was drawn becomes a drop. One
        // more than the row count is passed to pickRow so that a drop below the last row can
        // occur.
        if (kind == 0 || rows == 0) {
            const int at = pickRow(rows + 1);
            return recorded(Inserted, {}, [&] { dropOutside(at, int(random.bounded(1, 4))); }, failure);
        }
        const QList<int> picked = pickRows(rows);
        const int at = pickRow(rows + 1);
        switch (kind) {
        case 1:
            return recorded(Removed, {}, [&] { deleteRows(picked); }, failure);
        case 2:
            // The moved tracks are worked out as an argument, hence from the queue as it is before
            // the drag changes it.
            return recorded(Moved, movedTracks(picked, at), [&] { dragRows(picked, at, false); }, failure);
        case 3:
            return recorded(Inserted, {}, [&] {
                // Copies arrive with the titles of their originals. They are renamed inside the
                // change, before the model reads the result, because it relies on unique titles; a
                // copy removes nothing, so the new rows start exactly at the drop row.
                dragRows(picked, at, true);
                for (int i = 0; i < picked.size(); ++i)
                    queue.item(at + i, NTableWidget::TitleColumn)->setText(newTitle());
            }, failure);
        case 4:
            // About half of these steps take the first row, as the hand-over to the play line
            // does.
            playerTakes(random.bounded(2) ? 0 : pickRow(rows));
            return true;
        case 5:
        case 6:
            fromAnotherTable(kind == 5 ? history : line, at);
            return true;
        default:
            return undo(failure);
        }
    }

    // The log line of the step ends with the queue it left.
    bool noted(bool ok)
    {
        // Relies on the step having already added its own log line, which also holds for a step
        // that failed.
        log.last() += QStringLiteral(": ") + titleList(queue).join(QLatin1Char(' '));
        return ok;
    }

    enum Kind { Inserted, Removed, Moved };
    struct Edit
    {
        Kind kind;
        std::set<QString> tracks;
        QStringList before;
    };

    // Gives 0 to count - 1, or 0 when the count is zero.
    int pickRow(int count) { return int(random.bounded(std::max(count, 1))); }

    // One to three rows, ascending, as a selection gives them.
    QList<int> pickRows(int count)
    {
        // The set removes repeats and sorts. The cap by count ends the loop in short queues: with
        // two rows and three wanted it stops at two.
        std::set<int> picked;
        const int wanted = int(random.bounded(1, 4));
        while (int(picked.size()) < std::min(wanted, count))
            picked.insert(pickRow(count));
        return {picked.begin(), picked.end()};
    }

    QString newTitle() { return QStringLiteral("t%1").arg(++titles); }

    // The tracks a drop of the rows at `at` puts into another row: taken
    // in the order dragged, each goes just below the one before it (the
    // first just before the track pointed at); one already there stays.
    QStringList movedTracks(const QList<int> &rows, int at) const
    {
        QStringList list = titleList(queue);
        QStringList dragged;
        for (const int row : rows)
            dragged << list[row];
        QStringList moved;
        for (const QString &title : std::as_const(dragged)) {
            const int from = int(list.indexOf(title));
            // A track taken from above the target pulls the target up by one. Dragging rows 0 and
            // 3 of ABCDE to 2 first gives BACDE, with A at 1, then BADCE, with D at 2.
            const int to = from < at ? at - 1 : at;
            if (from != to) {
                list.move(from, to);
                moved << title;
            }
            at = to + 1;
        }
        // Single moves can cancel out. Dragging rows 0 and 1 to 2 gives BACDE and then ABCDE
        // again, so nothing counts as moved and no undo entry is expected.
        return list == titleList(queue) ? QStringList() : moved;
    }

    // Runs the change and derives its tracks by comparing titles before and after; moves leave the
    // set of titles equal, so the caller supplies those. The undo stack must grow by one entry for
    // a change of however many rows, and by none when the order is the same.
    bool recorded(Kind kind, const QStringList &moved, const std::function<void()> &change, QString &failure)
    {
        const QStringList before = titleList(queue);
        const qsizetype entries = queue.undoHandler.size();
        change();
        const QStringList after = titleList(queue);
        const std::set<QString> beforeSet(before.begin(), before.end());
        const std::set<QString> afterSet(after.begin(), after.end());
        Edit edit{kind, {}, before};
        edit.tracks.insert(moved.begin(), moved.end());
        for (const QString &title : after) {
            if (!beforeSet.count(title))
                edit.tracks.insert(title);
        }
        for (const QString &title : before) {
            if (!afterSet.count(title))
                edit.tracks.insert(title);
        }
        const bool changed = after != before;
        if (changed)
            edits.append(edit);
        if (queue.undoHandler.size() == entries + (changed ? 1 : 0))
            return true;
        failure = changed ? QStringLiteral("the edit was not recorded as one entry")
                          : QStringLiteral("an edit that changed nothing was recorded");
        return false;
    }

    void dropOutside(int row, int count)
    {
        MusicInfoPayload payload;
        for (int i = 0; i < count; ++i)
            payload.append(track(newTitle(), 50));
        auto *mime = new QMimeData;
        mime->setData(MusicInfoPayload::mimeType, payload.toBytes());
        drop(mime, row, Qt::NoModifier);
        log << QStringLiteral("drop %1 at %2").arg(count).arg(row);
    }

    void dragRows(NTableWidget &source, const QList<int> &rows, int at, bool copy)
    {
        QByteArray payload;
        QString label;
        QString longest;
        source.encodeRows(rows, payload, label, longest);
        auto *mime = new QMimeData;
        mime->setData(MusicInfoPayload::mimeType, payload);
        drop(mime, at, copy ? Qt::ControlModifier : Qt::NoModifier);
    }

    void dragRows(const QList<int> &rows, int at, bool copy)
    {
        dragRows(queue, rows, at, copy);
        log << QStringLiteral("%1 %2 to %3").arg(QLatin1String(copy ? "copy" : "move"), rowText(rows)).arg(at);
    }

    void drop(QMimeData *mime, int row, Qt::KeyboardModifiers modifiers)
    {
        const QPoint pos(0, row);
        QDropEvent event(pos, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, modifiers);
        queue.handleDrop(&event, pos);
        // A drop event does not take ownership of its mime data, so it is freed here once the drop
        // is handled.
        delete mime;
    }

    void deleteRows(const QList<int> &rows)
    {
        // Rows still selected from an earlier step would otherwise be deleted as well.
        queue.clearSelection();
        for (const int row : rows)
            queue.setRangeSelected(QTableWidgetSelectionRange(row, 0, row, NTableWidget::ColumnCount - 1), true);
        queue.extkeyPressed(Qt::Key_Delete);
        log << QStringLiteral("delete %1").arg(rowText(rows));
    }

    void playerTakes(int row)
    {
        // The title is read first, because the next line frees the row's items.
        const QString title = queue.item(row, NTableWidget::TitleColumn)->text();
        qDeleteAll(queue.takeRow(row));
        queue.shiftUndoRows(row);
        queue.renumberRows();
        for (Edit &edit : edits)
            edit.tracks.erase(title);
        // An insert or move whose tracks have all been taken has nothing left to undo, so it
        // leaves the model's stack; otherwise the next undo would be compared with the wrong edit.
        // Removals stay, since their tracks are still waiting to come back.
        edits.removeIf([](const Edit &edit) { return edit.kind != Removed && edit.tracks.empty(); });
        log << QStringLiteral("player takes %1").arg(row);
    }

    // Adds nothing to the model's edits, so later undos have to leave this track in the queue.
    void fromAnotherTable(NTableWidget &source, int row)
    {
        source.appendTrack(track(newTitle(), 60));
        dragRows(source, {source.rowCount() - 1}, row, false);
        log << QStringLiteral("%1 inserts at %2").arg(QLatin1String(&source == &history ? "history" : "line")).arg(row);
    }

    bool undo(QString &failure)
    {
        const QStringList now = titleList(queue);
        queue.Undo();
        const QStringList undone = titleList(queue);
        log << QStringLiteral("undo");
        if (edits.isEmpty()) {
            failure = QStringLiteral("an undo with nothing to undo changed the queue");
            return undone == now;
        }
        // Undo works newest first, so the last edit is the one to compare. An insert takes its
        // tracks out of the expected set, a removal puts them back, and a move leaves the set as
        // it is.
        const Edit edit = edits.takeLast();
        const std::set<QString> undoneSet(undone.begin(), undone.end());
        std::set<QString> expected(now.begin(), now.end());
        for (const QString &title : edit.tracks) {
            if (edit.kind == Inserted)
                expected.erase(title);
            else if (edit.kind == Removed)
                expected.insert(title);
        }
        const std::set<QString> before(edit.before.begin(), edit.before.end());
        const auto inUndone = [&](const QString &title) { return undoneSet.count(title) > 0; };
        const auto untouched = [&](const QString &title) { return !edit.tracks.count(title); };
        // The checks go from contents to order. First the titles must match; then tracks known
        // before the edit must stand in their old order, leaving out those since taken by the
        // player; last, tracks the edit did not touch must keep the order they had just before the
        // undo.
        if (undoneSet != expected)
            failure = QStringLiteral("the undo took out or brought back other tracks");
        else if (only(undone, [&](const QString &t) { return before.count(t) > 0; }) != only(edit.before, inUndone))
            failure = QStringLiteral("the tracks are not in the order before the edit");
        else if (only(undone, untouched) != only(now, [&](const QString &t) { return untouched(t) && inUndone(t); }))
            failure = QStringLiteral("the undo moved tracks it did not own");
        else
            return true;
        return false;
    }

    static QString rowText(const QList<int> &rows)
    {
        QStringList texts;
        for (const int row : rows)
            texts << QString::number(row);
        return texts.join(QLatin1Char(','));
    }

    QRandomGenerator random;
    RowDropTable queue;
    NTableWidget history;
    NTableWidget line;
    // Mirrors the queue's undo stack entry for entry, newest last.
    QList<Edit> edits;
    // One counter serves the queue, the history and the line, so a title is not reused within a
    // chain.
    int titles = 0;
};

} // namespace

// Chains of edits in the queue, with tracks the player takes and tracks
// the history and the play line bring in between them, each undo checked
// against the model. Seeded: a failure names its chain and its steps.
void TestQueueUndo::randomChainsAgainstAModel()
{
    TestLibrary library;
    QVERIFY(library.open());
    constexpr int chains = 200;
    constexpr int edits = 25;
    // Each seed builds a fresh chain, so a failing one can be repeated alone. The loop below stops
    // at the first bad step, which leaves that step last in the log.
    for (quint32 seed = 1; seed <= chains; ++seed) {
        UndoChain chain(seed);
        QString failure;
        bool ok = true;
        for (int i = 0; i < edits && ok; ++i)
            ok = chain.step(failure);
        if (ok)
            ok = chain.undoAll(failure);
        // Passing the failure and the log in one arg call fills both places in a single pass, so a
        // percent sign in the text is not taken for a placeholder.
        if (!ok)
            QFAIL(qPrintable(QStringLiteral("chain %1: %2\n%3").arg(seed).arg(failure, chain.log.join(QLatin1Char('\n')))));
    }
}

QTEST_MAIN(TestQueueUndo)
#include "tst_queueundo.moc"
