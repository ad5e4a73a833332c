/*
 * Checks the tone and noise buffers as plain arrays first, then plays them through a Player whose
 * engine comes from a factory installed by init(). That factory hands the test its output, so a
 * test steps playback by a number of frames and compares what was captured with the generator's
 * buffer. Settings and the failure flag have to be in place before makePlayer(), because the
 * player is built from them. cleanup() takes the player down before it swaps the factory and
 * closes the library.
 */
#include "audiofixtures.h"
#include "steppedengines.h"
#include "../audio/enginetesting.h"
#include "testlibrary.h"

#include "frame/globals.h"
#include "frame/qnsettings.h"
#include "frame/trackitem.h"
#include "audio/audiodevices.h"
#include "audio/effectcontrol.h"
#include "audio/nulloutput.h"
#include "audio/soundengine.h"
#include "player/ntablewidget.h"
#include "player/player.h"
#include "player/tongenerator.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <numeric>

// The loudspeaker test signals: the buffers themselves, and how they play on
// the player's engine (a stepped null output that keeps what it played).
class TestTonGenerator : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void tones_data();
    void tones();
    void noise_data();
    void noise();
    void withoutEngine();
    void loopsWithoutGap();
    void stopRemovesTheSource();
    void outlivesADeviceChange();
    void toneDuringATrackLeavesItsGainAlone();

private:
    // Call this after init() and after the test has set its flags and settings; output is null
    // before it.
    void makePlayer();
    static int period(const std::vector<qint16> &pcm, int channel);
    static QList<QMessageBox *> openBoxes();

    std::unique_ptr<TestLibrary> library;
    // Owned by the test and deleted in cleanup(), which also runs after a failed check.
    Player *player = nullptr;
    // Handed to steppedEngines() in init() and set from there; the test uses it but does not
    // delete it.
    NullOutput *output = nullptr;
    // Weak, so that watching the engine does not keep it alive; expired() tells when its last
    // owner has let go.
    std::weak_ptr<SoundEngine> engine;
    bool failEngines = false;
};

void TestTonGenerator::init()
{
    library = std::make_unique<TestLibrary>();
    QVERIFY(library->open());
    historyEnabled = true;
    failEngines = false;
    // The lambda captures this, so failEngines is read when an engine is asked for, not here. A
    // test can therefore still switch it on after init() and get a player without an engine.
    Player::engineFactory = [this, make = steppedEngines(output, true, &engine)](const QString &id) {
        return failEngines ? nullptr : make(id);
    };
    appSettings->setValue(QStringLiteral("Player1/itpause"), 0);
}

void TestTonGenerator::cleanup()
{
    // A box left open would still be a top-level widget in the next test and spoil its count of
    // open boxes. The loop runs over a list of its own, so deleting boxes does not disturb it.
    for (QMessageBox *box : openBoxes())
        delete box;
    delete player;
    player = nullptr;
    output = nullptr;
    // The factory from init() points at this object and its output, so it is replaced once the
    // player that used it is gone.
    Player::engineFactory = [](const QString &id) { return SoundEngine::create(id); };
    // The last test writes its compressor settings below this key; they must not reach the tests
    // that follow.
    appSettings->remove(QStringLiteral("main/compressor"));
    library.reset();
}

void TestTonGenerator::makePlayer()
{
    player = new Player(nullptr);
    player->init();
    // With the timer stopped, the player's tick cannot run in the middle of a test's steps.
    player->playTimer->stop();
}

// The shortest distance after which the channel repeats itself; 0 when it
// never does within the buffer.
int TestTonGenerator::period(const std::vector<qint16> &pcm, int channel)
{
    // Samples are interleaved, two to a frame, so a channel is read at 2 * frame + channel.
    const size_t frames = pcm.size() / 2;
    for (size_t p = 1; p < frames; ++p) {
        bool repeats = true;
        // Compares the channel with itself shifted by p frames, as far as both overlap, and gives
        // up at the first difference. A constant channel yields 1, which is why tones() checks
        // silent channels without calling this.
        for (size_t i = 0; i + p < frames && repeats; ++i)
            repeats = pcm[2 * i + size_t(channel)] == pcm[2 * (i + p) + size_t(channel)];
        if (repeats)
            return int(p);
    }
    return 0;
}

QList<QMessageBox *> TestTonGenerator::openBoxes()
{
    QList<QMessageBox *> boxes;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            boxes.append(box);
    return boxes;
}

// ---- The buffers ----------------------------------------------------------------------

