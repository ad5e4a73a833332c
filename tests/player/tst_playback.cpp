/*
 * Runs a complete Player through starting, handing over, blending, skipping bad files and
 * stopping, and checks its states, its tables and what it writes to the library. Two clocks are
 * moved by hand: output->step plays sound, and tick calls the player's 100 ms handler. A playback
 * test sets its options, calls makePlayer, queues files, starts, then alternates playToEnd and
 * tick. State changes can arrive through the event loop, so they are awaited with the QTRY macros.
 * Options read while the player is built, and the flags read by the engine factory, have to be set
 * before makePlayer; output is valid once the factory has made an engine.
 */
#include "modalanswer.h"
#include "testlibrary.h"
#include "tonewav.h"

#include "frame/flashmessagebox.h"
#include "frame/globals.h"
#include "frame/playingfiles.h"
#include "frame/qnsettings.h"
#include "frame/trackitem.h"
#include "audio/audiodevices.h"
#include "audio/nulloutput.h"
#include "audio/soundengine.h"
#include "library/dbaccess.h"
#include "library/librarytables.h"
#include "player/dialknob.h"
#include "player/historytable.h"
#include "player/ntablewidget.h"
#include "player/player.h"
#include "player/playtabline.h"
#include "player/preloadthread.h"
#include "player/viswidget.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <cmath>

// The player running the evening on a stepped null output: the test says how
// far the sound plays and steps the 100 ms tick itself.
class TestPlayback : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void deviceChoice_data();
    void deviceChoice();
    void noEngineKeepsTheQueue();
    void playedThreshold_data();
    void playedThreshold();
    void handOver_data();
    void handOver();
    void modalBoxInsideATickIsNotTickedInto();
    void stalePermitHoldsNeitherThreadNorStart();
    void startPosition_data();
    void startPosition();
    void gainCell_data();
    void gainCell();
    void preloadSwapsWithoutASecondOpen();
    void rowDroppedOnTheStoppedLinePlaysTheNewTrack();
    void abandonedBlendGivesTheKnobBack_data();
    void abandonedBlendGivesTheKnobBack();
    void blendHandsOver_data();
    void blendHandsOver();
    void soundEndingAtOnceFinishes_data();
    void soundEndingAtOnceFinishes();
    void unplayableFilesSkippedThenError();
    void storedTrackOfAMissingFile_data();
    void storedTrackOfAMissingFile();
    void everyStoredFileMissing();
    void eveningOnRealTimeOutput();

private:
    QString wave(const QString &name, int ms);
    void makePlayer();
    int addTrack(const QString &path, int lengthSeconds);
    QStringList flashTexts() const;
    void queue(const QString &path, int id = -1, int startSeconds = 0, int gainDb = 0);
    void playToEnd();
    void tick(int times = 1);

    // Shared by the whole run, so tone files written by one test are used again by the next.
    QTemporaryDir files;
    std::unique_ptr<TestLibrary> library;
    Player *player = nullptr;
    // Not owned: it points into the engine last made by the factory and stays null when the
    // factory fails.
    NullOutput *output = nullptr;
    // Counts calls of the factory, including those that return no engine.
    int enginesMade = 0;
    // Read when the factory is called, so it can be changed between two choices of a device.
    bool engineFails = false;
    bool realTime = false;
};

void TestPlayback::initTestCase()
{
    QVERIFY(files.isValid());
}

// An existing file is returned whatever ms says, so a name must keep one length throughout the
// tests. That also lets a comparison call this again merely to get the path. A file renamed away
// would be written anew.
QString TestPlayback::wave(const QString &name, int ms)
{
    const QString path = files.filePath(name);
    return QFile::exists(path) ? path : writeToneWav(path, ms);
}

void TestPlayback::init()
{
    library = std::make_unique<TestLibrary>();
    QVERIFY(library->open());
    // Counters, flags and globals outlive a data row, and tests change some of them, so they start
    // afresh here.
    enginesMade = 0;
    engineFails = false;
    realTime = false;
    historyEnabled = true;
    // The factory is static on Player and ignores the device id, which keeps the real sound
    // hardware out of the tests. It has to be in place before a Player is built.
    Player::engineFactory = [this](const QString &) -> std::shared_ptr<SoundEngine> {
        ++enginesMade;
        if (engineFails)
            return nullptr;
        auto made = std::make_unique<NullOutput>(realTime ? NullOutput::Clock::RealTime : NullOutput::Clock::Stepped);
        // The pointer is taken before the move, since ownership then goes to the engine.
        output = made.get();
        return SoundEngine::create(std::move(made));
    };
    // No pause between tracks by default, so a single tick after the end can start the next one;
    // handOver writes its own value over this before building its player.
    appSettings->setValue(QStringLiteral("Player1/itpause"), 0);
    blendType = 1;
    blendSpeed = 2;
}

void TestPlayback::makePlayer()
{
    player = new Player(nullptr);
    player->init();
    // With the timer stopped, time moves for the player only through tick, so numbers of ticks are
    // exact. eveningOnRealTimeOutput starts it again.
    player->playTimer->stop();
}

void TestPlayback::cleanup()
{
    // The player goes before the library, because it works on that database.
    delete player;
    player = nullptr;
    output = nullptr;
    // The factory set in init captures this test object and must not remain in the static member
    // after the tests.
    Player::engineFactory = [](const QString &id) { return SoundEngine::create(id); };
    library.reset();
}

