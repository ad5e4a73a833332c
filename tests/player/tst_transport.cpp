/*
 * Drives a Player through queueing, playing, blending, seeking and undo, with every source of time
 * in the test's hands. makePlayer() builds the player and setUp() brings it to a named state; from
 * there output->step() moves the sound, timetick() the player's states and volumeKnob->animate()
 * the fade. States are mostly awaited with QTRY_COMPARE, because they may settle only once the
 * event loop has run. Tone files live in one temporary directory for the whole run, while library,
 * settings and player are set up anew for each test.
 */
#include "audiofixtures.h"
#include "steppedengines.h"
#include "testlibrary.h"
#include "tonewav.h"

#include "frame/flashmessagebox.h"
#include "frame/globals.h"
#include "frame/musicinfopayload.h"
#include "frame/qnsettings.h"
#include "audio/nulloutput.h"
#include "audio/soundengine.h"
#include "player/historytable.h"
#include "player/ntablewidget.h"
#include "player/player.h"
#include "player/playtabline.h"
#include "player/viswidget.h"

#include <QDataStream>
#include <QFile>
#include <QHeaderView>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include <cmath>

// Tracks handed to the player and the transport buttons, on a stepped null
// output: the test says how far the sound plays and steps the tick itself.
class TestTransport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void threeRecordsIntoAnEmptyPlayer();
    void oneRecordWaitsForPlay();
    void stopMarkerIntoAnEmptyPlayer_data();
    void stopMarkerIntoAnEmptyPlayer();
    void damagedPayloads_data();
    void damagedPayloads();
    void twoThousandRecordsAtOnce();
    void transport_data();
    void transport();
    void playAfterStopFollowsTheStartRules_data();
    void playAfterStopFollowsTheStartRules();
    void videoNeverStartedExpectsNoEnd_data();
    void videoNeverStartedExpectsNoEnd();
    void nextDuringTheFadeRemovesTheFirstQueueRow();
    void blendGivesBackTheVolumeSetBeforeIt_data();
    void blendGivesBackTheVolumeSetBeforeIt();
    void trackLeavingByNextOrBlendClearsThePanel_data();
    void trackLeavingByNextOrBlendClearsThePanel();
    void pausedSoundEndedByTheEngineDoesNotFinish();
    void stopMarkerHaltsAndPlaySkipsIt();
    void seek_data();
    void seek();
    void pressOnTheWaveBarSeeks();
    void queuedFiles_data();
    void queuedFiles();
    void displayAnswers_data();
    void displayAnswers();
    void startOffsetForAQueueRow_data();
    void startOffsetForAQueueRow();
    void payloadWithAStartShowsTheSkipColumn();
    void queueAgain();
    void undoButton();
    void buttonsReachTheirSlotsOnce();

private:
    QString wave(const QString &name, int ms = 2000);
    void makePlayer();
    // The default id of -1 serves the tests that do not care about the library id.
    TrackItem track(const QString &path, int id = -1);
    QByteArray payloadOf(const QList<TrackItem> &tracks, QWidget *source = nullptr);
    void setUp(const QString &setup);
    QString queueTitle(int row) const;
    QPushButton *button(const char *name) const;
    void blendToTheNextTrack();
    void settleKnob();

    // A member of the test object, so the files written by one test are still there for the next.
    QTemporaryDir files;
    std::unique_ptr<TestLibrary> library;
    Player *player = nullptr;
    // Filled through the engine factory, so it may be used once makePlayer() has run; cleanup()
    // resets it without deleting it.
    NullOutput *output = nullptr;
};

void TestTransport::initTestCase()
{
    // A failure in initTestCase() makes Qt Test skip the test functions, which could not write
    // their files anyway.
    QVERIFY(files.isValid());
}

// Writes the file on the first call for a name and returns the existing one afterwards. The length
// therefore counts only on that first call, and calling again is a cheap way to get the same path
// for a comparison.
QString TestTransport::wave(const QString &name, int ms)
{
    const QString path = files.filePath(name);
    return QFile::exists(path) ? path : writeToneWav(path, ms);
}

void TestTransport::init()
{
    library = std::make_unique<TestLibrary>();
    QVERIFY(library->open());
    // The factory has to stand before makePlayer(), since the player gets its engine from it.
    Player::engineFactory = steppedEngines(output);
    appSettings->setValue(QStringLiteral("Player1/itpause"), 0);
    // Tests start without blending and with continuous play; those that blend switch
    // player->blendNext on themselves.
    appSettings->setValue(QStringLiteral("Player1/blendNext"), false);
    appSettings->setValue(QStringLiteral("Player1/continous"), true);
    blendType = 1;
    blendSpeed = 4;
}

void TestTransport::makePlayer()
{
    player = new Player(nullptr);
    player->init();
    // From here on a tick happens only where a test calls timetick(), so the states between two
    // ticks can be checked.
    player->playTimer->stop();
}

void TestTransport::cleanup()
{
    // The player goes first, while the library it stores its queue in is still open.
    delete player;
    player = nullptr;
    output = nullptr;
    Player::engineFactory = [](const QString &id) { return SoundEngine::create(id); };
    library.reset();
}

