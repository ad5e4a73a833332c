#include "steppedengines.h"
#include "testlibrary.h"
#include "tonewav.h"
#include "videopeerprocess.h"

#include "frame/flashmessagebox.h"
#include "frame/globals.h"
#include "frame/musicinfopayload.h"
#include "frame/nowplayingserver.h"
#include "frame/qnsettings.h"
#include "frame/trackitem.h"
#include "audio/nulloutput.h"
#include "audio/soundengine.h"
#include "player/ntablewidget.h"
#include "player/player.h"
#include "player/playtabline.h"
#include "player/vlcadapter.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSharedMemory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstring>

// The link to the outside video player against a peer program that plays
// the video side (its memory, its server, its end reports to a now-playing
// server of the test), and the player's videos through the link. Each run
// has a temporary folder of its own, where both sides find the memory's key
// and the video side's server.
class TestVlcAdapter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void playHandsOverThePath_data();
    void playHandsOverThePath();
    void lengthAndPositionOnlyWhenValid_data();
    void lengthAndPositionOnlyWhenValid();
    void firstPositionShowsTheVideoOnce();
    void withoutTheVideoSide();
    void playPauseSendsPauseThenResume();
    void endReports_data();
    void endReports();
    void lateReportAfterNextIsIgnored();
    void unreachableVideoIsSkipped();
    void timesOfAVideo();

private:
    void startPeer();
    void makePlayer();
    void startVideo(const QStringList &paths);
    static QByteArray played(const QString &path);
    static QByteArray segmentBytes(QSharedMemory &memory);
    static QList<QMessageBox *> openBoxes();
    QByteArray payloadOf(const QStringList &paths) const;
    QString wave(const QString &name);

    QTemporaryDir files;
    std::unique_ptr<TestLibrary> library;
    std::unique_ptr<NowPlayingServer> server;
    std::unique_ptr<VideoPeerProcess> peer;
    std::unique_ptr<VlcAdapter> link;
    Player *player = nullptr;
    NullOutput *output = nullptr;
};

void TestVlcAdapter::init()
{
    QVERIFY(files.isValid());
    library = std::make_unique<TestLibrary>();
    QVERIFY(library->open());
    Player::engineFactory = steppedEngines(output);
    appSettings->setValue(QStringLiteral("Player1/itpause"), 0);
    appSettings->setValue(QStringLiteral("Player1/blendNext"), false);
    appSettings->setValue(QStringLiteral("Player1/continous"), true);
    server = std::make_unique<NowPlayingServer>([] { return nullptr; });
    QVERIFY(server->listen(files.filePath(QStringLiteral("corvessa-dj"))));
}

void TestVlcAdapter::cleanup()
{
    for (QMessageBox *box : openBoxes())
        delete box;
    delete player;
    player = nullptr;
    output = nullptr;
    link.reset();
    peer.reset();
    server.reset();
    Player::engineFactory = [](const QString &id) { return SoundEngine::create(id); };
    library.reset();
}

void TestVlcAdapter::startPeer()
{
    peer = std::make_unique<VideoPeerProcess>();
    QVERIFY(peer->start(server->socketPath()));
}

// A player on the link, wired as the main window wires it.
void TestVlcAdapter::makePlayer()
{
    link = std::make_unique<VlcAdapter>(1);
    player = new Player(nullptr);
    player->init();
    player->playTimer->stop();
    player->setVideoLink(link.get());
    connect(server.get(), &NowPlayingServer::appCommand, player, &Player::onVideoFinished);
}

// The tracks queued and Play pressed: the first is a video that runs.
void TestVlcAdapter::startVideo(const QStringList &paths)
{
    startPeer();
    makePlayer();
    QVERIFY(peer->awaitLine("connected") == "connected");
    player->queueTrack(payloadOf(paths));
    player->on_pbPlay_clicked();
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    QCOMPARE(peer->awaitCommands(2), QList<QByteArray>({played(paths.first()), "56"}));
}

QByteArray TestVlcAdapter::played(const QString &path)
{
    return "16 " + path.toUtf8().toHex();
}

QByteArray TestVlcAdapter::segmentBytes(QSharedMemory &memory)
{
    memory.lock();
    const QByteArray bytes(static_cast<const char *>(memory.constData()), VlcAdapter::segmentSize);
    memory.unlock();
    return bytes;
}

QList<QMessageBox *> TestVlcAdapter::openBoxes()
{
    QList<QMessageBox *> boxes;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            boxes.append(box);
    return boxes;
}

