/*
 * Sends mouse, key and focus events to a queue table and checks which rows end up selected,
 * deleted, restored or edited. Before a test runs, init() builds a window holding the tracks A to
 * E, and cleanup() destroys it, so tests start from the same five rows. The helpers turn a row and
 * column into a viewport point, click there, and read the queue back as one string of titles that
 * the tests compare. Many tests go on to look into the table's own state, such as its open
 * editors, its remembered rows and its undo handler, and some open a test library to supply track
 * records.
 */
#include "audiofixtures.h"
#include "modalanswer.h"
#include "testlibrary.h"

#include "frame/globals.h"
#include "frame/musicinfopayload.h"
#include "player/ntablewidget.h"
#include "player/skipsbox.h"
#include "player/waittimedsbox.h"
#include "library/tags/trackpropertydlg.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

// Selecting, deleting and editing queue rows; the menus' row operations.
class TestQueueSelection : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void selection_data();
    void selection();
    void deleteUndoneByOneCtrlZ();
    void neighbouringRowsGoAndComeBackTogether();
    void deleteInACopyingTableDoesNothing();
    void waitEditor();
    void skipEditor();
    void secondPressKeepsTheOpenEditor_data();
    void secondPressKeepsTheOpenEditor();
    void selectAllOnALongQueue();
    void shiftedSelectionDeletesTheIntendedTracks();
    void everyPressPicksTheRows_data();
    void everyPressPicksTheRows();
    void quickCollectionWithAFileOutsideTheLibrary();
    void clickShowsTheTrackInAnOpenPopup();

private:
    QString titles() const;
    QPoint cellCentre(int row, int column) const;
    void click(int row, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {});
    QAbstractSpinBox *openEditor(int column) const;

    // Owns the queue as well: the table is a child of this widget, so the raw pointer below is
    // valid only from init() until cleanup() resets the window.
    std::unique_ptr<QWidget> window;
    NTableWidget *queue = nullptr;
};

namespace {

// The default path contains double quotes, so ordinary rows carry them too. The length is in
// seconds: 205 is 3 * 60 + 25, shown as "3:25" in the table, and it is also the upper limit the
// skip editor is checked against.
TrackItem track(const QString &title, int id, const QString &path = QString())
{
    TrackItem t;
    t.title = title;
    t.artist = QStringLiteral("Biagi");
    t.filePath = path.isEmpty() ? QStringLiteral("/music/%1 \"live\".mp3").arg(title) : path;
    t.length = QStringLiteral("205");
    t.genre = QStringLiteral("Milonga");
    t.trackId = id;
    return t;
}

} // namespace

void TestQueueSelection::init()
{
    window = std::make_unique<QWidget>();
    queue = new NTableWidget(window.get());
    queue->resize(700, 300);
    // Ids count from 1 and rows from 0, so the track in row r starts with id r + 1; the popup test
    // relies on B in row 1 having id 2.
    int id = 1;
    for (const char *title : {"A", "B", "C", "D", "E"})
        queue->appendTrack(track(QString::fromLatin1(title), id++));
    // Switched on after the five rows are in; the delete test expects exactly one undo entry after
    // its one delete.
    queue->undoHandler.setEnabled(true);
    window->show();
    // Clicks are aimed at item rectangles, so the window has to be on screen first. If this fails,
    // Qt Test skips the test function.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void TestQueueSelection::cleanup()
{
    // A global that everyPressPicksTheRows() turns on. Resetting it here also covers a test that
    // stopped at a failed check, because cleanup() still runs then.
    preListenEnabled = false;
    window.reset();
}

// Joins the titles from top to bottom, so a single comparison covers which rows are left, their
// order and their number: "BD" means two rows, B above D.
QString TestQueueSelection::titles() const
{
    QString text;
    for (int row = 0; row < queue->rowCount(); ++row)
        text += queue->item(row, NTableWidget::TitleColumn)->text();
    return text;
}

// The point is in viewport coordinates. Events must therefore go to queue->viewport(), or the
// point must be mapped first, and the cell must hold an item.
QPoint TestQueueSelection::cellCentre(int row, int column) const
{
    return queue->visualItemRect(queue->item(row, column)).center();
}

// Aims at the title column, because a press on a wait or skip cell opens an editor and one on an
// icon can start pre-listening.
void TestQueueSelection::click(int row, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    QTest::mouseClick(queue->viewport(), button, modifiers, cellCentre(row, NTableWidget::TitleColumn));
}

// A step is a letter for the kind of click followed by a row counted from 0: "L1" is a plain left
// click on B, "S3" a Shift click on D.
void TestQueueSelection::selection_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QList<int>>("selected");

    QTest::newRow("one click") << QStringList{"L1"} << QList<int>{1};
    QTest::newRow("the only selected row deselects") << QStringList{"L1", "L1"} << QList<int>{};
    QTest::newRow("Ctrl adds") << QStringList{"L1", "C3"} << QList<int>{1, 3};
    QTest::newRow("Shift extends") << QStringList{"L1", "S3"} << QList<int>{1, 2, 3};
    QTest::newRow("the middle button toggles") << QStringList{"M2"} << QList<int>{2};
    QTest::newRow("the middle button twice") << QStringList{"M2", "M2"} << QList<int>{};
    QTest::newRow("the middle button adds") << QStringList{"L1", "M4"} << QList<int>{1, 4};
    QTest::newRow("the right button keeps") << QStringList{"L1", "R3"} << QList<int>{1};
}