// The title is the file name without its last extension, which is what queueTitle() is compared
// with. The length is a fixed text and does not follow the length of the file.
TrackItem TestTransport::track(const QString &path, int id)
{
    TrackItem item;
    item.title = QFileInfo(path).completeBaseName();
    item.artist = QStringLiteral("Orquesta");
    item.filePath = path;
    item.length = QStringLiteral("2");
    item.trackId = id;
    return item;
}

// Packs the tracks as the bytes that queueTrack() takes. The source widget tells the player where
// they come from; it matters only in the stop marker test, the others leave it null.
QByteArray TestTransport::payloadOf(const QList<TrackItem> &tracks, QWidget *source)
{
    MusicInfoPayload payload;
    payload.setSource(source);
    for (const TrackItem &item : tracks)
        payload.append(item);
    return payload.toBytes();
}

// A row or cell that does not exist gives an empty string, so a wrong row count shows as a failed
// comparison and not as a crash.
QString TestTransport::queueTitle(int row) const
{
    const QTableWidgetItem *cell = player->twQueued->item(row, NTableWidget::TitleColumn);
    return cell ? cell->text() : QString();
}

// Looks the button up by its object name and returns null when there is none, so a renamed button
// breaks the tests that click it.
QPushButton *TestTransport::button(const char *name) const
{
    return player->findChild<QPushButton *>(QLatin1String(name));
}

// ---- Queueing a payload ---------------------------------------------------------------

void TestTransport::threeRecordsIntoAnEmptyPlayer()
{
    makePlayer();
    const QString first = wave(QStringLiteral("first.wav"));
    // The first record goes into the empty line and the other two into the queue.
    player->queueTrack(payloadOf({track(first, 7), track(wave(QStringLiteral("second.wav"))),
                                  track(wave(QStringLiteral("third.wav")))}));
    QCOMPARE(player->twPlay->filePathAt(0), first);
    QCOMPARE(player->currentSlot->path, first);
    QCOMPARE(player->currentSlot->id, 7);
    QTRY_COMPARE(player->playbackState(), int(STATE_STOPPED));
    // The track is known to the slot but its sound is not opened before Play, which is why later
    // tests treat a stopped line as having nothing loaded.
    QVERIFY(!player->currentSlot->hasSound());
    QCOMPARE(player->twQueued->rowCount(), 2);
    QCOMPARE(queueTitle(0), QStringLiteral("second"));

    // One entry takes back the two queued rows, not the line.
    const UndoHandler &undo = player->twQueued->undoHandler;
    QCOMPARE(undo.size(), 1);
    QCOMPARE(undo.items().first().type, int(UndoItem::OutsideDrop));
    player->undo_clicked();
    QCOMPARE(player->twQueued->rowCount(), 0);
    QCOMPARE(player->twPlay->filePathAt(0), first);
    QCOMPARE(undo.size(), 0);
}

void TestTransport::oneRecordWaitsForPlay()
{
    makePlayer();
    const QString only = wave(QStringLiteral("only.wav"));
    player->queueTrack(payloadOf({track(only)}));
    QCOMPARE(player->twPlay->filePathAt(0), only);
    QVERIFY(player->twQueued->isEmpty());
    // A tick alone must not start the track; that takes Play.
    player->timetick();
    QTRY_COMPARE(player->playbackState(), int(STATE_STOPPED));
    QVERIFY(!player->isPlaying());
    player->on_pbPlay_clicked();
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    QTRY_VERIFY(player->isPlaying());
    QCOMPARE(player->currentSlot->path, only);
}

void TestTransport::stopMarkerIntoAnEmptyPlayer_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("inLine");
    QTest::newRow("from the cortina panel: dropped") << "cortina" << false;
    QTest::newRow("from another list: stands in the line") << "list" << true;
    QTest::newRow("from a cortina panel that is gone") << "deleted" << true;
}

void TestTransport::stopMarkerIntoAnEmptyPlayer()
{
    // The source decides what becomes of a leading marker. From the registered cortina panel the
    // payload leaves nothing in the player, otherwise the marker takes the line and the track
    // behind it waits in the queue.
    QFETCH(QString, source);
    QFETCH(bool, inLine);
    makePlayer();
    QWidget cortina;
    QWidget list;
    player->setCortinaSource(&cortina);
    QByteArray bytes;
    const QList<TrackItem> tracks{TrackItem::stopMarker(NTableWidget::StopMarkerId),
                                  track(wave(QStringLiteral("after.wav")))};
    if (source == QLatin1String("deleted")) {
        // The payload is packed while the panel exists and queued after it is deleted, so the
        // player meets a source that no longer counts as the cortina panel.
        auto *gone = new QWidget;
        player->setCortinaSource(gone);
        bytes = payloadOf(tracks, gone);
        delete gone;
    } else {
        bytes = payloadOf(tracks, source == QLatin1String("cortina") ? &cortina : &list);
    }
    player->queueTrack(bytes);
    // trackIdAt(0) is -1 for an empty line.
    QCOMPARE(player->twPlay->trackIdAt(0), inLine ? int(NTableWidget::StopMarkerId) : -1);
    QCOMPARE(player->twQueued->rowCount(), inLine ? 1 : 0);
    if (!inLine)
        return;
    // Play passes over the marker.
    player->on_pbPlay_clicked();
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    QCOMPARE(player->currentSlot->path, wave(QStringLiteral("after.wav")));
}

