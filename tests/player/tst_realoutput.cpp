#include "pulsesinks.h"
#include "sinkplayer.h"

#include "audio/audiodevices.h"
#include "audio/sound.h"
#include "frame/globals.h"
#include "player/dialknob.h"
#include "player/ntablewidget.h"
#include "player/player.h"
#include "player/playtabline.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>

// The player through the program's real output path: PortAudio, ALSA's
// pulse plugin, a PulseAudio null sink, recorded from the sink's monitor.
class TestRealOutput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void trackPlaysWholeOnHall();
    void firstSoundOfTheDeviceArrivesWhole_data();
    void firstSoundOfTheDeviceArrivesWhole();
    void startNeverLouderThanTheKnob();
    void pauseBetweenTracks();
    void blendFadesIntoTheNextTrack();
    void deviceGoneMidTrack_data();
    void deviceGoneMidTrack();
    void playToFirstSampleAndSoundThreadsCpu();

private:
    QString tone(const QString &name, int ms, int hz) const;

    std::unique_ptr<PulseSinks> sinks;
};

void TestRealOutput::initTestCase()
{
    sinks = std::make_unique<PulseSinks>(QStringList{QStringLiteral("hall"), QStringLiteral("phones")});
    if (!sinks->isRunning())
        QSKIP(qPrintable(sinks->failure()));
}

// A test that took a sink away and failed on the way leaves it back.
void TestRealOutput::init()
{
    QVERIFY(sinks->restoreSinks());
}

namespace {

// The test tones' amplitude: a quarter of full scale.
constexpr double toneAmplitude = 0.25 * 32767;

// The value the knob shows (its angle runs from 35 to 335 degrees).
double knobShows(const DialKnob &knob)
{
    return (double(knob.angle()) - 35.0) / 300.0;
}

} // namespace

QString TestRealOutput::tone(const QString &name, int ms, int hz) const
{
    const QString path = sinks->toneMp3(name, ms, hz);
    if (path.isEmpty())
        qFatal("sox or lame could not make %s", qPrintable(name));
    return path;
}

void TestRealOutput::trackPlaysWholeOnHall()
{
    const QString six = tone(QStringLiteral("six.mp3"), 6000, 440);
    SinkPlayer player(QStringLiteral("hall"));
    QVERIFY(player.get() && player->hasEngine());
    player.queue(six);
    SinkRecorder hall = sinks->record(QStringLiteral("hall"));
    SinkRecorder phones = sinks->record(QStringLiteral("phones"));
    QVERIFY(hall.isRecording() && phones.isRecording());
    QVERIFY(player.playQueueToItsEnd(20000));
    const Recording heard = hall.stop();
    const QList<Recording::Span> sounds = heard.sounds();
    QVERIFY2(sounds.size() == 1, qPrintable(heard.describe(sounds)));
    QVERIFY2(qAbs(Recording::seconds(sounds[0]) - 6.0) <= 0.020, qPrintable(heard.describe(sounds)));
    QVERIFY2(qAbs(heard.frequency(sounds[0]) - 440.0) < 0.5, qPrintable(heard.describe(sounds)));
    QVERIFY(phones.stop().sounds().isEmpty());
}

void TestRealOutput::firstSoundOfTheDeviceArrivesWhole_data()
{
    QTest::addColumn<QString>("road");
    QTest::newRow("a file from the command line") << QStringLiteral("command line");
    QTest::newRow("Play after Stop") << QStringLiteral("stop");
    QTest::newRow("Play once the device is back") << QStringLiteral("device back");
}