int TestPlayback::addTrack(const QString &path, int lengthSeconds)
{
    TestLibrary::run(QStringLiteral("INSERT INTO tracks (title, playcount, songlen, replaygain, filepath) "
                                    "VALUES ('t', 2, ?, 7, ?)"),
                     {lengthSeconds, path});
    // The row just inserted has the highest id. Its play count of 2 and gain of 7 are the starting
    // values that playedThreshold compares with.
    return TestLibrary::scalar(QStringLiteral("SELECT max(id) FROM tracks")).toInt();
}

// The texts of the red boxes shown so far, oldest first.
QStringList TestPlayback::flashTexts() const
{
    QStringList texts;
    // Only boxes that are still children of the player are found, so the texts have to be read
    // before a box is deleted.
    for (const FlashMessageBox *box : player->findChildren<FlashMessageBox *>())
        texts << box->findChild<QLabel *>(QStringLiteral("label"))->text();
    return texts;
}

// The default id of -1 marks a file outside the library, so such a track has no row in the tracks
// table to be counted in. Start is in whole seconds and gain in dB.
void TestPlayback::queue(const QString &path, int id, int startSeconds, int gainDb)
{
    TrackItem track;
    track.title = QFileInfo(path).fileName();
    track.filePath = path;
    track.length = QStringLiteral("0");
    track.trackId = id;
    track.startOffset = startSeconds;
    track.gain = gainDb;
    player->twQueued->appendTrack(track);
}

// Lets the mixer play past the current sound's end; the next tick sees it.
void TestPlayback::playToEnd()
{
    // A start may still be under way after Play. Without this wait there might be no sound to
    // measure, or the steps would run before it plays.
    QTRY_VERIFY(player->currentSlot->hasSound() && !player->isStartOnItsWay());
    const SoundPtr sound = player->currentSlot->sound();
    QVERIFY(sound);
    // Turns the remaining milliseconds into frames at 44100 per second and adds 4410, a further
    // 100 ms. For 300 ms from the beginning that is 13230 + 4410 = 17640 frames.
    output->step(int((sound->length() - sound->position()) * 44100 / 1000) + 4410);
    // The player learns of the end through the event loop. No tick has run yet, so the state rests
    // at finished until the test ticks.
    QTRY_COMPARE(player->playbackState(), int(STATE_FINISHED));
}

void TestPlayback::tick(int times)
{
    // The calls follow each other without the event loop in between, so queued signals wait for
    // the next QTRY.
    for (int i = 0; i < times; ++i)
        player->timetick();
}

// ---- Device --------------------------------------------------------------------------

void TestPlayback::deviceChoice_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<int>("engines");
    QTest::newRow("default device") << AudioDevices::defaultDescription() << false << true << 1;
    // A description that matches no device does not reach the factory, hence no engine is tried.
    QTest::newRow("unknown device") << QStringLiteral("Gone USB interface") << false << false << 0;
    // The device is known, so the factory is called once and returns nothing.
    QTest::newRow("device that does not open") << AudioDevices::defaultDescription() << true << false << 1;
}

void TestPlayback::deviceChoice()
{
    QFETCH(QString, description);
    QFETCH(bool, fails);
    QFETCH(bool, chosen);
    QFETCH(int, engines);
    appSettings->setValue(QStringLiteral("Player1/deviceinfo"), description);
    engineFails = fails;
    makePlayer();
    QCOMPARE(player->hasEngine(), chosen);
    QCOMPARE(enginesMade, engines);
    // The DJ's choice survives a missing device, for the next evening.
    player->saveSettings();
    QCOMPARE(appSettings->value(QStringLiteral("Player1/deviceinfo")).toString(), description);
    // Choosing again: the one in use is kept, a failed one is tried again.
    engineFails = false;
    // The engine can be made by now, so the default device succeeds in both of its rows, while the
    // unknown one still fails.
    QCOMPARE(player->setAudioDevice(description), description == AudioDevices::defaultDescription());
    // The engine in use stays at 1, the unknown device stays at 0, and the one that failed goes
    // from 1 to 2 because it is tried again.
    QCOMPARE(enginesMade, engines + (chosen || description != AudioDevices::defaultDescription() ? 0 : 1));
}

void TestPlayback::noEngineKeepsTheQueue()
{
    engineFails = true;
    makePlayer();
    for (const char *name : {"a.wav", "b.wav", "c.wav"})
        queue(wave(QLatin1String(name), 300));
    // Moves a.wav from the queue to the play line, which leaves two of the three rows queued.
    player->putNextTrack(0);
    QCOMPARE(player->twQueued->rowCount(), 2);
    QVERIFY(!player->startPlaying());
    // Puts the player where a hand-over would have brought it. The tick must end in the error
    // state without drawing the remaining tracks through the line one after another.
    player->setState(STATE_STARTNEXTTRACK);
    tick();
    QTRY_COMPARE(player->playbackState(), int(STATE_ERROR));
    QCOMPARE(player->twQueued->rowCount(), 2);
    QCOMPARE(player->twPlay->filePathAt(0), wave(QStringLiteral("a.wav"), 300));
}

// ---- The tick ------------------------------------------------------------------------

