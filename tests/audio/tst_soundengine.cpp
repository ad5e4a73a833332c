#include "audiofixtures.h"
#include "enginetesting.h"
#include "tonewav.h"

#include "audio/decoder.h"
#include "audio/effectcontrol.h"
#include "audio/peakmeter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cmath>
#include <thread>

// The engine on its null output: files of every format open paused with
// their length, play in real time, end with exactly one stop event, seek,
// and are heard with their volume and pan; bad files give no sound; handles
// stay safe across threads and after the engine is gone.
class TestSoundEngine : public QObject
{
    Q_OBJECT

private:
    struct StopCounter
    {
        std::atomic<int> calls{0};
        std::atomic<bool> onMainThread{false};
        std::thread::id mainThread = std::this_thread::get_id();

        Sound::StopReceiver receiver()
        {
            return [this] {
                ++calls;
                if (std::this_thread::get_id() == mainThread)
                    onMainThread = true;
            };
        }
    };

    static int toneEndMs(const AudioFixture &fixture) { return fixture.leadingSilenceMs + fixture.toneMs; }

    QTemporaryDir scratch;

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = scratch.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QString();
        return path;
    }

    QByteArray fixtureBytes(const QString &name, int count)
    {
        QFile file(AudioFixtures::path(name));
        return file.open(QIODevice::ReadOnly) ? file.read(count) : QByteArray();
    }

    // A mono 44.1 kHz WAV file of 32-bit float samples.
    static QByteArray floatWave(const QByteArray &samples)
    {
        const auto le32 = [](quint32 value) { return QByteArray(reinterpret_cast<const char *>(&value), 4); };
        const auto le16 = [](quint16 value) { return QByteArray(reinterpret_cast<const char *>(&value), 2); };
        const QByteArray format = le16(3) + le16(1) + le32(44100) + le32(44100 * 4) + le16(4) + le16(32);
        const QByteArray body = QByteArray("WAVE") + "fmt " + le32(quint32(format.size())) + format + "fact"
                              + le32(4) + le32(quint32(samples.size() / 4)) + "data" + le32(quint32(samples.size()))
                              + samples;
        return QByteArray("RIFF") + le32(quint32(body.size())) + body;
    }

    // Two 440 Hz tones without silence around them, A of 600 ms and B of
    // 400 ms; a tone's first sample is 0, its second and its last are not.
    struct TonePair
    {
        SoundPtr a;
        SoundPtr b;
    };
    TonePair openTonePair(SteppedEngine &stepped)
    {
        const QString a = writeToneWav(scratch.filePath(QStringLiteral("a.wav")), 600);
        const QString b = writeToneWav(scratch.filePath(QStringLiteral("b.wav")), 400);
        return {stepped.engine->openSound(a, true), stepped.engine->openSound(b, true)};
    }

    // The silence from A's end frame to B's first frame is exactly the
    // stretch of zeros between them: A sounds right before it, B right after.
    static void verifySilence(const std::vector<float> &left, qint64 aEndFrame, qint64 bStartFrame)
    {
        QVERIFY2(left[size_t(aEndFrame - 1)] != 0.0f, "A did not play to its end");
        const qint64 lastOfA = Signal::lastSoundingFrame(left, size_t(bStartFrame + 1));
        const qint64 firstOfB = Signal::firstSoundingFrame(left, size_t(aEndFrame));
        QCOMPARE(lastOfA, aEndFrame - 1);
        QCOMPARE(firstOfB, bStartFrame + 1);
    }

    // About 60 MB of MPEG audio without a length header, copies of one
    // short file: its length takes a walk over every frame.
    QString longMp3()
    {
        const QString path = scratch.filePath(QStringLiteral("long.mp3"));
        if (QFile::exists(path))
            return path;
        QFile piece(QStringLiteral(CORVESSA_BARE_MP3_DIR "/bare-cbr.mp3"));
        const QByteArray bytes = piece.open(QIODevice::ReadOnly) ? piece.readAll() : QByteArray();
        return bytes.isEmpty() ? QString() : writeFile(QStringLiteral("long.mp3"), bytes.repeated(60 * 1000 * 1000 / bytes.size()));
    }

    // A straight count at open, and how long it took.
    struct Count
    {
        qint64 lengthMs = -1;
        qint64 tookMs = 0;
    };
    static Count countAtOpen(const QString &path)
    {
        QElapsedTimer timer;
        timer.start();
        const std::unique_ptr<Decoder> decoder = Decoder::open(path);
        if (!decoder)
            return {};
        return {qint64(std::llround(double(decoder->lengthFrames()) * 1000.0 / decoder->sampleRate())),
                timer.elapsed()};
    }

    static void fixtureRows()
    {
        QTest::addColumn<QString>("fileName");
        for (const AudioFixture &fixture : AudioFixtures::all())
            QTest::newRow(qPrintable(fixture.fileName)) << fixture.fileName;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(NullOutput::isRequested());
        QVERIFY(scratch.isValid());
        QVERIFY(QFile::exists(AudioFixtures::path(QStringLiteral("tango.mp3"))));
    }

    void opensPausedWithItsLength_data() { fixtureRows(); }
    void opensPausedWithItsLength()
    {
        QFETCH(QString, fileName);
        const AudioFixture &fixture = AudioFixtures::byName(fileName);
        SteppedEngine stepped = SteppedEngine::make();
        const SoundPtr sound = stepped.engine->openSound(fixture.path(), true);
        QVERIFY(sound);
        QVERIFY(sound->isPaused());
        QVERIFY(!sound->isFinished());
        QCOMPARE(sound->position(), 0);
        QVERIFY2(qAbs(sound->length() - fixture.lengthMs()) <= 1, qPrintable(QString::number(sound->length())));
        QVERIFY(sound->effects());

        const std::vector<float> heard = stepped.play(fixture.leadingSilenceMs + 300);
        QCOMPARE(Signal::peak(heard), 0.0);
        QCOMPARE(sound->position(), 0);
    }

    // Also checks seeking accuracy and the conversion to the device rate
    // (mono24.flac is 48 kHz): from 200 ms before the tone ends, exactly
    // 200 ms of tone are heard.
    void playsToItsEndWithOneStopEvent_data() { fixtureRows(); }
    void playsToItsEndWithOneStopEvent()
    {
        QFETCH(QString, fileName);
        const AudioFixture &fixture = AudioFixtures::byName(fileName);
        SteppedEngine stepped = SteppedEngine::make();
        const SoundPtr sound = stepped.engine->openSound(fixture.path(), false);
        QVERIFY(sound);
        QVERIFY(!sound->effects());
        StopCounter stops;
        sound->setStopReceiver(stops.receiver());
        const int from = toneEndMs(fixture) - 200;
        sound->setPosition(from);
        QCOMPARE(sound->position(), from);
        sound->setPaused(false);

        const std::vector<float> heard = stepped.play(fixture.lengthMs() - from + 100);
        const double toneMs = Signal::audibleMs(Signal::channel(heard, 0), SteppedEngine::rate);
        QVERIFY2(qAbs(toneMs - 200.0) <= 25.0, qPrintable(QString::number(toneMs)));
        QVERIFY(sound->isFinished());
        QCOMPARE(sound->position(), sound->length());
        QTRY_COMPARE(stops.calls.load(), 1);
        QVERIFY(!stops.onMainThread);
        stepped.play(200);
        QTest::qWait(50);
        QCOMPARE(stops.calls.load(), 1);
    }

    void playsInRealTime_data() { fixtureRows(); }
    void playsInRealTime()
    {
        QFETCH(QString, fileName);
        const AudioFixture &fixture = AudioFixtures::byName(fileName);
        const std::shared_ptr<SoundEngine> engine = SoundEngine::create(QString());
        QVERIFY(engine);
        const SoundPtr sound = engine->openSound(fixture.path(), true);
        QVERIFY(sound);
        std::atomic<qint64> endedAfter{-1};
        QElapsedTimer clock;
        sound->setStopReceiver([&] { endedAfter = clock.elapsed(); });
        sound->setPosition(fixture.lengthMs() - 800);
        QTest::qWait(50);   // the decoder fills its buffer, as after a preload
        clock.start();
        sound->setPaused(false);
        QTest::qWait(400);
        // Compared with the clock read around it, so a busy machine that
        // wakes this thread late does not count as a fast output. The output
        // may lag a little more than it may lead: on a loaded machine its
        // thread can miss a turn.
        const qint64 before = clock.elapsed();
        const qint64 played = sound->position() - (fixture.lengthMs() - 800);
        const qint64 after = clock.elapsed();
        QVERIFY2(played >= before - 150 && played <= after + 60,
                 qPrintable(QStringLiteral("%1 ms played in %2..%3 ms").arg(played).arg(before).arg(after)));
        QTRY_VERIFY_WITH_TIMEOUT(endedAfter >= 0, 3000);
        QVERIFY2(qAbs(endedAfter - 800) <= 150, qPrintable(QString::number(endedAfter)));
    }

    void positionReadsBackAtOnce()
    {
        SteppedEngine stepped = SteppedEngine::make();
        const SoundPtr sound = stepped.engine->openSound(AudioFixtures::path(QStringLiteral("tango.mp3")), true);
        QVERIFY(sound);
        sound->setPosition(1500);
        QCOMPARE(sound->position(), 1500);
        sound->setPaused(false);
        stepped.play(500);
        QCOMPARE(sound->position(), 2000);
        sound->setPosition(3000);
        QCOMPARE(sound->position(), 3000);
        sound->setPaused(true);
        stepped.play(300);
        QCOMPARE(sound->position(), 3000);
        sound->setPosition(999999);
        QCOMPARE(sound->position(), sound->length());
        sound->setPosition(-20);
        QCOMPARE(sound->position(), 0);
    }

    // cortina.wav is a 1 kHz sine at half scale for its first 1500 ms.
    void volumeAndPanOnTheOutput_data()
    {
        QTest::addColumn<float>("volume");
        QTest::addColumn<float>("pan");
        QTest::addColumn<double>("leftGain");
        QTest::addColumn<double>("rightGain");
        QTest::newRow("half volume") << 0.5f << 0.0f << 0.5 << 0.5;
        QTest::newRow("double volume") << 1.9f << 0.0f << 1.9 << 1.9;
        QTest::newRow("balance full right") << 1.0f << 1.0f << 0.0 << 1.0;
        QTest::newRow("balance half left") << 1.0f << -0.5f << 1.0 << 0.5;
        QTest::newRow("balance quarter right, quiet") << 0.4f << 0.25f << 0.3 << 0.4;
        QTest::newRow("out of range, clipped") << 9.0f << 3.0f << 0.0 << 4.0;
    }
    void volumeAndPanOnTheOutput()
    {
        QFETCH(float, volume);
        QFETCH(float, pan);
        QFETCH(double, leftGain);
        QFETCH(double, rightGain);
        SteppedEngine stepped = SteppedEngine::make();
        const SoundPtr sound = stepped.engine->openSound(AudioFixtures::path(QStringLiteral("cortina.wav")), true);
        QVERIFY(sound);
        sound->setPaused(false);
        const std::vector<float> before = stepped.play(200);
        const double level = Signal::rms(Signal::channel(before, 0));
        QVERIFY(level > 0.3);

        sound->setVolume(volume);
        sound->setPan(pan);
        QCOMPARE(sound->volume(), qBound(0.0f, volume, 4.0f));
        QCOMPARE(sound->pan(), qBound(-1.0f, pan, 1.0f));
        stepped.play(10);   // the ramp
        const std::vector<float> after = stepped.play(200);
        const std::vector<float> left = Signal::channel(after, 0);
        const std::vector<float> right = Signal::channel(after, 1);
        QVERIFY(Signal::peak(left) <= 1.0 && Signal::peak(right) <= 1.0);
        if (rightGain * 0.5 > 1.0) {
            QCOMPARE(Signal::peak(right), 1.0);
            QCOMPARE(Signal::peak(left), 0.0);
            return;
        }
        QVERIFY2(qAbs(Signal::rms(left) - leftGain * level) <= 0.01 * level + 1e-4,
                 qPrintable(QString::number(Signal::rms(left) / level)));
        QVERIFY2(qAbs(Signal::rms(right) - rightGain * level) <= 0.01 * level + 1e-4,
                 qPrintable(QString::number(Signal::rms(right) / level)));
    }

    // A step while playing glides; a volume set while paused is there from
    // the first sample on.
    void volumeStepIsRamped()
    {
        SteppedEngine stepped = SteppedEngine::make();
        const SoundPtr sound = stepped.engine->openSound(AudioFixtures::path(QStringLiteral("cortina.wav")), true);
        QVERIFY(sound);
        sound->setVolume(0.25f);
        sound->setPaused(false);
        const size_t perMs = SteppedEngine::rate / 1000;
        const std::vector<float> start = Signal::channel(stepped.play(100), 0);
        QVERIFY2(qAbs(Signal::peak(Signal::slice(start, 0, 2 * perMs)) - 0.125) < 0.005,
                 qPrintable(QString::number(Signal::peak(start))));
        sound->setVolume(1.0f);
        stepped.play(20);
        sound->setVolume(0.0f);
        const std::vector<float> left = Signal::channel(stepped.play(20), 0);
        QVERIFY(Signal::peak(Signal::slice(left, 0, 2 * perMs)) > 0.2);     // not cut at once
        QCOMPARE(Signal::peak(Signal::slice(left, 10 * perMs, 10 * perMs)), 0.0);
        QCOMPARE(sound->volume(), 0.0f);
    }

    void receiverRemovedWhilePausedIsNeverCalled()
    {
        SteppedEngine stepped = SteppedEngine::make();
        const SoundPtr sound = stepped.engine->openSound(AudioFixtures::path(QStringLiteral("cortina.wav")), true);
        QVERIFY(sound);
        StopCounter stops;
        sound->setStopReceiver(stops.receiver());
        sound->setPosition(1700);
        sound->setPaused(false);
        stepped.play(100);
        sound->setPaused(true);
        sound->setStopReceiver(nullptr);
        sound->setPaused(false);
        stepped.play(400);
        QVERIFY(sound->isFinished());
        QTest::qWait(100);
        QCOMPARE(stops.calls.load(), 0);
    }

    // Removing a receiver waits for a call in progress to end.
    void receiverRemovalWaitsForACallInProgress()
    {
        SteppedEngine stepped = SteppedEngine::make();
        const SoundPtr sound = stepped.engine->openSound(AudioFixtures::path(QStringLiteral("cortina.wav")), true);
        QVERIFY(sound);
        std::atomic<bool> entered{false};
        std::atomic<bool> left{false};
        sound->setStopReceiver([&] {
            entered = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            left = true;
        });
        sound->setPosition(1900);
        sound->setPaused(false);
        stepped.play(200);
        QTRY_VERIFY(entered);
        sound->setStopReceiver(nullptr);
        QVERIFY(left);
    }

    void stopAndStopAllSendNoEvent()
    {
        SteppedEngine stepped = SteppedEngine::make();
        const QString path = AudioFixtures::path(QStringLiteral("milonga.ogg"));
        const SoundPtr stopped = stepped.engine->openSound(path, false);
        const SoundPtr all = stepped.engine->openSound(path, false);
        QVERIFY(stopped && all);
        StopCounter stops;
        for (const SoundPtr &sound : {stopped, all}) {
            sound->setStopReceiver(stops.receiver());
            sound->setPaused(false);
        }
        stepped.play(100);
        stopped->stop();
        QVERIFY(stopped->isFinished());
        stepped.engine->stopAll();
        QVERIFY(all->isFinished());
        QCOMPARE(Signal::peak(stepped.play(3000)), 0.0);
        QTest::qWait(100);
        QCOMPARE(stops.calls.load(), 0);
    }

    // An end position ends the sound as its file's end would, to the frame,
    // with one stop event; moved before the position, it ends it at once.
    void endPositionEndsTheSound()
    {
        SteppedEngine stepped = SteppedEngine::make();
        const TonePair pair = openTonePair(stepped);
        QVERIFY(pair.a && pair.b);
        StopCounter stops;
        pair.a->setStopReceiver(stops.receiver());
        pair.a->setEndPosition(333);
        QCOMPARE(pair.a->endPosition(), 333);
        pair.a->setPaused(false);
        const std::vector<float> left = Signal::channel(stepped.play(600), 0);
        QCOMPARE(Signal::lastSoundingFrame(left, left.size()), SteppedEngine::frames(333) - 1);
        QVERIFY(pair.a->isFinished());
        QCOMPARE(pair.a->position(), 333);
        QTRY_COMPARE(stops.calls.load(), 1);

        pair.b->setPaused(false);
        stepped.play(200);
        pair.b->setEndPosition(100);
        stepped.play(30);
        QVERIFY(pair.b->isFinished());
        QCOMPARE(pair.b->position(), 100);
    }

    // The hand-over between two tracks, on the engine's own clock: A ends at
    // its end position (or its file's end) and B starts exactly the gap
    // later, to the frame, even when both fall inside one mixer block.
    void startAfterLeavesTheGapToTheFrame_data()
    {
        QTest::addColumn<int>("aEndMs");
        QTest::addColumn<int>("gapMs");
        QTest::newRow("gapless at an end position") << 450 << 0;
        QTest::newRow("7 ms, inside a block") << 333 << 7;
        QTest::newRow("half a second") << 450 << 500;
        QTest::newRow("2.5 s after the file's end") << -1 << 2500;
    }
    void startAfterLeavesTheGapToTheFrame()
    {
        QFETCH(int, aEndMs);
        QFETCH(int, gapMs);
        SteppedEngine stepped = SteppedEngine::make();
        const TonePair pair = openTonePair(stepped);
        QVERIFY(pair.a && pair.b);
        StopCounter stops;
        pair.a->setStopReceiver(stops.receiver());
        pair.a->setEndPosition(aEndMs);
        pair.b->startAfter(pair.a, gapMs);
        QVERIFY(pair.b->isStartPending());
        QVERIFY(pair.b->isPaused());
        pair.a->setPaused(false);

        const std::vector<float> left = Signal::channel(stepped.play(600 + gapMs + 300), 0);
        const qint64 aEndFrame = SteppedEngine::frames(aEndMs < 0 ? 600 : aEndMs);
        verifySilence(left, aEndFrame, aEndFrame + SteppedEngine::frames(gapMs));
        QCOMPARE(pair.a->position(), aEndMs < 0 ? 600 : aEndMs);
        QVERIFY(pair.a->isFinished());
        QTRY_COMPARE(stops.calls.load(), 1);
        QVERIFY(!pair.b->isStartPending());
        QVERIFY(!pair.b->isPaused());
    }

    // A start asked for after A ended counts from A's end; one whose moment
    // has passed comes at once. A pause of A moves its end, and B with it.
    void startAfterCountsFromTheEndThatWas()
    {
        SteppedEngine stepped = SteppedEngine::make();
        const TonePair pair = openTonePair(stepped);
        const SoundPtr late = stepped.engine->openSound(scratch.filePath(QStringLiteral("b.wav")), true);
        QVERIFY(pair.a && pair.b && late);
        pair.a->setPaused(false);
        stepped.play(200);
        pair.a->setPaused(true);
        stepped.play(100);
        pair.a->setPaused(false);
        std::vector<float> left = Signal::channel(stepped.play(700), 0);
        QVERIFY(pair.a->isFinished());
        QCOMPARE(Signal::lastSoundingFrame(left, left.size()), SteppedEngine::frames(400) - 1);

        // A ended 300 ms ago: 900 ms after its end is 600 ms from now.
        pair.b->startAfter(pair.a, 900);
        late->setVolume(0.0f);
        late->startAfter(pair.a, 100);
        QCOMPARE(Signal::peak(stepped.play(100)), 0.0);
        QCOMPARE(late->position(), 100);
        left = Signal::channel(stepped.play(700), 0);
        QCOMPARE(Signal::firstSoundingFrame(left), SteppedEngine::frames(500) + 1);
    }

    // Only an end that was played starts the next sound; pausing or stopping
    // the waiting sound takes the schedule back.
    void startAfterIsCancelled_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("previous stopped") << QStringLiteral("stop previous");
        QTest::newRow("previous released") << QStringLiteral("release previous");
        QTest::newRow("paused") << QStringLiteral("pause");
        QTest::newRow("stopped") << QStringLiteral("stop");
    }
    void startAfterIsCancelled()
    {
        QFETCH(QString, how);
        SteppedEngine stepped = SteppedEngine::make();
        TonePair pair = openTonePair(stepped);
        QVERIFY(pair.a && pair.b);
        pair.b->startAfter(pair.a, 0);
        pair.a->setPaused(false);
        stepped.play(100);
        if (how == QLatin1String("stop previous"))
            pair.a->stop();
        else if (how == QLatin1String("release previous"))
            pair.a.reset();
        else if (how == QLatin1String("pause"))
            pair.b->setPaused(true);
        else
            pair.b->stop();
        stepped.play(1000);
        QCOMPARE(pair.b->position(), 0);
        QVERIFY(pair.b->isPaused());
        QCOMPARE(pair.b->isStartPending(), how.contains(QLatin1String("previous")));
    }

    // Arming the next sound is one step with the mixer: a sound still
    // waiting takes the position, volume, pan and schedule; once the mixer
    // has started it, arming it again leaves it playing as it was.
    void armingTakesEffectOnlyBeforeTheStart()
    {
        SteppedEngine stepped = SteppedEngine::make();
        const TonePair pair = openTonePair(stepped);
        QVERIFY(pair.a && pair.b);
        QVERIFY(pair.b->armStart({100, 0.5f, 0.0f}, pair.a, 0));
        QVERIFY(pair.b->isStartPending() && pair.b->isPaused());
        QCOMPARE(pair.b->position(), 100);
        pair.a->setPaused(false);
        const std::vector<float> left = Signal::channel(stepped.play(650), 0);
        QVERIFY(!pair.b->isPaused() && !pair.b->isStartPending());
        QCOMPARE(pair.b->position(), 150);
        const size_t aEnd = size_t(SteppedEngine::frames(600));
        const double aPeak = Signal::peak(Signal::slice(left, 0, aEnd));
        const double bPeak = Signal::peak(Signal::slice(left, aEnd, size_t(SteppedEngine::frames(50))));
        QCOMPARE_LE(std::abs(bPeak / aPeak - 0.5), 0.01);

        QVERIFY(!pair.b->armStart({100, 1.0f, 0.5f}, pair.a, 0));
        QCOMPARE(pair.b->position(), 150);
        QCOMPARE(pair.b->volume(), 0.5f);
        QCOMPARE(pair.b->pan(), 0.0f);
        stepped.play(100);
        QCOMPARE(pair.b->position(), 250);
    }

    void twoEnginesAtOnce()
    {
        SteppedEngine first = SteppedEngine::make();
        SteppedEngine second = SteppedEngine::make();
        const SoundPtr a = first.engine->openSound(AudioFixtures::path(QStringLiteral("cortina.wav")), true);
        const SoundPtr b = second.engine->openSound(AudioFixtures::path(QStringLiteral("milonga.ogg")), true);
        QVERIFY(a && b);
        a->setPaused(false);
        b->setPaused(false);
        const double aHz = Signal::frequency(Signal::channel(first.play(300), 0), SteppedEngine::rate);
        const double bHz = Signal::frequency(Signal::channel(second.play(300), 0), SteppedEngine::rate);
        QVERIFY2(qAbs(aHz - 1000.0) < 5.0, qPrintable(QString::number(aHz)));
        QVERIFY2(qAbs(bHz - 880.0) < 5.0, qPrintable(QString::number(bHz)));
    }

    void badInputGivesNoSound_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QByteArray noise(64 * 1024, '\0');
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 7919 + (i >> 5) * 104729) & 0xff);
        const QByteArray text = QByteArray("This is a shopping list, not a song.\n").repeated(200);
        QTest::newRow("text with an MP3 suffix") << "list.mp3" << text;
        QTest::newRow("noise with a FLAC suffix") << "noise.flac" << noise;
        QTest::newRow("noise with an Ogg suffix") << "noise.ogg" << noise;
        QTest::newRow("text with a WAV suffix") << "list.wav" << text;
        QTest::newRow("text without suffix") << "list" << text;
        QTest::newRow("empty MP3") << "empty.mp3" << QByteArray();
        QTest::newRow("empty WAV") << "empty.wav" << QByteArray();
        QTest::newRow("MP3 cut in its tag") << "cut.mp3" << fixtureBytes(QStringLiteral("tango.mp3"), 200);
        QTest::newRow("FLAC cut in its header") << "cut.flac" << fixtureBytes(QStringLiteral("vals.flac"), 30);
        QTest::newRow("Ogg cut in its header") << "cut.ogg" << fixtureBytes(QStringLiteral("milonga.ogg"), 100);
    }
    void badInputGivesNoSound()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        SteppedEngine stepped = SteppedEngine::make();
        const QString path = writeFile(name, bytes);
        QVERIFY(!path.isEmpty());
        QVERIFY(!stepped.engine->openSound(path, true));
        QVERIFY(!stepped.engine->openSound(scratch.filePath(QStringLiteral("missing.mp3")), true));
    }

    // A file cut short, damaged in the middle or joined from streams of
    // different layouts plays what is there and ends as a finished sound; its
    // length is what plays (it does not end before it).
    void damagedFileEndsAsFinished_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("longestMs");
        const QByteArray mp3 = fixtureBytes(QStringLiteral("tango.mp3"), 1 << 20);
        const QByteArray flac = fixtureBytes(QStringLiteral("vals.flac"), 1 << 20);
        QTest::newRow("damaged MP3") << AudioFixtures::path(AudioFixtures::damagedMp3) << 2600;
        QTest::newRow("MP3 cut at 60 %") << writeFile(QStringLiteral("cut60.mp3"), mp3.left(mp3.size() * 6 / 10))
                                        << 2800;
        QTest::newRow("FLAC cut at 60 %") << writeFile(QStringLiteral("cut60.flac"), flac.left(flac.size() * 6 / 10))
                                         << AudioFixtures::byName(QStringLiteral("vals.flac")).lengthMs() * 6 / 10;
        QByteArray withoutTotal = flac;
        withoutTotal[21] = char(quint8(withoutTotal[21]) & 0xf0);
        withoutTotal.replace(22, 4, QByteArray(4, '\0'));
        QTest::newRow("FLAC without a total, cut at 60 %")
            << writeFile(QStringLiteral("nototal60.flac"), withoutTotal.left(withoutTotal.size() * 6 / 10))
            << AudioFixtures::byName(QStringLiteral("vals.flac")).lengthMs() * 6 / 10;
        QTest::newRow("MP3 from mono to stereo to dual channel")
            << AudioFixtures::path(AudioFixtures::layoutChangeMp3) << 4200;
        QTest::newRow("MP3 changing its sample rate") << AudioFixtures::path(AudioFixtures::rateChangeMp3) << 1600;
        QTest::newRow("chained Ogg changing its layout") << AudioFixtures::path(AudioFixtures::rateChangeOgg) << 1500;
    }
    void damagedFileEndsAsFinished()
    {
        QFETCH(QString, path);
        QFETCH(int, longestMs);
        SteppedEngine stepped = SteppedEngine::make();
        const SoundPtr sound = stepped.engine->openSound(path, true);
        QVERIFY(sound);
        QTRY_VERIFY(!sound->isLengthEstimated());
        QVERIFY2(sound->length() > 1000 && sound->length() <= longestMs, qPrintable(QString::number(sound->length())));
        StopCounter stops;
        sound->setStopReceiver(stops.receiver());
        sound->setPaused(false);
        stepped.play(double(sound->length()) - 30);
        QVERIFY2(!sound->isFinished(), "ended before its length");
        QCOMPARE(sound->position(), sound->length() - 30);
        stepped.play(530);
        QVERIFY(sound->isFinished());
        QCOMPARE(sound->position(), sound->length());
        QTRY_COMPARE(stops.calls.load(), 1);
    }

    // A float WAV file may hold NaN and infinite samples: they are silent,
    // and the samples around them are heard as they are.
    void nonFiniteSamplesAreSilent()
    {
        const int frames = 22050;
        QByteArray samples;
        for (int i = 0; i < frames; ++i) {
            const float values[] = {std::nanf(""), INFINITY, -INFINITY, -std::nanf("")};
            const float sample = i % 10 == 3 ? values[(i / 10) % 4] : 0.5f * float(std::sin(2.0 * M_PI * 440.0 * i / 44100.0));
            samples.append(reinterpret_cast<const char *>(&sample), sizeof sample);
        }
        const QString path = writeFile(QStringLiteral("float.wav"), floatWave(samples));
        SteppedEngine stepped = SteppedEngine::make();
        const SoundPtr sound = stepped.engine->openSound(path, true);
        QVERIFY(sound);
        QCOMPARE(sound->length(), 500);
        sound->setPaused(false);
        const std::vector<float> heard = stepped.play(400);
        for (size_t frame = 0; frame < heard.size() / 2; ++frame) {
            const float expected = frame % 10 == 3 ? 0.0f : 0.5f * float(std::sin(2.0 * M_PI * 440.0 * double(frame) / 44100.0));
            for (int c = 0; c < 2; ++c)
                QVERIFY2(qAbs(heard[2 * frame + size_t(c)] - expected) < 1e-6, qPrintable(QString::number(frame)));
        }
    }

    // Without a Xing/Info header (lame -t) the stream is scanned: the length
    // is the audio plus the encoder's delay and padding, never a guess.
    void mp3WithoutInfoHeader_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::newRow("constant bit rate") << QStringLiteral("bare-cbr.mp3");
        QTest::newRow("variable bit rate") << QStringLiteral("bare-vbr.mp3");
    }
    void mp3WithoutInfoHeader()
    {
        QFETCH(QString, fileName);
        const AudioFixture &wave = AudioFixtures::byName(QStringLiteral("cortina.wav"));
        SteppedEngine stepped = SteppedEngine::make();
        const SoundPtr sound = stepped.engine->openSound(QStringLiteral(CORVESSA_BARE_MP3_DIR "/") + fileName, true);
        QVERIFY(sound);
        QTRY_VERIFY(!sound->isLengthEstimated());
        QVERIFY2(sound->length() >= wave.lengthMs() && sound->length() <= wave.lengthMs() + 80,
                 qPrintable(QString::number(sound->length())));
        sound->setPosition(1000);
        sound->setPaused(false);
        const double toneMs = Signal::audibleMs(Signal::channel(stepped.play(1000), 0), SteppedEngine::rate);
        QVERIFY2(qAbs(toneMs - 500.0) <= 60.0, qPrintable(QString::number(toneMs)));
    }

    // Where the exact length takes the whole file the sound comes well
    // before a count would have ended and plays at once; the engine counts
    // the file meanwhile, and the sound takes the exact length.
    void lengthComesAfterTheOpen()
    {
        const QString path = longMp3();
        QVERIFY(!path.isEmpty());
        const Count straight = countAtOpen(path);
        QVERIFY(straight.lengthMs > 0);
        SteppedEngine stepped = SteppedEngine::make();
        QElapsedTimer timer;
        timer.start();
        const SoundPtr sound = stepped.engine->openSound(path, true);
        const qint64 openMs = timer.elapsed();
        qInfo("open %lld ms, a count %lld ms", openMs, straight.tookMs);
        QVERIFY(sound);
        QVERIFY2(openMs * 4 < straight.tookMs,
                 qPrintable(QStringLiteral("open %1 ms, count %2 ms").arg(openMs).arg(straight.tookMs)));
        sound->setPaused(false);
        QVERIFY(Signal::peak(stepped.play(1500)) > 0.01);
        QTRY_VERIFY(!sound->isLengthEstimated());
        QCOMPARE(sound->length(), straight.lengthMs);
    }

    // Until its count comes an estimate ends nothing: the sound plays to
    // where its file really ends (the estimate of a joined MP3 is its first
    // part, that of a damaged Ogg counts lost pages too), reports its end
    // and stands at its exact length, before and after the count. Counts
    // run one after another: this one waits behind those of long files.
    void playsToItsRealEndWhileCounted_data()
    {
        QTest::addColumn<QString>("path");
        QByteArray ogg = fixtureBytes(QStringLiteral("milonga.ogg"), 1 << 24);
        ogg[ogg.size() / 2] = char(~quint8(ogg[ogg.size() / 2]));
        const QByteArray mp3 = fixtureBytes(QStringLiteral("tango.mp3"), 1 << 24);
        QTest::newRow("Ogg Vorbis with a damaged page") << writeFile(QStringLiteral("damaged.ogg"), ogg);
        QTest::newRow("MP3 joined from two files") << writeFile(QStringLiteral("twice.mp3"), mp3.repeated(2));
        QTest::newRow("MP3 cut at 60 %") << writeFile(QStringLiteral("cut60.mp3"), mp3.left(mp3.size() * 6 / 10));
        QTest::newRow("MP3 without a length header") << QStringLiteral(CORVESSA_BARE_MP3_DIR "/bare-vbr.mp3");
    }
    void playsToItsRealEndWhileCounted()
    {
        QFETCH(QString, path);
        const qint64 exactMs = countAtOpen(path).lengthMs;
        QVERIFY(exactMs > 1000);
        SteppedEngine stepped = SteppedEngine::make();
        std::vector<SoundPtr> countedFirst;
        for (int i = 0; i < 4; ++i)
            countedFirst.push_back(stepped.engine->openSound(longMp3(), true));
        const SoundPtr sound = stepped.engine->openSound(path, true);
        QVERIFY(sound && countedFirst.back());
        StopCounter stops;
        sound->setStopReceiver(stops.receiver());
        sound->setPaused(false);
        stepped.play(double(exactMs) - 30);
        QVERIFY2(!sound->isFinished(), "ended before its end");
        stepped.play(530);
        QVERIFY(sound->isFinished());
        QVERIFY2(sound->isLengthEstimated(), "counted before the end: the long files' counts were too quick");
        QCOMPARE(sound->position(), exactMs);
        QTRY_COMPARE(stops.calls.load(), 1);

        countedFirst.clear();
        QTRY_VERIFY(!sound->isLengthEstimated());
        QCOMPARE(sound->length(), exactMs);
        QCOMPARE(sound->position(), exactMs);
    }

    // A count ends early when its sound is released (the next one begins)
    // and when the engine goes (its end does not wait for the count).
    void countEndsWithItsSoundOrTheEngine_data()
    {
        QTest::addColumn<bool>("engineGoes");
        QTest::newRow("the sound released") << false;
        QTest::newRow("the engine gone") << true;
    }
    void countEndsWithItsSoundOrTheEngine()
    {
        QFETCH(bool, engineGoes);
        const Count straight = countAtOpen(longMp3());
        QVERIFY(straight.lengthMs > 0);
        SteppedEngine stepped = SteppedEngine::make();
        SoundPtr counted = stepped.engine->openSound(longMp3(), true);
        const SoundPtr next = stepped.engine->openSound(AudioFixtures::path(AudioFixtures::rateChangeMp3), true);
        QVERIFY(counted && next);
        QElapsedTimer timer;
        timer.start();
        if (engineGoes) {
            stepped.engine.reset();
            QVERIFY(counted->isFinished());
        } else {
            counted.reset();
            while (next->isLengthEstimated() && timer.elapsed() < 10000)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            QVERIFY(!next->isLengthEstimated());
        }
        qInfo("%lld ms, a count %lld ms", timer.elapsed(), straight.tookMs);
        QVERIFY2(timer.elapsed() * 4 < straight.tookMs,
                 qPrintable(QStringLiteral("%1 ms, count %2 ms").arg(timer.elapsed()).arg(straight.tookMs)));
    }

    // Sounds opened, played and released on a worker thread while the test
    // thread drives another sound; a receiver is never called once its
    // sound's release has returned.
    void releasedFromAnotherThreadWhilePlaying()
    {
        auto output = std::make_unique<NullOutput>(NullOutput::Clock::Fast);
        const std::shared_ptr<SoundEngine> engine = SoundEngine::create(std::move(output));
        QVERIFY(engine);
        const QString wave = AudioFixtures::path(QStringLiteral("cortina.wav"));
        const SoundPtr steady = engine->openSound(AudioFixtures::path(QStringLiteral("tango.mp3")), true);
        QVERIFY(steady);
        steady->setPaused(false);
        std::atomic<int> lateCalls{0};
        std::atomic<bool> opened{true};
        std::thread worker([&] {
            for (int round = 0; round < 30; ++round) {
                SoundPtr sound = engine->openSound(wave, round % 2 == 0);
                if (!sound) {
                    opened = false;
                    return;
                }
                auto released = std::make_shared<std::atomic<bool>>(false);
                sound->setStopReceiver([released, &lateCalls] {
                    if (*released)
                        ++lateCalls;
                });
                sound->setPosition(1900 - round * 3);
                sound->setPaused(false);
                std::this_thread::sleep_for(std::chrono::milliseconds(round % 4));
                sound.reset();
                *released = true;
            }
        });
        for (int i = 0; i < 300; ++i) {
            steady->setVolume(float(i % 10) / 10.0f);
            steady->setPan(float(i % 3) - 1.0f);
            if (steady->position() > 4000)
                steady->setPosition(100);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        worker.join();
        QVERIFY(opened);
        QTest::qWait(50);
        QCOMPARE(lateCalls.load(), 0);
    }

    void handlesAreInertAfterTheEngineIsGone()
    {
        SteppedEngine stepped = SteppedEngine::make();
        const SoundPtr sound = stepped.engine->openSound(AudioFixtures::path(QStringLiteral("tango.mp3")), true);
        QVERIFY(sound);
        StopCounter stops;
        sound->setStopReceiver(stops.receiver());
        sound->setPaused(false);
        stepped.play(700);
        const qint64 position = sound->position();
        QCOMPARE(position, 700);
        const std::shared_ptr<PeakMeter> meter = stepped.engine->peakMeter();

        stepped.engine.reset();
        QVERIFY(sound->isFinished());
        QCOMPARE(sound->position(), position);
        QVERIFY(!sound->effects());
        sound->setVolume(0.2f);
        QCOMPARE(sound->volume(), 1.0f);
        sound->setPosition(100);
        QCOMPARE(sound->position(), position);
        sound->setSpeed(1.5f);
        sound->setPaused(true);
        sound->stop();
        sound->setStopReceiver(nullptr);
        QCOMPARE(meter->takePeaks()[0], 0.0f);
        QCOMPARE(stops.calls.load(), 0);
    }
};

QTEST_GUILESS_MAIN(TestSoundEngine)
#include "tst_soundengine.moc"
