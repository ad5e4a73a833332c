/*
 * Checks the undo stack through scenarios written as short text steps. run() turns a step into one
 * call on UndoHandler and describe() turns the stored items back into nearly the same notation, so
 * a data row shows input and outcome side by side. The two table-driven tests share these helpers:
 * one also checks the availability signal and the draining of the stack, the other covers grouping
 * and how rows shift when a track leaves or arrives unrecorded. The cap test calls the handler
 * directly and checks counts that the text form leaves out.
 */
#include "player/undohandler.h"

#include <QSignalSpy>
#include <QTest>

class TestUndoHandler : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with its "_data" twin by name and runs it once per row, so the two must
    // be renamed together.
    void stack_data();
    void stack();
    void capKeepsSixtyThree();
    void groups_data();
    void groups();
};

namespace {

// A step of a scenario: "1:4" a track set into row 4, "2:4" row 4 removed,
// "5:1>3" a move from 1 to 3, "6:2" a copy into row 2, "begin" opens a
// group, "g3:0" a group entry of type 3 at row 0 (count 99: the handler
// counts for itself), "end" closes a group without an entry, "take:3" row 3
// leaves unrecorded, "insert:3" a track comes into row 3 unrecorded,
// "off"/"on" switch recording.
void run(UndoHandler &stack, const QString &step)
{
    // The word steps have to be matched before the numeric parse below: "begin" has no separator,
    // so parts[1] would be out of range.
    if (step == QLatin1String("begin"))
        return stack.beginGroup();
    if (step == QLatin1String("end"))
        return stack.endGroup();
    if (step.startsWith(QLatin1String("insert:")))
        return stack.rowInserted(step.mid(7).toInt());
    if (step.startsWith(QLatin1String("take:")))
        return stack.rowTaken(step.mid(5).toInt());
    if (step == QLatin1String("off") || step == QLatin1String("on"))
        return stack.setEnabled(step == QLatin1String("on"));
    // The leading "g" is cut off before the split, so "g3:0" gives type 3 and row 0 just as "3:0"
    // would.
    const bool group = step.startsWith(QLatin1Char('g'));
    const QStringList parts = step.mid(group ? 1 : 0).split(QRegularExpression(QStringLiteral("[:>]")));
    const int type = parts[0].toInt();
    const int row = parts[1].toInt();
    // A copy such as "6:2" has no third part; value(2) then yields an empty string and the count
    // becomes 0, where parts[2] would be out of range.
    if (group)
        stack.addEntry(type, row, 99);
    else if (type == UndoItem::RowMoved || type == UndoItem::RowCopied)
        stack.addEntry(type, row, parts.value(2).toInt());
    else
        stack.addEntry(type, row, TrackItem());
}

// The stack as text, newest last: "1:4", "5:1>3", "g3:0[1:0,1:1]".
QString describe(const UndoItem &item)
{
    // Recurses into the members, so a group's text shows their order as well. The group's count is
    // not in the text; groups() checks it separately.
    if (item.isGroup()) {
        QStringList members;
        for (const UndoItem &member : item.members)
            members << describe(member);
        return QStringLiteral("g%1:%2[%3]").arg(item.type).arg(item.row).arg(members.join(QLatin1Char(',')));
    }
    if (item.type == UndoItem::RowMoved)
        return QStringLiteral("5:%1>%2").arg(item.row).arg(item.count);
    return QStringLiteral("%1:%2").arg(item.type).arg(item.row);
}

QStringList describe(const UndoHandler &stack)
{
    QStringList texts;
    for (const UndoItem &item : stack.items())
        texts << describe(item);
    return texts;
}

} // namespace

