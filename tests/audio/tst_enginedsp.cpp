/*
 * Each test steps an engine by an exact number of milliseconds of output and checks the samples
 * that come back, interleaved as left and right, against a level, pitch or position worked out
 * beforehand. The usual path is a generated PCM buffer or a WAV file, then a sound, then a stepped
 * stretch that is thrown away while a change settles, then a stretch that is measured. Every test
 * makes its own engine, so no sound or source name carries over to the next. The last test leaves
 * the stepping and runs the mixer against real threads instead.
 */
#include "audiofixtures.h"
#include "enginetesting.h"

#include "audio/effectcontrol.h"
#include "audio/peakmeter.h"

#include <QTest>

#include <atomic>
#include <thread>

// What the engine does to the sound: speed with the pitch, the compressor,
// PCM sources looped without a gap and removed again, and the output meter,
// all measured on the samples of a stepped null output.
class TestEngineDsp : public QObject
{
    Q_OBJECT

private:
    static constexpr int rate = SteppedEngine::rate;

    // Starts an endless tone. The buffer holds one second, so a whole number of hertz gives whole
    // cycles and the loop seam adds no click. The source handle is dropped on return, so the
    // callers count on the sound playing on without it.
    static SoundPtr playSine(SteppedEngine &stepped, double hz, double amplitude)
    {
        const std::vector<qint16> pcm = Signal::sinePcm(hz, amplitude, rate);
        const SoundSourcePtr source =
            stepped.engine->addPcmSource(QStringLiteral("sine"), pcm.data(), qsizetype(pcm.size() * 2));
        return source ? stepped.engine->play(source) : nullptr;
    }

    // The largest step between neighbouring samples: a click shows as a
    // step far beyond what the tone itself makes.
    static double largestStep(const std::vector<float> &samples)
    {
        double step = 0.0;
        // Starting at 1 gives every sample a left neighbour; an empty or one-sample input yields
        // 0.
        for (size_t i = 1; i < samples.size(); ++i)
            step = std::max(step, double(std::fabs(samples[i] - samples[i - 1])));
        return step;
    }

private slots:
    // A failure here makes Qt Test skip all the other tests, so none of them runs on an output
    // that was not asked to be the null one.
    void initTestCase() { QVERIFY(NullOutput::isRequested()); }

    // cortina.wav: a 1 kHz sine at half scale for 1500 ms.
    void speedRaisesPaceAndPitch_data()
    {
        QTest::addColumn<float>("speed");
        QTest::newRow("faster") << 1.15f;
        QTest::newRow("slower") << 0.85f;
        QTest::newRow("half") << 0.5f;
    }
    void speedRaisesPaceAndPitch()
    {
        QFETCH(float, speed);
        SteppedEngine stepped = SteppedEngine::make();
        const SoundPtr sound = stepped.engine->openSound(AudioFixtures::path(QStringLiteral("cortina.wav")), false);
        QVERIFY(sound);
        sound->setPaused(false);
        stepped.play(100);
        sound->setSpeed(speed);
        QCOMPARE(sound->speed(), speed);
        // The change happens in mid-tone and its first 50 ms are kept apart: they are searched for
        // a click, while pace and pitch are measured only afterwards, at the settled speed.
        const std::vector<float> change = Signal::channel(stepped.play(50), 0);
        const qint64 before = sound->position();
        const std::vector<float> left = Signal::channel(stepped.play(600), 0);
        const qint64 advanced = sound->position() - before;
        // At 1.15, 600 ms of output must advance the position by 690 ms, and the 1000 Hz tone must
        // be heard at 1150 Hz. The sound is then near 850 ms, still inside the 1500 ms of tone.
        QVERIFY2(qAbs(advanced - 600.0 * speed) <= 3.0, qPrintable(QString::number(advanced)));
        const double hz = Signal::frequency(left, rate);
        QVERIFY2(qAbs(hz - 1000.0 * speed) <= 2.0, qPrintable(QString::number(hz)));
        // A sine's steepest step is 2 * pi * frequency * amplitude / rate. The maximum with 1 is
        // for the slower rows, where the stretch around the change may still hold steps of the
        // original speed.
        const double toneStep = 2.0 * M_PI * 1000.0 * std::max(1.0f, speed) * 0.5 / rate;
        QVERIFY2(largestStep(change) < 1.3 * toneStep, qPrintable(QString::number(largestStep(change))));
    }

