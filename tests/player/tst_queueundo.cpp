#include "testlibrary.h"

#include "frame/globals.h"
#include "frame/sortintlist.h"
#include "library/dbaccess.h"
#include "player/ntablewidget.h"

#include <QSignalSpy>
#include <QTest>

// Undo in the queue, and queue rows that follow edits in the library.
class TestQueueUndo : public QObject
{
    Q_OBJECT

private slots:
    void sortIntList_data();
    void sortIntList();
    void updateTrackRows();
    void scenarios_data();
    void scenarios();
    void ctrlZ();
    void movedStopMarkerComesBackAsOne();
};

namespace {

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
    queue.undoHandler.setEnabled(true);
}

QString titles(const NTableWidget &queue)
{
    QString text;
    for (int row = 0; row < queue.rowCount(); ++row) {
        const QString title = queue.item(row, NTableWidget::TitleColumn)->text();
        text += title.size() == 1 ? title : QStringLiteral("(%1)").arg(title);
    }
    return text;
}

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
    queue.beginUndoGroup();
    for (int i = 0; i < names.size(); ++i) {
        const TrackItem t = track(names[i], 100 + i);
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
    sortIntList(selected, 2);
    queue.beginUndoGroup();
    for (int row : selected)
        queue.removeRow(row);
    queue.addUndoEntry(UndoItem::RowsDeleted, 0, int(selected.size()));
}

void moveRow(NTableWidget &queue, int from, int to)
{
    queue.insertRowItems(to, queue.takeRow(from));
    queue.addUndoEntry(UndoItem::RowMoved, from, to);
    queue.renumberRows();
}

// Rows dropped onto the first of them: every one goes back to its place.
void selfDrop(NTableWidget &queue, const QList<int> &selected)
{
    const int dropRow = selected.first();
    queue.beginUndoGroup();
    for (int i = 0; i < selected.size(); ++i)
        moveRow(queue, selected[i], dropRow + i);
    queue.addUndoEntry(UndoItem::RowsMoved, dropRow, int(selected.size()));
}