void TestTransport::damagedPayloads_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("lineAndQueue");
    const QByteArray three = payloadOf({track(wave(QStringLiteral("a.wav"))), track(wave(QStringLiteral("b.wav"))),
                                        track(wave(QStringLiteral("c.wav")))});
    QByteArray countZero;
    {
        QDataStream out(&countZero, QIODevice::WriteOnly);
        // A payload begins with its record count as a 32-bit number; here that count is 0 and no
        // record follows.
        out << qint32(0) << quint32(0);
    }
    QByteArray countTooLarge = three;
    // QDataStream writes big-endian by default, so byte 3 is the lowest byte of the count: 3
    // becomes 200 while the data still holds three records.
    countTooLarge[3] = char(200);
    QTest::newRow("count 0") << countZero << 0;
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("foreign bytes") << QByteArray("text/uri-list file:///x.mp3") << 0;
    // Ten bytes less damage the last record only; the two complete ones before it are kept.
    QTest::newRow("cut in the third record") << three.left(three.size() - 10) << 2;
    QTest::newRow("count larger than its data") << countTooLarge << 3;
}

void TestTransport::damagedPayloads()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, lineAndQueue);
    makePlayer();
    player->queueTrack(bytes);
    // The line counts as one, so three good records are 1 in the line plus 2 queued.
    QCOMPARE(int(!player->twPlay->isEmpty()) + player->twQueued->rowCount(), lineAndQueue);
    for (int row = 0; row < player->twQueued->rowCount(); ++row)
        QVERIFY(!player->twQueued->filePathAt(row).isEmpty());
}

void TestTransport::twoThousandRecordsAtOnce()
{
    makePlayer();
    QList<TrackItem> tracks;
    // The ids run from 1 to 2000, so the stored queue can be checked by its ends and its commas.
    // The quotes and the umlaut in the paths have to come through unchanged.
    for (int i = 0; i < 2000; ++i)
        tracks.append(track(QStringLiteral("/music/Ünterwegs \"%1\".mp3").arg(i), i + 1));
    player->queueTrack(payloadOf(tracks));
    // The first record stands in the line, so the queue holds 1999 rows and its last row, 1998, is
    // the track numbered 1999.
    QCOMPARE(player->twQueued->rowCount(), 1999);
    QCOMPARE(player->twQueued->filePathAt(1998), QStringLiteral("/music/Ünterwegs \"1999\".mp3"));
    QCOMPARE(player->twQueued->undoHandler.size(), 1);
    const QString stored = TestLibrary::scalar(QStringLiteral("SELECT content FROM currqueue")).toString();
    // The line's track is stored first, then the queue.
    QCOMPARE(stored.count(QLatin1Char(',')), 1999);
    QVERIFY(stored.startsWith(QLatin1String("1,2,")));
    QVERIFY(stored.endsWith(QLatin1String(",2000")));
}

// ---- Transport ------------------------------------------------------------------------

// "empty", "line" (a track stopped in the line), "playing", "paused",
// "fading"; two more tracks queued except for "empty".
void TestTransport::setUp(const QString &setup)
{
    if (setup == QLatin1String("empty"))
        return;
    player->queueTrack(payloadOf({track(wave(QStringLiteral("one.wav"))), track(wave(QStringLiteral("two.wav"))),
                                  track(wave(QStringLiteral("three.wav")))}));
    if (setup == QLatin1String("line"))
        return;
    player->on_pbPlay_clicked();
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    // 4410 frames are 100 ms at 44100 Hz, the position that the pausing rows of transport()
    // expect.
    output->step(4410);
    // The same button that started the track pauses it.
    if (setup == QLatin1String("paused"))
        player->on_pbPlay_clicked();
    if (setup == QLatin1String("fading")) {
        // Next with blending asks for the fade, and the tick after it moves on to waiting for the
        // faded track.
        player->blendNext = true;
        player->on_pbNext_clicked();
        player->timetick();
    }
}