    void speedIsClamped()
    {
        SteppedEngine stepped = SteppedEngine::make();
        const SoundPtr sound = stepped.engine->openSound(AudioFixtures::path(QStringLiteral("cortina.wav")), false);
        QVERIFY(sound);
        sound->setSpeed(5.0f);
        QCOMPARE(sound->speed(), 2.0f);
        sound->setSpeed(0.1f);
        QCOMPARE(sound->speed(), 0.5f);
        // NaN must not get through: the speed still reads 0.5, the value before the call and also
        // the lower limit.
        sound->setSpeed(std::nanf(""));
        QCOMPARE(sound->speed(), 0.5f);
    }

    void compressorSteadyState_data()
    {
        QTest::addColumn<double>("inputDb");
        QTest::addColumn<float>("gainDb");
        QTest::addColumn<float>("thresholdDb");
        QTest::addColumn<float>("ratio");
        QTest::addColumn<double>("expectedDb");
        // Above the threshold the excess is divided by the ratio, then the make-up gain is added.
        // Here -6 is 14 dB above -20, 14 / 3 is 4.67, and -20 + 4.67 gives -15.33. In the hard
        // limit row 24 dB of excess shrink to 0.24.
        QTest::newRow("above the threshold") << -6.0 << 0.0f << -20.0f << 3.0f << -15.33;
        QTest::newRow("make-up below the threshold") << -20.0 << 6.0f << -10.0f << 3.0f << -14.0;
        QTest::newRow("make-up and reduction") << -6.0 << 6.0f << -20.0f << 3.0f << -9.33;
        QTest::newRow("ratio 1 leaves it") << -6.0 << 0.0f << -40.0f << 1.0f << -6.0;
        QTest::newRow("hard limit") << -6.0 << 0.0f << -30.0f << 100.0f << -29.76;
    }
    void compressorSteadyState()
    {
        QFETCH(double, inputDb);
        QFETCH(float, gainDb);
        QFETCH(float, thresholdDb);
        QFETCH(float, ratio);
        QFETCH(double, expectedDb);
        SteppedEngine stepped = SteppedEngine::make();
        const SoundPtr sound = playSine(stepped, 1000.0, std::pow(10.0, inputDb / 20.0));
        QVERIFY(sound && sound->effects());
        QVERIFY(sound->effects()->enableCompressor(gainDb, 10.0f, 200.0f, thresholdDb, ratio, 4.0f));
        QVERIFY(sound->effects()->isCompressorEnabled());
        // One second is far longer than the 10 ms attack and the 200 ms release, so the level
        // measured next is the steady one.
        stepped.play(1000);
        const double outDb = Signal::decibels(Signal::peak(Signal::channel(stepped.play(200), 0)));
        QVERIFY2(qAbs(outDb - expectedDb) <= 0.5, qPrintable(QString::number(outDb)));

        sound->effects()->disableCompressor();
        // The first 20 ms after switching off are not measured; from then on neither reduction nor
        // make-up gain may remain.
        stepped.play(20);
        const double bypassDb = Signal::decibels(Signal::peak(Signal::channel(stepped.play(200), 0)));
        QVERIFY2(qAbs(bypassDb - inputDb) <= 0.1, qPrintable(QString::number(bypassDb)));
    }

    // New values keep the envelope: the sound does not jump back to its
    // uncompressed level while the reduction builds up again.
    void compressorKeepsItsEnvelopeOnNewValues()
    {
        SteppedEngine stepped = SteppedEngine::make();
        const SoundPtr sound = playSine(stepped, 1000.0, 0.5);
        QVERIFY(sound);
        QVERIFY(sound->effects()->enableCompressor(0.0f, 10.0f, 200.0f, -20.0f, 3.0f, 0.0f));
        stepped.play(1000);
        // The sine enters at about -6 dB and has settled at -15.3. The new threshold leads to -21
        // + 15 / 3 = -16, so both levels lie within the tolerance of 1 dB, while an envelope
        // starting afresh would let the first 5 ms through near -6.
        QVERIFY(sound->effects()->enableCompressor(0.0f, 10.0f, 200.0f, -21.0f, 3.0f, 0.0f));
        const std::vector<float> left = Signal::channel(stepped.play(5), 0);
        const double outDb = Signal::decibels(Signal::peak(left));
        QVERIFY2(qAbs(outDb + 15.3) <= 1.0, qPrintable(QString::number(outDb)));
    }

