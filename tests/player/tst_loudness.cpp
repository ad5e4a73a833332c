#include "audiofixtures.h"
#include "steppedengines.h"
#include "../audio/enginetesting.h"
#include "testlibrary.h"

#include "frame/globals.h"
#include "frame/qnsettings.h"
#include "frame/trackitem.h"
#include "audio/effectcontrol.h"
#include "audio/nulloutput.h"
#include "audio/soundengine.h"
#include "player/dialknob.h"
#include "player/ntablewidget.h"
#include "player/player.h"
#include "player/playtabline.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <cmath>

// How the player sets the loudness of a track: the knob, the track's gain,
// the compressor, the speed, the balance, and the pause between tracks. The
// player plays on a stepped null output that keeps what it played.
class TestLoudness : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void knob_data();
    void knob();
    void everyStartAtTheKnobsLoudness_data();
    void everyStartAtTheKnobsLoudness();
    void gainOnTheOutput_data();
    void gainOnTheOutput();
    void trackGain_data();
    void trackGain();
    void startWithCompressorWithoutAgc_data();
    void startWithCompressorWithoutAgc();
    void compressorSwitch_data();
    void compressorSwitch();
    void toneLeavesTheTrackGainAlone();
    void speed_data();
    void speed();
    void speedControlSwitch();
    void balance_data();
    void balance();
    void pause_data();
    void pause();
    void resetClearsTheGainBox();

private:
    void makePlayer();
    static void compressorOn(bool agc, bool storeGain, double baseGainDb = 0.0);
    int addTrack(int replayGain);
    void queue(int id = -1, int gainDb = 0);
    void play();
    void playWithTheNextOpen();
    void playToEnd();
    std::vector<float> listen(int ms);
    void expectLoudness(const SoundPtr &sound, double volume, bool heard);
    template<typename T> T *widget(const char *name) const;

    std::unique_ptr<TestLibrary> library;
    Player *player = nullptr;
    NullOutput *output = nullptr;
    std::weak_ptr<SoundEngine> engine;
    QString track;
};

void TestLoudness::init()
{
    track = AudioFixtures::path(QStringLiteral("cortina.wav"));
    QVERIFY(QFileInfo::exists(track));
    library = std::make_unique<TestLibrary>();
    QVERIFY(library->open());
    historyEnabled = true;
    speedControlEnabled = false;
    Player::engineFactory = steppedEngines(output, true, &engine);
    appSettings->setValue(QStringLiteral("Player1/itpause"), 0);
}

void TestLoudness::cleanup()
{
    delete player;
    player = nullptr;
    output = nullptr;
    Player::engineFactory = [](const QString &id) { return SoundEngine::create(id); };
    speedControlEnabled = false;
    library.reset();
}

// The volume knob turned to the stored volume, as a few seconds after a
// start: the sound follows the knob while it rises.
void TestLoudness::makePlayer()
{
    player = new Player(nullptr);
    player->init();
    player->playTimer->stop();
    DialKnob *knob = player->volumeKnob;
    for (int step = 0; step < 10000 && knob->angle() != knob->targetAngle(); ++step)
        knob->animate();
}

// The compressor settings the player starts with.
void TestLoudness::compressorOn(bool agc, bool storeGain, double baseGainDb)
{
    appSettings->setValue(QStringLiteral("main/compressor/enabled"), true);
    appSettings->setValue(QStringLiteral("main/compressor/AGC"), agc);
    appSettings->setValue(QStringLiteral("main/compressor/storeAGC"), storeGain);
    appSettings->setValue(QStringLiteral("main/compressor/gain"), baseGainDb);
}

int TestLoudness::addTrack(int replayGain)
{
    TestLibrary::run(
        QStringLiteral("INSERT INTO tracks (title, playcount, songlen, filepath, replaygain) VALUES ('t', 0, 2, ?, ?)"),
        {track, replayGain});
    return TestLibrary::scalar(QStringLiteral("SELECT max(id) FROM tracks")).toInt();
}