void copyRow(NTableWidget &queue, int from, int to)
{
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
        if (parts[2] == QLatin1String("70")) {
            for (int i = 0; i < 70; ++i)
                names << QStringLiteral("t%1").arg(i);
        } else {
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
        qDeleteAll(queue.takeRow(0));
        queue.shiftUndoRows();
    } else if (op == QLatin1String("take")) {
        qDeleteAll(queue.takeRow(parts[1].toInt()));
        queue.shiftUndoRows(parts[1].toInt());
    } else if (op == QLatin1String("ext")) {
        NTableWidget other;
        other.appendTrack(track(parts[2], 77));
        queue.insertRowItems(parts[1].toInt(), other.takeRow(0));
        queue.shiftUndoRowsFrom(parts[1].toInt(), 1);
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
    library.library().genreColors.insert(QStringLiteral("Vals \"criollo\""), QColor(1, 120, 2));
    NTableWidget queue;
    queue.appendTrack(track(QStringLiteral("Old"), 7));
    queue.appendTrack(track(QStringLiteral("Other"), 8));
    queue.appendTrack(track(QStringLiteral("Old"), 7));
    TestLibrary::run(QStringLiteral("UPDATE tracks SET title=?, artist=?, genre=?, songlen=?, replaygain=? WHERE id=7"),
                     {QStringLiteral("Nueva"), QStringLiteral("Pugliese"), QStringLiteral("Vals \"criollo\""), 90, -3});

    queue.updateTrackRows(7);
    for (int row : {0, 2}) {
        QCOMPARE(queue.item(row, NTableWidget::TitleColumn)->text(), QStringLiteral("Nueva"));
        QCOMPARE(queue.item(row, NTableWidget::ArtistColumn)->text(), QStringLiteral("Pugliese"));
        QCOMPARE(queue.item(row, NTableWidget::GenreColumn)->text(), QStringLiteral("Vals \"criollo\""));
        QCOMPARE(queue.item(row, NTableWidget::GainColumn)->text(), QStringLiteral("-3"));
        QCOMPARE(queue.item(row, NTableWidget::LengthColumn)->text(), QStringLiteral("2:30"));
        QCOMPARE(queue.filePathAt(row), QStringLiteral("/music/Old.mp3"));
        QCOMPARE(queue.item(row, NTableWidget::ArtistColumn)->background().color(), QColor(1, 120, 2));
    }
    QCOMPARE(queue.item(1, NTableWidget::TitleColumn)->text(), QStringLiteral("Other"));

    // A NULL title: the file's name; a track gone from the library: rows unchanged.
    TestLibrary::run(QStringLiteral("UPDATE tracks SET title=NULL WHERE id=7"));
    queue.updateTrackRows(7);
    QCOMPARE(queue.item(0, NTableWidget::TitleColumn)->text(), QStringLiteral("old"));
    TestLibrary::run(QStringLiteral("DELETE FROM tracks WHERE id=7"));
    queue.updateTrackRows(7);
    QCOMPARE(queue.item(0, NTableWidget::TitleColumn)->text(), QStringLiteral("old"));
}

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
    QTest::newRow("self-drop records nothing") << QStringList{"del:4", "self:1"} << "ABCD" << "ABCDE";
    QTest::newRow("empty stack") << QStringList{} << "ABCDE" << "ABCDE";
    QTest::newRow("2-row self-drop leaves older entries")
        << QStringList{"drop:5:XY", "self:1,2"} << "ABCDEXY" << "ABCDE";
    QTest::newRow("70-track drop removed exactly") << QStringList{"del:4", "drop:1:70"} << "" << "ABCD";
    QTest::newRow("group across the hand-over") << QStringList{"drop:0:XYZ", "hand"} << "YZABCDE" << "ABCDE";
    QTest::newRow("delete group across the hand-over") << QStringList{"del:2,3", "hand"} << "BE" << "BCDE";
    QTest::newRow("a later row played now") << QStringList{"drop:1:X", "take:3"} << "AXBDE" << "ABDE";
    QTest::newRow("the dropped row played now") << QStringList{"del:1", "drop:3:X", "take:3"} << "ACDE" << "ABCDE";
    QTest::newRow("a row above a delete played now") << QStringList{"del:3", "take:1"} << "ACE" << "ACDE";
    QTest::newRow("a row of a drop played now") << QStringList{"drop:1:XYZ", "take:2"} << "AXZBCDE" << "ABCDE";
    QTest::newRow("unrecorded insert above an entry") << QStringList{"drop:3:X", "ext:1:Q"} << "AQBCXDE" << "AQBCDE";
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
    if (!before.isEmpty())
        QCOMPARE(titles(queue), before);
    QSignalSpy changed(&queue, &NTableWidget::signal_queueChanged);
    queue.Undo();
    QCOMPARE(titles(queue), after);
    QCOMPARE(changed.count(), steps.isEmpty() ? 0 : 1);
    for (int row = 0; row < queue.rowCount(); ++row)
        QCOMPARE(queue.item(row, NTableWidget::IconColumn)->text(), QString::number(row + 1));
    QVERIFY(queue.undoHandler.isEnabled());
}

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
    queue.undoHandler.setEnabled(false);
    queue.appendTrack(TrackItem::stopMarker(NTableWidget::StopMarkerId));
    queue.undoHandler.setEnabled(true);
    moveRow(queue, 5, 1);
    run(queue, QStringLiteral("del:1"));
    queue.Undo();
    queue.Undo();
    QCOMPARE(queue.trackIdAt(5), -2);
    QCOMPARE(queue.item(5, NTableWidget::TitleColumn)->background().color(), QColor(Qt::red));
    QVERIFY(queue.filePathAt(5).isEmpty());
}

QTEST_MAIN(TestQueueUndo)
#include "tst_queueundo.moc"