void TestTonGenerator::tones_data()
{
    // The columns follow the argument order of makeTones(), right before left, while a frame in
    // the buffer holds left first.
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("left");
    QTest::addColumn<float>("level");
    QTest::addColumn<int>("frames");       // 0: refused
    QTest::addColumn<int>("rightPeriod");  // 0: silent
    QTest::addColumn<int>("leftPeriod");
    QTest::addColumn<int>("peak");
    // A period is 44100 / frequency cut to whole frames: 44.1 gives 44 and 88.2 gives 88. The
    // expected length is the product of both periods, repeated until it reaches at least 13200
    // frames: 44 * 88 = 3872, four times is 15488. A silent channel counts as 1 in that product.
    QTest::newRow("1000/500") << 1000 << 500 << 1.0f << 15488 << 44 << 88 << 32767;
    QTest::newRow("0/1000") << 0 << 1000 << 1.0f << 13200 << 0 << 44 << 32767;
    QTest::newRow("0/0") << 0 << 0 << 1.0f << 13200 << 0 << 0 << 0;
    // The peak is level * 32767 cut to an integer: 3276.7 gives 3276.
    QTest::newRow("level 0.1") << 1000 << 1000 << 0.1f << 13552 << 44 << 44 << 3276;
    QTest::newRow("1000/300, three repetitions") << 1000 << 300 << 0.5f << 19404 << 44 << 147 << 16383;
    QTest::newRow("level 0") << 1000 << 300 << 0.0f << 19404 << 0 << 0 << 0;
    QTest::newRow("level above full scale") << 1000 << 1000 << 1.5f << 13552 << 44 << 44 << 32767;
    // A level that is not a number silences the channel, but the length still follows the
    // frequencies: 147 * 147 = 21609.
    QTest::newRow("level NaN") << 300 << 300 << float(std::nan("")) << 21609 << 0 << 0 << 0;
    // A period of 441 frames has no sample exactly on the crest (441 / 4 = 110.25), so the peak
    // ends one short of 32767. Period 44 does hit it, at frame 11.
    QTest::newRow("100/8000 (the options' ends)") << 100 << 8000 << 1.0f << 13230 << 441 << 5 << 32766;
    QTest::newRow("20 Hz lowest") << 20 << 0 << 1.0f << 13230 << 2205 << 0 << 32766;
    // Two frames a period fall on the zero crossings of the sine, so the highest accepted
    // frequency comes out silent.
    QTest::newRow("22050 Hz highest") << 22050 << 0 << 1.0f << 13200 << 0 << 0 << 0;
    // One refused frequency refuses the whole buffer, although the other channel would be fine.
    QTest::newRow("22051 Hz refused") << 22051 << 1000 << 1.0f << 0 << 0 << 0 << 0;
    QTest::newRow("44101 Hz, no sample a period") << 1000 << 44101 << 1.0f << 0 << 0 << 0 << 0;
    QTest::newRow("19 Hz refused") << 19 << 0 << 1.0f << 0 << 0 << 0 << 0;
    QTest::newRow("negative refused") << -1000 << 1000 << 1.0f << 0 << 0 << 0 << 0;
}

// The right channel is the second sample of a frame; each channel repeats
// with its own period and holds whole periods, so the loop joins cleanly.
void TestTonGenerator::tones()
{
    QFETCH(int, right);
    QFETCH(int, left);
    QFETCH(float, level);
    QFETCH(int, frames);
    QFETCH(int, rightPeriod);
    QFETCH(int, leftPeriod);
    QFETCH(int, peak);
    TonGenerator generator;
    const std::vector<qint16> &pcm = generator.makeTones(right, left, level, level);
    QCOMPARE(generator.frameCount(), frames);
    QCOMPARE(pcm.size(), size_t(frames) * 2);
    if (frames == 0)
        return;
    int top = 0;
    for (qint16 sample : pcm)
        top = std::max(top, std::abs(int(sample)));
    QCOMPARE(top, peak);
    // Channel 0 is left, so the order is turned round from that of the table.
    const int periods[2] = {leftPeriod, rightPeriod};
    for (int channel = 0; channel < 2; ++channel) {
        const int expected = periods[channel];
        if (expected == 0) {
            for (size_t i = size_t(channel); i < pcm.size(); i += 2)
                QCOMPARE(pcm[i], qint16(0));
            continue;
        }
        QCOMPARE(period(pcm, channel), expected);
        QCOMPARE(frames % expected, 0);
        QCOMPARE(pcm[size_t(channel)], qint16(0));
        // Starting at zero and being positive a quarter period later means that the sine starts
        // upwards. For the shortest period, 5, that is frame 1.
        QVERIFY(pcm[2 * size_t(expected / 4) + size_t(channel)] > 0);
    }
}

