/*
 * Starts a real main window for each test and drives its player from outside, by direct calls,
 * emitted signals, drop events or a file to open, then reads the rows that result. Two tables
 * share the work: the play line takes the first track of an empty player, and the queue takes what
 * comes after it. Rows are checked through their cell texts, file paths and track ids. The tests
 * on saved state stop and start the fixture within one test, and since the player belongs to the
 * window, its pointer is fetched again after each start.
 */
#include "audiofixtures.h"
#include "mainwindowfixture.h"

#include "frame/globals.h"
#include "app/corvessa.h"
#include "frame/musicinfopayload.h"
#include "browser/cortinadlg.h"
#include "views/nqueryview.h"
#include "views/querytablewidget.h"
#include "player/historytable.h"
#include "player/ntablewidget.h"
#include "player/nwidget.h"
#include "player/playtabline.h"
#include "player/qdropframe.h"
#include "player/player.h"

#include "modalanswer.h"

#include <QFile>
#include <QMimeData>
#include <QScrollBar>
#include <QSqlQuery>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>

// The player's lists inside the running main window.
class TestPlayerPanel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void tablesAreSetUp();
    void dropAreasAppendToTheQueue();
    void dropPictureOnlyWhileTheQueueIsEmpty();
    void fileFromTheCommandLineIsQueued();
    void fileFromTheCommandLinePlays_data();
    void fileFromTheCommandLinePlays();
    void queuedPayloadIsAppended();
    void listsQueueIntoThePlayer();
    void styleSheetsChangeTheListIcons();
    void queueComesBackAfterARestart();
    void playsCountWithTheHistorySwitch_data();
    void playsCountWithTheHistorySwitch();

private:
    void restart();
    // A library track whose file exists; returns its id.
    int addTrack(const QString &title);

    std::unique_ptr<MainWindowFixture> fixture;
    // Lives as long as the test object, not the fixture, so files made by addTrack are still there
    // when a test restarts the window.
    QTemporaryDir music;
    // Borrowed from the current window, never deleted here. After a stop and start it must be read
    // again from the new window, and so must table pointers taken from it.
    Player *player = nullptr;
};

// Qt Test runs this before each test function and before each row of a data-driven one, so rows do
// not inherit a queue from each other. If a check fails here, the test function itself is skipped.
void TestPlayerPanel::init()
{
    fixture = std::make_unique<MainWindowFixture>();
    QVERIFY(fixture->start());
    player = fixture->window()->player;
}

void TestPlayerPanel::cleanup()
{
    fixture.reset();
}

void TestPlayerPanel::tablesAreSetUp()
{
    QCOMPARE(player->twDone->parentWidget()->parentWidget(), player->twPlay->parentWidget());
    auto *splitter = player->findChild<QSplitter *>(QStringLiteral("splitter"));
    QVERIFY(splitter);
    QVERIFY(splitter->widget(0)->isAncestorOf(player->twPlay));
    QVERIFY(splitter->widget(1)->isAncestorOf(player->twQueued));
    QVERIFY(player->twQueued->acceptDrops());
    QVERIFY(!player->twDone->acceptDrops());
    QVERIFY(player->twDone->takeCopies);
    QVERIFY(!player->twDone->colouring);
    QCOMPARE(player->twDone->numberingMode, 2);
    QCOMPARE(player->twPlay->maxEntries, 1);
    // The casts give the list elements one common type, without which the loop's initializer list
    // could not be deduced.
    for (NTableWidget *table : {static_cast<NTableWidget *>(player->twDone), static_cast<NTableWidget *>(player->twPlay),
                                 player->twQueued}) {
        QVERIFY(table->isColumnHidden(NTableWidget::SkipColumn));
        QVERIFY(table->isColumnHidden(NTableWidget::PathColumn));
        QCOMPARE(table->horizontalHeaderItem(NTableWidget::TitleColumn)->text(), QStringLiteral("Title"));
    }
    QVERIFY(player->twQueued->undoHandler.isEnabled());
    QVERIFY(player->twQueued->pauseTenths);
    QVERIFY(player->twDone->fillToHeight);
    QVERIFY(player->twDone->isEmpty());
    QVERIFY(!player->twDone->cellEditing);
    QVERIFY(qobject_cast<PlayTabLine *>(player->twPlay));
    // The play line keeps its single row even with no track loaded, so emptiness has to be asked
    // with isEmpty(), not with rowCount().
    QCOMPARE(player->twPlay->rowCount(), 1);
}

