/*
 * Builds a small player panel with a queue, a gap below it and a control strip, and sends drag,
 * drop and mouse events straight to the widgets instead of running a real drag. trackList() and
 * fileList() make the dragged data, dragOver() plays the enter and move, and drop() finishes the
 * drag. Panel and strip share the queue as their drop target, so the results are read from its
 * rows and scroll bar. Each test starts from a new panel with 30 queued tracks.
 */
#include "eventcounter.h"

#include "frame/musicinfopayload.h"
#include "player/ntablewidget.h"
#include "player/nwidget.h"
#include "player/qdropframe.h"

#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

// The player panel's drop areas with hand-built drag events: a track list
// dropped on the panel below the queue, or on the control strip, is appended
// to the queue; anything else is refused.
class TestDropAreas : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fileDragsAreRefused();
    void dropBelowTheQueueOnly_data();
    void dropBelowTheQueueOnly();
    void enteringTheStripShowsTheQueueEnd();
    void trackListAppendedToTheQueue_data();
    void trackListAppendedToTheQueue();
    void mouseMovesStayInThePanel();

private:
    static std::unique_ptr<QMimeData> trackList(int count, QWidget *source = nullptr);
    static std::unique_ptr<QMimeData> fileList();
    // Sends enter (and move) at `pos` of `area`; whether it was accepted.
    static bool dragOver(QWidget *area, const QMimeData *mime, QPoint pos);
    // Call it after dragOver() has accepted the same place: Qt hands a drop to the widget that
    // accepted the enter.
    static void drop(QWidget *area, const QMimeData *mime, QPoint pos);
    QStringList queueTitles() const;

    std::unique_ptr<NWidget> panel;
    // These three belong to the panel's widget tree and are deleted with it in cleanup(), so they
    // are valid only between init() and cleanup().
    NTableWidget *queue = nullptr;
    QScrollBar *bar = nullptr;
    QDropFrame *strip = nullptr;
};

std::unique_ptr<QMimeData> TestDropAreas::trackList(int count, QWidget *source)
{
    MusicInfoPayload payload;
    payload.setSource(source);
    for (int i = 0; i < count; ++i) {
        TrackItem track;
        track.title = QStringLiteral("Dropped %1").arg(i);
        track.filePath = QStringLiteral("/music/dropped %1.mp3").arg(i);
        track.length = QStringLiteral("150");
        // Ids from 100 up stay apart from the queued tracks, which have 1 to 30.
        track.trackId = 100 + i;
        payload.append(track);
    }
    auto mime = std::make_unique<QMimeData>();
    mime->setData(MusicInfoPayload::mimeType, payload.toBytes());
    return mime;
}

std::unique_ptr<QMimeData> TestDropAreas::fileList()
{
    auto mime = std::make_unique<QMimeData>();
    mime->setUrls({QUrl::fromLocalFile(QStringLiteral("/music/tango.mp3"))});
    return mime;
}

