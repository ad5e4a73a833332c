#include "enginetesting.h"
#include "steppedengines.h"
#include "testlibrary.h"
#include "tonewav.h"

#include "frame/globals.h"
#include "frame/musicinfopayload.h"
#include "frame/qnsettings.h"
#include "frame/trackitem.h"
#include "player/ntablewidget.h"
#include "player/player.h"
#include "player/playtabline.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <tuple>

// The pause between two tracks as the dancers hear it, on a stepped null
// output, to the frame: the engine starts the next track the set pause
// after the end of the one before (after its silent tail when that is
// skipped, past its lead-in when that is), whether the next track was
// preloaded or opened at the hand-over, and however late the tick comes.
// What the DJ does during a track and its pause still works.
class TestHandOver : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void silenceHeardIsThePause_data();
    void silenceHeardIsThePause();
    void theDjDuringThePause_data();
    void theDjDuringThePause();
    void aQueueRowDroppedOntoTheLineInThePause();
    void theNextTrackTakenOutJustAfterTheEnd();

private:
    static constexpr int toneMs = 1000;
    static constexpr int tickFrames = 4410;

    QString tone(int silenceMs);
    void queue(const QString &path);
    // Queues the tracks A, B and C, each a second long, and starts A.
    std::tuple<QString, QString, QString> queueThreeTracksAndPlay();
    // One tick's worth of sound, then the tick.
    void tick();
    void playAndTick(int ms);

    QTemporaryDir files;
    std::unique_ptr<TestLibrary> library;
    Player *player = nullptr;
    NullOutput *output = nullptr;
    bool preloading = true;
};

void TestHandOver::initTestCase()
{
    QVERIFY(files.isValid());
}

void TestHandOver::init()
{
    library = std::make_unique<TestLibrary>();
    QVERIFY(library->open());
    silenceThreshold = silenceThresholdForLevel(-50);
    speedControlEnabled = false;
    Player::engineFactory = steppedEngines(output, true);
    appSettings->setValue(QStringLiteral("Player1/itpause"), 0);
    player = new Player(nullptr);
    player->init();
    player->playTimer->stop();
    preloading = true;
}

void TestHandOver::cleanup()
{
    delete player;
    player = nullptr;
    output = nullptr;
    Player::engineFactory = [](const QString &id) { return SoundEngine::create(id); };
    library.reset();
}

// A second of 440 Hz between silences of the given length; its first
// sample is 0, the next ones are not.
QString TestHandOver::tone(int silenceMs)
{
    const QString path = files.filePath(QStringLiteral("tone%1.wav").arg(silenceMs));
    return QFileInfo::exists(path) ? path : writeToneWav(path, toneMs, silenceMs, silenceMs);
}

void TestHandOver::queue(const QString &path)
{
    TrackItem track;
    track.title = QFileInfo(path).fileName();
    track.filePath = path;
    track.length = QStringLiteral("0:02");
    player->twQueued->appendTrack(track);
}

std::tuple<QString, QString, QString> TestHandOver::queueThreeTracksAndPlay()
{
    QStringList paths;
    for (const char *name : {"a.wav", "b.wav", "c.wav"}) {
        paths << writeToneWav(files.filePath(QLatin1String(name)), toneMs);
        queue(paths.last());
    }
    player->on_pbPlay_clicked();
    return {paths[0], paths[1], paths[2]};
}

// Without preloading, the ticks never come to the once-a-second preload.
// A sound opens within a tick on any machine this evening plays on: the
// stepped output's time waits for it.
void TestHandOver::tick()
{
    QTRY_VERIFY(!player->isOpeningSound());
    output->step(tickFrames);
    QCoreApplication::processEvents();
    if (!preloading)
        player->timerTicks = 1;
    player->timetick();
}

void TestHandOver::playAndTick(int ms)
{
    for (int played = 0; played < ms; played += 100)
        tick();
}