void TestLoudness::queue(int id, int gainDb)
{
    TrackItem item;
    item.title = QStringLiteral("cortina");
    item.filePath = track;
    item.length = QStringLiteral("0:02");
    item.trackId = id;
    item.gain = gainDb;
    player->twQueued->appendTrack(item);
}

void TestLoudness::play()
{
    player->on_pbPlay_clicked();
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
}

// Two tracks: the first plays, the second waits opened in the spare slot.
void TestLoudness::playWithTheNextOpen()
{
    queue();
    queue();
    play();
    player->preloadNext();
    QTRY_VERIFY(player->spareSlot->hasSound());
}

void TestLoudness::playToEnd()
{
    const SoundPtr sound = player->currentSlot->sound();
    QVERIFY(sound);
    output->step(SteppedEngine::frames(double(sound->length() - sound->position())) + 4410);
    QTRY_COMPARE(player->playbackState(), int(STATE_FINISHED));
}

// The sound's volume, and what the output plays of it: the fixture's tone
// peaks at half of full scale.
void TestLoudness::expectLoudness(const SoundPtr &sound, double volume, bool heard)
{
    QVERIFY(sound);
    QCOMPARE_LE(std::abs(sound->volume() - volume), 0.001);
    if (heard)
        QCOMPARE_LE(std::abs(Signal::peak(listen(200)) - 0.5 * volume), 0.005);
}

// What the output played over the next `ms`, past the volume ramp.
std::vector<float> TestLoudness::listen(int ms)
{
    output->step(SteppedEngine::frames(50));
    output->takeCaptured();
    output->step(SteppedEngine::frames(ms));
    return output->takeCaptured();
}

template<typename T> T *TestLoudness::widget(const char *name) const
{
    return player->findChild<T *>(QLatin1String(name));
}

// ---- The knob -----------------------------------------------------------------------------

void TestLoudness::knob_data()
{
    QTest::addColumn<bool>("compressor");
    QTest::addColumn<int>("gainDb");
    QTest::addColumn<float>("turnedTo");
    QTest::addColumn<double>("startVolume");
    QTest::addColumn<double>("volume");
    const double factor6 = std::pow(10.0, 6.0 / 20.0);
    QTest::newRow("0.5 is 0.355") << false << 0 << 0.5f << 0.355 << 0.355;
    QTest::newRow("0.5 with +6 dB, compressor off") << false << 6 << 0.5f << 0.355 * factor6 << 0.355 * factor6;
    // With the compressor on and the scan's gain not used, the track plays
    // at 0 dB: the compressor carries the gain, the volume is the knob's.
    QTest::newRow("0.5 with +6 dB, compressor on") << true << 6 << 0.5f << 0.355 << 0.355;
    QTest::newRow("above 1 is 1") << false << 0 << 1.3f << 0.355 << 1.0;
    QTest::newRow("below 0 is silence") << false << 0 << -0.2f << 0.355 << 0.0;
}

void TestLoudness::knob()
{
    QFETCH(bool, compressor);
    QFETCH(int, gainDb);
    QFETCH(float, turnedTo);
    QFETCH(double, startVolume);
    QFETCH(double, volume);
    appSettings->setValue(QStringLiteral("main/compressor/enabled"), compressor);
    makePlayer();
    player->dial_valueChanged(0.5f);
    queue(-1, gainDb);
    queue();
    play();
    const SoundPtr sound = player->currentSlot->sound();
    // The first start is as loud as the knob makes it.
    QCOMPARE_LE(std::abs(sound->volume() - startVolume), 0.001);
    player->dial_valueChanged(turnedTo);
    QCOMPARE_LE(std::abs(sound->volume() - volume), 0.001);
    QCOMPARE(player->spareSlot->volume, std::clamp(double(turnedTo), 0.0, 1.0));
    // The mini interface's slider turns the knob, which reports back.
    widget<QSlider>("volumeSlider")->setValue(33);
    QCOMPARE_LE(std::abs(player->volumeKnob->targetAngle() - (35.0f + 300.0f / 3.0f)), 0.01f);
}