    void compressorValuesAreClamped()
    {
        SteppedEngine stepped = SteppedEngine::make();
        const SoundPtr sound = playSine(stepped, 1000.0, 0.1);
        QVERIFY(sound);
        EffectControl *effects = sound->effects();
        // Values out of range are not refused: the call succeeds and the settings read back show
        // the nearest limit. This call and the next one together reach both ends of all six
        // ranges.
        QVERIFY(effects->enableCompressor(100.0f, 0.0f, 9000.0f, 12.0f, 0.2f, 50.0f));
        CompressorSettings used = effects->compressorSettings();
        QCOMPARE(used.gainDb, 60.0f);
        QCOMPARE(used.attackMs, 0.01f);
        QCOMPARE(used.releaseMs, 3000.0f);
        QCOMPARE(used.thresholdDb, 0.0f);
        QCOMPARE(used.ratio, 1.0f);
        QCOMPARE(used.predelayMs, 4.0f);
        QVERIFY(effects->enableCompressor(-100.0f, 900.0f, 10.0f, -99.0f, 500.0f, -1.0f));
        used = effects->compressorSettings();
        QCOMPARE(used.gainDb, -60.0f);
        QCOMPARE(used.attackMs, 500.0f);
        QCOMPARE(used.releaseMs, 50.0f);
        QCOMPARE(used.thresholdDb, -60.0f);
        QCOMPARE(used.ratio, 100.0f);
        QCOMPARE(used.predelayMs, 0.0f);
    }

    // A buffer of a length that no period divides: any gap, repeat or
    // shift at the seam shows as a sample that differs.
    void pcmSourceLoopsWithoutGap()
    {
        SteppedEngine stepped = SteppedEngine::make();
        const int frames = 1237;
        SoundSourcePtr source;
        std::vector<float> expected(2 * size_t(frames));
        {
            std::vector<qint16> pcm(2 * size_t(frames));
            for (int i = 0; i < frames; ++i) {
                // The ramps make the end of the buffer differ from its start, and the two channels
                // differ from each other, so a slip at the seam or a channel swap cannot go
                // unnoticed. All values stay within about 14000, inside 16 bits.
                pcm[2 * size_t(i)] = qint16(std::lround(9000.0 * std::sin(i * 0.0371) + 7 * i - 4000));
                pcm[2 * size_t(i) + 1] = qint16(-13 * i + 3000);
            }
            // Dividing by a power of two is exact in float, which is what allows the comparison
            // with == below.
            for (size_t i = 0; i < pcm.size(); ++i)
                expected[i] = float(pcm[i]) / 32768.0f;
            source = stepped.engine->addPcmSource(QStringLiteral("nothing"), pcm.data(), qsizetype(pcm.size() * 2));
        }   // the caller's buffer is gone: the engine has its copy
        QVERIFY(source);
        QCOMPARE(source->name(), QStringLiteral("nothing"));
        const SoundPtr sound = stepped.engine->play(source);
        QVERIFY(sound);
        QVERIFY(!sound->isPaused());
        const std::vector<float> heard = stepped.play(100);
        QCOMPARE(heard.size(), size_t(2 * SteppedEngine::frames(100)));
        // The stretch is longer than the buffer, so it crosses the seam several times. The
        // expected length is even, so the wrapped index stays on the same channel.
        for (size_t i = 0; i < heard.size(); ++i)
            QVERIFY2(heard[i] == expected[i % expected.size()], qPrintable(QString::number(i)));
        QVERIFY(!sound->isFinished());
        // The position of a looped sound counts from the start of the current pass, not from the
        // start of playing.
        QCOMPARE(sound->position(), qint64(std::llround(double(heard.size() / 2 % frames) * 1000.0 / rate)));
    }

    void sourceNamesAreUnique()
    {
        SteppedEngine stepped = SteppedEngine::make();
        const std::vector<qint16> pcm = Signal::sinePcm(300.0, 0.1, 4410);
        const qsizetype bytes = qsizetype(pcm.size() * 2);
        const SoundSourcePtr first = stepped.engine->addPcmSource(QStringLiteral("nothing"), pcm.data(), bytes);
        QVERIFY(first);
        QVERIFY(!stepped.engine->addPcmSource(QStringLiteral("nothing"), pcm.data(), bytes));
        // A stereo frame of 16-bit samples takes 4 bytes, so 3 bytes are not a whole frame.
        QVERIFY(!stepped.engine->addPcmSource(QStringLiteral("odd"), pcm.data(), 3));
        QVERIFY(!stepped.engine->addPcmSource(QStringLiteral("none"), nullptr, bytes));
        first->remove();
        QVERIFY(!stepped.engine->play(first));
        // The name is free again through the removal alone, as the first handle is still held.
        const SoundSourcePtr again = stepped.engine->addPcmSource(QStringLiteral("nothing"), pcm.data(), bytes);
        QVERIFY(again);
        const SoundPtr sound = stepped.engine->play(again);
        QVERIFY(sound);
        stepped.engine->removeAllSources();
        QVERIFY(sound->isFinished());
        QVERIFY(stepped.engine->addPcmSource(QStringLiteral("nothing"), pcm.data(), bytes));
    }