void TestHandOver::silenceHeardIsThePause_data()
{
    QTest::addColumn<int>("silenceMs");
    QTest::addColumn<int>("pauseTicks");
    QTest::addColumn<int>("calcSkip");
    QTest::addColumn<bool>("preloaded");

    QTest::newRow("gapless, skipping") << 350 << 0 << 3 << true;
    QTest::newRow("gapless, no skipping, no silences") << 0 << 0 << 0 << true;
    QTest::newRow("0.5 s, skipping 1 s silences") << 1000 << 5 << 3 << true;
    QTest::newRow("2.5 s, skipping, opened at the hand-over") << 350 << 25 << 3 << false;
    QTest::newRow("2.5 s, no skipping") << 350 << 25 << 0 << true;
    QTest::newRow("5 s, tail skipped, lead-in heard") << 1000 << 50 << 2 << true;
    QTest::newRow("0.5 s, no skipping, opened at the hand-over") << 0 << 5 << 0 << false;
}

void TestHandOver::silenceHeardIsThePause()
{
    QFETCH(int, silenceMs);
    QFETCH(int, pauseTicks);
    QFETCH(int, calcSkip);
    QFETCH(bool, preloaded);
    preloading = preloaded;
    player->calcSkip = calcSkip;
    player->pauseTicks = pauseTicks;
    const QString track = tone(silenceMs);
    queue(track);
    queue(track);
    player->on_pbPlay_clicked();
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    const int startMs = (calcSkip & 1) ? silenceMs : 0;
    QCOMPARE(player->currentSlot->position(), startMs);
    // A track's scan takes a moment; its track plays for minutes.
    QTRY_VERIFY(player->currentSlot->skipEndMs != -1);
    if (preloaded) {
        player->preloadNext();
        QTRY_VERIFY(player->spareSlot->hasSound());
    }
    const int aMs = silenceMs + toneMs + ((calcSkip & 2) ? 0 : silenceMs) - startMs;
    const int expectedMs = pauseTicks * 100 + ((calcSkip & 2) ? 0 : silenceMs) + ((calcSkip & 1) ? 0 : silenceMs);
    playAndTick(aMs + expectedMs + 300);

    const std::vector<float> left = Signal::channel(output->takeCaptured(), 0);
    const qint64 aEnd = SteppedEngine::frames(silenceMs + toneMs - startMs);
    QVERIFY(left[size_t(aEnd - 1)] != 0.0f);
    const qint64 bFirst = Signal::firstSoundingFrame(left, size_t(aEnd));
    QVERIFY(bFirst > 0);
    const double silenceHeardMs = double(bFirst - 1 - aEnd) * 1000.0 / SteppedEngine::rate;
    QVERIFY2(qAbs(silenceHeardMs - expectedMs) <= 5.0,
             qPrintable(QStringLiteral("%1 ms heard, %2 ms set").arg(silenceHeardMs).arg(expectedMs)));
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    QCOMPARE(player->twPlay->filePathAt(0), track);
    QVERIFY(player->twQueued->isEmpty());
}

void TestHandOver::theDjDuringThePause_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("nextHeard");
    QTest::newRow("Stop during the pause") << QStringLiteral("stop") << false;
    QTest::newRow("single mode during the pause") << QStringLiteral("single") << false;
    QTest::newRow("Play during the pause starts at once") << QStringLiteral("play") << true;
    QTest::newRow("a longer pause set during the pause counts next time") << QStringLiteral("plus") << true;
    QTest::newRow("the next track taken out, a stop marker next") << QStringLiteral("marker") << false;
    QTest::newRow("Pause and resume before the end") << QStringLiteral("pause") << true;
}