void TestTransport::transport_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("blend");
    QTest::addColumn<QString>("slot");
    QTest::addColumn<int>("state");
    // -1 no sound, 0 playing, 1 paused.
    QTest::addColumn<int>("paused");
    // -1: not checked.
    QTest::addColumn<int>("positionMs");
    QTest::addColumn<QString>("buttonText");
    QTest::newRow("Play on a stopped line starts it") << "line" << false << "play" << int(STATE_PLAYING) << 0 << 0 << "Pause";
    QTest::newRow("Play on nothing stays empty") << "empty" << false << "play" << int(STATE_EMPTY) << -1 << -1 << "Play";
    QTest::newRow("Play while playing pauses") << "playing" << false << "play" << int(STATE_PAUSED) << 1 << 100 << "Play";
    QTest::newRow("Play while paused resumes") << "paused" << false << "play" << int(STATE_PLAYING) << 0 << 100 << "Pause";
    // Stop does not drop the sound: it stays loaded, paused and back at 0.
    QTest::newRow("Stop keeps the sound at 0") << "playing" << false << "stop" << int(STATE_STOPPED) << 1 << 0 << "Play";
    QTest::newRow("Stop while paused") << "paused" << false << "stop" << int(STATE_STOPPED) << 1 << 0 << "Play";
    QTest::newRow("Stop on nothing") << "empty" << false << "stop" << int(STATE_EMPTY) << -1 << -1 << "Play";
    // Next drops the sound at once and leaves the start of the following track to a later tick, so
    // the button still reads Pause.
    QTest::newRow("Next without blend drops the sound") << "playing" << false << "next" << int(STATE_STARTNEXTWOWAIT) << -1 << -1 << "Pause";
    QTest::newRow("Next with blend starts the fade") << "playing" << true << "next" << int(STATE_STARTNEXTBLEND) << 0 << -1 << "Pause";
    // A stopped line has no sound that could fade, so the result is the same as without blending.
    QTest::newRow("Next with blend, nothing loaded") << "line" << true << "next" << int(STATE_STARTNEXTWOWAIT) << -1 << -1 << "Play";
}

void TestTransport::transport()
{
    QFETCH(QString, setup);
    QFETCH(bool, blend);
    QFETCH(QString, slot);
    QFETCH(int, state);
    QFETCH(int, paused);
    QFETCH(int, positionMs);
    QFETCH(QString, buttonText);
    makePlayer();
    setUp(setup);
    player->blendNext = blend;
    QTest::mouseClick(button(slot == QLatin1String("play") ? "pbPlay" : slot == QLatin1String("stop") ? "pbStop" : "pbNext"),
                      Qt::LeftButton);
    QTRY_COMPARE(player->playbackState(), state);
    const SoundPtr sound = player->currentSlot->sound();
    QCOMPARE(sound ? int(sound->isPaused()) : -1, paused);
    // A row with a position must also expect a sound: the comparison above ends the test before a
    // missing sound could be used here.
    if (positionMs >= 0)
        QCOMPARE(sound->position(), qint64(positionMs));
    QCOMPARE(button("pbPlay")->text(), buttonText);
}

// A stopped sound waits at 0; Play moves it to the start cell only with the
// lead-in skipping switched on.
void TestTransport::playAfterStopFollowsTheStartRules_data()
{
    QTest::addColumn<int>("calcSkip");
    QTest::addColumn<int>("positionMs");
    QTest::newRow("skipping off: from 0") << 0 << 0;
    QTest::newRow("skipping on: from the start cell") << 1 << 1000;
}

void TestTransport::playAfterStopFollowsTheStartRules()
{
    QFETCH(int, calcSkip);
    QFETCH(int, positionMs);
    makePlayer();
    player->calcSkip = calcSkip;
    TrackItem late = track(wave(QStringLiteral("late.wav")));
    // The start cell of one second is 1000 ms. The first Play goes there in both rows; they differ
    // only in the Play after Stop.
    late.startOffset = 1;
    player->queueTrack(payloadOf({late}));
    player->on_pbPlay_clicked();
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    QCOMPARE(player->currentSlot->sound()->position(), qint64(1000));
    // Moves the sound on by 100 ms, so that finding it at 0 after Stop proves a real jump back.
    output->step(4410);
    player->on_pbStop_clicked();
    QCOMPARE(player->currentSlot->sound()->position(), qint64(0));
    player->on_pbPlay_clicked();
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    QCOMPARE(player->currentSlot->sound()->position(), qint64(positionMs));
}

void TestTransport::videoNeverStartedExpectsNoEnd_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<int>("state");
    QTest::newRow("Stop") << "stop" << int(STATE_STOPPED);
    QTest::newRow("Next") << "next" << int(STATE_STARTNEXTWOWAIT);
}

void TestTransport::videoNeverStartedExpectsNoEnd()
{
    QFETCH(QString, slot);
    QFETCH(int, state);
    makePlayer();
    // The file is never written; the player takes the track for a video all the same, and nothing
    // has to be played for this test.
    player->queueTrack(payloadOf({track(files.filePath(QStringLiteral("Milonga clip.mp4")))}));
    QVERIFY(player->currentSlot->isVideo);
    QVERIFY(!player->videoStoppedByUser);
    if (slot == QLatin1String("stop"))
        player->on_pbStop_clicked();
    else
        player->on_pbNext_clicked();
    // Only a video that ran reports an end after the stop (the link's own
    // tests show that case).
    QVERIFY(!player->videoStoppedByUser);
    QTRY_COMPARE(player->playbackState(), state);
}

void TestTransport::nextDuringTheFadeRemovesTheFirstQueueRow()
{
    makePlayer();
    setUp(QStringLiteral("fading"));
    QTRY_COMPARE(player->playbackState(), int(STATE_WAITBLENDEDOFF));
    QCOMPARE(player->twQueued->rowCount(), 2);
    // Next during a fade does not cut the fade short. It takes the first waiting track out of the
    // queue, so that \"three\" follows, and undo puts \"two\" back in front.
    player->on_pbNext_clicked();
    QTRY_COMPARE(player->playbackState(), int(STATE_WAITBLENDEDOFF));
    QCOMPARE(player->twQueued->rowCount(), 1);
    QCOMPARE(queueTitle(0), QStringLiteral("three"));
    player->undo_clicked();
    QCOMPARE(player->twQueued->rowCount(), 2);
    QCOMPARE(queueTitle(0), QStringLiteral("two"));
}