QByteArray TestVlcAdapter::payloadOf(const QStringList &paths) const
{
    MusicInfoPayload payload;
    for (const QString &path : paths) {
        TrackItem item;
        item.title = QFileInfo(path).completeBaseName();
        item.filePath = path;
        item.length = QStringLiteral("2");
        payload.append(item);
    }
    return payload.toBytes();
}

QString TestVlcAdapter::wave(const QString &name)
{
    const QString path = files.filePath(name);
    return QFile::exists(path) ? path : writeToneWav(path, 2000);
}

// ---- The link itself ------------------------------------------------------------------

void TestVlcAdapter::playHandsOverThePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("fits");
    const QString longest = QLatin1Char('/') + QString(494, QLatin1Char('a')) + QStringLiteral(".mp4");
    QTest::newRow("plain") << QStringLiteral("/music/Milonga clip.mp4") << true;
    QTest::newRow("non-ASCII") << QStringLiteral("/música/Canción ñ 東京.mp4") << true;
    QTest::newRow("quotes and blanks") << QStringLiteral("/music/\"live\" at 'La Viruta' $FILE.mp4") << true;
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("499 bytes fill the field") << longest << true;
    QTest::newRow("500 bytes") << longest + QLatin1Char('b') << false;
    QTest::newRow("500 bytes in 253 characters")
        << QLatin1Char('/') + QString(247, QChar(0xe9)) + QStringLiteral("a.mp4") << false;
}

// A segment left by a crashed run, full of garbage, is taken over and
// emptied; a path that does not fit is refused with a message, never cut.
void TestVlcAdapter::playHandsOverThePath()
{
    QFETCH(QString, path);
    QFETCH(bool, fits);
    QSharedMemory stale(VlcAdapter::sharedMemoryKey);
    QVERIFY(stale.create(VlcAdapter::segmentSize));
    std::memset(stale.data(), 0xab, VlcAdapter::segmentSize);
    startPeer();
    VlcAdapter adapter(1);
    QVERIFY(adapter.isConnected());
    QCOMPARE(adapter.length(), 0);
    QCOMPARE(adapter.position(), 0);

    QCOMPARE(adapter.play(path), fits);
    if (fits) {
        QByteArray expected = path.toUtf8();
        expected.append(QByteArray(VlcAdapter::segmentSize - expected.size(), '\0'));
        QCOMPARE(segmentBytes(stale), expected);
        QCOMPARE(peer->awaitCommands(2), QList<QByteArray>({played(path), "56"}));
        QVERIFY(!adapter.isStopped());
        QVERIFY(openBoxes().isEmpty());
    } else {
        QCOMPARE(segmentBytes(stale), QByteArray(VlcAdapter::segmentSize, char(0xab)));
        QVERIFY(peer->awaitCommands(0).isEmpty());
        QVERIFY(adapter.isStopped());
        QCOMPARE(openBoxes().size(), 1);
        QVERIFY(openBoxes().first()->text().endsWith(path));
        QVERIFY(!QApplication::activeModalWidget());
    }
}

void TestVlcAdapter::lengthAndPositionOnlyWhenValid_data()
{
    QTest::addColumn<QByteArray>("fields");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<qint64>("position");
    QTest::newRow("valid") << QByteArray("1 200 30") << qint64(200000) << qint64(30000);
    QTest::newRow("not yet") << QByteArray("0 200 30") << qint64(0) << qint64(0);
    QTest::newRow("garbage status") << QByteArray("7 200 30") << qint64(0) << qint64(0);
    QTest::newRow("largest values") << QByteArray("1 2147483647 4294967295") << qint64(2147483647000)
                                    << qint64(4294967295000);
    QTest::newRow("negative length") << QByteArray("1 -5 0") << qint64(-5000) << qint64(0);
}

void TestVlcAdapter::lengthAndPositionOnlyWhenValid()
{
    QFETCH(QByteArray, fields);
    QFETCH(qint64, length);
    QFETCH(qint64, position);
    startPeer();
    VlcAdapter adapter(1);
    peer->order("fields " + fields);
    QCOMPARE(peer->awaitLine("ok"), QByteArray("ok"));
    QCOMPARE(adapter.length(), length);
    QCOMPARE(adapter.position(), position);
}

