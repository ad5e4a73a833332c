/*
 * Clicks the icons in a complete main window and follows what the pre-listen player and the tables
 * tell each other. A click marks the cell in the table's preListenItem, the player loads the track
 * with the table as its requester, and stopping, stepping or closing the player comes back as a
 * changed icon or mark. Each test starts its own MainWindowFixture, so neither depends on the
 * other's queue.
 */
#include "audiofixtures.h"
#include "mainwindowfixture.h"

#include "frame/globals.h"
#include "frame/musicinfopayload.h"
#include "player/microplayer.h"
#include "player/ntablewidget.h"
#include "player/player.h"
#include "player/playtabline.h"

#include <QTest>

// In the running program: a queue row's or the play line's icon starts the
// pre-listen player on the null output, and the row follows its reports.
class TestPreListenFromQueue : public QObject
{
    Q_OBJECT

private slots:
    void iconStartsThePreListenPlayer()
    {
        MainWindowFixture fixture;
        QVERIFY(fixture.start());
        NTableWidget *queue = fixture.window()->player->twQueued;
        microplayer *preListen = fixture.window()->preListenPlayer;
        QVERIFY(preListen->isDeviceReady());
        TrackItem track;
        track.title = QStringLiteral("Poema");
        track.filePath = AudioFixtures::path(QStringLiteral("tango.mp3"));
        track.length = QStringLiteral("4");
        queue->appendTrack(track);
        // The same file stands in both rows, so a loaded row of 1 can only come from the clicked
        // row and not from a search by path.
        queue->appendTrack(track);
        QTableWidgetItem *icon = queue->item(1, NTableWidget::IconColumn);

        QTest::mouseClick(queue->viewport(), Qt::LeftButton, Qt::NoModifier, queue->visualItemRect(icon).center());
        // The sound is not expected to be there when the click returns; QTRY_VERIFY runs the event
        // loop until it is.
        QTRY_VERIFY(preListen->hasSound());
        QVERIFY(preListen->isVisible());
        QCOMPARE(preListen->loadedRow(), 1);
        QCOMPARE(preListen->currentRequester(), queue);
        // QIcon has no comparison operator, so the cache keys stand in for one.
        QCOMPARE(icon->icon().cacheKey(), queue->stopIcon().cacheKey());
        QVERIFY(fixture.window()->isFilePlaying(track.filePath));

        preListen->on_pbStop_clicked();
        QCOMPARE(icon->icon().cacheKey(), queue->playIcon().cacheKey());
        // Stopping changed the icon back but kept the track loaded, so stepping back still has a
        // row to start from: 1 becomes 0, and the mark moves along.
        preListen->on_pbPrev_clicked();
        QCOMPARE(preListen->loadedRow(), 0);
        QCOMPARE(queue->preListenItem, queue->item(0, NTableWidget::IconColumn));
        preListen->on_pbClose_clicked();
        QVERIFY(!queue->preListenItem);
        QVERIFY(!preListen->hasSound());
    }

    // The play line's own icon pre-listens its track like a queue row's; a
    // second click ends it, and the stopped line takes its keys again.
    void lineIconPreListensItsTrack()
    {
        MainWindowFixture fixture;
        QVERIFY(fixture.start());
        Player *player = fixture.window()->player;
        PlayTabLine *line = player->twPlay;
        microplayer *preListen = fixture.window()->preListenPlayer;
        QVERIFY(preListen->isDeviceReady());
        TrackItem track;
        track.title = QStringLiteral("Poema");
        track.filePath = AudioFixtures::path(QStringLiteral("tango.mp3"));
        track.length = QStringLiteral("4");
        MusicInfoPayload payload;
        // No source is given, so the track counts as coming from outside; with the line empty,
        // queueTrack puts it there.
        payload.append(track);
        player->queueTrack(payload.toBytes());
        QCOMPARE(line->filePathAt(0), track.filePath);
        QTableWidgetItem *icon = line->item(0, NTableWidget::IconColumn);
        const QPoint onIcon = line->visualItemRect(icon).center();

        QTest::mouseClick(line->viewport(), Qt::LeftButton, Qt::NoModifier, onIcon);
        QTRY_VERIFY(preListen->hasSound());
        QCOMPARE(preListen->loadedFile(), track.filePath);
        QCOMPARE(preListen->currentRequester(), line);
        QCOMPARE(icon->icon().cacheKey(), line->stopIcon().cacheKey());

        QTest::mouseClick(line->viewport(), Qt::LeftButton, Qt::NoModifier, onIcon);
        // Checked without waiting: ending the pre-listen takes effect within the click, unlike
        // starting it.
        QVERIFY(!preListen->hasSound());
        QVERIFY(!line->preListenItem);
        // The line refuses Delete as long as preListenItem is set, so an empty line proves that
        // the mark is really gone.
        QTest::keyClick(line, Qt::Key_Delete);
        QVERIFY(line->isEmpty());
    }
};

QTEST_MAIN(TestPreListenFromQueue)
#include "tst_prelistenfromqueue.moc"