// The first sound a device plays after it was opened arrives from its first
// sample, however it was started: a file named on the command line, queued
// the moment the player and its device are up; Play after Stop; Play once a
// device that had gone is back, which opens it anew.
void TestRealOutput::firstSoundOfTheDeviceArrivesWhole()
{
    QFETCH(QString, road);
    const QString six = tone(QStringLiteral("head.mp3"), 6000, 440);
    SinkRecorder hall = sinks->record(QStringLiteral("hall"));
    QVERIFY(hall.isRecording());
    SinkPlayer player(QStringLiteral("hall"), 0, SinkPlayer::Knob::AtStoredVolume);
    QVERIFY(player.get() && player->hasEngine());
    if (road == QLatin1String("command line")) {
        player->queueFile(six);
    } else {
        player.queue(six);
        if (road == QLatin1String("stop")) {
            player->on_pbPlay_clicked();
            QTRY_VERIFY_WITH_TIMEOUT(!hall.soFar().sounds().isEmpty(), 5000);
            player->on_pbStop_clicked();
            QTest::qWait(500);
        } else {
            QVERIFY(sinks->unloadSink(QStringLiteral("phones")));
            QVERIFY(sinks->unloadSink(QStringLiteral("hall")));
            QTRY_VERIFY_WITH_TIMEOUT(!player->hasEngine(), 5000);
            QVERIFY(sinks->loadSink(QStringLiteral("hall")));
            hall = sinks->record(QStringLiteral("hall"));
        }
        player->on_pbPlay_clicked();
    }
    QTRY_VERIFY_WITH_TIMEOUT(player->isPlaying(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(player->playbackState() == STATE_EMPTY && player->twPlay->isEmpty(), 20000);
    QTest::qWait(500);
    const Recording heard = hall.stop();
    const QList<Recording::Span> sounds = heard.sounds();
    // After Stop the track plays again from its start.
    const qsizetype expected = road == QLatin1String("stop") ? 2 : 1;
    QVERIFY2(sounds.size() == expected, qPrintable(heard.describe(sounds)));
    QVERIFY2(qAbs(Recording::seconds(sounds.last()) - 6.0) <= 0.020, qPrintable(heard.describe(sounds)));
}

// Play pressed as soon as the program is up: the volume knob still rises
// from 0 to the stored volume, and the sound follows it. No sample may be
// louder than the knob's loudness curve gives for what it shows; the knob
// only rises, so what it shows once the first 200 ms of sound have reached
// the sink bounds what it showed while they were mixed.
void TestRealOutput::startNeverLouderThanTheKnob()
{
    const QString six = tone(QStringLiteral("rising.mp3"), 6000, 440);
    SinkPlayer player(QStringLiteral("hall"), 0, SinkPlayer::Knob::Rising);
    QVERIFY(player.get() && player->hasEngine());
    player.queue(six);
    SinkRecorder hall = sinks->record(QStringLiteral("hall"));
    QVERIFY(hall.isRecording());
    player->on_pbPlay_clicked();
    const qsizetype firstMs = Recording::rate / 5;
    Recording soFar;
    qsizetype first = -1;
    QVERIFY(QTest::qWaitFor(
        [&] {
            soFar = hall.soFar();
            const QList<Recording::Span> sounds = soFar.sounds();
            first = sounds.isEmpty() ? -1 : sounds.first().first;
            return first >= 0 && soFar.frames() >= first + firstMs;
        },
        5000));
    const double shown = knobShows(*player->volumeKnob);
    const double loudness = std::pow(shown, 1 / 0.67);
    const int loudest = soFar.peak(first, first + firstMs);
    qInfo("first 200 ms of sound: loudest sample %d, knob shows %.3f (%.0f)", loudest, shown,
          loudness * toneAmplitude);
    QVERIFY2(loudest <= loudness * toneAmplitude * 1.03 + 16,
             qPrintable(QStringLiteral("sample %1 with the knob at %2").arg(loudest).arg(shown, 0, 'f', 3)));

    // The knob reaches the stored volume, and the sound with it.
    QTRY_VERIFY_WITH_TIMEOUT(player->playbackState() == STATE_EMPTY, 20000);
    QTest::qWait(500);
    const Recording heard = hall.stop();
    const QList<Recording::Span> sounds = heard.sounds();
    QVERIFY2(sounds.size() == 1, qPrintable(heard.describe(sounds)));
    const qsizetype end = sounds.first().end;
    QVERIFY(heard.peak(end - Recording::rate / 5, end) > 0.9 * toneAmplitude);
}

// The pause set between tracks is the silence heard: the sound engine starts
// the next track the pause after the end of the last, on its own clock.
void TestRealOutput::pauseBetweenTracks()
{
    const QString first = tone(QStringLiteral("first.mp3"), 2000, 440);
    const QString second = tone(QStringLiteral("second.mp3"), 2000, 660);
    SinkPlayer player(QStringLiteral("hall"), 25);
    QVERIFY(player.get());
    player.queue(first);
    player.queue(second);
    SinkRecorder hall = sinks->record(QStringLiteral("hall"));
    QVERIFY(player.playQueueToItsEnd(20000));
    const Recording heard = hall.stop();
    const QList<Recording::Span> sounds = heard.sounds();
    QVERIFY2(sounds.size() == 2, qPrintable(heard.describe(sounds)));
    const double silence = Recording::milliseconds(sounds[1].first - sounds[0].end) / 1000.0;
    qInfo("pause set 2.5 s, silence heard %.3f s", silence);
    QVERIFY2(qAbs(silence - 2.5) <= 0.05, qPrintable(QString::number(silence, 'f', 3)));
    for (int i = 0; i < 2; ++i)
        QVERIFY2(qAbs(Recording::seconds(sounds[i]) - 2.0) <= 0.020, qPrintable(heard.describe(sounds)));
    QVERIFY(qAbs(heard.frequency(sounds[0]) - 440.0) < 0.5 && qAbs(heard.frequency(sounds[1]) - 660.0) < 0.5);
}

// Next with Blend on: the playing track fades out with the knob; once it has
// faded the next one starts, and the knob rises back to the volume from
// before. The player's blend is a fade-out, then the next track: the two do
// not overlap.
//
// The timings follow from the knob: the panel steps it ten times in every
// 110 ms; with blend type 1 each step of the fade takes the blend speed
// times 0.005 of the value left, each step back up 0.03 of the way left;
// the sound's volume is the value raised to 1 / 0.67. The fade ends on the
// first 100 ms tick after the volume fell below 0.005, the next track starts
// on the tick after that and is heard (above 5 %) a few steps later.
void TestRealOutput::blendFadesIntoTheNextTrack()
{
    QCOMPARE(blendType, 1);
    const double stepsPerSecond = 10.0 / 0.110;
    const double loudness = 1 / 0.67;
    const double fadeSteps = std::log(0.005 / 0.9) / (loudness * std::log(1.0 - blendSpeed * 0.005));
    const double fadeSeconds = fadeSteps / stepsPerSecond;
    const auto knobAt = [&](double volume) { return std::pow(volume, 1 / loudness); };
    const double riseSeconds =
        std::log((1.0 - knobAt(0.9)) / (1.0 - knobAt(0.05))) / std::log(1.0 - 0.03) / stepsPerSecond;

    const QString first = tone(QStringLiteral("blendfrom.mp3"), 8000, 440);
    const QString second = tone(QStringLiteral("blendto.mp3"), 6000, 660);
    SinkPlayer player(QStringLiteral("hall"), 25);
    QVERIFY(player.get());
    player->on_pbBlend_clicked(true);
    player.queue(first);
    player.queue(second);
    SinkRecorder hall = sinks->record(QStringLiteral("hall"));
    player->on_pbPlay_clicked();
    QTRY_VERIFY(player->isPlaying());
    QTest::qWait(2000);
    player->on_pbNext_clicked();
    QTRY_VERIFY_WITH_TIMEOUT(player->playbackState() == STATE_EMPTY && player->twPlay->isEmpty(), 30000);
    QTest::qWait(500);
    const Recording heard = hall.stop();

    // Each track's level in 50 ms windows. A window where a tone starts or
    // stops spreads it over every frequency a little.
    const qsizetype window = Recording::rate / 20;
    QList<double> from;
    QList<double> to;
    for (qsizetype start = 0; start + window <= heard.frames(); start += window) {
        from << heard.level({start, start + window}, 440);
        to << heard.level({start, start + window}, 660);
    }
    QVERIFY(!from.isEmpty());
    const double full = *std::max_element(from.cbegin(), from.cend());
    const auto firstWindow = [](const QList<double> &levels, qsizetype after, auto test) {
        for (qsizetype i = qMax<qsizetype>(0, after); i < levels.size(); ++i)
            if (test(levels[i]))
                return i;
        return qsizetype(-1);
    };
    const qsizetype started = firstWindow(from, 0, [&](double v) { return v > full / 2; });
    const qsizetype falling = firstWindow(from, started + 1, [&](double v) { return v < full * 0.9; });
    const qsizetype faded = firstWindow(from, falling, [&](double v) { return v < full * 0.005; });
    qsizetype next = -1;
    for (qsizetype i = 0; i < to.size() && next < 0; ++i)
        if (to[i] > full * 0.05 && to[i] > 4 * from[i])
            next = i;
    QVERIFY2(started >= 0 && falling > started && faded > falling && next > 0,
             qPrintable(QStringLiteral("%1 %2 %3 %4").arg(started).arg(falling).arg(faded).arg(next)));
    const double nextFull = *std::max_element(to.cbegin(), to.cend());
    const qsizetype risen = firstWindow(to, next, [&](double v) { return v > full * 0.9; });
    QVERIFY2(nextFull > full * 0.9 && risen > next,
             qPrintable(QStringLiteral("%1 after %2").arg(nextFull).arg(full)));
    const double fadedIn = (faded - falling) / 20.0;
    const double startedIn = (next - faded) / 20.0;
    const double risenIn = (risen - next) / 20.0;
    qInfo("blend: faded out in %.2f s (%.2f s set), next track audible %.2f s later, back at the volume before "
          "%.2f s after that (%.2f s set)",
          fadedIn, fadeSeconds, startedIn, risenIn, riseSeconds);
    // Each measure is read in 50 ms windows; the knob's steps run on the
    // window's timer, which a busy machine may delay, never hurry.
    QVERIFY2(fadedIn >= fadeSeconds - 0.1 && fadedIn <= fadeSeconds * 1.15 + 0.1, qPrintable(QString::number(fadedIn)));
    QVERIFY2(startedIn <= 0.35, qPrintable(QString::number(startedIn)));
    QVERIFY2(risenIn >= riseSeconds - 0.1 && risenIn <= riseSeconds * 1.15 + 0.15, qPrintable(QString::number(risenIn)));
    for (qsizetype i = 0; i < from.size(); ++i)
        QVERIFY2(from[i] < full * 0.2 || to[i] < full * 0.2, qPrintable(QStringLiteral("both at %1 s").arg(i / 20.0)));
}

void TestRealOutput::deviceGoneMidTrack_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("playOn");
    QTest::addColumn<bool>("phonesStay");
    const QString hall = QStringLiteral("hall");
    QTest::newRow("the sink comes back") << hall << hall << false;
    QTest::newRow("another device chosen") << hall << QStringLiteral("phones") << false;
    QTest::newRow("the headphones stay") << hall << hall << true;
    QTest::newRow("the default device, the headphones stay") << AudioDevices::defaultDescription() << hall << true;
}

// The sink taken away under a playing track (its module unloaded, as a card
// unplugged): the player says so in a red box, stands in its error state with
// the track in the play line and the queue as they were, and plays on from
// where it was once the sink is back or another device is chosen. With the
// headphones' sink still there, the sound server would carry the evening
// over to them: nothing of it may reach them. The default device is the
// server's default sink, "hall", when the track starts, and stays that one.
void TestRealOutput::deviceGoneMidTrack()
{
    QFETCH(QString, chosen);
    QFETCH(QString, playOn);
    QFETCH(bool, phonesStay);
    const QStringList hallAsDefault{QStringLiteral("set-default-sink"), QStringLiteral("hall")};
    QVERIFY(sinks->pactl(hallAsDefault));
    const QString six = tone(QStringLiteral("gone.mp3"), 6000, 440);
    const QString after = tone(QStringLiteral("after.mp3"), 1000, 660);
    // Half a second between the tracks keeps them apart in the recording:
    // without a pause the next one follows without a gap.
    SinkPlayer player(chosen, 5);
    QVERIFY(player.get());
    player.queue(six);
    player.queue(after);
    player->on_pbPlay_clicked();
    QTRY_VERIFY(player->isPlaying());
    SinkRecorder phones = sinks->record(QStringLiteral("phones"));
    QVERIFY(phones.isRecording());
    QTest::qWait(2000);
    if (!phonesStay)
        QVERIFY(sinks->unloadSink(QStringLiteral("phones")));
    QVERIFY(sinks->unloadSink(QStringLiteral("hall")));
    const bool lost = QTest::qWaitFor([&] { return player->playbackState() == STATE_ERROR; }, 5000);
    if (phonesStay) {
        QTest::qWait(500);
        const Recording overheard = phones.stop();
        QVERIFY2(overheard.sounds().isEmpty(), qPrintable(overheard.describe(overheard.sounds())));
    }
    QVERIFY(lost);
    QVERIFY(!player->hasEngine());
    const qint64 lostAtMs = player->resumeAtMs;
    QVERIFY(lostAtMs > 0 && lostAtMs < 6000);
    QCOMPARE(player->twPlay->filePathAt(0), six);
    QCOMPARE(player->twQueued->rowCount(), 1);
    const QStringList told = player.flashTexts();
    QVERIFY2(told.size() == 1 && told[0].contains(QLatin1Char('"') + chosen + QLatin1Char('"')),
             qPrintable(told.join(QLatin1Char('|'))));
    // Nothing goes on by itself while the device is away.
    QTest::qWait(500);
    QTRY_COMPARE(player->playbackState(), int(STATE_ERROR));
    QCOMPARE(player->twPlay->filePathAt(0), six);

    phones.stop();
    QVERIFY(sinks->loadSink(playOn));
    if (playOn == QLatin1String("phones"))
        QVERIFY(player->setAudioDevice(QStringLiteral("phones")));
    else
        QVERIFY(sinks->pactl(hallAsDefault));
    SinkRecorder recorder = sinks->record(playOn);
    QVERIFY(player.playQueueToItsEnd(20000));
    const Recording heard = recorder.stop();
    const QList<Recording::Span> sounds = heard.sounds();
    QVERIFY2(sounds.size() == 2, qPrintable(heard.describe(sounds)));
    // The rest of the track from where it stood, then the next one whole.
    QVERIFY2(qAbs(Recording::seconds(sounds[0]) - (6.0 - lostAtMs / 1000.0)) <= 0.020,
             qPrintable(QStringLiteral("lost at %1 ms: ").arg(lostAtMs) + heard.describe(sounds)));
    QVERIFY(qAbs(heard.frequency(sounds[0]) - 440.0) < 0.5);
    QVERIFY(qAbs(Recording::seconds(sounds[1]) - 1.0) <= 0.020);
    QVERIFY(qAbs(heard.frequency(sounds[1]) - 660.0) < 0.5);
}

namespace {

// CPU time of every thread of this process but the calling one, in ms.
qint64 otherThreadsCpuMs()
{
    const QString self = QString::number(gettid());
    qint64 ticks = 0;
    for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (task == self)
            continue;
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(task));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12)
            ticks += fields[11].toLongLong() + fields[12].toLongLong();
    }
    return ticks * 1000 / sysconf(_SC_CLK_TCK);
}

} // namespace