void TestLoudness::everyStartAtTheKnobsLoudness_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<bool>("compressor");
    QTest::newRow("Play") << QStringLiteral("play") << false;
    QTest::newRow("the next track armed in the engine") << QStringLiteral("armed") << false;
    QTest::newRow("the next track opened at the hand-over") << QStringLiteral("hand-over") << false;
    QTest::newRow("Play after Pause") << QStringLiteral("pause") << false;
    QTest::newRow("Play after Stop") << QStringLiteral("stop") << false;
    QTest::newRow("compressor switched on") << QStringLiteral("switch") << false;
    QTest::newRow("compressor switched off") << QStringLiteral("switch") << true;
}

// One knob position is one loudness, whatever set the volume last: a start,
// an arming of the next track, a resume or the compressor switch. The DJ
// has turned the knob to 0.29 while a track of +6 dB plays; the gain is a
// factor with the compressor off and the compressor's with it on.
void TestLoudness::everyStartAtTheKnobsLoudness()
{
    QFETCH(QString, road);
    QFETCH(bool, compressor);
    appSettings->setValue(QStringLiteral("main/compressor/enabled"), compressor);
    makePlayer();
    const float knob = 0.29f;
    const double loudness = std::pow(double(knob), 1 / 0.67);
    const double factor = std::pow(10.0, 6.0 / 20.0);
    player->dial_valueChanged(knob);
    queue(-1, 6);
    if (road == QLatin1String("armed") || road == QLatin1String("hand-over"))
        queue(-1, 6);
    play();
    if (road == QLatin1String("armed")) {
        player->preloadNext();
        QTRY_VERIFY(player->spareSlot->hasSound());
        player->timetick();
        const SoundPtr next = player->spareSlot->sound();
        QVERIFY(next->isStartPending());
        playToEnd();
        // The engine started it on its own clock; the tick takes it over.
        QVERIFY(!next->isPaused());
        expectLoudness(next, loudness * factor, true);
        if (QTest::currentTestFailed())
            return;
        player->timetick();
        QCOMPARE(player->currentSlot->sound(), next);
    } else if (road == QLatin1String("hand-over")) {
        playToEnd();
        player->timetick();
    } else if (road == QLatin1String("pause") || road == QLatin1String("stop")) {
        if (road == QLatin1String("pause"))
            player->on_pbPlay_clicked();
        else
            player->on_pbStop_clicked();
        QVERIFY(player->currentSlot->sound()->isPaused());
        player->dial_valueChanged(knob);
        player->on_pbPlay_clicked();
    } else if (road == QLatin1String("switch")) {
        player->dial_valueChanged(knob);
        player->on_pbCompressor_clicked(!compressor);
    }
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    const bool compressed = player->compressorOn;
    // A compressed track's output is the compressor's: only its volume tells.
    expectLoudness(player->currentSlot->sound(), compressed ? loudness : loudness * factor, !compressed);
}

// ---- The track's gain ---------------------------------------------------------------------

void TestLoudness::gainOnTheOutput_data()
{
    QTest::addColumn<int>("gainDb");
    QTest::addColumn<double>("peak");
    // The fixture's tone peaks at half of full scale.
    QTest::newRow("0 dB") << 0 << 0.5;
    QTest::newRow("+6 dB doubles") << 6 << 0.5 * std::pow(10.0, 6.0 / 20.0);
    QTest::newRow("+12 dB is clipped at full scale") << 12 << 1.0;
}

void TestLoudness::gainOnTheOutput()
{
    QFETCH(int, gainDb);
    QFETCH(double, peak);
    appSettings->setValue(QStringLiteral("Player1/volume"), 1.0);
    makePlayer();
    queue(-1, gainDb);
    play();
    const std::vector<float> heard = listen(200);
    QCOMPARE_LE(std::abs(Signal::peak(heard) - peak), 0.01);
}

void TestLoudness::trackGain_data()
{
    QTest::addColumn<int>("given");
    QTest::addColumn<bool>("typed");
    QTest::addColumn<int>("kept");
    QTest::addColumn<int>("stored");
    QTest::newRow("a gain for the track") << 7 << false << 7 << 3;
    QTest::newRow("the scan's +45 dB is kept in the box's range") << 45 << false << 30 << 3;
    QTest::newRow("-40 dB likewise") << -40 << false << -20 << 3;
    QTest::newRow("typed into the box") << 9 << true << 9 << 9;
    QTest::newRow("typed beyond the box") << 99 << true << 30 << 30;
}