bool TestDropAreas::dragOver(QWidget *area, const QMimeData *mime, QPoint pos)
{
    QDragEnterEvent enter(pos, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    // The event starts out refused, so an accepted one shows that a handler took it. A refused
    // enter ends the drag here, as Qt sends no moves to a widget that turned the enter down.
    enter.setAccepted(false);
    QCoreApplication::sendEvent(area, &enter);
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(pos, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    move.setAccepted(false);
    QCoreApplication::sendEvent(area, &move);
    // The strip takes a drop anywhere: it has no move handling of its own.
    return move.isAccepted() || qobject_cast<QDropFrame *>(area);
}

void TestDropAreas::drop(QWidget *area, const QMimeData *mime, QPoint pos)
{
    QDropEvent event(pos, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(area, &event);
}

QStringList TestDropAreas::queueTitles() const
{
    QStringList titles;
    for (int row = 0; row < queue->rowCount(); ++row)
        titles << queue->item(row, NTableWidget::TitleColumn)->text();
    return titles;
}

// The queue 200 pixels high at the top of a 300 pixel panel, the strip 33
// pixels high at the bottom.
void TestDropAreas::init()
{
    panel = std::make_unique<NWidget>();
    panel->setFixedSize(400, 300);
    auto *layout = new QVBoxLayout(panel.get());
    // Without margins and spacing the pixel rows are fixed: the queue covers y 0 to 199, the gap
    // 200 to 266 and the strip 267 to 299. The y values in the tests rely on this.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *box = new QWidget(panel.get());
    box->setFixedHeight(200);
    auto *boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    queue = new NTableWidget(box);
    bar = new QScrollBar(Qt::Vertical, box);
    boxLayout->addWidget(queue);
    boxLayout->addWidget(bar);
    layout->addWidget(box);
    layout->addStretch();
    strip = new QDropFrame(panel.get());
    strip->setFixedHeight(33);
    layout->addWidget(strip);
    queue->initTable(bar);
    queue->setAcceptDrops(true);
    for (int i = 0; i < 30; ++i) {
        TrackItem track;
        track.title = QStringLiteral("Queued %1").arg(i);
        track.trackId = i + 1;
        queue->appendTrack(track);
    }
    panel->setDropTarget(queue);
    strip->setDropTarget(queue);
    panel->show();
    // The layout has to be applied before the geometry is read. bottom() is top + height - 1, so a
    // height of 200 gives 199.
    QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
    QCOMPARE(queue->geometry().bottom(), 199);
}

void TestDropAreas::cleanup()
{
    panel.reset();
}

void TestDropAreas::fileDragsAreRefused()
{
    const auto files = fileList();
    QVERIFY(!dragOver(panel.get(), files.get(), QPoint(10, 250)));
    QVERIFY(!dragOver(strip, files.get(), QPoint(10, 10)));
}

// The queue's last pixel row is y 199: from 197 down a drop is taken.
void TestDropAreas::dropBelowTheQueueOnly_data()
{
    QTest::addColumn<int>("y");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("3 pixels above the edge") << 196 << false;
    QTest::newRow("2 pixels above the edge") << 197 << true;
    QTest::newRow("on the edge") << 199 << true;
    QTest::newRow("below the queue") << 250 << true;
    QTest::newRow("in the middle of the queue") << 100 << false;
}

void TestDropAreas::dropBelowTheQueueOnly()
{
    QFETCH(int, y);
    QFETCH(bool, accepted);

    // The temporary mime data lives until the whole comparison is done, so the events never hold a
    // dangling pointer.
    QCOMPARE(dragOver(panel.get(), trackList(1).get(), QPoint(10, y)), accepted);
}

void TestDropAreas::enteringTheStripShowsTheQueueEnd()
{
    QVERIFY(bar->isVisible());
    // Starting at the top makes the scroll visible in the result. The leave ends the drag without
    // a drop, so the queue still has 30 rows while its end stays in view.
    bar->setValue(0);
    QVERIFY(dragOver(strip, trackList(1).get(), QPoint(10, 10)));
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(strip, &leave);
    QCOMPARE(bar->value(), bar->maximum());
    QCOMPARE(queue->rowCount(), 30);
}

void TestDropAreas::trackListAppendedToTheQueue_data()
{
    QTest::addColumn<bool>("onTheStrip");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("sourceGone");

    QTest::newRow("on the strip") << true << 2 << false;
    QTest::newRow("below the queue") << false << 2 << false;
    QTest::newRow("from a widget that is gone") << true << 1 << true;
    QTest::newRow("an empty list") << false << 0 << false;
}

void TestDropAreas::trackListAppendedToTheQueue()
{
    QFETCH(bool, onTheStrip);
    QFETCH(int, count);
    QFETCH(bool, sourceGone);

    auto source = std::make_unique<QWidget>();
    const auto mime = trackList(count, sourceGone ? source.get() : nullptr);
    // The payload was written while the widget existed, but the drop comes after its deletion. In
    // the row with sourceGone set, the track must still be appended although its source can no
    // longer be reached.
    source.reset();
    QWidget *area = onTheStrip ? static_cast<QWidget *>(strip) : panel.get();
    const QPoint at = onTheStrip ? QPoint(10, 10) : QPoint(10, 250);
    QVERIFY(dragOver(area, mime.get(), at));
    drop(area, mime.get(), at);
    QCOMPARE(queue->rowCount(), 30 + count);
    // The first 30 titles come from the queue itself, so this comparison is about the new rows:
    // with a count of 2, "Dropped 0" and "Dropped 1" must follow in that order. An empty list is
    // accepted and adds nothing.
    QStringList expected = queueTitles().mid(0, 30);
    for (int i = 0; i < count; ++i)
        expected << QStringLiteral("Dropped %1").arg(i);
    QCOMPARE(queueTitles(), expected);
}

// A mouse move on the panel does not reach the dock around it.
void TestDropAreas::mouseMovesStayInThePanel()
{
    QWidget dock;
    // Qt passes a mouse event on to the parent when a widget leaves it unaccepted, so a count of 0
    // means the panel kept both moves. The dock owns the inner panel and deletes it.
    auto *inner = new NWidget(&dock);
    EventCounter moves(QEvent::MouseMove);
    dock.installEventFilter(&moves);
    dock.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dock));
    QTest::mouseMove(inner, QPoint(5, 5));
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), inner->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(inner, &move);
    QCOMPARE(moves.count, 0);
}

QTEST_MAIN(TestDropAreas)
#include "tst_dropareas.moc"