void TestUndoHandler::stack_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QList<bool>>("availability");

    QTest::newRow("disabled records nothing") << QStringList{"off", "1:0", "5:1>2", "g3:0"} << QStringList{}
                                              << QList<bool>{};
    QTest::newRow("a move onto its own row") << QStringList{"5:3>3"} << QStringList{} << QList<bool>{};
    QTest::newRow("entries in order") << QStringList{"1:0", "2:4", "5:1>3", "6:2"}
                                      << QStringList{"1:0", "2:4", "5:1>3", "6:2"}
                                      << QList<bool>{true, true, true, true};
    // Worked from the newest entry back: the track taken from row 0 stood at 1 before "5:0>2",
    // which becomes "5:0>1", and at 0 before "5:2>0", which becomes "5:1>0". "1:3" moves up to
    // "1:2", and "1:0" brought the track in, so it goes. The fifth signal comes from the hand-over
    // itself.
    QTest::newRow("the hand-over drops what brought row 0 in")
        << QStringList{"1:0", "1:3", "5:2>0", "5:0>2", "take:0"} << QStringList{"1:2", "5:1>0", "5:0>1"}
        << QList<bool>{true, true, true, true, true};
    QTest::newRow("the hand-over of an empty stack") << QStringList{"take:0"} << QStringList{} << QList<bool>{false};
}

void TestUndoHandler::stack()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);
    QFETCH(QList<bool>, availability);

    UndoHandler stack;
    stack.setEnabled(true);
    // Attached after setEnabled(), so the list holds only signals raised by the steps.
    QSignalSpy available(&stack, &UndoHandler::s_undoAvailable);
    for (const QString &step : steps)
        run(stack, step);
    QCOMPARE(describe(stack), expected);
    QList<bool> emitted;
    for (const QList<QVariant> &arguments : available)
        emitted << arguments.first().toBool();
    QCOMPARE(emitted, availability);

    UndoItem out;
    while (!stack.items().isEmpty())
        QVERIFY(stack.takeLast(out));
    // Forgets the signals of the draining loop, so the count below covers only the failed take on
    // an empty stack.
    available.clear();
    QVERIFY(!stack.takeLast(out));
    QCOMPARE(available.count(), 0);
}

// The 64th entry drops the oldest; a group counts once however large.
void TestUndoHandler::capKeepsSixtyThree()
{
    UndoHandler stack;
    stack.setEnabled(true);
    // Rows 0 to 63 make 64 entries; row 0 falls out and row 1 becomes the oldest.
    for (int row = 0; row < 64; ++row)
        stack.addEntry(UndoItem::TrackSet, row, TrackItem());
    QCOMPARE(stack.size(), 63);
    QCOMPARE(stack.items().first().row, 1);

    stack.beginGroup();
    for (int row = 0; row < 70; ++row)
        stack.addEntry(UndoItem::TrackSet, 100 + row, TrackItem());
    // Closes the group. Its 70 members become one entry, which pushes out one more old one, so the
    // size stays 63.
    stack.addEntry(UndoItem::OutsideDrop, 100, 70);
    QCOMPARE(stack.size(), 63);
    UndoItem group;
    QVERIFY(stack.takeLast(group));
    QCOMPARE(group.type, int(UndoItem::OutsideDrop));
    QCOMPARE(group.count, 70);
    QCOMPARE(group.members.size(), 70);
    QCOMPARE(group.members.last().row, 169);
}