// A track list dropped on the strip of the control buttons, or on the panel
// below the queue, is appended to the queue.
void TestPlayerPanel::dropAreasAppendToTheQueue()
{
    auto *panel = player->findChild<NWidget *>(QStringLiteral("dockWidgetArea"));
    auto *strip = player->findChild<QDropFrame *>(QStringLiteral("ctrlFrame"));
    QVERIFY(panel);
    QVERIFY(strip);
    QCOMPARE(player->widget(), panel);
    QCOMPARE(strip->height(), 33);
    QVERIFY(player->acceptDrops());
    MusicInfoPayload payload;
    TrackItem track;
    track.title = QStringLiteral("Dropped");
    track.trackId = 77;
    payload.append(track);
    QMimeData mime;
    mime.setData(MusicInfoPayload::mimeType, payload.toBytes());
    const int before = player->twQueued->rowCount();
    for (QWidget *area : {static_cast<QWidget *>(strip), static_cast<QWidget *>(panel)}) {
        // The strip is 33 high, so (5, 5) lies inside it. On the panel the point is 5 pixels above
        // the bottom edge, for instance y = 595 at a height of 600, to land below the queue and
        // not on it.
        const QPoint below = area == strip ? QPoint(5, 5) : QPoint(5, panel->height() - 5);
        // The enter event goes first, as in a real drag, and has to be accepted before the drop is
        // tried. sendEvent delivers at once, so the mime data on the stack outlives both events
        // and the row count can be read straight after the loop.
        QDragEnterEvent enter(below, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(area, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(below, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(area, &drop);
        QVERIFY(drop.isAccepted());
    }
    // One row for each of the two areas. With 0 rows before, the count is 2 and the last row,
    // before + 1, has index 1.
    QCOMPARE(player->twQueued->rowCount(), before + 2);
    QCOMPARE(player->twQueued->item(before + 1, NTableWidget::TitleColumn)->text(), QStringLiteral("Dropped"));
}

// The empty queue's picture would show through the rows' backgrounds.
void TestPlayerPanel::dropPictureOnlyWhileTheQueueIsEmpty()
{
    NTableWidget *queue = player->twQueued;
    queue->setRowCount(0);
    const auto pictureShown = [queue] { return queue->styleSheet().contains(QLatin1String("drophere.png")); };
    // The checks on the picture poll while the event loop runs, so the style sheet may change a
    // little after the row count does.
    QTRY_VERIFY(pictureShown());
    TrackItem track;
    track.title = QStringLiteral("Dropped");
    queue->appendTrack(track);
    QTRY_VERIFY(!pictureShown());
    // The size changes while a row is present, so the picture has to come back in a queue that is
    // taller than when it was last shown.
    queue->resize(queue->width(), queue->height() + 20);
    queue->removeRow(0);
    QTRY_VERIFY(pictureShown());
}

// "corvessa tango.mp3": the file shows in the queue.
void TestPlayerPanel::fileFromTheCommandLineIsQueued()
{
    const AudioFixture &tango = AudioFixtures::byName(QStringLiteral("tango.mp3"));
    // The file is still in the queue here because no events have run since the call. Once the
    // event loop turns it moves on to the play line, so nothing that processes events may come
    // before these checks.
    fixture->window()->openFile(tango.path());
    NTableWidget *queue = player->twQueued;
    QCOMPARE(queue->rowCount(), 1);
    QCOMPARE(queue->item(0, NTableWidget::TitleColumn)->text(), tango.title);
    QCOMPARE(queue->item(0, NTableWidget::ArtistColumn)->text(), tango.artist);
    QCOMPARE(queue->filePathAt(0), tango.path());
    QCOMPARE(queue->trackIdAt(0), -1);
    // Integer division drops the part of a second: 2999 ms would be shown as 2 seconds, not 3.
    QCOMPARE(queue->item(0, NTableWidget::LengthColumn)->text(), NTableWidget::lengthText(tango.lengthMs() / 1000));

    // A file without tags is named after its file; one that is not there too.
    fixture->window()->openFile(QStringLiteral("/nowhere/Vanished [1] \"x\".mp3"));
    // Just the folder and the extension are cut off; brackets and quotes in the name reach the
    // title unchanged.
    QCOMPARE(queue->item(1, NTableWidget::TitleColumn)->text(), QStringLiteral("Vanished [1] \"x\""));
    QCOMPARE(queue->item(1, NTableWidget::IconColumn)->text(), QStringLiteral("2"));
}

// The file starts once the event loop runs; nothing waits for the panel's
// drawing, which a hidden dock never sets up.
void TestPlayerPanel::fileFromTheCommandLinePlays_data()
{
    QTest::addColumn<bool>("dockHidden");
    QTest::newRow("player shown") << false;
    QTest::newRow("player hidden") << true;
}

void TestPlayerPanel::fileFromTheCommandLinePlays()
{
    QFETCH(bool, dockHidden);
    // Hidden before the file is opened, so the whole start of playback happens without a visible
    // panel. The last check makes sure that playing does not bring the dock back.
    if (dockHidden)
        player->hide();
    const AudioFixture &tango = AudioFixtures::byName(QStringLiteral("tango.mp3"));
    fixture->window()->openFile(tango.path());
    // Polling runs the event loop, which is what lets the file start. By then it has left the
    // queue for the play line, so the queue is empty again.
    QTRY_VERIFY(player->isPlaying());
    QCOMPARE(player->twPlay->filePathAt(0), tango.path());
    QVERIFY(player->twQueued->isEmpty());
    QCOMPARE(player->isHidden(), dockHidden);
}

void TestPlayerPanel::queuedPayloadIsAppended()
{
    // The first track of an empty player goes into the play line.
    MusicInfoPayload line;
    line.append(NTableWidget::fileTrack(QStringLiteral("/m/line.mp3")));
    player->queueTrack(line.toBytes());
    QCOMPARE(player->twPlay->filePathAt(0), QStringLiteral("/m/line.mp3"));

    MusicInfoPayload payload;
    TrackItem track;
    track.title = QStringLiteral("Uno");
    track.filePath = QStringLiteral("/m/uno.mp3");
    track.length = QStringLiteral("180");
    track.trackId = 4;
    payload.append(track);
    payload.append(TrackItem::stopMarker(NTableWidget::StopMarkerId));
    player->queueTrack(payload.toBytes());
    // Empty bytes add no row: the count of 2 below is the track and the stop marker from the call
    // before.
    player->queueTrack(QByteArray());
    QCOMPARE(player->twQueued->rowCount(), 2);
    // The payload carries the length as text in seconds, and the queue shows it as minutes and
    // seconds: 180 becomes 3:00.
    QCOMPARE(player->twQueued->item(0, NTableWidget::LengthColumn)->text(), QStringLiteral("3:00"));
    QCOMPARE(player->twQueued->trackIdAt(1), -2);

    // Queued together, taken back together.
    player->queueTrack(payload.toBytes());
    QCOMPARE(player->twQueued->rowCount(), 4);
    // One undo step covers a whole queueTrack call, so both rows of the second payload go at once,
    // from 4 back to 2.
    player->twQueued->Undo();
    QCOMPARE(player->twQueued->rowCount(), 2);
}

// The cortina panel's "Stop here" finds nothing to stop in an empty player;
// a track from a list goes into the play line.
void TestPlayerPanel::listsQueueIntoThePlayer()
{
    Corvessa *window = fixture->window();
    MusicInfoPayload marker;
    marker.setSource(window->cortinaPanel);
    marker.append(TrackItem::stopMarker(NTableWidget::StopMarkerId));
    // Emitting the panel's signal tests the connection to the player as well as the queueing. The
    // checks follow without waiting, so the signal has to be handled within the emit.
    emit window->cortinaPanel->signal_queueTrack(marker.toBytes());
    QVERIFY(player->twPlay->isEmpty());
    QVERIFY(player->twQueued->isEmpty());

    MusicInfoPayload track;
    track.setSource(window->queryView1->table());
    track.append(NTableWidget::fileTrack(QStringLiteral("/m/uno.mp3")));
    emit window->queryView1->table()->signal_queueTrack(track.toBytes());
    QCOMPARE(player->twPlay->filePathAt(0), QStringLiteral("/m/uno.mp3"));
    // Behind a track the marker is queued.
    emit window->cortinaPanel->signal_queueTrack(marker.toBytes());
    // The cast is needed because QCOMPARE wants the same type on both sides, and the id is read as
    // an int.
    QCOMPARE(player->twQueued->trackIdAt(0), int(NTableWidget::StopMarkerId));
}

// A sheet that names no images for the lists gives back the default ones.
void TestPlayerPanel::styleSheetsChangeTheListIcons()
{
    const QString defaults = QStringLiteral(":/images/player-play.png;:/images/player-stop.png;:/images/movie.png");
    QString racing = QStringLiteral(":/images/Racing.qss");
    fixture->window()->loadStyleSheet(racing);
    QCoreApplication::processEvents();
    QCOMPARE(player->twQueued->ctrlImages(), QStringLiteral(":/images/media-play-5.png;:/images/player-stop.png"));
    // The racing sheet gave two images; this call puts the three defaults back without another
    // sheet being loaded.
    player->updateButtonIcons();
    QCOMPARE(player->twQueued->ctrlImages(), defaults);
}

void TestPlayerPanel::restart()
{
    fixture->stop();
    QVERIFY(fixture->start());
    player = fixture->window()->player;
}

// Creates an empty file in the temporary folder and a row with a play count of 0. The file name is
// the title plus .mp3, and callers that need the path build it the same way.
int TestPlayerPanel::addTrack(const QString &title)
{
    const QString path = music.filePath(title + QStringLiteral(".mp3"));
    QFile file(path);
    // Opening for writing is enough to create the file; it is closed when the QFile goes out of
    // scope.
    file.open(QIODevice::WriteOnly);
    QSqlQuery insert(databaseConnection);
    insert.prepare(QStringLiteral("INSERT INTO tracks (title, filepath, playcount) VALUES (?, ?, 0)"));
    insert.addBindValue(title);
    insert.addBindValue(path);
    insert.exec();
    return insert.lastInsertId().toInt();
}

// Queued, edited, closed with Yes: the next start shows the queue as it was
// at the close.
void TestPlayerPanel::queueComesBackAfterARestart()
{
    // The play line is not kept: only the queue comes back.
    MusicInfoPayload payload;
    payload.append(NTableWidget::fileTrack(QStringLiteral("/m/line.mp3")));
    for (const QString &title : {QStringLiteral("Uno"), QStringLiteral("Dos")}) {
        TrackItem track;
        track.title = title;
        track.filePath = music.filePath(title + QStringLiteral(".mp3"));
        track.trackId = addTrack(title);
        payload.append(track);
    }
    payload.append(TrackItem::stopMarker(NTableWidget::StopMarkerId));
    player->queueTrack(payload.toBytes());
    // The first entry went into the play line, so the queue holds Uno, Dos and the marker.
    // Removing row 0 drops Uno and leaves the two rows expected after the restart.
    player->twQueued->removeRow(0);
    // The answer has to be arranged before close(), which would otherwise wait inside the modal
    // question.
    ModalAnswer::press(QMessageBox::Yes);
    QVERIFY(fixture->window()->close());

    restart();
    NTableWidget *queue = player->twQueued;
    QCOMPARE(queue->rowCount(), 2);
    QCOMPARE(queue->item(0, NTableWidget::TitleColumn)->text(), QStringLiteral("Dos"));
    QCOMPARE(queue->trackIdAt(1), int(NTableWidget::StopMarkerId));
    QVERIFY(queue->undoHandler.isEnabled());
    // Filling the queue at start must not count as an edit: undo is enabled but has nothing to
    // take back.
    QCOMPARE(queue->undoHandler.size(), 0);
}

void TestPlayerPanel::playsCountWithTheHistorySwitch_data()
{
    QTest::addColumn<QVariant>("treeFlags");
    QTest::addColumn<int>("playCount");
    // An invalid value means that no setting is written, and the window started by init() is used
    // as it is.
    QTest::newRow("no setting") << QVariant() << 1;
    QTest::newRow("all branches") << QVariant(7) << 1;
    QTest::newRow("history only") << QVariant(4) << 1;
    // The rows single out the bit of value 4. It is set in 7 (4+2+1) and in 4, where the play
    // counts, and clear in 3 (2+1), where the count stays 0.
    QTest::newRow("history off") << QVariant(3) << 0;
}

// The switch is read at start, so the first evening counts already.
void TestPlayerPanel::playsCountWithTheHistorySwitch()
{
    QFETCH(QVariant, treeFlags);
    QFETCH(int, playCount);
    if (treeFlags.isValid()) {
        // The order matters: the setting is written while the window is stopped, so that the
        // following start reads it.
        fixture->stop();
        fixture->writeSetting(QStringLiteral("main/treeflags"), treeFlags);
        QVERIFY(fixture->start());
        player = fixture->window()->player;
    }
    const int id = addTrack(QStringLiteral("Tres"));
    emit player->signal_dbHistoryChanged(id, 171);
    QSqlQuery count(databaseConnection);
    // next() must succeed before a value can be read, as a query that has just run stands before
    // its first row.
    QVERIFY(count.exec(QStringLiteral("SELECT playcount FROM tracks WHERE id=%1").arg(id)) && count.next());
    QCOMPARE(count.value(0).toInt(), playCount);
}

QTEST_MAIN(TestPlayerPanel)
#include "tst_playerpanel.moc"