// The gain box shows the track's gain and the play line holds it; with
// storeAgc the library receives the gain the track had so far, or the one
// the DJ typed.
void TestLoudness::trackGain()
{
    QFETCH(int, given);
    QFETCH(bool, typed);
    QFETCH(int, kept);
    QFETCH(int, stored);
    compressorOn(false, true, 2.0);
    makePlayer();
    const int id = addTrack(0);
    queue(id);
    play();
    player->currentSlot->gainDb = 3;
    QSignalSpy refreshed(player, &Player::signal_gainStored);
    if (typed)
        widget<QSpinBox>("sBGain")->setValue(given);
    else
        player->setTrackGain(given);
    QCOMPARE(player->currentSlot->gainDb, kept);
    QCOMPARE(widget<QSpinBox>("sBGain")->value(), kept);
    if (!typed)
        QCOMPARE(player->twPlay->item(0, NTableWidget::GainColumn)->text(), QString::number(kept));
    QCOMPARE(player->compressorGain, float(kept + 2));
    QCOMPARE(player->currentSlot->sound()->effects()->compressorSettings().gainDb, std::min(float(kept + 2), 60.0f));
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT replaygain FROM tracks WHERE id=?"), {id}).toInt(), stored);
    QCOMPARE(refreshed.count(), 1);
    // The gain the track has already writes nothing more.
    player->sBGainValueChanged(kept);
    QCOMPARE(refreshed.count(), 1);
}

void TestLoudness::startWithCompressorWithoutAgc_data()
{
    QTest::addColumn<QString>("start");
    QTest::newRow("Play") << QStringLiteral("play");
    QTest::newRow("after the track before") << QStringLiteral("hand-over");
    QTest::newRow("Next") << QStringLiteral("next");
    // The track waits opened in the line while the pause counts down; Play
    // starts it as a start from Stop would, and the white pause lamp goes out.
    QTest::newRow("Play in the pause between tracks") << QStringLiteral("pause");
}

// The compressor on and the scan's gain not used: the track starts at 0 dB
// and its cell shows 0, its compressor on; the library receives the gain the
// track had (its cell's), never the 0, however the track started.
void TestLoudness::startWithCompressorWithoutAgc()
{
    QFETCH(QString, start);
    compressorOn(false, true);
    if (start == QLatin1String("pause"))
        appSettings->setValue(QStringLiteral("Player1/itpause"), 25);
    makePlayer();
    const int first = addTrack(-2);
    const int second = addTrack(0);
    if (start != QLatin1String("play"))
        queue(first, -2);
    queue(second, 5);
    play();
    if (start == QLatin1String("hand-over")) {
        playToEnd();
        player->timetick();
    } else if (start == QLatin1String("next")) {
        player->on_pbNext_clicked();
        player->timetick();
    } else if (start == QLatin1String("pause")) {
        playToEnd();
        player->timetick();
        QTRY_COMPARE(player->playbackState(), int(STATE_WAITING));
        QCOMPARE(widget<QLabel>("lb_marker2")->styleSheet(), QStringLiteral("background-color: rgb(255, 255, 255)"));
        player->timetick();
        player->on_pbPlay_clicked();
        QCOMPARE(widget<QLabel>("lb_marker2")->styleSheet(), QStringLiteral("background-color: rgb(0,0,0)"));
    }
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    QVERIFY(player->currentSlot->sound()->effects()->isCompressorEnabled());
    QCOMPARE(player->currentSlot->id, second);
    QCOMPARE(player->twPlay->item(0, NTableWidget::GainColumn)->text(), QStringLiteral("0"));
    QCOMPARE(player->currentSlot->gainDb, 0);
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT replaygain FROM tracks WHERE id=?"), {second}).toInt(), 5);
}

// ---- The compressor -----------------------------------------------------------------------