void TestTonGenerator::noise_data()
{
    QTest::addColumn<float>("left");
    QTest::addColumn<float>("right");
    QTest::newRow("full") << 1.0f << 1.0f;
    // The factor is 10^(dB / 20): -20 dB is 0.1 and -6 dB is about 0.5.
    QTest::newRow("-20 dB left, right off") << 0.1f << 0.0f;
    QTest::newRow("left off, -6 dB right") << 0.0f << 0.5f;
}

// Noise stays within ±level, uses both signs, and has no offset that would
// push the cones out.
void TestTonGenerator::noise()
{
    QFETCH(float, left);
    QFETCH(float, right);
    TonGenerator generator;
    const std::vector<qint16> &pcm = generator.makeNoise(left, right);
    QCOMPARE(generator.frameCount(), TonGenerator::noiseFrames);
    const float levels[2] = {left, right};
    for (int channel = 0; channel < 2; ++channel) {
        const int top = int(levels[channel] * 32767.0f);
        double sum = 0.0;
        int lowest = 0;
        int highest = 0;
        for (size_t i = size_t(channel); i < pcm.size(); i += 2) {
            sum += pcm[i];
            lowest = std::min(lowest, int(pcm[i]));
            highest = std::max(highest, int(pcm[i]));
        }
        // lowest and highest start at 0, so for a channel switched off (top 0) this check already
        // demands that every sample is zero.
        QVERIFY2(lowest >= -top && highest <= top, qPrintable(QStringLiteral("%1 … %2").arg(lowest).arg(highest)));
        if (top == 0)
            continue;
        // Guards against noise that is far too quiet or one-sided: at level 0.1 it must pass 1638
        // in both directions.
        QVERIFY(lowest < -top / 2 && highest > top / 2);
        const double mean = sum / TonGenerator::noiseFrames;
        // The mean may stray by 3 % of the level, which is about 983 at full scale.
        QVERIFY2(std::abs(mean) < 0.03 * top, qPrintable(QString::number(mean)));
    }
}

// ---- On the engine --------------------------------------------------------------------

// Without an engine nothing plays, and the DJ is told in one box that does
// not wait in a loop of its own (the constructor returns while it is open):
// the options page tries again every second.
void TestTonGenerator::withoutEngine()
{
    failEngines = true;
    makePlayer();
    QVERIFY(!player->soundEngine());
    TonGenerator first(player, 300, 300, 0.1f, 0.1f);
    QVERIFY(!first.isPlaying());
    QCOMPARE(openBoxes().size(), 1);
    QCOMPARE(openBoxes().first()->text(),
             QStringLiteral("The audio interface is not set up correctly\nPlease check your configuration"));
    // While the first box is open, a second failed start must not add another.
    TonGenerator second(player, 300, 300, 0.1f, 0.1f);
    QCOMPARE(openBoxes().size(), 1);
    TonGenerator noise;
    noise.makeNoise(0.1f, 0.1f);
    // The noise buffer is filled, so what refuses the start is the lack of an engine, or of a
    // player in the next line.
    QVERIFY(!noise.start(player));
    QVERIFY(!noise.start(nullptr));
    TonGenerator empty;
    QVERIFY(!empty.start(player));
}

// What comes out is the buffer over and over, sample for sample.
void TestTonGenerator::loopsWithoutGap()
{
    makePlayer();
    TonGenerator generator(player, 1000, 500, 0.5f, 0.25f);
    QVERIFY(generator.isPlaying());
    QCOMPARE(openBoxes().size(), 0);
    const std::vector<qint16> &pcm = generator.buffer();
    output->takeCaptured();
    // Three full passes and 100 frames of a fourth, so the joint between end and start is crossed
    // three times.
    output->step(generator.frameCount() * 3 + 100);
    const std::vector<float> heard = output->takeCaptured();
    QCOMPARE(heard.size(), size_t(generator.frameCount() * 3 + 100) * 2);
    // Dividing by 32768, a power of two, is exact in float, so the samples can be compared with ==
    // and no tolerance.
    for (size_t i = 0; i < heard.size(); ++i)
        QVERIFY2(heard[i] == float(pcm[i % pcm.size()]) / 32768.0f, qPrintable(QString::number(i)));
}