void TestUndoHandler::groups_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("members of a drop") << QStringList{"1:7", "begin", "1:0", "1:1", "1:2", "g3:0"}
                                       << QStringList{"1:7", "g3:0[1:0,1:1,1:2]"};
    QTest::newRow("a self-drop that recorded nothing") << QStringList{"1:7", "2:3", "begin", "g7:1"}
                                                       << QStringList{"1:7", "2:3"};
    QTest::newRow("moves of one drop") << QStringList{"1:7", "begin", "5:4>1", "5:4>1", "g7:1"}
                                             << QStringList{"1:7", "g7:1[5:4>1,5:4>1]"};
    // A group that closes with a single member is stored as that plain entry, without the wrapper.
    QTest::newRow("a one-entry group") << QStringList{"begin", "5:4>1", "g7:1"} << QStringList{"5:4>1"};
    QTest::newRow("a group entry without a group") << QStringList{"1:7", "1:8", "g3:7"}
                                                   << QStringList{"1:7", "1:8"};
    // Closing without an entry keeps the members, but as separate steps.
    QTest::newRow("ended without an entry") << QStringList{"begin", "1:0", "1:1", "end"}
                                            << QStringList{"1:0", "1:1"};
    // The last move brought the track to row 0 from row 2, so it goes. Before "5:3>0" the track
    // stood at 1, which turns that move into "5:2>0" and "1:9" into "1:8". The group stays a group
    // even with one member left.
    QTest::newRow("a group loses the move of the track taken")
        << QStringList{"1:9", "begin", "5:3>0", "5:2>0", "g7:0", "take:0"} << QStringList{"1:8", "g7:0[5:2>0]"};
    QTest::newRow("a delete group keeps its members")
        << QStringList{"begin", "2:5", "2:3", "g4:0", "take:0"} << QStringList{"g4:0[2:4,2:2]"};
    QTest::newRow("recording off inside a group") << QStringList{"begin", "1:0", "off", "1:1", "on", "g3:0"}
                                                  << QStringList{"1:0"};
    // A track leaves for the play line from any row ("Play now"): each entry
    // counts rows in the table as it left it, once the newer ones are taken back.
    QTest::newRow("the entry that brought it goes, older ones stay")
        << QStringList{"2:1", "1:3", "take:3"} << QStringList{"2:1"};
    QTest::newRow("entries below move up, above stay") << QStringList{"1:1", "1:3", "take:2"}
                                                       << QStringList{"1:1", "1:2"};
    QTest::newRow("a removal below it comes back one row higher") << QStringList{"2:4", "take:1"}
                                                                 << QStringList{"2:3"};
    QTest::newRow("moves follow their track") << QStringList{"5:2>0", "5:0>2", "take:0"}
                                              << QStringList{"5:1>0", "5:0>1"};
    // The move is dropped with its track, but the walk goes on from the source row 1, so "1:5"
    // still becomes "1:4".
    QTest::newRow("the moved track itself") << QStringList{"1:5", "5:1>3", "take:3"} << QStringList{"1:4"};
    // "1:2" moves up to "1:1" and the old "1:1" goes. "1:9" keeps its row, since the track was not
    // yet in the table when that entry was made.
    QTest::newRow("a group loses the member that brought it")
        << QStringList{"1:9", "begin", "1:0", "1:1", "1:2", "g3:0", "take:1"}
        << QStringList{"1:9", "g3:0[1:0,1:1]"};
    // A track comes in unrecorded (from the history or the line): the same
    // rule, each entry in its own table's terms. X dropped at 3, Y at 0,
    // then a track at 4: X stands at 4 in the table Y's drop left.
    QTest::newRow("an insert below a newer drop") << QStringList{"1:3", "1:0", "insert:4"}
                                                  << QStringList{"1:4", "1:0"};
    // Undoing the move puts the new track at row 3, between source and destination, so the
    // destination shifts from 3 to 4 while the source stays at 0.
    QTest::newRow("an insert before a move's destination")
        << QStringList{"5:0>3", "insert:2"} << QStringList{"5:0>4"};
    // With the removal at row 0 taken back, the new track stands at 3, below the older removal at
    // 2, so neither entry changes.
    QTest::newRow("an insert below a newer removal") << QStringList{"2:2", "2:0", "insert:2"}
                                                     << QStringList{"2:2", "2:0"};
    // An entry at the very row of the insert shifts down too: "1:1" becomes "1:2".
    QTest::newRow("an insert inside a drop's rows")
        << QStringList{"begin", "1:0", "1:1", "1:2", "g3:0", "insert:1"} << QStringList{"g3:0[1:0,1:2,1:3]"};
}

void TestUndoHandler::groups()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);

    UndoHandler stack;
    stack.setEnabled(true);
    for (const QString &step : steps)
        run(stack, step);
    QCOMPARE(describe(stack), expected);
    for (const UndoItem &item : stack.items()) {
        // run() passes 99 as the count, so a match proves the handler counted the members itself,
        // also after a take or an insert changed the group.
        if (item.isGroup())
            QCOMPARE(item.count, int(item.members.size()));
    }
}

QTEST_MAIN(TestUndoHandler)
#include "tst_undohandler.moc"