void TestPlayback::playedThreshold_data()
{
    QTest::addColumn<int>("ticks");
    QTest::addColumn<bool>("history");
    QTest::addColumn<bool>("storeGain");
    QTest::addColumn<bool>("counted");
    QTest::addColumn<int>("storedGain");
    // With the gain stored, the start already writes the track's own gain.
    QTest::newRow("150 ticks: not played") << 150 << true << true << false << -4;
    QTest::newRow("151 ticks: played") << 151 << true << false << true << 7;
    QTest::newRow("151 ticks, the track's gain stored") << 151 << true << true << true << -4;
    QTest::newRow("151 ticks, history option off") << 151 << false << true << false << -4;
}

void TestPlayback::playedThreshold()
{
    QFETCH(int, ticks);
    QFETCH(bool, history);
    QFETCH(bool, storeGain);
    QFETCH(bool, counted);
    QFETCH(int, storedGain);
    // Set after init has reset it and before the player is built.
    historyEnabled = history;
    makePlayer();
    player->storeAgc = storeGain;
    // What the main window does with the signal.
    connect(player, &Player::signal_dbHistoryChanged, player, &Player::recordPlayInDatabase);
    QSignalSpy handedOn(player, &Player::signal_dbHistoryChanged);
    // The file lasts 2 s while the library says 99 s, so the length found afterwards shows whether
    // the play was recorded.
    const QString path = wave(QStringLiteral("two.wav"), 2000);
    const int id = addTrack(path, 99);
    queue(path, id, 0, -4);
    player->on_pbPlay_clicked();
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    // The ticks pass while the stepped output holds the sound still.
    tick(ticks);
    playToEnd();
    // This tick does the hand-over. In the first row it is the 151st, yet it does not make the
    // track played, because the sound is already over.
    tick();
    QTRY_COMPARE(player->playbackState(), int(STATE_EMPTY));
    QVERIFY(player->twPlay->isEmpty());
    const bool played = ticks > 150;
    // A played track goes to the last row of the history table; an unplayed one leaves the line
    // without a trace there.
    QCOMPARE(player->twDone->rowCount() > 0 && !player->twDone->isRowEmpty(player->twDone->rowCount() - 1), played);
    // With the history option off the signal still comes. It is recordPlayInDatabase that then
    // writes nothing, which is why played and counted differ in the last data row.
    QCOMPARE(handedOn.count(), played ? 1 : 0);
    if (played)
        QCOMPARE(handedOn.first(), QVariantList({id, 2}));
    const QVariant count = TestLibrary::scalar(QStringLiteral("SELECT playcount FROM tracks WHERE id=?"), {id});
    // A recorded play raises the count from 2 to 3, corrects the length from 99 to 2 and adds one
    // entry to the history table; otherwise the three stay as they were.
    QCOMPARE(count.toInt(), counted ? 3 : 2);
    const QVariant length = TestLibrary::scalar(QStringLiteral("SELECT songlen FROM tracks WHERE id=?"), {id});
    QCOMPARE(length.toInt(), counted ? 2 : 99);
    // The history table's name is known only at run time, and a name cannot be bound like a value,
    // so it is quoted into the statement.
    const QVariant day = TestLibrary::scalar(
        QStringLiteral("SELECT count(*) FROM %1 WHERE playid=?").arg(quotedTableName(dbAccess->historyTable)), {id});
    QCOMPARE(day.toInt(), counted ? 1 : 0);
    const QVariant gain = TestLibrary::scalar(QStringLiteral("SELECT replaygain FROM tracks WHERE id=?"), {id});
    QCOMPARE(gain.toInt(), storedGain);
    if (counted) {
        const QVariant last = TestLibrary::scalar(QStringLiteral("SELECT lastplayed FROM tracks WHERE id=?"), {id});
        QVERIFY(last.toLongLong() > 0);
    }
}

void TestPlayback::handOver_data()
{
    QTest::addColumn<int>("pause");
    QTest::addColumn<bool>("single");
    QTest::addColumn<bool>("stopMarker");
    QTest::addColumn<int>("queued");
    QTest::addColumn<int>("waitingTicks");
    QTest::addColumn<int>("finalState");
    // The pause is counted in ticks, so 25 means 2.5 s.
    QTest::newRow("pause 25") << 25 << false << false << 1 << 25 << int(STATE_PLAYING);
    QTest::newRow("pause 0") << 0 << false << false << 1 << 0 << int(STATE_PLAYING);
    QTest::newRow("single mode") << 0 << true << false << 1 << 0 << int(STATE_EMPTY);
    QTest::newRow("stop marker") << 0 << false << true << 1 << 0 << int(STATE_EMPTY);
    // With nothing queued the hand-over has no track to bring and the player ends empty.
    QTest::newRow("empty queue") << 0 << false << false << 0 << 0 << int(STATE_EMPTY);
}

