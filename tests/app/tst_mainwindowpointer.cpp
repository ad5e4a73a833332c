/*
 * Runs one whole drag through the X server's pointer: four files are queued, rows 1 and 3 are
 * selected and dragged onto the trash label, and the queue must shrink to the other two and then
 * be complete again after Ctrl+Z. Without a usable X display initTestCase skips the run. The queue
 * is compared as a list of paths, which checks its content and its order at once.
 */
#include "mainwindowfixture.h"
#include "realpointer.h"
#include "app/corvessa.h"
#include "player/ntablewidget.h"
#include "player/player.h"

#include <QDrag>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>

// The main window driven by the X server's own pointer: drags that Qt runs
// itself, from the press on a row to the drop on their target.
class TestMainWindowPointer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void queueRowsDroppedOnTheTrashLeaveAndComeBack();
};

namespace {

QStringList queuePaths(const NTableWidget *queue)
{
    QStringList paths;
    for (int row = 0; row < queue->rowCount(); ++row)
        paths << queue->filePathAt(row);
    return paths;
}

QPoint globalCentre(const QWidget *widget, const QRect &area)
{
    return widget->mapToGlobal(area.center());
}

} // namespace

void TestMainWindowPointer::initTestCase()
{
    if (!RealPointer::available())
        QSKIP("needs an X display with the XTEST extension (the tests run this one under Xvfb)");
}

void TestMainWindowPointer::queueRowsDroppedOnTheTrashLeaveAndComeBack()
{
    MainWindowFixture fixture;
    QVERIFY(fixture.start());
    Corvessa *window = fixture.window();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));

    QTemporaryDir files;
    QStringList tracks;
    for (const char *name : {"A", "B", "C", "D"}) {
        tracks << files.filePath(QLatin1String(name) + QStringLiteral(".mp3"));
        QFile(tracks.last()).open(QIODevice::WriteOnly);
    }
    NTableWidget *queue = window->player->twQueued;
    for (const QString &path : tracks)
        queue->appendTrack(NTableWidget::fileTrack(path));
    QCOMPARE(queuePaths(queue), tracks);

    // B and D, picked apart; the drag starts on B's title.
    queue->clearSelection();
    // Select without Clear adds to the selection, so the second call keeps row 1 beside row 3.
    // Rows widens each index to its whole row.
    queue->selectionModel()->select(queue->model()->index(1, NTableWidget::TitleColumn),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    queue->selectionModel()->select(queue->model()->index(3, NTableWidget::TitleColumn),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QRect bTitle = queue->visualRect(queue->model()->index(1, NTableWidget::TitleColumn));
    QLabel *trash = window->player->findChild<QLabel *>(QStringLiteral("lTrash"));
    QVERIFY(trash && trash->isVisible());

    std::atomic<bool> dragRunning = false;
    QTimer watch;
    // A QDrag among the queue's children marks a running drag; the timer looks for one every 10
    // ms. The lambda holds the flag by reference, so the flag is declared before the timer and
    // outlives it even when a failing check returns early.
    connect(&watch, &QTimer::timeout, queue, [&] { dragRunning = queue->findChild<QDrag *>() != nullptr; });
    watch.start(10);
    RealPointer pointer;
    const QPoint from = globalCentre(queue->viewport(), bTitle);
    // The way leads from the title of B through a point 30 pixels below it to the middle of the
    // trash.
    pointer.drag({from, from + QPoint(0, 30), globalCentre(trash, trash->rect())}, dragRunning);
    // The drop arrives through the event loop, so the queue is polled for up to 30 seconds. A and
    // C must remain, in their old order.
    QTRY_COMPARE_WITH_TIMEOUT(queuePaths(queue), (QStringList{tracks[0], tracks[2]}), 30000);
    watch.stop();

    queue->setFocus();
    // One undo has to bring back both rows, and at their old places, since the list is compared
    // with the full original order.
    QTest::keyClick(queue, Qt::Key_Z, Qt::ControlModifier);
    QTRY_COMPARE(queuePaths(queue), tracks);
}

QTEST_MAIN(TestMainWindowPointer)
#include "tst_mainwindowpointer.moc"