void TestQueueSelection::selection()
{
    QFETCH(QStringList, clicks);
    QFETCH(QList<int>, selected);

    for (const QString &step : clicks) {
        const int row = step.mid(1).toInt();
        switch (step.at(0).toLatin1()) {
        case 'L': click(row); break;
        case 'C': click(row, Qt::LeftButton, Qt::ControlModifier); break;
        case 'S': click(row, Qt::LeftButton, Qt::ShiftModifier); break;
        case 'M': click(row, Qt::MiddleButton); break;
        case 'R': click(row, Qt::RightButton); break;
        }
    }
    QList<int> rows;
    // The comparison is by order as well as content: "L1", "C3" must give 1 then 3, with no row
    // listed twice.
    queue->collectSelectedRows(queue->selectedItems(), rows, 1);
    QCOMPARE(rows, selected);
    // The remembered rows are compared too, except after a final right click or when no row should
    // be selected; in those cases the selection alone counts.
    if (!clicks.last().startsWith(QLatin1Char('R')) && !selected.isEmpty())
        QCOMPARE(queue->selectedRows, selected);
}

void TestQueueSelection::deleteUndoneByOneCtrlZ()
{
    // Rows 0, 2 and 4 do not touch, so the delete has to take three separate runs and still leave
    // a single undo entry.
    click(0, Qt::LeftButton, Qt::ControlModifier);
    click(2, Qt::LeftButton, Qt::ControlModifier);
    click(4, Qt::LeftButton, Qt::ControlModifier);
    QTest::keyClick(queue, Qt::Key_Delete);
    QCOMPARE(titles(), QStringLiteral("BD"));
    QVERIFY(queue->selectedItems().isEmpty());
    QCOMPARE(queue->undoHandler.size(), 1);
    QTest::keyClick(queue, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(titles(), QStringLiteral("ABCDE"));
    // The icon column shows the position counted from 1, so the restored last row, row 4, must
    // read "5" again.
    QCOMPARE(queue->item(4, NTableWidget::IconColumn)->text(), QStringLiteral("5"));
    QCOMPARE(queue->item(2, NTableWidget::LengthColumn)->text(), QStringLiteral("3:25"));

    // Nothing selected: nothing goes.
    QTest::keyClick(queue, Qt::Key_Delete);
    QCOMPARE(titles(), QStringLiteral("ABCDE"));
}

// Runs of neighbouring rows, a stop marker and the pre-listened track among
// them: Delete ends the pre-listening, Ctrl+Z brings every row back in its
// place, the marker still a marker.
void TestQueueSelection::neighbouringRowsGoAndComeBackTogether()
{
    // The marker becomes row 5 and F row 6. The rows picked below form two runs, 1 to 3 and 5 to
    // 6, which leaves rows 0 and 4: "AE".
    queue->appendTrack(TrackItem::stopMarker(NTableWidget::StopMarkerId));
    queue->appendTrack(track(QStringLiteral("F"), 6));
    for (int row : {1, 2, 3, 5, 6})
        click(row, Qt::LeftButton, Qt::ControlModifier);
    // Set by hand, without a press on the icon. Row 2 is among those deleted, so the pointer has
    // to be cleared along with it.
    queue->preListenItem = queue->item(2, NTableWidget::IconColumn);
    // Counted before the delete, since the two rows above were appended with undo already on. The
    // undo has to bring the count back to this number, not to zero.
    const qsizetype entries = queue->undoHandler.size();
    QSignalSpy hidden(queue, &NTableWidget::signal_hideAndStop);
    QTest::keyClick(queue, Qt::Key_Delete);
    QCOMPARE(titles(), QStringLiteral("AE"));
    QCOMPARE(hidden.count(), 1);
    QVERIFY(!queue->preListenItem);
    // E has moved from row 4 to row 1, so its number must have been rewritten from 5 to 2.
    QCOMPARE(queue->item(1, NTableWidget::IconColumn)->text(), QStringLiteral("2"));

    QTest::keyClick(queue, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(titles(), QStringLiteral("ABCDE") + stopMarkerTitle() + QStringLiteral("F"));
    QCOMPARE(queue->trackIdAt(5), int(NTableWidget::StopMarkerId));
    QCOMPARE(queue->trackIdAt(6), 6);
    for (int row = 0; row < queue->rowCount(); ++row)
        QCOMPARE(queue->item(row, NTableWidget::IconColumn)->text(), QString::number(row + 1));
    QCOMPARE(queue->undoHandler.size(), entries);
}

void TestQueueSelection::deleteInACopyingTableDoesNothing()
{
    // A row is selected first, so there is something to delete. The three ways in, the key,
    // extkeyPressed() and deleteSelectedItems(), must each respect the flag.
    queue->takeCopies = true;
    click(1);
    QTest::keyClick(queue, Qt::Key_Delete);
    queue->extkeyPressed(Qt::Key_Delete);
    queue->deleteSelectedItems(queue);
    QCOMPARE(titles(), QStringLiteral("ABCDE"));
}

// 5.0 at most in steps of 0.5, committed as "2.5" when it loses the focus;
// a second press keeps the open editor.
void TestQueueSelection::waitEditor()
{
    QTest::mouseClick(queue->viewport(), Qt::LeftButton, {}, cellCentre(1, NTableWidget::WaitColumn));
    WaitTimeDsBox *editor = queue->waitEditor;
    QVERIFY(editor);
    QCOMPARE(queue->cellWidget(1, NTableWidget::WaitColumn), editor);
    QCOMPARE(editor->maximum(), 5.0);
    QCOMPARE(editor->singleStep(), 0.5);
    QCOMPARE(editor->decimals(), 1);
    editor->setValue(2.5);
    // Sent straight to the editor, so the commit runs inside sendEvent() and does not depend on
    // the window being active.
    QFocusEvent focusOut(QEvent::FocusOut);
    QCoreApplication::sendEvent(editor, &focusOut);
    QCOMPARE(queue->item(1, NTableWidget::WaitColumn)->text(), QStringLiteral("2.5"));
    QVERIFY(!queue->waitEditor);
    QVERIFY(!queue->cellWidget(1, NTableWidget::WaitColumn));

    // The editor takes the focus: a press on another wait cell commits it,
    // and one editor stays open.
    QTest::mouseClick(queue->viewport(), Qt::LeftButton, {}, cellCentre(1, NTableWidget::WaitColumn));
    queue->waitEditor->setValue(3.0);
    QTest::mouseClick(queue->viewport(), Qt::LeftButton, {}, cellCentre(3, NTableWidget::WaitColumn));
    QCOMPARE(queue->item(1, NTableWidget::WaitColumn)->text(), QStringLiteral("3.0"));
    QCOMPARE(queue->editedItem, queue->item(3, NTableWidget::WaitColumn));
    // An editor waiting for its deferred deletion is still a child of the table and would be
    // counted below, so the pending deletions are carried out first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(queue->findChildren<WaitTimeDsBox *>().size(), 1);
    // A press on a skip cell meanwhile commits the wait first.
    QTest::mouseClick(queue->viewport(), Qt::LeftButton, {}, cellCentre(3, NTableWidget::SkipColumn));
    QVERIFY(!queue->waitEditor);
    QVERIFY(queue->skipEditor);
    QCOMPARE(queue->editedItem, queue->item(3, NTableWidget::SkipColumn));
    queue->unselectAll();
    QCoreApplication::sendEvent(queue->skipEditor, &focusOut);

    // Typed 9 or -1: never beyond 0 to 5.
    for (const QString &typed : {QStringLiteral("9"), QStringLiteral("-1")}) {
        QTest::mouseClick(queue->viewport(), Qt::LeftButton, {}, cellCentre(2, NTableWidget::WaitColumn));
        QVERIFY(queue->waitEditor);
        // Written into the inner line edit because setValue() would clamp the number at once and
        // the out-of-range text would never be tried.
        queue->waitEditor->findChild<QLineEdit *>()->setText(typed);
        queue->unselectAll();
        const double wait = queue->item(2, NTableWidget::WaitColumn)->text().toDouble();
        // Just the range is checked, not which value replaces the text: for "9" both 5.0 and 0
        // would pass.
        QVERIFY2(wait >= 0 && wait <= 5.0, qPrintable(typed));
    }

    // Moving the current cell commits too.
    QTest::mouseClick(queue->viewport(), Qt::LeftButton, {}, cellCentre(4, NTableWidget::WaitColumn));
    queue->waitEditor->setValue(1.5);
    // Called directly with the new current item and no previous one. The value must land in row 4,
    // where the editor was opened, not in the row that becomes current.
    queue->itemChanged(queue->item(0, NTableWidget::TitleColumn), nullptr);
    QCOMPARE(queue->item(4, NTableWidget::WaitColumn)->text(), QStringLiteral("1.5"));
}

// The skip goes up to the track's length; an unreadable length gives 0.
void TestQueueSelection::skipEditor()
{
    QTest::mouseClick(queue->viewport(), Qt::LeftButton, {}, cellCentre(0, NTableWidget::SkipColumn));
    SkipSBox *editor = queue->skipEditor;
    QVERIFY(editor);
    QCOMPARE(editor->maximum(), 205);
    QCOMPARE(editor->minimum(), 0);
    // As with the wait, the text bypasses setValue(), so 999 reaches the editor although its
    // maximum is 205.
    editor->findChild<QLineEdit *>()->setText(QStringLiteral("999"));
    QFocusEvent focusOut(QEvent::FocusOut);
    QCoreApplication::sendEvent(editor, &focusOut);
    QVERIFY(queue->item(0, NTableWidget::SkipColumn)->text().toInt() <= 205);
    QVERIFY(!queue->skipEditor);

    // A length that is no number makes the maximum 0. The range is then 0 to 0, so setValue(3)
    // below is clamped and "0" is committed.
    queue->item(1, NTableWidget::LengthColumn)->setText(QStringLiteral("long"));
    QTest::mouseClick(queue->viewport(), Qt::LeftButton, {}, cellCentre(1, NTableWidget::SkipColumn));
    QCOMPARE(queue->skipEditor->maximum(), 0);
    queue->skipEditor->setValue(3);
    QCoreApplication::sendEvent(queue->skipEditor, &focusOut);
    QCOMPARE(queue->item(1, NTableWidget::SkipColumn)->text(), QStringLiteral("0"));

    // The row of an open editor goes: so does the editor.
    QTest::mouseClick(queue->viewport(), Qt::LeftButton, {}, cellCentre(2, NTableWidget::SkipColumn));
    // No focus event comes before this. The removal itself must drop editedItem, which would
    // otherwise refer to a row that has left the table.
    queue->removeRow(2);
    QVERIFY(!queue->editedItem);
    QCOMPARE(titles(), QStringLiteral("ABDE"));
}

// The table keeps its wait and skip editors in two pointers of different types. Returning the
// common base lets one test body serve both columns; any column other than the wait column yields
// the skip editor. The result is null while no such editor is open.
QAbstractSpinBox *TestQueueSelection::openEditor(int column) const
{
    if (column == NTableWidget::WaitColumn)
        return queue->waitEditor;
    return queue->skipEditor;
}

void TestQueueSelection::secondPressKeepsTheOpenEditor_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("committed");

    QTest::newRow("wait") << int(NTableWidget::WaitColumn) << QStringLiteral("2.5") << QStringLiteral("2.5");
    QTest::newRow("skip") << int(NTableWidget::SkipColumn) << QStringLiteral("42") << QStringLiteral("42");
}

// A second press where an editor is open lands in that editor (the presses
// go through the window, as the DJ's do): it stays open with what was typed.
// An open editor has the focus, and losing it commits: a press on another
// cell of the table takes the focus first, so the value is written before
// that cell's editor opens. Opening an editor of a kind that is open does
// nothing.
void TestQueueSelection::secondPressKeepsTheOpenEditor()
{
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, committed);

    // Events sent to the window handle are dispatched to whatever widget lies under the point,
    // here possibly the open editor. The other tests send theirs to the viewport, which gets them
    // even where an editor covers the cell.
    QWindow *screen = window->windowHandle();
    const auto inWindow = [this](int row, int column) {
        return queue->viewport()->mapTo(window.get(), cellCentre(row, column));
    };
    // A press through the window can only hit a cell that lies inside it, so window and table are
    // both widened.
    window->resize(1200, 300);
    queue->resize(1200, 300);
    // Focus moves between widgets only in an active window, and the commits below depend on such a
    // move.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTest::mouseClick(screen, Qt::LeftButton, {}, inWindow(1, column));
    QAbstractSpinBox *editor = openEditor(column);
    QVERIFY(editor);
    // The editor may get its final place a little later. Until it covers the cell, the second
    // press could miss it and reach the table.
    QTRY_COMPARE(queue->cellWidget(1, column)->geometry(), queue->visualItemRect(queue->item(1, column)));
    editor->findChild<QLineEdit *>()->setText(typed);
    QTest::mouseClick(screen, Qt::LeftButton, {}, inWindow(1, column));
    QCOMPARE(openEditor(column), editor);
    QCOMPARE(queue->editedItem, queue->item(1, column));
    // Any letter s is removed first, so a skip editor showing "42s" counts as "42".
    QCOMPARE(editor->findChild<QLineEdit *>()->text().remove(QLatin1Char('s')), typed);

    QTest::mouseClick(screen, Qt::LeftButton, {}, inWindow(3, column));
    QCOMPARE(queue->item(1, column)->text(), committed);
    // Only the address is compared. The first editor was closed by the commit and must not be used
    // any more.
    QVERIFY(openEditor(column) != editor);
    QCOMPARE(queue->editedItem, queue->item(3, column));

    // A press that reaches the table itself while the editor is open, with
    // no change of focus, opens nothing.
    QAbstractSpinBox *second = openEditor(column);
    // Row 4 is pressed while the editor in row 3 is open. The event goes straight to the viewport,
    // so the editor keeps its focus and nothing is committed.
    const QPointF at(cellCentre(4, column));
    QMouseEvent press(QEvent::MouseButtonPress, at, queue->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(queue->viewport(), &press);
    QCOMPARE(openEditor(column), second);
    QCOMPARE(queue->cellWidget(3, column), second);
    QVERIFY(!queue->cellWidget(4, column));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(queue->findChildren<QAbstractSpinBox *>().size(), 1);

    second->findChild<QLineEdit *>()->setText(QStringLiteral("1"));
    // The focus is given to the editor and then taken away, so the commit comes from a real change
    // of focus instead of a made-up event.
    second->setFocus();
    queue->setFocus();
    QVERIFY(!openEditor(column));
    // Compared as a number, because the same "1" may be written as "1.0" in a wait cell and as "1"
    // in a skip cell.
    QCOMPARE(queue->item(3, column)->text().toDouble(), 1.0);
}

void TestQueueSelection::selectAllOnALongQueue()
{
    // With the five rows from init() this makes 2500, so the last row is 2499. The ids start at
    // 10, clear of the first five.
    for (int i = 0; i < 2495; ++i)
        queue->appendTrack(track(QStringLiteral("x"), 10 + i));
    queue->setFocus();
    QTest::keyClick(queue, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(queue->selectedRows.size(), 2500);
    QCOMPARE(queue->selectedRows.first(), 0);
    QCOMPARE(queue->selectedRows.last(), 2499);
}

// Rows picked, then the first track leaves for the play line before the
// delete: the tracks picked go, not their neighbours.
void TestQueueSelection::shiftedSelectionDeletesTheIntendedTracks()
{
    // Rows 2 and 3 are C and D. Once A has left they are rows 1 and 2, and using the old numbers
    // would delete D and E. The expected "BE" shows that the remembered rows moved up with the
    // tracks.
    click(2, Qt::LeftButton, Qt::ControlModifier);
    click(3, Qt::LeftButton, Qt::ControlModifier);
    // takeRow() hands the items over to the caller, who has to delete them.
    qDeleteAll(queue->takeRow(0));
    queue->shiftUndoRows();
    queue->extkeyPressed(Qt::Key_Delete);
    QCOMPARE(titles(), QStringLiteral("BE"));
    // Only the delete is undone: C and D return, while A, which left by takeRow(), stays away.
    queue->Undo();
    QCOMPARE(titles(), QStringLiteral("BCDE"));

    // A picked track that left the queue is left out.
    click(0, Qt::LeftButton, Qt::ControlModifier);
    click(3, Qt::LeftButton, Qt::ControlModifier);
    // B and E were picked and B leaves here, this time without shiftUndoRows(). Of C, D, E only E,
    // now in row 2, may go, although it was picked as row 3.
    qDeleteAll(queue->takeRow(0));
    queue->deleteSelectedItems(queue);
    QCOMPARE(titles(), QStringLiteral("CD"));
    // With a null argument the queue has to stay as it is.
    queue->deleteSelectedItems(nullptr);
    QCOMPARE(titles(), QStringLiteral("CD"));
}

void TestQueueSelection::everyPressPicksTheRows_data()
{
    QTest::addColumn<int>("column");     // -1: a press below the rows
    QTest::addColumn<QString>("between");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("left");

    // Four columns, three moves and three actions give 36 rows; the loop at the end adds three
    // more. The titles left depend on the move alone, because B has to be the deleted track in
    // each combination.
    const QList<std::pair<const char *, int>> columns{{"icon", NTableWidget::IconColumn},
                                                      {"wait", NTableWidget::WaitColumn},
                                                      {"skip", NTableWidget::SkipColumn},
                                                      {"title", NTableWidget::TitleColumn}};
    // Starting from ABCDE, the hand-over and the delete above both remove A, and B then goes:
    // "CDE". The drop puts X in front, which gives "XACDE" once B is gone.
    const QList<std::pair<const char *, const char *>> betweens{
        {"hand-over", "CDE"}, {"drop above", "XACDE"}, {"delete above", "CDE"}};
    for (const auto &[columnName, column] : columns) {
        for (const auto &[between, left] : betweens) {
            for (const char *action : {"Delete key", "Delete in the pre-listen player", "trash label"}) {
                QTest::addRow("%s, %s, %s", columnName, between, action)
                    << column << QString::fromLatin1(between) << QString::fromLatin1(action)
                    << QString::fromLatin1(left);
            }
        }
    }
    // The press below the rows must also clear the earlier pick of E, so nothing but A, the track
    // handed over, is missing.
    for (const char *action : {"Delete key", "Delete in the pre-listen player", "trash label"})
        QTest::addRow("a press below the rows picks nothing, %s", action)
            << -1 << QStringLiteral("hand-over") << QString::fromLatin1(action) << QStringLiteral("BCDE");
}

// E's title is clicked, then a press on B (its icon while pre-listening, its
// wait or skip cell): Delete and a drag to the trash take B, also when the
// queue moved before the action. A press below the rows clears what was
// picked.
void TestQueueSelection::everyPressPicksTheRows()
{
    QFETCH(int, column);
    QFETCH(QString, between);
    QFETCH(QString, action);
    QFETCH(QString, left);

    TestLibrary library;
    QVERIFY(library.open());
    queue->setAcceptDrops(true);
    preListenEnabled = true;
    // E is picked first as a decoy. If the following press did not replace the pick, E would go
    // instead of B, and after a hand-over "BCD" would be left.
    click(4);
    // The point for column -1 is 5 pixels above the lower edge of the viewport; the five rows have
    // to end above it.
    const QPoint press = column < 0 ? QPoint(20, queue->viewport()->height() - 5) : cellCentre(1, column);
    QTest::mouseClick(queue->viewport(), Qt::LeftButton, {}, press);
    if (column == NTableWidget::IconColumn)
        QCOMPARE(queue->preListenItem, queue->item(1, NTableWidget::IconColumn));

    if (between == QLatin1String("hand-over")) {
        qDeleteAll(queue->takeRow(0));
        queue->shiftUndoRows(0);
    } else if (between == QLatin1String("drop above")) {
        // The payload is built and read back through its MIME form, as in a real drag. The drop
        // point is the middle of row 0, and X is expected above A.
        MusicInfoPayload payload;
        payload.append(track(QStringLiteral("X"), 24));
        QMimeData mime;
        mime.setData(MusicInfoPayload::mimeType, payload.toBytes());
        const QPoint at = cellCentre(0, NTableWidget::TitleColumn);
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        queue->handleDrop(&drop, at);
    } else {
        queue->removeRow(0);
    }

    // B has changed its row or kept it by now, and each action must still find it. A name other
    // than the first two runs extkeyPressed().
    if (action == QLatin1String("Delete key"))
        QTest::keyClick(queue, Qt::Key_Delete);
    else if (action == QLatin1String("trash label"))
        queue->deleteSelectedItems(queue);
    else
        queue->extkeyPressed(Qt::Key_Delete);
    QCOMPARE(titles(), left);
}

// One row in the library, one file outside it: the file is imported first,
// then both rows are collected; paths with quotes and non-ASCII letters are
// matched exactly. A file without readable tags still goes; one that is gone
// is left out.
void TestQueueSelection::quickCollectionWithAFileOutsideTheLibrary()
{
    TestLibrary library;
    QVERIFY(library.open());
    // The path is bound to the placeholder and not written into the statement, since it contains
    // both kinds of quotes. The value 3 for diridx is looked for later to show that the record
    // came from the library row.
    TestLibrary::run(QStringLiteral("INSERT INTO tracks (id, title, filepath, diridx) VALUES (5, 'Inside', ?, 3)"),
                     {QStringLiteral("/music/It's \"in\".mp3")});
    const AudioFixture &tango = AudioFixtures::byName(QStringLiteral("tango.mp3"));
    QTemporaryDir folder;
    const QString outside = folder.filePath(QStringLiteral("Señor \"café\" ü.mp3"));
    QVERIFY(QFile::copy(tango.path(), outside));
    const QString broken = folder.filePath(QStringLiteral("kaputt ß.mp3"));
    QFile garbage(broken);
    QVERIFY(garbage.open(QIODevice::WriteOnly));
    // 4096 equal bytes give a file that exists but has no readable tags.
    garbage.write(QByteArray(4096, 'x'));
    garbage.close();
    // Row 0 is removed each time because the remaining rows move up.
    while (queue->rowCount() > 0)
        queue->removeRow(0);
    queue->appendTrack(track(QStringLiteral("Inside"), 5, QStringLiteral("/music/It's \"in\".mp3")));
    // Rows with the id -1 stand for files the library does not know, so they must be found by
    // their path.
    queue->appendTrack(track(QStringLiteral("Broken"), -1, broken));
    queue->appendTrack(track(QStringLiteral("Outside"), -1, outside));
    queue->appendTrack(track(QStringLiteral("Gone"), -1, QStringLiteral("/nowhere/gone.mp3")));
    queue->selectAll();

    // Should the import report a file it could not add, the report is
    // answered; the rows after it still go.
    const ModalAnswer report(QMessageBox::Ok);
    // The selection takes precedence over the point: three records come back though a point could
    // name one row at most. They follow the order of the queue, and of the four rows only "Gone"
    // is missing.
    const QList<QSqlRecord> records = queue->quickCollectionRecords(QPoint());
    QCOMPARE(records.size(), 3);
    QCOMPARE(records[0].value(QStringLiteral("filepath")).toString(), QStringLiteral("/music/It's \"in\".mp3"));
    QCOMPARE(records[0].value(QStringLiteral("diridx")).toInt(), 3);
    QCOMPARE(records[1].value(QStringLiteral("filepath")).toString(), broken);
    QCOMPARE(records[2].value(QStringLiteral("filepath")).toString(), outside);
    // The title must be the one of the imported file, not "Outside", which the queue row was
    // given.
    QCOMPARE(records[2].value(QStringLiteral("title")).toString(), tango.title);
    // These records carry three fields, filepath, diridx and title, as read above, while
    // fetchTrackRecords() below yields 18.
    QCOMPARE(records[0].count(), 3);

    // Nothing selected: the row under the point.
    queue->clearSelection();
    const QList<QSqlRecord> one = queue->quickCollectionRecords(cellCentre(0, NTableWidget::TitleColumn));
    QCOMPARE(one.size(), 1);
    QList<QSqlRecord> none;
    // An empty list of ids is no error and finds nothing. An unknown id is passed over, so 5 and
    // 999 together count as one.
    QCOMPARE(queue->fetchTrackRecords({}, none), 0);
    QCOMPARE(queue->fetchTrackRecords({5, 999}, none), 1);
    QCOMPARE(none.first().count(), 18);
}

// The popup follows the clicked row only while it is open.
void TestQueueSelection::clickShowsTheTrackInAnOpenPopup()
{
    TestLibrary library;
    QVERIFY(library.open());
    // Id 2 is B in row 1. A in row 0 has no library row, which gives the test one click with a
    // record and one without.
    TestLibrary::run(QStringLiteral("INSERT INTO tracks (id, title) VALUES (2, 'Bahía Blanca')"));
    window->resize(1000, 800);
    auto *popup = new TrackPropertyDlg(window.get());
    TrackPropertyDlg::setProgramPopup(popup);
    QLabel *title = popup->findChild<QLabel *>(QStringLiteral("label_title"));

    // The popup is registered but still hidden, and a click must not open it.
    click(1);
    QVERIFY(popup->isHidden());
    // An empty record fills the popup with "n/a", a text the next click must leave alone.
    popup->showTrack(QSqlRecord(), QPoint());
    click(0);   // track 1 is not in the library: the popup keeps what it shows
    QCOMPARE(title->text(), QStringLiteral("Title:\t\tn/a"));
    click(1);
    QCOMPARE(title->text(), QStringLiteral("Title:\t Bahía Blanca"));
    // The popup remembers the place of the click in screen coordinates, so the cell centre is
    // mapped before comparing.
    QCOMPARE(popup->lastGlobalPos, queue->viewport()->mapToGlobal(cellCentre(1, NTableWidget::TitleColumn)));
    // The registration outlives the test, but the popup does not: as a child of the window it is
    // destroyed in cleanup().
    TrackPropertyDlg::setProgramPopup(nullptr);
}

// Creates the application object the widgets need and runs the private slots as tests. The class
// is declared in a .cpp file, so its generated moc code has to be included after it.
QTEST_MAIN(TestQueueSelection)
#include "tst_queueselection.moc"