void TestPlayback::handOver()
{
    QFETCH(int, pause);
    QFETCH(bool, single);
    QFETCH(bool, stopMarker);
    QFETCH(int, queued);
    QFETCH(int, waitingTicks);
    QFETCH(int, finalState);
    // Written before makePlayer so that the player starts out with this pause.
    appSettings->setValue(QStringLiteral("Player1/itpause"), pause);
    makePlayer();
    queue(wave(QStringLiteral("first.wav"), 300));
    if (stopMarker)
        player->twQueued->appendTrack(TrackItem::stopMarker(NTableWidget::StopMarkerId));
    for (int i = 0; i < queued; ++i)
        queue(wave(QStringLiteral("next.wav"), 300));
    player->on_pbPlay_clicked();
    if (single) {
        // The button is pressed while the first track plays, so the change has to apply to the
        // hand-over that is already ahead.
        player->findChild<QPushButton *>(QStringLiteral("pbCont"))->click();
        QVERIFY(!player->continuous);
    }
    playToEnd();
    tick();
    auto *lamp = player->findChild<QLabel *>(QStringLiteral("lb_marker2"));
    // The tick above enters the wait. For 25, another 24 ticks stay in it, the 25th ends it, and
    // one more starts the track. The lamp is white exactly for the wait, and with a pause of 0
    // this whole block is skipped.
    if (waitingTicks > 0) {
        QTRY_COMPARE(player->playbackState(), int(STATE_WAITING));
        QVERIFY(lamp->styleSheet().contains(QStringLiteral("rgb(255, 255, 255)")));
        tick(waitingTicks - 1);
        QTRY_COMPARE(player->playbackState(), int(STATE_WAITING));
        tick();
        QTRY_COMPARE(player->playbackState(), int(STATE_STARTNEXTTRACK));
        QVERIFY(!lamp->styleSheet().contains(QStringLiteral("rgb(255, 255, 255)")));
        tick();
    }
    QTRY_COMPARE(player->playbackState(), finalState);
    if (finalState == STATE_PLAYING)
        QCOMPARE(player->twPlay->filePathAt(0), wave(QStringLiteral("next.wav"), 300));
    // The next track was not drawn from the queue and is there for a later Play.
    if (single)
        QCOMPARE(player->twQueued->rowCount(), 1);
    if (stopMarker) {
        // The marker itself moves onto the play line and holds the evening there until Play is
        // pressed.
        QCOMPARE(player->twPlay->trackIdAt(0), int(NTableWidget::StopMarkerId));
        // Play goes on with the row after the marker.
        player->on_pbPlay_clicked();
        QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
        QCOMPARE(player->twPlay->filePathAt(0), wave(QStringLiteral("next.wav"), 300));
    }
    if (queued == 0 && !stopMarker) {
        QVERIFY(player->twPlay->isEmpty());
        QVERIFY(player->findChild<QLabel *>(QStringLiteral("lbRemTime"))->text().isEmpty());
    }
}

// A box that waits for the DJ inside a tick (here at the counting of a
// play) runs the event loop, and the play timer goes on firing into it: those
// ticks must not run the hand-over a second time, skipping the next track.
void TestPlayback::modalBoxInsideATickIsNotTickedInto()
{
    makePlayer();
    queue(wave(QStringLiteral("m1.wav"), 2000));
    queue(wave(QStringLiteral("m2.wav"), 2000));
    queue(wave(QStringLiteral("m3.wav"), 2000));
    // The box opens in the slot, inside the tick that counts the play, so the tick does not return
    // until the box is answered.
    connect(player, &Player::signal_dbHistoryChanged, player,
            [this] { QMessageBox::warning(player, QStringLiteral("Library"), QStringLiteral("Not counted")); });
    player->on_pbPlay_clicked();
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    // 151 ticks make the play count; with fewer the signal would not come and no box would open.
    tick(151);
    playToEnd();
    const quint32 ticksBefore = player->timerTicks;
    int ticksInside = 0;
    ModalAnswer answer([this, &ticksInside](QWidget *modal) {
        // Stands for the timer firing while the box is open, as the real timer is stopped. The
        // answer function is called again until it returns true, so the box sees five ticks before
        // OK is pressed.
        player->timetick();
        if (++ticksInside < 5)
            return false;
        qobject_cast<QMessageBox *>(modal)->button(QMessageBox::Ok)->click();
        return true;
    });
    tick();
    QCOMPARE(ticksInside, 5);
    // The five ticks inside are not even counted: the total rises by the outer one alone.
    QCOMPARE(player->timerTicks, ticksBefore + 1);
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    QCOMPARE(player->twPlay->filePathAt(0), wave(QStringLiteral("m2.wav"), 2000));
    // A second hand-over would have pulled m3 onto the line and skipped m2, so m3 must still head
    // the queue.
    QCOMPARE(player->twQueued->filePathAt(0), wave(QStringLiteral("m3.wav"), 2000));
}

// A permit that an older scan never gave back (it still finishes a long
// read) holds neither the window's thread nor the next start: the new
// track's scan claims it anew.
void TestPlayback::stalePermitHoldsNeitherThreadNorStart()
{
    makePlayer();
    queue(wave(QStringLiteral("l1.wav"), 300));
    queue(wave(QStringLiteral("l2.wav"), 300));
    player->on_pbPlay_clicked();
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    // A value other than -1 shows that the scan of l1 has delivered its result, so it is not still
    // at work when the permit is taken.
    QTRY_VERIFY(player->currentSlot->skipEndMs != -1);
    playToEnd();
    // Taken and not given back, as by a scan that is still reading.
    player->visWidget->leadInSemaphore.claim();
    QElapsedTimer clock;
    clock.start();
    // The tick runs on the window's thread. If it waited for the permit it would hang here, since
    // nobody releases it; 500 ms leaves room for a slow machine.
    tick();
    const qint64 held = clock.elapsed();
    QVERIFY2(held < 500, qPrintable(QString::number(held)));
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    QCOMPARE(player->twPlay->filePathAt(0), wave(QStringLiteral("l2.wav"), 300));
}

