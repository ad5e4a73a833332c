#include "eveningtick.h"
#include "steppedplayer.h"
#include "tonewav.h"

#include "frame/flashmessagebox.h"
#include "frame/globals.h"
#include "audio/nulloutput.h"
#include "player/ntablewidget.h"
#include "player/player.h"
#include "player/playtabline.h"
#include "player/viswidget.h"
#include "player/wavescan.h"

#include <QFileInfo>
#include <QLabel>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// The scan wired into the running player on a stepped null output: tracks
// start where their sound begins and hand over where their silent tail
// begins, however they reached the play line; the scan's loudness sets the
// automatic gain; the panel's scans report only to the track they were for.
// Tone files are written here (no outside tools: this also runs under
// ThreadSanitizer).
class TestSilenceSkip : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startsAtSoundAndEndsAtTail_data();
    void startsAtSoundAndEndsAtTail();
    void automaticGain_data();
    void automaticGain();
    void failedScanNamedOnceWhilePlaying();
    void panelScanReportsToItsOwnTrack();
    void trackQueuedWhileThePanelStillScans();
    void aWaitingStartIsTakenBack_data();
    void aWaitingStartIsTakenBack();
    void startAfterALongIntroKeepsTheEveningGoing_data();
    void startAfterALongIntroKeepsTheEveningGoing();

private:
    QString wave(const QString &name, int toneMs, int leadMs = 0, int tailMs = 0, int amplitude = 8000);
    void makePlayer();

    QTemporaryDir files;
    std::unique_ptr<SteppedPlayer> stepped;
    Player *player = nullptr;
};

// 1.5 s of silence, 3 s of tone, 2 s of silence: the sound begins at 1500
// and ends at 4500, to the millisecond.
constexpr int leadInMs = 1500;
constexpr int tailStartMs = 4500;

void TestSilenceSkip::initTestCase()
{
    QVERIFY(files.isValid());
}

QString TestSilenceSkip::wave(const QString &name, int toneMs, int leadMs, int tailMs, int amplitude)
{
    const QString path = files.filePath(name);
    return QFileInfo::exists(path) ? path : writeToneWav(path, toneMs, leadMs, tailMs, amplitude);
}

void TestSilenceSkip::init()
{
    stepped = std::make_unique<SteppedPlayer>();
    QVERIFY(stepped->libraryIsOpen());
    silenceThreshold = silenceThresholdForLevel(-50);
    speedControlEnabled = false;
}

void TestSilenceSkip::makePlayer()
{
    player = stepped->make();
    player->calcSkip = 3;
}

void TestSilenceSkip::cleanup()
{
    player = nullptr;
    stepped.reset();
}

void TestSilenceSkip::startsAtSoundAndEndsAtTail_data()
{
    QTest::addColumn<QString>("route");
    // The queue's next track opened and scanned ahead on the preload thread.
    QTest::newRow("preloaded") << QStringLiteral("preloaded");
    // Opened at the hand-over: the start waits for the panel's scan.
    QTest::newRow("opened at the hand-over") << QStringLiteral("handover");
    // Queued into an empty player, scanned on the preload thread, and Play
    // pressed at once: Play waits for the lead-in.
    QTest::newRow("Play at once after queueing") << QStringLiteral("playAtOnce");
    QTest::newRow("Play after the scan") << QStringLiteral("playLater");
}

void TestSilenceSkip::startsAtSoundAndEndsAtTail()
{
    QFETCH(QString, route);
    makePlayer();
    const QString first = wave(QStringLiteral("first.wav"), 300);
    const QString track = wave(QStringLiteral("silences.wav"), 3000, 1500, 2000);
    if (route.startsWith(QLatin1String("play"))) {
        stepped->queueIntoEmptyPlayer(track);
        QTRY_COMPARE(player->playbackState(), int(STATE_STOPPED));
        if (route == QLatin1String("playLater"))
            QTRY_COMPARE(player->currentSlot->skipEndMs, tailStartMs);
        player->on_pbPlay_clicked();
    } else {
        stepped->queue(first);
        stepped->queue(track);
        player->on_pbPlay_clicked();
        QCOMPARE(player->twPlay->filePathAt(0), first);
        // Its start waits for the panel's scan to find where it begins.
        QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
        if (route == QLatin1String("preloaded")) {
            player->preloadNext();
            QTRY_VERIFY(player->spareSlot->hasSound());
            QCOMPARE(player->spareSlot->skipStartMs, leadInMs);
            QCOMPARE(player->spareSlot->skipEndMs, tailStartMs);
        }
        stepped->output()->step(int(player->currentSlot->length() * 44100 / 1000) + 4410);
        QTRY_COMPARE(player->playbackState(), int(STATE_FINISHED));
        player->timetick();
    }
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    QCOMPARE(player->twPlay->filePathAt(0), track);
    QCOMPARE(player->currentSlot->position(), qint64(leadInMs));
    QTRY_COMPARE(player->currentSlot->skipEndMs, tailStartMs);
    QVERIFY(player->currentSlot->scanOk);
    QVERIFY(!player->visWidget->waveBar.isFlat());
    // The scan mark is dark again once no scan runs.
    QTRY_COMPARE(player->findChild<QLabel *>(QStringLiteral("lb_marker"))->styleSheet(),
                 QStringLiteral("background-color: rgb(0,0,0)"));

    // The silent tail is not played: the track hands over where it begins.
    stepped->stepTo(tailStartMs - 300);
    player->timetick();
    QCOMPARE(player->twPlay->filePathAt(0), track);
    stepped->stepTo(tailStartMs);
    player->timetick();
    QVERIFY(player->twPlay->filePathAt(0).isEmpty());
    QTRY_COMPARE(player->playbackState(), int(STATE_EMPTY));
}