    void removedSourceIsNeverReadAgain()
    {
        SteppedEngine stepped = SteppedEngine::make();
        const SoundPtr looped = playSine(stepped, 300.0, 0.3);
        QVERIFY(looped);
        // One channel at 22050 Hz: the source must be converted to the output's rate and also be
        // heard on the right channel, which is the one measured.
        const std::vector<qint16> mono = Signal::sinePcm(500.0, 0.3, 2205, 1, 22050);
        const SoundSourcePtr other = stepped.engine->addPcmSource(QStringLiteral("mono"), mono.data(),
                                                                  qsizetype(mono.size() * 2), 1, 22050);
        QVERIFY(other);
        const SoundPtr monoSound = stepped.engine->play(other);
        QVERIFY(monoSound);
        looped->stop();
        const std::vector<float> heard = stepped.play(300);
        const double hz = Signal::frequency(Signal::channel(heard, 1), rate);
        QVERIFY2(qAbs(hz - 500.0) <= 2.0, qPrintable(QString::number(hz)));

        other->remove();
        QVERIFY(monoSound->isFinished());
        QCOMPARE(Signal::peak(stepped.play(200)), 0.0);
        stepped.engine.reset();
        // The handle outlives both its source and the engine, and removing once more must do no
        // harm.
        other->remove();
    }

    void meterReadsThePeakAfterVolume()
    {
        SteppedEngine stepped = SteppedEngine::make();
        const std::shared_ptr<PeakMeter> meter = stepped.engine->peakMeter();
        const SoundPtr sound = playSine(stepped, 1000.0, 0.1);
        QVERIFY(sound);
        stepped.play(200);
        std::array<float, 2> peaks = meter->takePeaks();
        QVERIFY2(qAbs(peaks[0] - 0.1f) < 0.003f && qAbs(peaks[1] - 0.1f) < 0.003f, qPrintable(QString::number(peaks[0])));
        // Taking the peaks also resets them, so with nothing played in between the second reading
        // is 0.
        QCOMPARE(meter->takePeaks()[0], 0.0f);
        sound->setVolume(0.5f);
        sound->setPan(1.0f);
        stepped.play(20);
        // Discards the peaks of the 20 ms in which volume and pan were still moving; otherwise
        // they would show up in the next reading, where left must be exactly 0 and right 0.1 * 0.5
        // = 0.05.
        meter->takePeaks();
        stepped.play(200);
        peaks = meter->takePeaks();
        QCOMPARE(peaks[0], 0.0f);
        QVERIFY2(qAbs(peaks[1] - 0.05f) < 0.002f, qPrintable(QString::number(peaks[1])));
        // Leaves a peak in the meter that nobody has taken, so the 0 read below shows that the end
        // of the engine clears it.
        stepped.play(100);
        stepped.engine.reset();
        QCOMPARE(meter->takePeaks()[1], 0.0f);
    }

    // Sources added, played and removed on a worker thread while the mixer
    // runs flat out and the test thread reads the meter and stops all.
    void sourcesFromAnotherThread()
    {
        const std::shared_ptr<SoundEngine> engine =
            SoundEngine::create(std::make_unique<NullOutput>(NullOutput::Clock::Fast));
        QVERIFY(engine);
        const std::shared_ptr<PeakMeter> meter = engine->peakMeter();
        std::atomic<int> failures{0};
        // Failures are counted, because a failing QVERIFY would only return from the lambda. Each
        // round uses the same name, so it succeeds only if the previous removal has already freed
        // it.
        std::thread worker([&] {
            for (int round = 0; round < 40; ++round) {
                const std::vector<qint16> pcm = Signal::sinePcm(200.0 + round, 0.2, 2000 + round * 50);
                const SoundSourcePtr source =
                    engine->addPcmSource(QStringLiteral("nothing"), pcm.data(), qsizetype(pcm.size() * 2));
                const SoundPtr sound = source ? engine->play(source) : nullptr;
                if (!sound) {
                    ++failures;
                    continue;
                }
                sound->effects()->enableCompressor(3.0f, 10.0f, 200.0f, -20.0f, 3.0f, 4.0f);
                sound->setSpeed(0.9f + float(round % 5) * 0.05f);
                // Waits of 0 to 2 ms let the removal meet the mixer at different moments.
                std::this_thread::sleep_for(std::chrono::milliseconds(round % 3));
                source->remove();
            }
        });
        for (int i = 0; i < 200; ++i) {
            meter->takePeaks();
            if (i % 50 == 0)
                engine->stopAll();
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        // The worker uses locals of this function by reference, so it must have ended before they
        // go, and before the count is read.
        worker.join();
        QCOMPARE(failures.load(), 0);
    }
};

QTEST_GUILESS_MAIN(TestEngineDsp)
#include "tst_enginedsp.moc"