void TestPlayback::startPosition_data()
{
    QTest::addColumn<int>("startCell");
    QTest::addColumn<int>("leadInMs");
    QTest::addColumn<int>("calcSkip");
    QTest::addColumn<int>("positionMs");
    // A start cell of 3 s is 3000 ms and lies behind the lead-in of 2000, so it wins.
    QTest::newRow("start cell over lead-in") << 3 << 2000 << 1 << 3000;
    QTest::newRow("lead-in skipped") << 0 << 2000 << 1 << 2000;
    // Without a start cell, calcSkip decides whether the lead-in is passed over.
    QTest::newRow("lead-in not skipped") << 0 << 2000 << 0 << 0;
    // With a start cell the later of the two counts even though calcSkip is 0: 1 s is 1000 ms,
    // less than 2500.
    QTest::newRow("later lead-in wins over a start cell") << 1 << 2500 << 0 << 2500;
    // A lead-in of -1 means not known, and the start is at 0 rather than at a negative position.
    QTest::newRow("nothing known") << 0 << -1 << 1 << 0;
}

void TestPlayback::startPosition()
{
    QFETCH(int, startCell);
    QFETCH(int, leadInMs);
    QFETCH(int, calcSkip);
    QFETCH(int, positionMs);
    makePlayer();
    player->calcSkip = calcSkip;
    queue(wave(QStringLiteral("five.wav"), 5000), -1, startCell);
    player->putNextTrack(0);
    // Set by hand between putting the track on the line and starting it, because startPlaying
    // works out the position from it.
    player->currentSlot->skipStartMs = leadInMs;
    QVERIFY(player->startPlaying());
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    // The comparison can be exact, as the stepped output has not been moved.
    QCOMPARE(player->currentSlot->position(), qint64(positionMs));
}

void TestPlayback::gainCell_data()
{
    QTest::addColumn<int>("gainDb");
    QTest::addColumn<double>("factor");
    QTest::newRow("0 dB keeps the slot's factor") << 0 << 1.0;
    // The factor is 10 to the power of dB/20, so -6 gives 0.501 and +6 gives 1.995.
    QTest::newRow("-6 dB") << -6 << 0.501;
    QTest::newRow("+6 dB is heard louder") << 6 << 1.995;
}

void TestPlayback::gainCell()
{
    QFETCH(int, gainDb);
    QFETCH(double, factor);
    makePlayer();
    // The knob comes to rest first: a report of it while the sound opens
    // would set the volume by the knob's own curve.
    for (int i = 0; i < 3000; ++i)
        player->volumeKnob->animate();
    queue(wave(QStringLiteral("g.wav"), 500), -1, 0, gainDb);
    player->putNextTrack(0);
    QVERIFY(player->startPlaying());
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    QVERIFY(std::abs(player->currentSlot->gainFactor - factor) < 0.001);
    const SoundPtr sound = player->currentSlot->sound();
    // The gain multiplies the slot's volume and does not replace it: a volume of 0.5 at -6 dB
    // would come out near 0.25.
    QVERIFY(std::abs(sound->volume() - float(player->currentSlot->volume * factor)) < 0.001);
}

void TestPlayback::preloadSwapsWithoutASecondOpen()
{
    makePlayer();
    const QString next = wave(QStringLiteral("pre.wav"), 300);
    queue(wave(QStringLiteral("now.wav"), 300));
    queue(next);
    player->on_pbPlay_clicked();
    // These ticks give the player the chance to begin loading the next track into the spare slot
    // while the first one plays.
    tick(10);
    auto *preload = player->findChild<PreloadThread *>();
    QVERIFY(preload);
    QTRY_VERIFY(player->spareSlot->hasSound());
    // A preloaded file already counts as in use, although nothing of it has been heard.
    QVERIFY(isFilePlaying(next));
    const SoundPtr preloaded = player->spareSlot->sound();
    playToEnd();
    tick();
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    // The same sound object has moved to the current slot, so the file was not opened a second
    // time at the hand-over.
    QCOMPARE(player->currentSlot->sound(), preloaded);
    QVERIFY(player->isPlayingFile(next));
}

// After Stop the line keeps its track with the sound loaded at 0; a queue row
// dropped onto it must take that sound away, so Play plays the new file and
// not the old one under the new title.
void TestPlayback::rowDroppedOnTheStoppedLinePlaysTheNewTrack()
{
    makePlayer();
    const QString before = wave(QStringLiteral("line-old.wav"), 2000);
    const QString after = wave(QStringLiteral("line-new.wav"), 2000);
    queue(before);
    queue(after);
    player->on_pbPlay_clicked();
    QTRY_VERIFY(player->isPlayingFile(before));
    // Stop leaves the sound in the slot, which is what makes the drop that follows matter.
    player->on_pbStop_clicked();
    QVERIFY(player->currentSlot->hasSound());

    // Puts the row on the line directly, in place of a mouse drag. The old sound has to be gone
    // when the call returns, as the checks below do not wait.
    player->twPlay->insertRowItems(0, player->twQueued->takeRow(0));
    QVERIFY(!player->currentSlot->hasSound());
    QVERIFY(!player->isPlayingFile(before));

    player->on_pbPlay_clicked();
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    QVERIFY(player->isPlayingFile(after));
    // The slot's path is checked beside the sound, so that title, path and sound agree on the new
    // file.
    QCOMPARE(player->currentSlot->path, after);
}