void TestSilenceSkip::automaticGain_data()
{
    QTest::addColumn<int>("amplitude");
    QTest::addColumn<bool>("agc");
    QTest::addColumn<int>("gainDb");
    // A sine of amplitude A has the RMS A / √2; the gain is
    // -20 log10(RMS / 23170) - 12, cut to whole dB.
    QTest::newRow("quiet track raised") << 2000 << true << 12;
    QTest::newRow("loud track lowered") << 32000 << true << -11;
    QTest::newRow("near silence held at the box's top") << 30 << true << 30;
    QTest::newRow("automatic gain off") << 2000 << false << 0;
}

void TestSilenceSkip::automaticGain()
{
    QFETCH(int, amplitude);
    QFETCH(bool, agc);
    QFETCH(int, gainDb);
    makePlayer();
    player->calcSkip = 0;
    player->agcOn = agc;
    player->on_pbCompressor_clicked(true);
    const QString track = wave(QStringLiteral("gain%1.wav").arg(amplitude), 2000, 0, 0, amplitude);
    stepped->queue(track);
    player->on_pbPlay_clicked();
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    QTRY_VERIFY(player->currentSlot->waveform());
    QTRY_COMPARE(player->currentGainBox->value(), gainDb);
    QCOMPARE(player->currentSlot->gainDb, gainDb);
    QCOMPARE(player->compressorGain, float(gainDb) + player->baseGain);
}

// Shorter than one block: the engine plays it, the scan cannot read it.
void TestSilenceSkip::failedScanNamedOnceWhilePlaying()
{
    makePlayer();
    const QString track = wave(QStringLiteral("tiny.wav"), 60);
    stepped->queue(track);
    player->on_pbPlay_clicked();
    // The start waits for the scan's end; the box comes with a playing tick.
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    QTRY_VERIFY(!player->currentSlot->scanOk);
    player->timetick();
    player->timetick();
    const QList<FlashMessageBox *> boxes = player->findChildren<FlashMessageBox *>();
    QCOMPARE(boxes.size(), 1);
    const QString text = boxes.first()->findChild<QLabel *>(QStringLiteral("label"))->text();
    QCOMPARE(text, WaveScan::failureMessage(track));
    QCOMPARE(player->currentSlot->skipEndMs, -1);
}

// A new load stops the running scan, whose track stays unscanned; a track
// that took another file meanwhile gets nothing of the old file's scan.
void TestSilenceSkip::panelScanReportsToItsOwnTrack()
{
    VisWidget panel(nullptr);
    const QString longTrack = wave(QStringLiteral("long.wav"), 120000, 700);
    const QString shortTrack = wave(QStringLiteral("short.wav"), 1000, 400);
    PlayTrack first;
    PlayTrack second;
    first.path = longTrack;
    second.path = shortTrack;
    panel.loadTrack(longTrack, &first);
    panel.loadTrack(shortTrack, &second);
    QTRY_COMPARE(second.skipEndMs, 1400);
    QCOMPARE(second.skipStartMs, 400);
    QVERIFY(second.waveform() && second.waveform()->size() == 28);
    QCOMPARE(first.skipEndMs, -1);
    QVERIFY(!panel.waveBar.isFlat());

    PlayTrack reused;
    reused.path = longTrack;
    panel.loadTrack(longTrack, &reused);
    reused.reset();
    reused.path = shortTrack;
    panel.stopLoad();
    QTest::qWait(50);
    QCOMPARE(reused.skipStartMs, -1);
    QCOMPARE(reused.skipEndMs, -1);
    QVERIFY(!reused.waveform());
    QVERIFY(panel.leadInSemaphore.isFree());
}