// Code 56 goes out once more at the first position above 0 of a running
// video; a paused one does not send it, a resumed one again.
void TestVlcAdapter::firstPositionShowsTheVideoOnce()
{
    startPeer();
    VlcAdapter adapter(1);
    QVERIFY(adapter.play(QStringLiteral("/music/clip.mp4")));
    QCOMPARE(peer->awaitCommands(2).size(), 2);
    peer->order("fields 1 200 0");
    QCOMPARE(peer->awaitLine("ok"), QByteArray("ok"));
    QCOMPARE(adapter.position(), 0);
    QVERIFY(peer->awaitCommands(0).isEmpty());

    peer->order("fields 1 200 3");
    QCOMPARE(peer->awaitLine("ok"), QByteArray("ok"));
    QCOMPARE(adapter.position(), 3000);
    QCOMPARE(adapter.position(), 3000);
    QCOMPARE(peer->awaitCommands(1), QList<QByteArray>({"56"}));

    QVERIFY(adapter.pause());
    QCOMPARE(adapter.position(), 3000);
    QCOMPARE(peer->awaitCommands(1), QList<QByteArray>({"47"}));
    QVERIFY(adapter.resume());
    QCOMPARE(adapter.position(), 3000);
    QCOMPARE(peer->awaitCommands(2), QList<QByteArray>({"46", "56"}));
}

// Without the video side nothing is sent and the DJ is told once, in a box
// that waits for nobody; a video side started later is found by the next
// play, and one that goes away is reported.
void TestVlcAdapter::withoutTheVideoSide()
{
    VlcAdapter adapter(1);
    QVERIFY(!adapter.isConnected());
    QVERIFY(!adapter.play(QStringLiteral("/music/clip.mp4")));
    QVERIFY(!adapter.play(QStringLiteral("/music/clip.mp4")));
    QCOMPARE(openBoxes().size(), 1);
    QCOMPARE(openBoxes().first()->windowTitle(), QStringLiteral("VLC player no found"));
    QCOMPARE(openBoxes().first()->text(), QStringLiteral("Please start VLC-player to display video content!"));
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(!adapter.stop());
    QVERIFY(!adapter.pause());
    QVERIFY(!adapter.resume());

    startPeer();
    VlcAdapter shut(0);
    QVERIFY(!shut.play(QStringLiteral("/music/clip.mp4")));
    QVERIFY(!shut.stop());
    QVERIFY(peer->awaitCommands(0).isEmpty());

    QVERIFY(adapter.play(QStringLiteral("/music/clip.mp4")));
    QCOMPARE(peer->awaitCommands(2).size(), 2);
    QSignalSpy lost(&adapter, &VlcAdapter::linkLost);
    peer->kill();
    QTRY_COMPARE(lost.size(), 1);
    QVERIFY(!adapter.isConnected());
    QVERIFY(adapter.isStopped());
}

// ---- Videos in the player -------------------------------------------------------------

void TestVlcAdapter::playPauseSendsPauseThenResume()
{
    startVideo({QStringLiteral("/videos/Vals clip.mp4")});
    auto *pbPlay = player->findChild<QPushButton *>(QStringLiteral("pbPlay"));
    QCOMPARE(pbPlay->text(), QStringLiteral("Pause"));
    player->on_pbPlay_clicked();
    QTRY_COMPARE(player->playbackState(), int(STATE_PAUSED));
    QCOMPARE(pbPlay->text(), QStringLiteral("Play"));
    player->on_pbPlay_clicked();
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    QCOMPARE(pbPlay->text(), QStringLiteral("Pause"));
    QCOMPARE(peer->awaitCommands(2), QList<QByteArray>({"47", "46"}));
}

void TestVlcAdapter::endReports_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QByteArray>("order");
    QTest::addColumn<int>("state");
    QTest::newRow("53") << QString() << QByteArray("end 53") << int(STATE_FINISHED);
    QTest::newRow("58") << QString() << QByteArray("end 58") << int(STATE_FINISHED);
    QTest::newRow("while paused") << "pause" << QByteArray("end 53") << int(STATE_FINISHED);
    QTest::newRow("54 ignored") << QString() << QByteArray("end 54") << int(STATE_PLAYING);
    QTest::newRow("0 ignored") << QString() << QByteArray("end 0") << int(STATE_PLAYING);
    QTest::newRow("after Stop") << "stop" << QByteArray() << int(STATE_STOPPED);
    QTest::newRow("link lost") << QString() << QByteArray("drop") << int(STATE_FINISHED);
    QTest::newRow("video side crashed") << QString() << QByteArray("kill") << int(STATE_FINISHED);
}