void TestTransport::settleKnob()
{
    // The knob moves in small steps, so it is animated often enough to arrive; further steps at
    // its goal change nothing the tests look at.
    for (int i = 0; i < 3000; ++i)
        player->volumeKnob->animate();
}

// The knob steps as the panel's timer would, until the faded track has
// left and the next one plays with the knob back up.
void TestTransport::blendToTheNextTrack()
{
    player->blendNext = true;
    player->on_pbNext_clicked();
    player->timetick();
    // The limit turns a fade that never ends into a failed wait below, where an open loop would
    // hang the run.
    for (int i = 0; i < 3000 && player->playbackState() == STATE_WAITBLENDEDOFF; ++i) {
        player->volumeKnob->animate();
        player->timetick();
    }
    QTRY_COMPARE(player->playbackState(), int(STATE_STARTNEXTWOWAIT));
    // The following track starts on the tick after the faded one has left.
    player->timetick();
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    settleKnob();
}

void TestTransport::blendGivesBackTheVolumeSetBeforeIt_data()
{
    QTest::addColumn<bool>("keys");
    QTest::newRow("the mini slider") << false;
    QTest::newRow("three volume-down keys") << true;
}

// Each blend gives back the volume from just before it: one set between two
// blends is where the second brings the knob back to, not the first's.
void TestTransport::blendGivesBackTheVolumeSetBeforeIt()
{
    QFETCH(bool, keys);
    // Set before makePlayer(), so the first blend begins and ends at full volume.
    appSettings->setValue(QStringLiteral("Player1/volume"), 1.0);
    makePlayer();
    settleKnob();
    setUp(QStringLiteral("playing"));
    blendToTheNextTrack();
    QCOMPARE(player->volumeKnob->reportedValue(), 1.0f);

    // Both rows end in a slider value, and that value is the yardstick for the knob, whichever way
    // it was changed.
    auto *slider = player->findChild<QSlider *>(QStringLiteral("volumeSlider"));
    if (keys) {
        player->keysEnabled = true;
        for (int i = 0; i < 3; ++i) {
            QKeyEvent down(QEvent::KeyPress, Qt::Key_VolumeDown, Qt::NoModifier);
            QVERIFY(player->handleKeyEvent(&down));
        }
        QCOMPARE(slider->value(), 39);
    } else {
        slider->setValue(49);
    }
    settleKnob();
    // The knob reports a fraction of full volume, so the slider value is divided by its maximum
    // before comparing.
    const float chosen = float(slider->value()) / float(slider->maximum());
    // The knob has to reach the new volume before the second blend starts, otherwise that blend
    // would begin from a value on the way. The tolerance allows for its last small step.
    QCOMPARE_LE(std::abs(player->volumeKnob->reportedValue() - chosen), 0.001f);

    blendToTheNextTrack();
    QCOMPARE_LE(std::abs(player->volumeKnob->reportedValue() - chosen), 0.001f);
    // The new track must carry the chosen volume too, not just the knob.
    QCOMPARE_LE(std::abs(player->currentSlot->volume - chosen), 0.001);
}

void TestTransport::trackLeavingByNextOrBlendClearsThePanel_data()
{
    QTest::addColumn<bool>("blend");
    QTest::newRow("Next") << false;
    QTest::newRow("blend") << true;
}

// The last track leaves by Next or by a blend: neither its waveform nor its
// cover stays on the panel.
void TestTransport::trackLeavingByNextOrBlendClearsThePanel()
{
    QFETCH(bool, blend);
    makePlayer();
    player->queueTrack(payloadOf({track(wave(QStringLiteral("last.wav")))}));
    QTRY_VERIFY(player->currentSlot->skipEndMs != -1);
    player->on_pbPlay_clicked();
    // The waveform has to be there first; without this wait the flat bar at the end would prove
    // nothing.
    QTRY_VERIFY(!player->visWidget->waveBar.isFlat());
    // The tone file brings no cover of its own, so a plain red one is put on the panel to be
    // cleared.
    QPixmap cover(100, 100);
    cover.fill(Qt::red);
    player->visWidget->setCoverImage(&cover, QSize(100, 100));
    QVERIFY(player->visWidget->trackCover.visible);
    player->blendNext = blend;
    player->on_pbNext_clicked();
    // One loop serves both rows: the blend needs the knob to move, plain Next needs just the
    // ticks. It stops at the empty player or after 3000 rounds.
    for (int i = 0; i < 3000 && player->playbackState() != STATE_EMPTY; ++i) {
        player->volumeKnob->animate();
        player->timetick();
    }
    QTRY_COMPARE(player->playbackState(), int(STATE_EMPTY));
    QVERIFY(player->visWidget->waveBar.isFlat());
    QVERIFY(!player->visWidget->trackCover.visible);
}