void TestTonGenerator::stopRemovesTheSource()
{
    makePlayer();
    TonGenerator generator(player, 300, 300, 0.5f, 0.5f);
    // A second start() returns no sound and leaves the running one alone.
    const SoundPtr sound = generator.start(player);
    QVERIFY(!sound);   // plays already
    QVERIFY(generator.isPlaying());
    generator.stop();
    QVERIFY(!generator.isPlaying());
    QVERIFY(generator.buffer().empty());
    output->takeCaptured();
    output->step(4410);
    QCOMPARE(Signal::peak(output->takeCaptured()), 0.0);
    generator.stop();
    // The name is free again: a new signal can start under it.
    TonGenerator next(player, 1000, 1000, 0.5f, 0.5f);
    QVERIFY(next.isPlaying());
    TonGenerator noise;
    noise.makeNoise(0.2f, 0.2f);
    QVERIFY(!noise.start(player));   // the name is taken while the other plays
    next.stop();
    // The refused start left the noise buffer in place, so it need not be made again.
    QVERIFY(noise.start(player));
}

// The generator never keeps the engine: a device change closes it, and the
// generator's stop and deletion afterwards touch nothing freed.
void TestTonGenerator::outlivesADeviceChange()
{
    makePlayer();
    // On the heap, so that the test decides when it is deleted, here after its engine has gone.
    auto *generator = new TonGenerator(player, 300, 1000, 0.5f, 0.5f);
    QVERIFY(generator->isPlaying());
    QVERIFY(!engine.expired());
    // A device that cannot be opened makes the call fail, yet the old engine is closed all the
    // same.
    QVERIFY(!player->setAudioDevice(QStringLiteral("a device that is gone")));
    QVERIFY(engine.expired());
    QVERIFY(player->setAudioDevice(AudioDevices::defaultDescription()));
    output->takeCaptured();
    output->step(4410);
    // The new engine starts silent; the old tone is not carried over to it.
    QCOMPARE(Signal::peak(output->takeCaptured()), 0.0);
    generator->stop();
    delete generator;
    auto *noise = new TonGenerator;
    noise->makeNoise(0.5f, 0.5f);
    QVERIFY(noise->start(player));
    QVERIFY(player->setAudioDevice(QStringLiteral("another gone device")) == false);
    // Deleted without stop() this time, so the destructor itself meets an engine that is gone.
    delete noise;
}

// A tone started while a track plays is compressed like the music, with the
// base gain; the track keeps its own gain, also the one counted with its play.
void TestTonGenerator::toneDuringATrackLeavesItsGainAlone()
{
    appSettings->setValue(QStringLiteral("main/compressor/enabled"), true);
    appSettings->setValue(QStringLiteral("main/compressor/AGC"), true);
    appSettings->setValue(QStringLiteral("main/compressor/storeAGC"), true);
    appSettings->setValue(QStringLiteral("main/compressor/gain"), 2.0);
    makePlayer();
    const QString track = AudioFixtures::path(QStringLiteral("cortina.wav"));
    TestLibrary::run(QStringLiteral("INSERT INTO tracks (title, playcount, songlen, filepath, replaygain) "
                                    "VALUES ('t', 0, 2, ?, 0)"),
                     {track});
    const int id = TestLibrary::scalar(QStringLiteral("SELECT max(id) FROM tracks")).toInt();
    TrackItem item;
    item.title = QStringLiteral("cortina");
    item.filePath = track;
    item.length = QStringLiteral("0:02");
    item.trackId = id;
    player->twQueued->appendTrack(item);
    player->on_pbPlay_clicked();
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    // The track's 4 dB come on top of the base gain of 2, so the player holds 6 while the tone
    // gets 2. The database receives the track's share alone, 4.
    player->setTrackGain(4);
    TonGenerator generator;
    generator.makeTones(300, 300, 0.1f, 0.1f);
    const SoundPtr tone = generator.start(player);
    QVERIFY(tone && tone->effects());
    QVERIFY(tone->effects()->isCompressorEnabled());
    QCOMPARE(tone->effects()->compressorSettings().gainDb, 2.0f);
    player->recordPlayInDatabase(id, 2);
    QCOMPARE(player->compressorGain, 6.0f);
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT replaygain FROM tracks WHERE id=?"), {id}).toInt(), 4);
}

QTEST_MAIN(TestTonGenerator)
#include "tst_tongenerator.moc"