// ---- Blend ---------------------------------------------------------------------------

void TestPlayback::abandonedBlendGivesTheKnobBack_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("track ends") << QStringLiteral("end");
    QTest::newRow("Stop") << QStringLiteral("stop");
    QTest::newRow("row removed") << QStringLiteral("remove");
}

void TestPlayback::abandonedBlendGivesTheKnobBack()
{
    QFETCH(QString, way);
    makePlayer();
    // With this set, Next fades the running track out before the hand-over instead of cutting it
    // off.
    player->blendNext = true;
    queue(wave(QStringLiteral("b1.wav"), 2000));
    queue(wave(QStringLiteral("b2.wav"), 2000));
    player->on_pbPlay_clicked();
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    // Lets the knob settle, so that the angle noted below is its resting one and can be compared
    // after the blend.
    for (int i = 0; i < 200; ++i)
        player->volumeKnob->animate();
    const float before = player->volumeKnob->targetAngle();
    player->on_pbNext_clicked();
    tick();
    QTRY_COMPARE(player->playbackState(), int(STATE_WAITBLENDEDOFF));
    // The blend turns the knob's target down to 35. The volume the DJ had set would be lost if
    // leaving the blend did not put it back.
    QCOMPARE(player->volumeKnob->targetAngle(), 35.0f);
    // Three ways out of a blend before the fade is through; in each the knob and the flag have to
    // be restored at once, before another track can start.
    if (way == QLatin1String("end")) {
        playToEnd();
        tick();
    } else if (way == QLatin1String("stop")) {
        player->on_pbStop_clicked();
    } else {
        player->twPlay->removeRow(0);
    }
    QVERIFY(player->noBlendRunning);
    QCOMPARE(player->volumeKnob->targetAngle(), before);
}

void TestPlayback::blendHandsOver_data()
{
    QTest::addColumn<bool>("knobTurns");
    QTest::newRow("the knob fades the track out") << true;
    // A knob that never turns (no panel, a stuck timer) must not hold the
    // evening: the blend ends 30 s after it began.
    QTest::newRow("no fade: 30 s at most") << false;
}

void TestPlayback::blendHandsOver()
{
    QFETCH(bool, knobTurns);
    makePlayer();
    player->blendNext = true;
    queue(wave(QStringLiteral("c1.wav"), 2000));
    queue(wave(QStringLiteral("c2.wav"), 2000));
    queue(wave(QStringLiteral("c3.wav"), 2000));
    player->on_pbPlay_clicked();
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    for (int i = 0; i < 200; ++i)
        player->volumeKnob->animate();
    player->on_pbNext_clicked();
    tick();
    QTRY_COMPARE(player->playbackState(), int(STATE_WAITBLENDEDOFF));
    // Next again while it fades takes the first queued row out instead.
    player->on_pbNext_clicked();
    // c2 is taken out and c3 stays, so the blend under way ends in c3.
    QCOMPARE(player->twQueued->rowCount(), 1);
    // The second press must neither restart the blend nor cut it short.
    QTRY_COMPARE(player->playbackState(), int(STATE_WAITBLENDEDOFF));
    if (knobTurns) {
        // Ten turns of the knob go with one tick. The bound of 2000 turns lets the test fail
        // instead of looping on if the fade does not end the state.
        for (int i = 0; i < 2000 && player->playbackState() == STATE_WAITBLENDEDOFF; ++i) {
            player->volumeKnob->animate();
            if (i % 10 == 0)
                tick();
        }
    } else {
        // The blend has begun and 299 ticks are still inside it; the 300th makes 300 x 100 ms = 30
        // s and ends it.
        tick(299);
        QTRY_COMPARE(player->playbackState(), int(STATE_WAITBLENDEDOFF));
        tick();
    }
    // The hand-over after a blend goes straight to starting, without the pause between tracks, and
    // takes one more tick.
    QTRY_COMPARE(player->playbackState(), int(STATE_STARTNEXTWOWAIT));
    tick();
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    QCOMPARE(player->twPlay->filePathAt(0), wave(QStringLiteral("c3.wav"), 2000));
    QVERIFY(player->noBlendRunning);
}

// ---- Bad input -----------------------------------------------------------------------

void TestPlayback::soundEndingAtOnceFinishes_data()
{
    QTest::addColumn<bool>("reported");
    QTest::newRow("end reported") << true;
    // The engine reports an end after the last block has gone out; a tick in
    // between sees the end first and must not leave it to the next tick.
    QTest::newRow("end not reported yet") << false;
}