// Figures for the README: the time from Play to the first sample reaching
// the sink (as its monitor hands it on), and the CPU the threads beside the
// window's take while a track plays. The bounds only catch a gross fault.
void TestRealOutput::playToFirstSampleAndSoundThreadsCpu()
{
    const QString eight = tone(QStringLiteral("eight.mp3"), 8000, 440);
    QList<double> latencies;
    for (int round = 0; round < 5; ++round) {
        SinkPlayer player(QStringLiteral("hall"));
        QVERIFY(player.get());
        player.queue(eight);
        SinkRecorder hall = sinks->record(QStringLiteral("hall"));
        QTest::qWait(300);
        QElapsedTimer clock;
        clock.start();
        player->on_pbPlay_clicked();
        const qint64 recordedBefore = hall.soFar().frames();
        bool heard = false;
        while (!heard && clock.elapsed() < 5000) {
            const Recording soFar = hall.soFar();
            heard = soFar.peak(recordedBefore, soFar.frames()) > 64;
            if (!heard)
                QTest::qWait(2);
        }
        QVERIFY(heard);
        latencies << clock.nsecsElapsed() / 1e6;
        if (round == 0) {
            QTest::qWait(1000);
            const qint64 cpuBefore = otherThreadsCpuMs();
            QElapsedTimer span;
            span.start();
            QTest::qWait(4000);
            const double share = 100.0 * double(otherThreadsCpuMs() - cpuBefore) / double(span.elapsed());
            qInfo("sound threads while a track plays: %.1f %% of one core", share);
            QVERIFY(share < 50.0);
        }
        player->on_pbStop_clicked();
    }
    std::sort(latencies.begin(), latencies.end());
    qInfo("Play to the first sample at the sink: median %.0f ms (%.0f to %.0f ms)", latencies[2], latencies.first(),
          latencies.last());
    QVERIFY(latencies[2] < 1000.0);
}

QTEST_MAIN(TestRealOutput)
#include "tst_realoutput.moc"
