#include "pulsesinks.h"
#include "sinkplayer.h"

#include "audio/sound.h"
#include "player/ntablewidget.h"
#include "player/player.h"
#include "player/playtabline.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <algorithm>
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

// The pause set between tracks is the silence heard. The hand-over waits for
// the player's 100 ms tick, both at the end of a track and at the end of the
// pause, so the silence may run up to two ticks long; never short.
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
    QVERIFY2(silence >= 2.5 - 0.05 && silence <= 2.5 + 0.25, qPrintable(QString::number(silence, 'f', 3)));
    for (int i = 0; i < 2; ++i)
        QVERIFY2(qAbs(Recording::seconds(sounds[i]) - 2.0) <= 0.020, qPrintable(heard.describe(sounds)));
    QVERIFY(qAbs(heard.frequency(sounds[0]) - 440.0) < 0.5 && qAbs(heard.frequency(sounds[1]) - 660.0) < 0.5);
}

// Next with Blend on: the playing track fades out with the knob; once it has
// faded the next one starts, and the knob rises back to the volume from
// before. The player's blend is a fade-out, then the next track: the two do
// not overlap.
void TestRealOutput::blendFadesIntoTheNextTrack()
{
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
    // The knob's steps run on the window's timer: on a busy machine the fade
    // and the hand-over after it take longer, so only their order is checked.
    qInfo("blend: faded out in %.2f s, next track audible %.2f s later", (faded - falling) / 20.0,
          (next - faded) / 20.0);
    QVERIFY(faded - falling > 4);
    for (qsizetype i = 0; i < from.size(); ++i)
        QVERIFY2(from[i] < full * 0.2 || to[i] < full * 0.2, qPrintable(QStringLiteral("both at %1 s").arg(i / 20.0)));
    const double nextFull = *std::max_element(to.cbegin(), to.cend());
    QVERIFY2(nextFull > full * 0.9, qPrintable(QStringLiteral("%1 after %2").arg(nextFull).arg(full)));
}

void TestRealOutput::deviceGoneMidTrack_data()
{
    QTest::addColumn<QString>("playOn");
    QTest::newRow("the sink comes back") << QStringLiteral("hall");
    QTest::newRow("another device chosen") << QStringLiteral("phones");
}

// The sink taken away under a playing track (its module unloaded, as a card
// unplugged): the player says so in a red box, stands in its error state with
// the track in the play line and the queue as they were, and plays on from
// where it was once the sink is back or another device is chosen.
void TestRealOutput::deviceGoneMidTrack()
{
    QFETCH(QString, playOn);
    const QString six = tone(QStringLiteral("gone.mp3"), 6000, 440);
    const QString after = tone(QStringLiteral("after.mp3"), 1000, 660);
    // Half a second between the tracks keeps them apart in the recording:
    // without a pause the next one follows without a gap.
    SinkPlayer player(QStringLiteral("hall"), 5);
    QVERIFY(player.get());
    player.queue(six);
    player.queue(after);
    player->on_pbPlay_clicked();
    QTRY_VERIFY(player->isPlaying());
    QTest::qWait(2000);
    // With another sink there, the sound server would move the stream to
    // it; with none, the stream ends, as with a card unplugged.
    QVERIFY(sinks->unloadSink(QStringLiteral("phones")));
    QVERIFY(sinks->unloadSink(QStringLiteral("hall")));
    QTRY_COMPARE_WITH_TIMEOUT(player->playbackState(), int(STATE_ERROR), 5000);
    QVERIFY(!player->hasEngine());
    const qint64 lostAtMs = player->resumeAtMs;
    QVERIFY(lostAtMs > 0 && lostAtMs < 6000);
    QCOMPARE(player->twPlay->filePathAt(0), six);
    QCOMPARE(player->twQueued->rowCount(), 1);
    const QStringList told = player.flashTexts();
    QVERIFY2(told.size() == 1 && told[0].contains(QLatin1String("\"hall\"")), qPrintable(told.join(QLatin1Char('|'))));
    // Nothing goes on by itself while the device is away.
    QTest::qWait(500);
    QCOMPARE(player->playbackState(), int(STATE_ERROR));
    QCOMPARE(player->twPlay->filePathAt(0), six);

    QVERIFY(sinks->loadSink(playOn));
    if (playOn == QLatin1String("phones"))
        QVERIFY(player->setAudioDevice(QStringLiteral("phones")));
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