void TestPlayback::soundEndingAtOnceFinishes()
{
    QFETCH(bool, reported);
    makePlayer();
    // A start cell past the end: the sound is over as soon as it starts.
    queue(wave(QStringLiteral("short.wav"), 300), -1, 5);
    queue(wave(QStringLiteral("after.wav"), 300));
    player->on_pbPlay_clicked();
    QTRY_VERIFY(player->currentSlot->hasSound());
    // With no receiver the player is not told of the end, so the tick has to find out from the
    // sound itself.
    if (!reported)
        player->currentSlot->sound()->setStopReceiver(nullptr);
    // 4410 frames are 100 ms, enough for the mixer to notice that the sound is over.
    output->step(4410);
    QTRY_VERIFY(player->currentSlot->sound()->isFinished());
    // Only the reported case can wait for the finished state here; in the other one the tick below
    // has to finish the old track and start the next by itself.
    if (reported)
        QTRY_COMPARE(player->playbackState(), int(STATE_FINISHED));
    tick();
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    QCOMPARE(player->twPlay->filePathAt(0), wave(QStringLiteral("after.wav"), 300));
    // after.wav lasts 300 ms, so its remaining time reads 0:00; the display has to belong to it
    // and not to the track before.
    QVERIFY(player->findChild<QLabel *>(QStringLiteral("lbRemTime"))->text().startsWith(QStringLiteral("0:00")));
}

void TestPlayback::unplayableFilesSkippedThenError()
{
    makePlayer();
    // A folder with a music suffix exists on disk but cannot be opened as a sound, which sets it
    // apart from a missing file.
    QDir(files.path()).mkpath(QStringLiteral("folder \"x\".mp3"));
    QFile empty(files.filePath(QStringLiteral("leer ñ.mp3")));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    const QString missing = files.filePath(QStringLiteral("missing.mp3"));
    const QString emptyFile = files.filePath(QStringLiteral("leer ñ.mp3"));
    const QString folder = files.filePath(QStringLiteral("folder \"x\".mp3"));
    // Quotes and non-ASCII letters in the name must not keep a sound file from playing.
    const QString good = wave(QStringLiteral("good \"Señor\" 'n'.wav"), 300);
    // Play passes over the first two rows and reaches the good file. After it come a missing file,
    // a folder and two empty files, of which the last three make the run that stops the player.
    queue(missing);
    queue(emptyFile);
    queue(good);
    queue(missing);
    queue(folder);
    queue(emptyFile);
    queue(emptyFile);
    queue(wave(QStringLiteral("kept.wav"), 300));
    player->on_pbPlay_clicked();
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    QCOMPARE(player->twPlay->filePathAt(0), good);
    // The next track is tried ahead on the way; only its turn names it.
    tick(10);
    // The attempt to load ahead has to be over before the track ends, so that its failure is
    // behind the player when the turn comes.
    QTRY_VERIFY(!player->findChild<PreloadThread *>()->isBusy());
    playToEnd();
    tick();
    // Three in a row that are there but do not open: the player stops and
    // the rest stays queued. A track whose file is missing is no such
    // failure: it waits, marked, at the head of the queue for its file.
    QTRY_COMPARE(player->playbackState(), int(STATE_ERROR));
    // Each row named at its turn, in the red box that closes by itself; the
    // second missing one is passed over with the first.
    const QStringList named{missing, emptyFile, missing, folder, emptyFile, emptyFile};
    QStringList expected;
    for (const QString &path : named)
        expected << QStringLiteral("Cannot play %1").arg(path);
    // Order and number both count: a file that failed while being loaded ahead must not be named a
    // second time at its turn.
    QCOMPARE(flashTexts(), expected);
    // Of eight rows, the good one was played and the folder and three empty entries were dropped,
    // which leaves the two missing ones and kept.wav.
    QCOMPARE(player->twQueued->rowCount(), 3);
    for (const int row : {0, 1}) {
        QCOMPARE(player->twQueued->filePathAt(row), missing);
        QVERIFY(player->twQueued->isFileMissingAt(row));
    }
    QCOMPARE(player->twQueued->filePathAt(2), wave(QStringLiteral("kept.wav"), 300));
}

void TestPlayback::storedTrackOfAMissingFile_data()
{
    QTest::addColumn<bool>("backInTime");
    QTest::newRow("the file back before its turn plays") << true;
    QTest::newRow("the file still missing at its turn is skipped") << false;
}