// A 2 s pause after a track without silences, preloaded next track.
void TestHandOver::theDjDuringThePause()
{
    QFETCH(QString, action);
    QFETCH(bool, nextHeard);
    player->calcSkip = 3;
    player->pauseTicks = 20;
    const QString track = tone(0);
    queue(track);
    queue(track);
    player->twQueued->appendTrack(TrackItem::stopMarker(NTableWidget::StopMarkerId));
    player->on_pbPlay_clicked();
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    player->preloadNext();
    QTRY_VERIFY(player->spareSlot->hasSound());
    playAndTick(500);
    qint64 aEnd = SteppedEngine::frames(toneMs);
    if (action == QLatin1String("marker")) {
        player->twQueued->removeRow(0);
        QTRY_VERIFY(!player->spareSlot->sound()->isStartPending());
    } else if (action == QLatin1String("pause")) {
        player->on_pbPlay_clicked();
        output->step(SteppedEngine::frames(3000));
        player->on_pbPlay_clicked();
        aEnd += SteppedEngine::frames(3000);
    }
    playAndTick(600);
    QTRY_COMPARE(player->playbackState(), action == QLatin1String("marker") ? int(STATE_EMPTY) : int(STATE_WAITING));
    int expectedMs = 2000;
    if (action == QLatin1String("stop")) {
        player->on_pbStop_clicked();
    } else if (action == QLatin1String("single")) {
        player->currentContButton->click();
        QVERIFY(!player->continuous);
    } else if (action == QLatin1String("play")) {
        player->on_pbPlay_clicked();
        expectedMs = 100;
    } else if (action == QLatin1String("plus")) {
        player->on_pbPlus_clicked();
        QCOMPARE(player->pauseTicks, 25);
    }
    playAndTick(3000);
    const std::vector<float> left = Signal::channel(output->takeCaptured(), 0);
    QVERIFY(left[size_t(aEnd - 1)] != 0.0f);
    const qint64 bFirst = Signal::firstSoundingFrame(left, size_t(aEnd));
    QCOMPARE(bFirst >= 0, nextHeard);
    if (action == QLatin1String("play")) {
        // Play starts the next track in the block it was pressed in.
        QVERIFY(bFirst - aEnd <= SteppedEngine::frames(expectedMs + 100));
    } else if (nextHeard) {
        QCOMPARE(bFirst - 1 - aEnd, SteppedEngine::frames(expectedMs));
    }
    if (action == QLatin1String("stop") || action == QLatin1String("single")) {
        QTRY_COMPARE(player->playbackState(), int(STATE_STOPPED));
        QCOMPARE(player->currentSlot->position(), 0);
    }
    if (action == QLatin1String("marker"))
        QCOMPARE(player->twPlay->item(0, NTableWidget::TitleColumn)->text(), QStringLiteral("-- Stop here --"));
}

// A plays, B waits in the line for the pause to end, C is queued: C
// dragged onto the line then is refused. B stays and plays after the
// pause, C stays queued, and the evening goes on.
void TestHandOver::aQueueRowDroppedOntoTheLineInThePause()
{
    player->pauseTicks = 20;
    const auto [a, b, c] = queueThreeTracksAndPlay();
    QCOMPARE(player->currentSlot->path, a);
    playAndTick(toneMs + 300);
    QTRY_COMPARE(player->playbackState(), int(STATE_WAITING));
    QCOMPARE(player->twPlay->filePathAt(0), b);

    QByteArray payload;
    QString label;
    QString longest;
    QCOMPARE(player->twQueued->encodeRows({0}, payload, label, longest), 1);
    QMimeData mime;
    mime.setData(MusicInfoPayload::mimeType, payload);
    const QPoint at(5, 5);
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    player->twPlay->handleDrop(&drop, at);
    QVERIFY(!drop.isAccepted());
    QCOMPARE(player->twPlay->filePathAt(0), b);
    QCOMPARE(player->twQueued->rowCount(), 1);
    QCOMPARE(player->twQueued->filePathAt(0), c);

    playAndTick(2500);
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    QCOMPARE(player->currentSlot->path, b);
    QCOMPARE(player->twQueued->filePathAt(0), c);
}

// Without a pause the engine starts B the moment A ends. B taken out of the
// queue before the tick's hand-over stops at once; C follows.
void TestHandOver::theNextTrackTakenOutJustAfterTheEnd()
{
    player->pauseTicks = 0;
    const auto [a, b, c] = queueThreeTracksAndPlay();
    player->preloadNext();
    QTRY_VERIFY(player->spareSlot->hasSound());
    playAndTick(500);
    const SoundPtr armed = player->spareSlot->sound();
    QCOMPARE(player->spareSlot->path, b);
    QVERIFY(armed->isStartPending());
    output->step(SteppedEngine::frames(toneMs - 500 + 50));
    QVERIFY(!armed->isPaused());

    player->twQueued->removeRow(0);
    QTRY_VERIFY(armed->isFinished());
    tick();
    QCOMPARE(player->currentSlot->path, c);
    QTRY_VERIFY(player->currentSlot->hasSound() && !player->isStartOnItsWay());
    output->step(tickFrames);
    QVERIFY(player->isPlaying());
}

QTEST_MAIN(TestHandOver)
#include "tst_handover.moc"