// The video side's report reaches the player through the now-playing server;
// a video stopped by the DJ ends stopped, and the report it sends does not
// stop the next video it starts.
void TestVlcAdapter::endReports()
{
    QFETCH(QString, before);
    QFETCH(QByteArray, order);
    QFETCH(int, state);
    const QString video = QStringLiteral("/videos/Tango clip.mp4");
    startVideo({video});
    if (before == QLatin1String("pause"))
        player->on_pbPlay_clicked();
    if (before == QLatin1String("stop")) {
        player->on_pbStop_clicked();
        QCOMPARE(peer->awaitLine("command"), QByteArray("command 13"));
        QCOMPARE(peer->awaitLine("answered"), QByteArray("answered 1"));
    }
    if (order == "kill") {
        peer->kill();
    } else if (!order.isEmpty()) {
        peer->order(order);
        QVERIFY(!peer->awaitLine(order == "drop" ? "gone" : "answered").isEmpty());
    }
    QTRY_COMPARE(player->playbackState(), state);
    QVERIFY(!player->videoStoppedByUser);

    if (state == STATE_STOPPED) {
        player->on_pbPlay_clicked();
        QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
        QCOMPARE(peer->awaitCommands(2), QList<QByteArray>({played(video), "56"}));
        peer->order("end 53");
        QTRY_COMPARE(player->playbackState(), int(STATE_FINISHED));
    }
    if (player->playbackState() == STATE_FINISHED) {
        player->timetick();
        QTRY_COMPARE(player->playbackState(), int(STATE_EMPTY));
        QVERIFY(player->twPlay->isEmpty());
    }
}

// Next stops the video and starts the next track at once; the video's
// report of that stop, and any later one, leave the new track playing.
void TestVlcAdapter::lateReportAfterNextIsIgnored()
{
    startVideo({QStringLiteral("/videos/Milonga clip.mp4"), wave(QStringLiteral("after.wav"))});
    player->on_pbNext_clicked();
    QCOMPARE(peer->awaitLine("command"), QByteArray("command 13"));
    QCOMPARE(peer->awaitLine("answered"), QByteArray("answered 1"));
    QTRY_COMPARE(player->playbackState(), int(STATE_STARTNEXTWOWAIT));
    player->timetick();
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    QVERIFY(!player->currentSlot->isVideo);
    QTRY_VERIFY(player->isPlaying());

    peer->order("end 53");
    QCOMPARE(peer->awaitLine("answered"), QByteArray("answered 1"));
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    player->timetick();
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    QCOMPARE(player->twPlay->filePathAt(0), wave(QStringLiteral("after.wav")));
    QTRY_VERIFY(player->isPlaying());
}

// A video the video side cannot take is passed over like a file that does
// not open, without a box that waits inside the tick.
void TestVlcAdapter::unreachableVideoIsSkipped()
{
    makePlayer();
    player->queueTrack(payloadOf({QStringLiteral("/videos/clip.mp4"), wave(QStringLiteral("next.wav"))}));
    player->on_pbPlay_clicked();
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    QCOMPARE(player->twPlay->filePathAt(0), wave(QStringLiteral("next.wav")));
    QTRY_VERIFY(player->isPlaying());
    QCOMPARE(openBoxes().size(), 1);
    QCOMPARE(openBoxes().first()->windowTitle(), QStringLiteral("VLC player no found"));
    QVERIFY(player->findChild<FlashMessageBox *>());
    QVERIFY(!QApplication::activeModalWidget());
}

// The time labels and the evening's remaining time follow the video side;
// a video has no silent tail to stop at.
void TestVlcAdapter::timesOfAVideo()
{
    startVideo({QStringLiteral("/videos/clip.mp4"), wave(QStringLiteral("later.wav"))});
    peer->order("fields 1 200 30");
    QCOMPARE(peer->awaitLine("ok"), QByteArray("ok"));
    player->timetick();
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    QCOMPARE(player->findChild<QLabel *>(QStringLiteral("lbPlayTime"))->text(), QStringLiteral("0:30:00"));
    QCOMPARE(player->findChild<QLabel *>(QStringLiteral("lbRemTime"))->text(), QStringLiteral("2:50:00"));
    QCOMPARE(player->totalRemainingSeconds(), 200 + 2);
    QCOMPARE(peer->awaitCommands(1), QList<QByteArray>({"56"}));
    for (int i = 0; i < 30; ++i)
        player->timetick();
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
}

// Both sides find the memory's key file and the video side's server in the
// temporary folder: one of its own keeps parallel runs apart.
int main(int argc, char **argv)
{
    QTemporaryDir runFolder;
    qputenv("TMPDIR", runFolder.path().toLocal8Bit());
    QApplication application(argc, argv);
    TestVlcAdapter test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_vlcadapter.moc"