// The music drive is mounted late: the stored queue keeps the track whose
// file is missing at the start, and stores it again.
void TestPlayback::storedTrackOfAMissingFile()
{
    QFETCH(bool, backInTime);
    const QString first = wave(QStringLiteral("first.wav"), 300);
    const QString late = wave(QStringLiteral("late \"drive\" ñ.wav"), 300);
    const QString last = wave(QStringLiteral("last.wav"), 300);
    // The elements of a braced list are evaluated in order, so the ids follow the order of the
    // files.
    const QStringList stored{QString::number(addTrack(first, 1)), QString::number(addTrack(late, 1)),
                             QString::number(addTrack(last, 1))};
    // The row and the rename below have to be in place before makePlayer, because the player loads
    // the stored queue while it is set up.
    TestLibrary::run(QStringLiteral("INSERT OR REPLACE INTO currqueue VALUES (0, ?)"), {stored.join(QLatin1Char(','))});
    QVERIFY(QFile::rename(late, late + QStringLiteral(".away")));
    makePlayer();
    QCOMPARE(player->twQueued->rowCount(), 3);
    QVERIFY(player->twQueued->isFileMissingAt(1));
    player->saveSettings();
    // Saving the settings stores the queue as well, and the missing track keeps its place in it.
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT content FROM currqueue")).toString(),
             stored.join(QLatin1Char(',')));

    player->on_pbPlay_clicked();
    QCOMPARE(player->twPlay->filePathAt(0), first);
    if (backInTime) {
        QVERIFY(QFile::rename(late + QStringLiteral(".away"), late));
        // Clears the mark before returning, so it can be checked without waiting. The first track
        // has left the queue, which makes the late one row 0.
        player->twQueued->checkMissingFiles();
        QVERIFY(!player->twQueued->isFileMissingAt(0));
    }
    tick(10);
    // The attempt to load the next track ahead must be finished, so that the end below meets a
    // settled player.
    QTRY_VERIFY(!player->findChild<PreloadThread *>()->isBusy());
    playToEnd();
    tick();
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    QCOMPARE(player->twPlay->filePathAt(0), backInTime ? late : last);
    // A file that came back in time is not reported, although it was missing at the start.
    QCOMPARE(flashTexts(), backInTime ? QStringList() : QStringList{QStringLiteral("Cannot play %1").arg(late)});
    if (backInTime)
        return;
    // Passed over, not thrown away: it stays queued and stored, and plays
    // once its file is back.
    QCOMPARE(player->twQueued->rowCount(), 1);
    QVERIFY(player->twQueued->isFileMissingAt(0));
    // The playing track is stored ahead of the queued ones, so with ids 1, 2 and 3 the text is
    // 3,2. No save is asked for here; passing the track over has already stored the new order.
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT content FROM currqueue")).toString(),
             stored[2] + QLatin1Char(',') + stored[1]);
    QVERIFY(QFile::rename(late + QStringLiteral(".away"), late));
    player->twQueued->checkMissingFiles();
    // Ends last.wav, after which the returned file is the sole row left to play.
    playToEnd();
    tick();
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    QCOMPARE(player->twPlay->filePathAt(0), late);
}

// A music drive not mounted yet at the start: Play names the first missing
// file and stops with every track kept, queued and stored. Once the files
// are back, Play plays the first.
void TestPlayback::everyStoredFileMissing()
{
    QStringList paths;
    QStringList stored;
    for (const char *name : {"one.wav", "two.wav", "three.wav", "four.wav"}) {
        paths << wave(QLatin1String(name), 300);
        stored << QString::number(addTrack(paths.last(), 1));
    }
    TestLibrary::run(QStringLiteral("INSERT OR REPLACE INTO currqueue VALUES (0, ?)"), {stored.join(QLatin1Char(','))});
    // as_const keeps the range loop from detaching the list.
    for (const QString &path : std::as_const(paths))
        QVERIFY(QFile::rename(path, path + QStringLiteral(".away")));
    makePlayer();
    QCOMPARE(player->twQueued->rowCount(), 4);

    player->on_pbPlay_clicked();
    // Missing files do not count as tracks that failed to open, so four of them end in the empty
    // state and not in the error state.
    QTRY_COMPARE(player->playbackState(), int(STATE_EMPTY));
    QVERIFY(player->twPlay->isEmpty());
    // One box for four missing files: the first is named and the others are passed over with it.
    QCOMPARE(flashTexts(), QStringList{QStringLiteral("Cannot play %1").arg(paths[0])});
    QCOMPARE(player->twQueued->rowCount(), 4);
    for (int row = 0; row < 4; ++row) {
        // Passing over the rows must not turn the queue round either: order and marks are as they
        // were loaded.
        QCOMPARE(player->twQueued->filePathAt(row), paths[row]);
        QVERIFY(player->twQueued->isFileMissingAt(row));
    }
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT content FROM currqueue")).toString(),
             stored.join(QLatin1Char(',')));

    for (const QString &path : std::as_const(paths))
        QVERIFY(QFile::rename(path + QStringLiteral(".away"), path));
    // The marks have to go before Play, which passes over rows that are still marked.
    player->twQueued->checkMissingFiles();
    player->on_pbPlay_clicked();
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    QCOMPARE(player->twPlay->filePathAt(0), paths[0]);
    // One of the four is on the play line now.
    QCOMPARE(player->twQueued->rowCount(), 3);
}

// ---- Real time -----------------------------------------------------------------------

void TestPlayback::eveningOnRealTimeOutput()
{
    // Has to be set before makePlayer, since the factory reads it when it builds the output.
    realTime = true;
    makePlayer();
    for (const char *name : {"e1.wav", "e2.wav", "e3.wav"})
        queue(wave(QLatin1String(name), 1500));
    QSignalSpy started(player->twPlay, &PlayTabLine::signal_playitemadded);
    // makePlayer stopped the timer; here the ticks have to come by themselves, as no test code
    // steps the sound or the player.
    player->playTimer->start();
    player->on_pbPlay_clicked();
    // Three tracks of 1.5 s take 4.5 s, so 10 s leave room for the hand-overs. The empty line is
    // asked for together with the state, so that a moment between two tracks does not pass for the
    // end.
    QTRY_VERIFY_WITH_TIMEOUT(player->playbackState() == STATE_EMPTY && player->twPlay->isEmpty(), 10000);
    QVERIFY(player->twQueued->isEmpty());
    // The last file is no longer held as playing once the evening is over.
    QVERIFY(!isFilePlaying(wave(QStringLiteral("e3.wav"), 1500)));
}

QTEST_MAIN(TestPlayback)
#include "tst_playback.moc"