void TestLoudness::compressorSwitch_data()
{
    QTest::addColumn<bool>("speedControl");
    QTest::addColumn<float>("attack");
    QTest::addColumn<float>("attackInUse");
    QTest::newRow("values within the limits") << false << 20.0f << 20.0f;
    QTest::newRow("an attack beyond the limit is clamped by the engine") << false << 900.0f << 500.0f;
    // Opened while speed control is on: no compressor to switch, and the
    // track keeps its gain as a factor.
    QTest::newRow("a sound without effects") << true << 20.0f << 0.0f;
}

void TestLoudness::compressorSwitch()
{
    QFETCH(bool, speedControl);
    QFETCH(float, attack);
    QFETCH(float, attackInUse);
    speedControlEnabled = speedControl;
    appSettings->setValue(QStringLiteral("main/compressor/gain"), 3.0);
    appSettings->setValue(QStringLiteral("main/compressor/attack"), attack);
    appSettings->setValue(QStringLiteral("main/compressor/release"), 300.0);
    appSettings->setValue(QStringLiteral("main/compressor/threshold"), -18.0);
    appSettings->setValue(QStringLiteral("main/compressor/ratio"), 4.0);
    appSettings->setValue(QStringLiteral("main/compressor/predelay"), 2.0);
    makePlayer();
    queue(-1, 6);
    play();
    const SoundPtr sound = player->currentSlot->sound();
    const double factor = std::pow(10.0, 6.0 / 20.0);
    const double loudness = std::pow(player->currentSlot->volume, 1 / 0.67);
    auto *gainBox = widget<QSpinBox>("sBGain");
    QVERIFY(gainBox->isHidden());
    // Either button switches; both stand dead while speed control is on.
    auto *large = widget<QPushButton>("pbCompressor");
    auto *mini = widget<QPushButton>("pbCompressor_2");
    if (speedControl)
        player->on_pbCompressor_clicked(true);
    else
        mini->click();
    QVERIFY(player->compressorOn);
    QCOMPARE(large->isChecked(), !speedControl);
    QVERIFY(!gainBox->isHidden());
    QCOMPARE(widget<QPushButton>("pbCompressor")->toolTip(), QStringLiteral("Disable Compressor"));
    QCOMPARE(widget<QPushButton>("pbCompressor_2")->toolTip(), QStringLiteral("Disable Compressor"));
    QCOMPARE(player->compressorAttack, attack);
    EffectControl *effects = sound->effects();
    QCOMPARE(effects != nullptr, !speedControl);
    if (effects) {
        QVERIFY(effects->isCompressorEnabled());
        const CompressorSettings inUse = effects->compressorSettings();
        QCOMPARE(inUse.gainDb, 6.0f + 3.0f);
        QCOMPARE(inUse.attackMs, attackInUse);
        QCOMPARE(inUse.releaseMs, 300.0f);
        QCOMPARE(inUse.thresholdDb, -18.0f);
        QCOMPARE(inUse.ratio, 4.0f);
        QCOMPARE(inUse.predelayMs, 2.0f);
        QCOMPARE(gainBox->value(), 6);
        QCOMPARE_LE(std::abs(sound->volume() - loudness), 0.001);
    } else {
        QCOMPARE_LE(std::abs(sound->volume() - loudness * factor), 0.001);
    }
    if (speedControl)
        player->on_pbCompressor_clicked(false);
    else
        large->click();
    QVERIFY(!player->compressorOn && !mini->isChecked());
    QVERIFY(gainBox->isHidden());
    QCOMPARE(widget<QPushButton>("pbCompressor")->toolTip(), QStringLiteral("Enable Compressor"));
    if (effects)
        QVERIFY(!effects->isCompressorEnabled());
    QCOMPARE_LE(std::abs(sound->volume() - loudness * factor), 0.001);
}