// The play line's row goes while the panel still scans its track, and
// another track is queued into the empty player: the panel's scan is ended
// before the new one starts on the same slot, which takes only the new
// track's results.
void TestSilenceSkip::trackQueuedWhileThePanelStillScans()
{
    makePlayer();
    const QString longTrack = wave(QStringLiteral("long.wav"), 120000, 700);
    const QString track = wave(QStringLiteral("silences.wav"), 3000, 1500, 2000);
    stepped->queue(longTrack);
    player->on_pbPlay_clicked();
    QCOMPARE(player->currentSlot->path, longTrack);
    player->twPlay->removeRow(0);
    stepped->queueIntoEmptyPlayer(track);
    QCOMPARE(player->currentSlot->path, track);
    QTRY_COMPARE(player->currentSlot->skipEndMs, tailStartMs);
    QCOMPARE(player->currentSlot->skipStartMs, leadInMs);
    QCOMPARE(int(player->currentSlot->waveform()->size()), 2 * 65);
    QTRY_VERIFY(player->visWidget->leadInSemaphore.isFree());
    QTest::qWait(200);
    QCOMPARE(player->currentSlot->path, track);
    QCOMPARE(player->currentSlot->skipEndMs, tailStartMs);
    QCOMPARE(int(player->currentSlot->waveform()->size()), 2 * 65);
}

void TestSilenceSkip::aWaitingStartIsTakenBack_data()
{
    QTest::addColumn<bool>("next");
    QTest::newRow("Stop") << false;
    QTest::newRow("Next") << true;
}

// Stop or Next pressed while the start still waits for the scan to find
// where the sound begins: the track it waited for is not started later.
void TestSilenceSkip::aWaitingStartIsTakenBack()
{
    QFETCH(bool, next);
    makePlayer();
    const QString nextTrack = wave(QStringLiteral("first.wav"), 300);
    stepped->queue(wave(QStringLiteral("long intro.wav"), 3000, 60000));
    stepped->queue(nextTrack);
    player->on_pbPlay_clicked();
    QTRY_VERIFY(player->currentSlot->hasSound());
    QTRY_COMPARE(player->playbackState(), int(STATE_STARTNEXTTRACK));
    const SoundPtr waiting = player->currentSlot->sound();
    QVERIFY(waiting);
    if (next) {
        player->on_pbNext_clicked();
        player->timetick();
        QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
        QCOMPARE(player->twPlay->filePathAt(0), nextTrack);
    } else {
        player->on_pbStop_clicked();
    }
    QTest::qWait(VisWidget::leadInWaitMs + 200);
    QVERIFY(waiting->isPaused());
    QTRY_COMPARE(player->playbackState(), next ? int(STATE_PLAYING) : int(STATE_STOPPED));
}

void TestSilenceSkip::startAfterALongIntroKeepsTheEveningGoing_data()
{
    QTest::addColumn<bool>("handOver");
    QTest::newRow("Play right after queueing into the empty player") << false;
    QTest::newRow("hand-over to a track opened there") << true;
}

// A minute of silence before the sound: the start waits for the scan to
// find where the sound begins, without holding the window's thread while it
// looks.
void TestSilenceSkip::startAfterALongIntroKeepsTheEveningGoing()
{
    if (EveningTick::measuredElsewhere())
        QSKIP("Measured in a run of its own");
    QFETCH(bool, handOver);
    constexpr int introMs = 60000;
    makePlayer();
    const QString track = wave(QStringLiteral("long intro.wav"), 3000, introMs);
    EveningTick tick;
    if (handOver) {
        stepped->queue(wave(QStringLiteral("first.wav"), 300));
        stepped->queue(track);
        player->on_pbPlay_clicked();
        QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
        tick.start();
        stepped->output()->step(int(player->currentSlot->length() * 44100 / 1000) + 4410);
        QTRY_COMPARE(player->playbackState(), int(STATE_FINISHED));
        player->timetick();
    } else {
        tick.start();
        stepped->queueIntoEmptyPlayer(track);
        player->on_pbPlay_clicked();
    }
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    tick.stop();

    tick.print("start of a track with a minute of silence before its sound");
    QCOMPARE_LT(tick.longestOwnGapMs(), 100);
    QCOMPARE(player->twPlay->filePathAt(0), track);
    QCOMPARE(player->currentSlot->position(), qint64(introMs));
}

QTEST_MAIN(TestSilenceSkip)
#include "tst_silenceskip.moc"
