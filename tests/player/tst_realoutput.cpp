#include "pulsesinks.h"
#include "testlibrary.h"

#include "app/globals.h"
#include "app/qnsettings.h"
#include "app/trackitem.h"
#include "player/dialknob.h"
#include "player/ntablewidget.h"
#include "player/player.h"
#include "player/playtabline.h"

#include <QFileInfo>
#include <QTest>
#include <QTimer>

#include <memory>

// The player through the program's real output path: PortAudio, ALSA's
// pulse plugin, a PulseAudio null sink, recorded from the sink's monitor.
class TestRealOutput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void trackPlaysWholeOnHall();

private:
    void makePlayer(const QString &device);
    void queue(const QString &path);
    void playQueueToItsEnd(int timeoutMs);

    std::unique_ptr<PulseSinks> sinks;
    std::unique_ptr<TestLibrary> library;
    Player *player = nullptr;
};

void TestRealOutput::initTestCase()
{
    sinks = std::make_unique<PulseSinks>(QStringList{QStringLiteral("hall"), QStringLiteral("phones")});
    if (!sinks->isRunning())
        QSKIP(qPrintable(sinks->failure()));
}

void TestRealOutput::init()
{
    library = std::make_unique<TestLibrary>();
    QVERIFY(library->open());
    appSettings->setValue(QStringLiteral("Player1/itpause"), 0);
}

void TestRealOutput::cleanup()
{
    delete player;
    player = nullptr;
    library.reset();
}

void TestRealOutput::makePlayer(const QString &device)
{
    appSettings->setValue(QStringLiteral("Player1/deviceinfo"), device);
    player = new Player(nullptr);
    player->init();
    QVERIFY(player->hasEngine());
    // The knob rises to the stored volume after a start, and the sound with
    // it: the evening begins once it stands.
    for (int step = 0; step < 10000 && player->volumeKnob->angle() != player->volumeKnob->targetAngle(); ++step)
        player->volumeKnob->animate();
}

void TestRealOutput::queue(const QString &path)
{
    QVERIFY(!path.isEmpty());
    TrackItem track;
    track.title = QFileInfo(path).fileName();
    track.filePath = path;
    track.length = QStringLiteral("0");
    player->twQueued->appendTrack(track);
}

// Play as the DJ starts it, on the player's own 100 ms tick, until the line
// and the queue are empty; then the sink's latency drains.
void TestRealOutput::playQueueToItsEnd(int timeoutMs)
{
    player->on_pbPlay_clicked();
    QTRY_VERIFY_WITH_TIMEOUT(player->playbackState() == STATE_EMPTY && player->twPlay->isEmpty(), timeoutMs);
    QTest::qWait(500);
}

void TestRealOutput::trackPlaysWholeOnHall()
{
    const QString six = sinks->toneMp3(QStringLiteral("six.mp3"), 6000, 440);
    makePlayer(QStringLiteral("hall"));
    queue(six);
    SinkRecorder hall = sinks->record(QStringLiteral("hall"));
    QVERIFY(hall.isRecording());
    playQueueToItsEnd(20000);
    const Recording heard = hall.stop();
    const QList<Recording::Span> sounds = heard.sounds();
    QVERIFY2(sounds.size() == 1, qPrintable(heard.describe(sounds)));
    QVERIFY2(qAbs(Recording::seconds(sounds[0]) - 6.0) <= 0.020,
             qPrintable(QStringLiteral("played %1 s").arg(Recording::seconds(sounds[0]), 0, 'f', 4)));
    QVERIFY2(qAbs(heard.frequency(sounds[0]) - 440.0) < 0.5, qPrintable(QString::number(heard.frequency(sounds[0]))));
}

QTEST_MAIN(TestRealOutput)
#include "tst_realoutput.moc"