// A test tone is compressed like the music, but the track's gain and the
// gain recorded with its play stay the track's.
void TestLoudness::toneLeavesTheTrackGainAlone()
{
    compressorOn(true, true, 2.0);
    makePlayer();
    const int id = addTrack(0);
    queue(id);
    play();
    player->setTrackGain(4);
    QCOMPARE(player->compressorGain, 6.0f);
    const std::vector<qint16> pcm = Signal::sinePcm(300, 0.5, 44100);
    const std::shared_ptr<SoundEngine> running = engine.lock();
    QVERIFY(running);
    const SoundSourcePtr source = running->addPcmSource(QStringLiteral("nothing"), pcm.data(),
                                                        qsizetype(pcm.size() * sizeof(qint16)));
    const SoundPtr tone = running->play(source);
    player->applyCompressorTo(tone);
    QVERIFY(tone->effects()->isCompressorEnabled());
    QCOMPARE(tone->effects()->compressorSettings().gainDb, 2.0f);
    QCOMPARE(player->compressorGain, 6.0f);
    QCOMPARE(player->currentSlot->sound()->effects()->compressorSettings().gainDb, 6.0f);
    player->recordPlayInDatabase(id, 2);
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT replaygain FROM tracks WHERE id=?"), {id}).toInt(), 4);
}

// ---- Speed --------------------------------------------------------------------------------

void TestLoudness::speed_data()
{
    QTest::addColumn<int>("slider");
    QTest::addColumn<float>("speed");
    QTest::addColumn<QString>("tip");
    QTest::newRow("0") << 0 << 0.85f << QStringLiteral("-15%");
    QTest::newRow("50") << 50 << 1.0f << QStringLiteral("+0%");
    QTest::newRow("100") << 100 << 1.15f << QStringLiteral("+15%");
    QTest::newRow("73") << 73 << 1.069f << QStringLiteral("+6%");
}

// The speed reaches both slots, the preloaded track too; the deviation shows
// at the pointer.
void TestLoudness::speed()
{
    QFETCH(int, slider);
    QFETCH(float, speed);
    QFETCH(QString, tip);
    speedControlEnabled = true;
    makePlayer();
    playWithTheNextOpen();
    QVERIFY(!widget<QSlider>("hsSpeedCtrl")->isHidden());
    player->speedChanged(slider);
    QCOMPARE_LE(std::abs(player->speed - speed), 0.0001f);
    for (const PlayTrack *slot : {player->currentSlot, player->spareSlot})
        QCOMPARE_LE(std::abs(slot->sound()->speed() - speed), 0.0001f);
    QTRY_COMPARE(QToolTip::text(), tip);
    // A track opened later starts at that speed.
    player->prescanNextTrack();
    QTRY_VERIFY(player->spareSlot->hasSound());
    QCOMPARE_LE(std::abs(player->spareSlot->sound()->speed() - speed), 0.0001f);
}

// Switching speed control: the speed goes back to 1, and the compressor
// buttons are off and dead while no sound can have a compressor.
void TestLoudness::speedControlSwitch()
{
    appSettings->setValue(QStringLiteral("main/compressor/enabled"), true);
    makePlayer();
    playWithTheNextOpen();
    player->speedChanged(100);
    const auto buttons = {widget<QPushButton>("pbCompressor"), widget<QPushButton>("pbCompressor_2")};
    for (QPushButton *button : buttons)
        QVERIFY(button->isChecked() && button->isEnabled());
    speedControlEnabled = true;
    player->enableSpeedCtrl();
    QCOMPARE(player->speed, 1.0f);
    for (const PlayTrack *slot : {player->currentSlot, player->spareSlot})
        QCOMPARE(slot->sound()->speed(), 1.0f);
    for (QPushButton *button : buttons)
        QVERIFY(!button->isChecked() && !button->isEnabled());
    QVERIFY(player->compressorOn);
    QVERIFY(!widget<QSlider>("hsSpeedCtrl")->isHidden());
    speedControlEnabled = false;
    player->enableSpeedCtrl();
    for (QPushButton *button : buttons)
        QVERIFY(button->isChecked() && button->isEnabled());
    QVERIFY(widget<QSlider>("hsSpeedCtrl")->isHidden());
}

// ---- Balance ------------------------------------------------------------------------------

void TestLoudness::balance_data()
{
    QTest::addColumn<double>("stored");
    QTest::addColumn<int>("slider");
    QTest::addColumn<double>("pan");
    QTest::newRow("slider at 60") << 0.0 << 60 << 0.3;
    QTest::newRow("slider at -100") << 0.0 << -100 << -0.5;
    QTest::newRow("restored from the settings") << 0.25 << 50 << 0.25;
}