void TestTransport::pausedSoundEndedByTheEngineDoesNotFinish()
{
    makePlayer();
    setUp(QStringLiteral("paused"));
    // Stops the sound behind the player's back. Such an end must not pass for a track that has run
    // out, or the tick would move on to the next one while the user has paused.
    player->currentSlot->sound()->stop();
    QTRY_COMPARE(player->playbackState(), int(STATE_PAUSED));
    player->timetick();
    QTRY_COMPARE(player->playbackState(), int(STATE_PAUSED));
    QCOMPARE(player->twPlay->filePathAt(0), wave(QStringLiteral("one.wav")));
}

void TestTransport::stopMarkerHaltsAndPlaySkipsIt()
{
    makePlayer();
    player->queueTrack(payloadOf({track(wave(QStringLiteral("before.wav"), 300)),
                                  TrackItem::stopMarker(NTableWidget::StopMarkerId),
                                  track(wave(QStringLiteral("after.wav"), 300))}));
    player->on_pbPlay_clicked();
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    // One second is more than the 300 ms of the track, so the sound runs out and the player
    // reports it as finished.
    output->step(44100);
    QTRY_COMPARE(player->playbackState(), int(STATE_FINISHED));
    player->timetick();
    // The tick brings the marker into the line, and with it the player comes to rest although
    // another track is queued.
    QTRY_COMPARE(player->playbackState(), int(STATE_EMPTY));
    QCOMPARE(player->twPlay->trackIdAt(0), int(NTableWidget::StopMarkerId));
    // Further ticks must not step over the marker; only Play does.
    for (int i = 0; i < 5; ++i)
        player->timetick();
    QVERIFY(!player->isPlaying());
    player->on_pbPlay_clicked();
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    QCOMPARE(player->twPlay->filePathAt(0), wave(QStringLiteral("after.wav"), 300));
    QVERIFY(player->twQueued->isEmpty());
}

void TestTransport::seek_data()
{
    QTest::addColumn<float>("fraction");
    QTest::addColumn<int>("positionMs");
    // The position is fraction * 2000 ms, the length of the track. Values outside 0 to 1 end at
    // the nearer end, so 1.7 gives 2000, and one that is not a number goes to 0.
    QTest::newRow("half way") << 0.5f << 1000;
    QTest::newRow("the start") << 0.0f << 0;
    QTest::newRow("before the start") << -0.3f << 0;
    QTest::newRow("past the end") << 1.7f << 2000;
    QTest::newRow("not a number") << std::nanf("") << 0;
}

void TestTransport::seek()
{
    QFETCH(float, fraction);
    QFETCH(int, positionMs);
    makePlayer();
    // Without a sound nothing moves.
    player->progressBar_Clicked(fraction);
    setUp(QStringLiteral("playing"));
    player->progressBar_Clicked(fraction);
    QCOMPARE(player->currentSlot->sound()->position(), qint64(positionMs));
    // A click on the wave bar reaches the same jump.
    player->currentSlot->sound()->setPosition(300);
    emit player->visWidget->waveBar.signal_wbPosChanged(fraction);
    QCOMPARE(player->currentSlot->sound()->position(), qint64(positionMs));
}

// The panel's bar seeks the playing sound: the middle of the bar is half
// way through the two-second track.
void TestTransport::pressOnTheWaveBarSeeks()
{
    makePlayer();
    setUp(QStringLiteral("playing"));
    VisWidget *panel = player->visWidget;
    // With a width of 400, x = 200 is the middle. The instruments are laid out again for the new
    // size before the press, as the point has to lie on the bar.
    panel->resize(400, 140);
    panel->rebuildInstruments();
    // The panel learns the position through the tick; the press is sent after that is confirmed.
    player->timetick();
    QVERIFY(panel->isPositionKnown());
    const QPointF middle(200, 120);
    QMouseEvent press(QEvent::MouseButtonPress, middle, panel->mapToGlobal(middle), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // sendEvent() delivers at once and does not take ownership, so the event may live on the stack
    // and the position can be checked right away.
    QCoreApplication::sendEvent(panel, &press);
    QCOMPARE(player->currentSlot->sound()->position(), qint64(1000));
}

// ---- Files by name --------------------------------------------------------------------

void TestTransport::queuedFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("plays");
    QTest::newRow("tagged") << "tagged" << AudioFixtures::byName(QStringLiteral("tango.mp3")).title << true;
    // Without tags the title is the file name without its extension, quotes and umlaut included.
    QTest::newRow("untagged, odd name") << "untagged" << QStringLiteral("Ünterwegs \"live\" 'x'") << true;
    QTest::newRow("missing") << "missing" << QString() << false;
    QTest::newRow("not audio") << "text" << QString() << false;
}

