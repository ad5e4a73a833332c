#include "mainwindowfixture.h"
#include "videopeerprocess.h"

#include "frame/myapplication.h"
#include "player/player.h"
#include "player/playstate.h"
#include "player/playtabline.h"
#include "player/vlcadapter.h"

#include <QTemporaryDir>
#include <QTest>

// The main window makes the one video link of the run and hands the video
// side's end report from the now-playing server to the player: a queued
// video plays in the outside program (a peer of the test) and its end ends
// it in the player.
class TestVideoLink : public QObject
{
    Q_OBJECT

private slots:
    void queuedVideoPlaysAndEndsThroughTheLink();
};

void TestVideoLink::queuedVideoPlaysAndEndsThroughTheLink()
{
    QTemporaryDir folder;
    auto *application = static_cast<myApplication *>(QCoreApplication::instance());
    QVERIFY(application->startNowPlayingServer(folder.filePath(QStringLiteral("corvessa-dj"))));
    VideoPeerProcess peer;
    QVERIFY(peer.start(application->nowPlayingServer()->socketPath()));
    MainWindowFixture fixture;
    QVERIFY(fixture.start());
    QCOMPARE(peer.awaitLine("connected"), QByteArray("connected"));
    QVERIFY(fixture.window()->vlcAdapter->isConnected());

    Player *player = fixture.window()->player;
    const QString video = QStringLiteral("/videos/Cortina clip.mp4");
    player->queueFile(video);
    QCOMPARE(peer.awaitLine("command"), "command 16 " + video.toUtf8().toHex());
    QCOMPARE(peer.awaitLine("command"), QByteArray("command 56"));
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));

    peer.order("end 53");
    QCOMPARE(peer.awaitLine("answered"), QByteArray("answered 1"));
    // The player's own tick hands the finished video over to the history.
    QTRY_COMPARE(player->playbackState(), int(STATE_EMPTY));
    QVERIFY(player->twPlay->isEmpty());
}

// The memory's key file and the video side's server lie in the temporary
// folder: one of its own keeps parallel runs apart.
int main(int argc, char **argv)
{
    QTemporaryDir runFolder;
    qputenv("TMPDIR", runFolder.path().toLocal8Bit());
    myApplication application(argc, argv);
    TestVideoLink test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_videolink.moc"