// The slider's right end makes the right channel louder, on the playing
// track and on the next one.
void TestLoudness::balance()
{
    QFETCH(double, stored);
    QFETCH(int, slider);
    QFETCH(double, pan);
    appSettings->setValue(QStringLiteral("Player1/balance"), stored);
    makePlayer();
    auto *balanceSlider = widget<QSlider>("hsBalance");
    queue();
    queue();
    play();
    balanceSlider->setValue(slider);
    QCOMPARE(player->balance, pan);
    for (int track = 0; track < 2; ++track) {
        QTRY_VERIFY(player->currentSlot->hasSound() && !player->isStartOnItsWay());
        QCOMPARE_LE(std::abs(player->currentSlot->sound()->pan() - float(pan)), 0.0001f);
        const std::vector<float> heard = listen(100);
        const double left = Signal::rms(Signal::channel(heard, 0));
        const double right = Signal::rms(Signal::channel(heard, 1));
        const double far = 1.0 - std::abs(pan);
        QCOMPARE_LE(std::abs((pan > 0 ? left / right : right / left) - far), 0.01);
        playToEnd();
        player->timetick();
    }
    widget<QPushButton>("pbMiddle")->click();
    QCOMPARE(balanceSlider->value(), 0);
    QCOMPARE(player->balance, 0.0);
}

// ---- The pause between tracks -------------------------------------------------------------

void TestLoudness::pause_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plus at 4.8") << 48 << QStringLiteral("pbPlus") << 50 << QStringLiteral("5.0s");
    QTest::newRow("plus at 5.0") << 50 << QStringLiteral("pbPlus") << 50 << QStringLiteral("5.0s");
    QTest::newRow("minus at 0.3") << 3 << QStringLiteral("pbMinus") << 0 << QStringLiteral("0.0s");
    QTest::newRow("plus at 2.0") << 20 << QStringLiteral("pbPlus") << 25 << QStringLiteral("2.5s");
    QTest::newRow("2.3 typed into the mini box") << 0 << QStringLiteral("2.3") << 23 << QStringLiteral("2.3s");
}

void TestLoudness::pause()
{
    QFETCH(int, stored);
    QFETCH(QString, control);
    QFETCH(int, ticks);
    QFETCH(QString, shown);
    appSettings->setValue(QStringLiteral("Player1/itpause"), stored);
    makePlayer();
    if (auto *button = player->findChild<QPushButton *>(control))
        button->click();
    else
        widget<QDoubleSpinBox>("dsbWait")->setValue(control.toDouble());
    QCOMPARE(player->pauseTicks, ticks);
    QCOMPARE(widget<QLabel>("lbWait")->text(), shown);
    QCOMPARE(widget<QDoubleSpinBox>("dsbWait")->value(), ticks / 10.0);
    QCOMPARE(player->waitTicks(), ticks);
    player->saveSettings();
    QCOMPARE(appSettings->value(QStringLiteral("Player1/itpause")).toInt(), ticks);
}

// ---- Clearing the panel -------------------------------------------------------------------

// At the end of the last track the gain box shows 0 and rests, without
// writing a gain anywhere.
void TestLoudness::resetClearsTheGainBox()
{
    compressorOn(false, true);
    makePlayer();
    const int id = addTrack(8);
    queue(id, 8);
    play();
    auto *gainBox = widget<QSpinBox>("sBGain");
    QVERIFY(gainBox->isEnabled());
    gainBox->setValue(8);
    QSignalSpy stored(player, &Player::signal_gainStored);
    playToEnd();
    player->timetick();
    QTRY_COMPARE(player->playbackState(), int(STATE_EMPTY));
    QCOMPARE(gainBox->value(), 0);
    QVERIFY(!gainBox->isEnabled());
    QVERIFY(!gainBox->isHidden());
    QCOMPARE(stored.count(), 0);
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT replaygain FROM tracks WHERE id=?"), {id}).toInt(), 8);
}

QTEST_MAIN(TestLoudness)
#include "tst_loudness.moc"