void TestTransport::queuedFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QFETCH(bool, plays);
    makePlayer();
    QString path;
    if (kind == QLatin1String("tagged")) {
        path = AudioFixtures::path(QStringLiteral("tango.mp3"));
    } else if (kind == QLatin1String("untagged")) {
        path = wave(QStringLiteral("Ünterwegs \"live\" 'x'.wav"));
    } else if (kind == QLatin1String("missing")) {
        path = files.filePath(QStringLiteral("gone.mp3"));
    } else {
        path = files.filePath(QStringLiteral("notes.mp3"));
        QFile text(path);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a sound at all\n");
    }
    player->queueFile(path);
    // Queued at once, started once the event loop runs. A missing file stays
    // queued, marked, for its file to come.
    QCOMPARE(player->twQueued->filePathAt(0), path);
    QVERIFY(!player->isPlaying());
    // Either outcome ends the wait: the track plays or the player shows its message.
    QTRY_VERIFY(player->isPlaying() || player->findChild<FlashMessageBox *>());
    const bool missing = kind == QLatin1String("missing");
    // A missing file keeps its row, but one that exists and is not audio is taken out of the
    // queue.
    QCOMPARE(player->twQueued->rowCount(), missing ? 1 : 0);
    QCOMPARE(player->twQueued->isFileMissingAt(0), missing);
    QCOMPARE(player->isPlaying(), plays);
    QTRY_COMPARE(player->playbackState(), int(plays ? STATE_PLAYING : STATE_EMPTY));
    if (plays) {
        QCOMPARE(player->twPlay->item(0, NTableWidget::TitleColumn)->text(), title);
        QCOMPARE(player->currentSlot->path, path);
    } else {
        QVERIFY(player->twPlay->isEmpty());
        QVERIFY(player->findChild<FlashMessageBox *>());
    }
    // A second file joins the queue behind a playing one, or starts.
    const QString later = wave(QStringLiteral("later.wav"));
    player->queueFile(later);
    QTRY_VERIFY(player->isPlaying());
    QCoreApplication::processEvents();
    QCOMPARE(player->currentSlot->path, plays ? path : later);
    // A playing track leaves the second file waiting, and a missing one still holds its row while
    // the second plays. After the text file the queue is empty, and filePathAt(0) then gives an
    // empty string.
    QCOMPARE(player->twQueued->rowCount(), plays || missing ? 1 : 0);
    QCOMPARE(player->twQueued->filePathAt(0), plays ? later : missing ? path : QString());
}

// ---- What the outside display asks ----------------------------------------------------

void TestTransport::displayAnswers_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("title");
    QTest::newRow("empty") << "empty" << 0 << QString();
    QTest::newRow("stopped line") << "line" << 2 << "one";
    // The track in the line counts only while it plays: 1 + 2 queued is 3, stopped or paused it is
    // 2.
    QTest::newRow("playing") << "playing" << 3 << "one";
    QTest::newRow("paused") << "paused" << 2 << "one";
}

void TestTransport::displayAnswers()
{
    QFETCH(QString, setup);
    QFETCH(int, length);
    QFETCH(QString, title);
    makePlayer();
    setUp(setup);
    QCOMPARE(player->queueLength(), length);
    // currentTitle() answers by its return value and must leave the text alone when there is no
    // title; this start value shows whether it did.
    QString text = QStringLiteral("unchanged");
    QCOMPARE(player->currentTitle(text), !title.isEmpty());
    QCOMPARE(text, title.isEmpty() ? QStringLiteral("unchanged") : title);

    const bool filled = setup != QLatin1String("empty");
    const QStringList names{QStringLiteral("one.wav"), QStringLiteral("two.wav"), QStringLiteral("three.wav")};
    for (int index = -1; index <= 4; ++index) {
        QString path;
        // Index 0 is the line and 1 and 2 are the queue, whether or not the line plays. The loop
        // also asks one below and two above that range.
        const bool known = filled && index >= 0 && index <= 2;
        QCOMPARE(player->filePathAtIndex(path, index), known);
        if (known)
            QCOMPARE(path, wave(names[index]));
    }
}

// ---- Start offsets and columns --------------------------------------------------------

void TestTransport::startOffsetForAQueueRow_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<bool>("shown");
    QTest::newRow("row 0, 95 s") << 0 << 95 << "95" << true;
    QTest::newRow("row 0, 0 s") << 0 << 0 << "0" << false;
    QTest::newRow("row 0, below 0") << 0 << -20 << "0" << false;
    // The queue holds rows 0 and 1, so 2 is the first row that does not exist.
    QTest::newRow("a row past the queue") << 2 << 95 << "0" << false;
    QTest::newRow("row -1") << -1 << 95 << "0" << false;
}

void TestTransport::startOffsetForAQueueRow()
{
    QFETCH(int, row);
    QFETCH(int, seconds);
    QFETCH(QString, cell);
    QFETCH(bool, shown);
    makePlayer();
    setUp(QStringLiteral("line"));
    player->setSkipForQueueIndex(row, seconds);
    QCOMPARE(player->twQueued->item(0, NTableWidget::SkipColumn)->text(), cell);
    QCOMPARE(player->twQueued->item(1, NTableWidget::SkipColumn)->text(), QStringLiteral("0"));
    // The casts give the list a single element type. The column is shown or hidden in the three
    // tables together, even though just one row has changed.
    for (NTableWidget *table : {static_cast<NTableWidget *>(player->twDone), static_cast<NTableWidget *>(player->twPlay),
                                 player->twQueued}) {
        QCOMPARE(table->isColumnHidden(NTableWidget::SkipColumn), !shown);
        // When shown, the column moves to second place; when hidden, it stands at its own index
        // again.
        QCOMPARE(table->horizontalHeader()->visualIndex(NTableWidget::SkipColumn), shown ? 1 : int(NTableWidget::SkipColumn));
    }
}

void TestTransport::payloadWithAStartShowsTheSkipColumn()
{
    makePlayer();
    player->queueTrack(payloadOf({track(wave(QStringLiteral("one.wav")))}));
    QVERIFY(player->twDone->isColumnHidden(NTableWidget::SkipColumn));
    TrackItem late = track(wave(QStringLiteral("two.wav")));
    late.startOffset = 95;
    // The line is taken, so this track goes to the queue, and its offset alone brings up the
    // column in the history as well.
    player->queueTrack(payloadOf({late}));
    QCOMPARE(player->twQueued->item(0, NTableWidget::SkipColumn)->text(), QStringLiteral("95"));
    QVERIFY(!player->twQueued->isColumnHidden(NTableWidget::SkipColumn));
    QCOMPARE(player->twDone->horizontalHeader()->visualIndex(NTableWidget::SkipColumn), 1);
    QCOMPARE(player->twQueued->horizontalHeader()->visualIndex(NTableWidget::SkipColumn), 1);
}

// ---- History and undo -----------------------------------------------------------------

void TestTransport::queueAgain()
{
    makePlayer();
    player->queueTrack(payloadOf({track(wave(QStringLiteral("line.wav"))), track(wave(QStringLiteral("h0.wav"))),
                                  track(wave(QStringLiteral("h1.wav"))), track(wave(QStringLiteral("q1.wav"))),
                                  track(wave(QStringLiteral("q2.wav")))}));
    // Moves h0 and h1 from the queue to the history, in that order; q1 and q2 stay queued.
    for (int i = 0; i < 2; ++i)
        player->twDone->addRow(player->twQueued->takeRow(0));
    QCOMPARE(player->twDone->filePathAt(0), wave(QStringLiteral("h0.wav")));
    // Removing q1 leaves an undo entry, which is the one the end of the test relies on.
    player->twQueued->removeRow(0);

    // Rows are queued in the order given, repeats included, while 7 and -1 do not exist and are
    // passed over. Behind q2 that makes h1, h0, h1.
    player->requeueHistoryRows({1, 0, 7, -1, 1});
    QCOMPARE(player->twQueued->rowCount(), 4);
    QCOMPARE(player->twQueued->filePathAt(1), wave(QStringLiteral("h1.wav")));
    QCOMPARE(player->twQueued->filePathAt(2), wave(QStringLiteral("h0.wav")));
    QCOMPARE(player->twQueued->filePathAt(3), wave(QStringLiteral("h1.wav")));
    QCOMPARE(player->twQueued->item(3, NTableWidget::IconColumn)->text(), QStringLiteral("4"));
    // The history keeps its rows; queueing again copies them.
    QCOMPARE(player->twDone->rowCount(), 2);
    // The older removal still brings back its own track, at its place.
    player->undo_clicked();
    QCOMPARE(player->twQueued->rowCount(), 5);
    QCOMPARE(player->twQueued->filePathAt(0), wave(QStringLiteral("q1.wav")));
}

void TestTransport::undoButton()
{
    makePlayer();
    QPushButton *undo = button("pbUndo");
    QVERIFY(undo);
    QVERIFY(!undo->isEnabled());
    setUp(QStringLiteral("line"));
    // Queueing three tracks into an empty player leaves one entry, for the two that went to the
    // queue, so a single undo uses it up.
    QVERIFY(undo->isEnabled());
    QTest::mouseClick(undo, Qt::LeftButton);
    QVERIFY(player->twQueued->isEmpty());
    QVERIFY(!undo->isEnabled());
    // The stored queue follows the undo: only the line's track is left.
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT content FROM currqueue")).toString(),
             QString::number(player->twPlay->trackIdAt(0)));
}

// Each button is connected by its name exactly once: a second connection
// would pause right after starting.
void TestTransport::buttonsReachTheirSlotsOnce()
{
    makePlayer();
    setUp(QStringLiteral("line"));
    QTest::mouseClick(button("pbPlay"), Qt::LeftButton);
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    QTest::mouseClick(button("pbCont"), Qt::LeftButton);
    // init() sets continuous play on, so one click must switch it off; a doubled connection would
    // switch it straight back.
    QVERIFY(!player->continuous);
    QCOMPARE(button("pbCont")->text(), QStringLiteral("Single"));
    QTest::mouseClick(button("pbNext"), Qt::LeftButton);
    QTRY_COMPARE(player->playbackState(), int(STATE_STARTNEXTWOWAIT));
    // Next has only asked for the change; the tick loads the following track, also with continuous
    // play off.
    player->timetick();
    QCOMPARE(player->currentSlot->path, wave(QStringLiteral("two.wav")));
    QTest::mouseClick(button("pbStop"), Qt::LeftButton);
    QTRY_COMPARE(player->playbackState(), int(STATE_STOPPED));
}

QTEST_MAIN(TestTransport)
#include "tst_transport.moc"
