/*
 * Builds audio files in a temporary directory with command-line encoders, runs the waveform scan
 * and its readers over them, and compares the results with numbers worked out from the known shape
 * of the tone. initTestCase() makes the good files first and then derives the damaged ones from
 * their bytes, so its order matters; the tests find the files again by name through file().
 * Data-driven tests take their expected values from the rows of their _data() twin. The reader
 * tests collect a whole file as interleaved 16-bit values and compare it with its source WAV.
 * ScanTrace changes process-wide logging state while it lives.
 */
#include "player/flacscanreader.h"
#include "player/mp3loader.h"
#include "player/scanreader.h"
#include "player/wavescan.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <utility>

// The waveform scan on files made here by sox and the encoders: where the
// sound begins and ends, the waveform, peak and gain, for every kind of file
// and for cut, damaged, empty and odd ones; the readers beneath it (the
// lead-in permit and the scanning thread are tst_waveloadthread's).
class TestWaveScan : public QObject
{
    Q_OBJECT

private:
    // The scan's threshold at the default level of -50 dB.
    static constexpr quint64 threshold = 1300;
    // 1.05 s silence, 2 s of a half-scale sine, 1.5 s silence.
    static constexpr int shapeLengthMs = 4550;
    // The lead plus the tone: 1050 + 2000 = 3050. The tests get the expected start back as 3050 -
    // 2000, so these constants and the makeWave() calls for the shape files must change together.
    static constexpr int shapeToneEndMs = 3050;

    QTemporaryDir scratch;

    // Only joins the path and does not look whether the file exists, so the tests can also name
    // files that were never made, such as missing.mp3.
    QString file(const QString &name) const { return scratch.filePath(name); }

    // Runs a tool to its end and tells whether it succeeded. A tool that is not installed, runs
    // longer than 60 seconds, crashes or exits with a code other than 0 gives false, which the
    // QVERIFY around the call turns into a failure.
    static bool run(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        process.start(program, arguments);
        // The wait has to come first: the exit status and exit code mean something only once the
        // process has ended. The status is asked before the code because a crashed process has no
        // valid exit code.
        const bool ok = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
                     && process.exitCode() == 0;
        if (!ok)
            qWarning() << program << arguments << process.readAllStandardError();
        return ok;
    }

    // sox, without dither: a wave of the shape, or a tone without silence
    // when the lead and the tail are 0; volume 0 makes digital silence.
    bool makeWave(const QString &name, int rate, int channels, int bits, double toneSeconds, double leadSeconds,
                  double tailSeconds, double volume = 0.5)
    {
        // The format options stand before the output name, so they apply to that file. The volume
        // is set before the padding; 0.5 puts the sine's peak near 16384 on the 16-bit scale.
        // Times go out with three decimals, so a lead of 1.05 becomes 1.050 and whole milliseconds
        // are kept.
        return run(QStringLiteral("sox"),
                   {QStringLiteral("-D"), QStringLiteral("-n"), QStringLiteral("-r"), QString::number(rate), QStringLiteral("-c"),
                    QString::number(channels), QStringLiteral("-b"), QString::number(bits), file(name),
                    QStringLiteral("synth"), QString::number(toneSeconds, 'f', 3), QStringLiteral("sine"),
                    QStringLiteral("440"), QStringLiteral("vol"), QString::number(volume), QStringLiteral("pad"),
                    QString::number(leadSeconds, 'f', 3), QString::number(tailSeconds, 'f', 3)});
    }

    bool toFlac(const QString &wave, const QString &flac)
    {
        // An existing output is overwritten. The channel map option keeps the encoder from
        // insisting on a known speaker layout, which matters for inputs such as the three-channel
        // wave.
        return run(QStringLiteral("flac"), {QStringLiteral("--silent"), QStringLiteral("-f"),
                                            QStringLiteral("--channel-map=none"), QStringLiteral("-o"),
                                            file(flac), file(wave)});
    }

    bool writeBytes(const QString &name, const QByteArray &bytes)
    {
        QFile out(file(name));
        // A short write counts as a failure too. Empty bytes succeed, since 0 bytes written equals
        // a size of 0; that is how empty.mp3 is made.
        return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size();
    }

    QByteArray bytesOf(const QString &name)
    {
        // A file that does not open and an empty file both give an empty array. The callers index
        // into the result, so they ask only for files whose making was verified before.
        QFile in(file(name));
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    // A file's pairs as the engine's decoder gives them.
    std::vector<qint16> readAll(const QString &name)
    {
        ScanReader reader(file(name));
        std::vector<qint16> all;
        std::vector<qint16> part(2 * 4410);
        // The request counts stereo pairs but the result counts single values, so a full read of
        // 4410 pairs returns 8820 and n is used without doubling. A result of 0 ends the loop.
        while (const int n = reader.readPairs(part.data(), 4410))
            all.insert(all.end(), part.begin(), part.begin() + n);
        return all;
    }

    static bool sameWithin(const std::vector<qint16> &a, const std::vector<qint16> &b, int tolerance)
    {
        // Two empty vectors do not count as the same: otherwise two reads that both failed would
        // pass the comparison.
        if (a.size() != b.size() || a.empty()) {
            qWarning() << "sizes" << a.size() << b.size();
            return false;
        }
        int largestDifference = 0;
        // The values are promoted to int before the subtraction, so even 32767 against -32768
        // gives 65535 without overflow.
        for (size_t i = 0; i < a.size(); ++i)
            largestDifference = std::max(largestDifference, std::abs(a[i] - b[i]));
        if (largestDifference > tolerance)
            qWarning() << "largest difference" << largestDifference;
        return largestDifference <= tolerance;
    }

    // A FLAC file's pairs in consecutive ranges of `framesPerRange` frames,
    // as the scan asks for them.
    std::vector<qint16> readFlacRanges(const QString &name, int framesPerRange)
    {
        // A single reader serves all the ranges, because it keeps its place between the calls and
        // the ranges only move forward.
        FlacScanReader reader(file(name));
        std::vector<qint16> all;
        std::vector<qint16> part(2 * size_t(framesPerRange));
        qint64 frame = 0;
        // The position is given in frames but the limit and the result in values: 4410 frames are
        // a request for 8820 values. A range may come back short; the next one then starts where
        // it ended.
        while (const int n = reader.readSamples(part.data(), frame, 2 * framesPerRange)) {
            // A negative result is not 0 and would keep the loop going with a reversed range for
            // the insert. The empty vector returned instead does not match any non-empty source.
            if (n < 0)
                return {};
            all.insert(all.end(), part.begin(), part.begin() + n);
            frame += n / 2;
        }
        return all;
    }

    // The scan's file trace, collected while it lives.
    class ScanTrace
    {
    public:
        // Starts from an empty list, then switches the category on, which must happen for its
        // debug lines to reach the handler at all. The old handler is kept for the destructor.
        ScanTrace()
        {
            lines.clear();
            QLoggingCategory::setFilterRules(QStringLiteral("corvessa.scan.files.debug=true"));
            previous = qInstallMessageHandler(collect);
        }
        // Puts the earlier handler back and drops the filter rules. Traces that overlap must end
        // in the reverse order of their making, as local variables do, since a later one has
        // collect() itself as its previous handler.
        ~ScanTrace()
        {
            qInstallMessageHandler(previous);
            QLoggingCategory::setFilterRules(QString());
        }
        // Hands over the lines and leaves the list empty, so a second call returns only what was
        // logged in between.
        QStringList take() { return std::exchange(lines, {}); }

    private:
        // Keeps the lines of the scan's file category. Messages of other categories are not passed
        // on to the previous handler, so ordinary warnings do not show while a trace lives.
        static void collect(QtMsgType, const QMessageLogContext &context, const QString &message)
        {
            if (qstrcmp(context.category, lcScanFiles().categoryName()) == 0)
                lines << message;
        }

        // Static because a Qt message handler is a plain function without an object. All traces
        // therefore share this list, and making a new one empties it.
        static inline QStringList lines;
        QtMessageHandler previous;
    };

    // The short form for tests that need neither a stop flag nor the lead-in report.
    WaveScanResult scan(const QString &name)
    {
        return WaveScan(file(name), threshold).prescanTrack();
    }

private slots:
    // Every file is made here, before any test starts a thread: a fork
    // after that is refused under ThreadSanitizer.
    void initTestCase()
    {
        // When a check in here fails, Qt Test runs none of the test functions, so they can take
        // the files for granted.
        QVERIFY(scratch.isValid());
        QVERIFY(makeWave(QStringLiteral("shape.wav"), 44100, 2, 16, 2.0, 1.05, 1.5));
        QVERIFY(makeWave(QStringLiteral("shape24.wav"), 44100, 2, 24, 2.0, 1.05, 1.5));
        QVERIFY(toFlac(QStringLiteral("shape.wav"), QStringLiteral("shape.flac")));
        // The same bytes under other names: a different scan result for these two could come only
        // from how the path or its suffix is handled.
        QVERIFY(QFile::copy(file(QStringLiteral("shape.flac")), file(QStringLiteral("shape.fla"))));
        QVERIFY(QFile::copy(file(QStringLiteral("shape.flac")), file(QStringLiteral("Dúo ñandú – 夜.FLAC"))));
        QVERIFY(run(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("192"),
                                             file(QStringLiteral("shape.wav")), file(QStringLiteral("shape.mp3"))}));
        QVERIFY(run(QStringLiteral("oggenc"), {QStringLiteral("-Q"), QStringLiteral("-o"),
                                               file(QStringLiteral("shape.ogg")), file(QStringLiteral("shape.wav"))}));
        QVERIFY(makeWave(QStringLiteral("hires.wav"), 96000, 2, 24, 2.0, 1.05, 1.5));
        QVERIFY(toFlac(QStringLiteral("hires.wav"), QStringLiteral("hires.flac")));
        QVERIFY(makeWave(QStringLiteral("mono.wav"), 44100, 1, 16, 2.0, 1.05, 1.5));
        QVERIFY(toFlac(QStringLiteral("mono.wav"), QStringLiteral("mono.flac")));
        QVERIFY(makeWave(QStringLiteral("six.wav"), 48000, 6, 16, 2.0, 1.05, 1.5));
        // Volume 0 over 3 seconds with no padding: the tone is still generated, but each sample is
        // 0.
        QVERIFY(makeWave(QStringLiteral("silent.wav"), 44100, 2, 16, 3.0, 0, 0, 0));
        QVERIFY(toFlac(QStringLiteral("silent.wav"), QStringLiteral("silent.flac")));
        QVERIFY(makeWave(QStringLiteral("loud.wav"), 44100, 2, 16, 2.0, 0, 0));
        QVERIFY(toFlac(QStringLiteral("loud.wav"), QStringLiteral("loud.flac")));
        // 50 ms is half of one 100 ms scan block, which is what makes the FLAC made from it too
        // short to scan.
        QVERIFY(makeWave(QStringLiteral("short.wav"), 44100, 2, 16, 0.05, 0, 0));
        // 3.0 s of tone and 1.52 s of silence make 4520 ms, so the last block holds only 20 ms.
        QVERIFY(makeWave(QStringLiteral("lastnote.wav"), 44100, 2, 16, 3.0, 0, 1.52));
        QVERIFY(toFlac(QStringLiteral("lastnote.wav"), QStringLiteral("lastnote.flac")));
        QVERIFY(run(QStringLiteral("oggenc"), {QStringLiteral("-Q"), QStringLiteral("-o"),
                                               file(QStringLiteral("lastnote.ogg")), file(QStringLiteral("lastnote.wav"))}));
        QVERIFY(toFlac(QStringLiteral("short.wav"), QStringLiteral("short.flac")));

        // Each sine fills a channel of its own. two.wav below has the same first two tones, so a
        // reader that takes the first two channels must give identical values for both files.
        QVERIFY(run(QStringLiteral("sox"), {QStringLiteral("-D"), QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                            QStringLiteral("-b"), QStringLiteral("16"), file(QStringLiteral("three.wav")),
                                            QStringLiteral("synth"), QStringLiteral("0.5"), QStringLiteral("sine"),
                                            QStringLiteral("440"), QStringLiteral("sine"), QStringLiteral("660"),
                                            QStringLiteral("sine"), QStringLiteral("880")}));
        QVERIFY(run(QStringLiteral("sox"), {QStringLiteral("-D"), QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                            QStringLiteral("-b"), QStringLiteral("16"), file(QStringLiteral("two.wav")),
                                            QStringLiteral("synth"), QStringLiteral("0.5"), QStringLiteral("sine"),
                                            QStringLiteral("440"), QStringLiteral("sine"), QStringLiteral("660")}));
        QVERIFY(toFlac(QStringLiteral("three.wav"), QStringLiteral("three.flac")));
        QVERIFY(toFlac(QStringLiteral("shape24.wav"), QStringLiteral("shape24.flac")));
        QVERIFY(makeWave(QStringLiteral("shape8.wav"), 44100, 2, 8, 2.0, 1.05, 1.5));
        QVERIFY(toFlac(QStringLiteral("shape8.wav"), QStringLiteral("shape8.flac")));
        // The marker and STREAMINFO alone, as the last metadata block,
        // with a total of 0 samples.
        QByteArray nothing = bytesOf(QStringLiteral("shape.flac")).left(42);
        // The 42 bytes are 4 of marker, 4 of block header and 34 of STREAMINFO. The top bit of the
        // header's first byte says that no further metadata block follows.
        nothing[4] = char(nothing[4] | 0x80);
        // The total is a 36-bit number that starts in the middle of this byte. The upper four bits
        // belong to the sample depth and must stay; the lower four and the next four bytes are
        // cleared.
        nothing[21] = char(nothing[21] & 0xf0);
        for (int i = 22; i < 26; ++i)
            nothing[i] = 0;
        QVERIFY(writeBytes(QStringLiteral("nothing.flac"), nothing));
        QByteArray channelless = bytesOf(QStringLiteral("shape.wav"));
        // In the plain 16-bit header the channel count is the two bytes at offset 22. The rest of
        // the file stays valid, so the count alone is what is wrong.
        channelless[22] = 0;
        channelless[23] = 0;
        QVERIFY(writeBytes(QStringLiteral("nochannels.wav"), channelless));
        QVERIFY(writeBytes(QStringLiteral("text.flac"), QByteArray("This is no FLAC at all.\n").repeated(200)));
        const QByteArray flac = bytesOf(QStringLiteral("shape.flac"));
        // Multiplying before dividing keeps the integer result at 60 percent. The header is
        // untouched and still states the full length.
        QVERIFY(writeBytes(QStringLiteral("cut.flac"), flac.left(flac.size() * 6 / 10)));
        const QByteArray mp3 = bytesOf(QStringLiteral("shape.mp3"));
        QVERIFY(writeBytes(QStringLiteral("cut.mp3"), mp3.left(mp3.size() / 2)));
        QVERIFY(writeBytes(QStringLiteral("empty.mp3"), QByteArray()));
        QVERIFY(writeBytes(QStringLiteral("text.mp3"), QByteArray("This is no MPEG audio at all.\n").repeated(200)));
        // The suffix says WAV but the first four bytes do not, so the contents must be what gets
        // this file refused.
        QVERIFY(writeBytes(QStringLiteral("noriff.wav"), QByteArray("JUNK").append(QByteArray(4096, '\1'))));
        QVERIFY(writeBytes(QStringLiteral("notes.txt"), QByteArray("la la la")));
    }

    // Where the sound begins and ends (to the millisecond inside its first
    // and last block; the lossy codecs smear an edge by a few ms), block
    // count, peak and gain of one shape in every kind of file.
    void scansEveryKind_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("edgeToleranceMs");
        // The lossy rows allow 1200 around a peak of 16384, about 7 percent, since an encoder does
        // not keep sample values exactly; the lossless rows allow 1.
        QTest::addColumn<int>("peakTolerance");

        QTest::newRow("wav") << QStringLiteral("shape.wav") << 1 << 1;
        QTest::newRow("wav 24-bit extensible") << QStringLiteral("shape24.wav") << 1 << 1;
        QTest::newRow("flac") << QStringLiteral("shape.flac") << 1 << 1;
        QTest::newRow("fla") << QStringLiteral("shape.fla") << 1 << 1;
        QTest::newRow("non-ascii name, suffix in capitals") << QStringLiteral("Dúo ñandú – 夜.FLAC") << 1 << 1;
        QTest::newRow("flac 96 kHz 24-bit") << QStringLiteral("hires.flac") << 1 << 1;
        QTest::newRow("flac mono") << QStringLiteral("mono.flac") << 1 << 1;
        QTest::newRow("wav 6 channels") << QStringLiteral("six.wav") << 1 << 1;
        QTest::newRow("mp3") << QStringLiteral("shape.mp3") << 5 << 1200;
        QTest::newRow("ogg") << QStringLiteral("shape.ogg") << 5 << 1200;
    }

    void scansEveryKind()
    {
        QFETCH(QString, name);
        QFETCH(int, edgeToleranceMs);
        QFETCH(int, peakTolerance);

        // Starts at a value that no lead-in can have, so a callback that is never called fails the
        // comparison with skipStartMs below.
        int leadInReported = -1;
        const WaveScanResult result = WaveScan(file(name), threshold).prescanTrack([&](int ms) { leadInReported = ms; });
        QVERIFY2(result.ok, qPrintable(result.message));
        QVERIFY(!result.stopped);
        QCOMPARE(result.lengthMs, shapeLengthMs);
        const QString edges = QStringLiteral("%1 … %2").arg(result.skipStartMs).arg(result.skipEndMs);
        QVERIFY2(std::abs(result.skipStartMs - (shapeToneEndMs - 2000)) <= edgeToleranceMs, qPrintable(edges));
        // The lead-in reported during the scan and the one in the final result must be the same
        // number, or a listener would act on a start that later changes.
        QCOMPARE(leadInReported, result.skipStartMs);
        QVERIFY2(std::abs(result.skipEndMs - shapeToneEndMs) <= edgeToleranceMs, qPrintable(edges));
        // 4550 ms in blocks of 100 ms are 45 full ones and a half one, which counts as a block:
        // 46. The waveform holds two values for each.
        QCOMPARE(result.blocks, 46);
        QVERIFY(result.waveform);
        QCOMPARE(int(result.waveform->size()), 2 * 46);
        QVERIFY2(std::abs(result.peak - 16384) <= peakTolerance, qPrintable(QString::number(result.peak)));
        // Half-scale sine over 2 s of the 4.55 s.
        const double expectedRms = 16384 / std::sqrt(2.0) * std::sqrt(2000.0 / shapeLengthMs);
        // 16384 / 1.414 is 11585, and the silence lowers it by the root of 2000 / 4550, about
        // 0.663, to roughly 7681. The 3 percent allowed are about 230.
        QVERIFY2(std::abs(result.rms - expectedRms) < expectedRms * 0.03, qPrintable(QString::number(result.rms)));
        // With an rms of 7681 the logarithm gives about 9.6 dB; less 12 that is -2.4, cut to -2.
        // The fixed value on the next line keeps this from merely repeating the scan's own
        // formula.
        QCOMPARE(result.gainDb, int(std::trunc(-20 * std::log10(result.rms / 23170.0f) - 12)));
        QCOMPARE(result.gainDb, -2);
        QVERIFY(result.message.isEmpty());
        // Silent blocks have no peak, sounding ones the sine's.
        QVERIFY(result.waveform->at(0) < 100);
        // Block 20 covers 2000 to 2100 ms, inside the tone, and has its two peaks at indices 40
        // and 41. Block 0 lies in the lead and block 40, from 4000 ms, in the tail.
        QVERIFY(result.waveform->at(2 * 20) > 15000 && result.waveform->at(2 * 20 + 1) > 15000);
        QVERIFY(result.waveform->at(2 * 40) < 100);
    }

    // The tone ends at 3,000 ms, on a block boundary, and 1,520 ms of
    // silence follow: 15 whole blocks and a last one of 20 ms. The tail
    // begins where the tone ends, so a stop at the tail keeps the last note.
    void shortLastBlock_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("toleranceMs");

        QTest::newRow("flac") << QStringLiteral("lastnote.flac") << 0;
        QTest::newRow("ogg") << QStringLiteral("lastnote.ogg") << 5;
        QTest::newRow("wav") << QStringLiteral("lastnote.wav") << 0;
    }

    void shortLastBlock()
    {
        QFETCH(QString, name);
        QFETCH(int, toleranceMs);

        const WaveScanResult result = scan(name);
        QVERIFY2(result.ok, qPrintable(result.message));
        QCOMPARE(result.lengthMs, 4520);
        QCOMPARE(result.blocks, 46);
        // 3000 ms is the border between blocks 29 and 30. Treating the 20 ms block as a full one
        // when counting back from the end would put this edge 80 ms off.
        QVERIFY2(std::abs(result.skipEndMs - 3000) <= toleranceMs, qPrintable(QString::number(result.skipEndMs)));
    }

    void silentAndLoudTracks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("skipStart");
        QTest::addColumn<int>("skipEnd");
        QTest::addColumn<int>("gainDb");

        // With no sound at all the start is the whole length and the end is 0, so the start lies
        // after the end. Code that uses the pair must expect that order.
        QTest::newRow("silent throughout") << QStringLiteral("silent.flac") << 3000 << 0 << 0;
        QTest::newRow("silent wav") << QStringLiteral("silent.wav") << 3000 << 0 << 0;
        // A half-scale sine without silence has an rms near 11585, half the reference of 23170.
        // That is 6.02 - 12 = -5.98 dB, cut toward zero to -5 and not rounded to -6.
        QTest::newRow("loud from the first block") << QStringLiteral("loud.flac") << 0 << 2000 << -5;
    }

    void silentAndLoudTracks()
    {
        QFETCH(QString, name);
        QFETCH(int, skipStart);
        QFETCH(int, skipEnd);
        QFETCH(int, gainDb);

        int reports = 0;
        const WaveScanResult result = WaveScan(file(name), threshold).prescanTrack([&](int) { ++reports; });
        QVERIFY2(result.ok, qPrintable(result.message));
        QCOMPARE(result.skipStartMs, skipStart);
        QCOMPARE(result.skipEndMs, skipEnd);
        QCOMPARE(result.gainDb, gainDb);
        // The lead-in is reported exactly once, also when the track never gets loud: whoever waits
        // for the report is not left waiting.
        QCOMPARE(reports, 1);
    }

    // Files that cannot be scanned fail with the message and no skip end.
    // A file cut short scans what is there.
    void oddFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("ok");

        QTest::newRow("missing") << QStringLiteral("missing.mp3") << false;
        QTest::newRow("empty") << QStringLiteral("empty.mp3") << false;
        QTest::newRow("text named mp3") << QStringLiteral("text.mp3") << false;
        QTest::newRow("wav without RIFF") << QStringLiteral("noriff.wav") << false;
        QTest::newRow("wav without channels") << QStringLiteral("nochannels.wav") << false;
        QTest::newRow("flac of 0 samples") << QStringLiteral("nothing.flac") << false;
        QTest::newRow("text named flac") << QStringLiteral("text.flac") << false;
        QTest::newRow("unknown kind") << QStringLiteral("notes.txt") << false;
        QTest::newRow("shorter than a block") << QStringLiteral("short.flac") << false;
        QTest::newRow("flac cut short") << QStringLiteral("cut.flac") << true;
        QTest::newRow("mp3 cut short") << QStringLiteral("cut.mp3") << true;
    }

    void oddFiles()
    {
        QFETCH(QString, name);
        QFETCH(bool, ok);

        const WaveScanResult result = scan(name);
        QCOMPARE(result.ok, ok);
        if (!ok) {
            // -1 stands for an end that was not found. It differs from the 0 of a silent track,
            // which was scanned successfully.
            QCOMPARE(result.skipEndMs, -1);
            QCOMPARE(result.message, QStringLiteral("The file:\n") + file(name)
                                         + QStringLiteral("\ncould not be read.Check if corrupt!"));
            return;
        }
        // The length is that of the audio really decoded. The cut FLAC still claims 4550 ms in its
        // header, so a length taken from there would fail here.
        QVERIFY(result.lengthMs > 1000 && result.lengthMs < shapeLengthMs);
        QCOMPARE(result.skipStartMs, 1050);
        // Half of the constant-rate MP3 is about 2275 ms, inside the tone that runs from 1050 to
        // 3050 ms. The sound then lasts up to the cut, so the end may equal the length.
        QVERIFY(result.skipEndMs > result.skipStartMs && result.skipEndMs <= result.lengthMs);
        QCOMPARE(int(result.waveform->size()), 2 * result.blocks);
    }

    // A stop request ends the scan without a failure and without a skip end.
    void stopRequestEndsTheScan()
    {
        // The scan gets only the address of this flag, so the flag has to outlive it.
        std::atomic<bool> stop{false};
        const WaveScanResult result =
            WaveScan(file(QStringLiteral("shape.flac")), threshold, &stop).prescanTrack([&](int) { stop = true; });
        // A stopped scan is still ok; the stopped flag is what tells it from a finished one, so
        // callers have to look at both.
        QVERIFY(result.ok);
        QVERIFY(result.stopped);
        QCOMPARE(result.skipStartMs, 1050);
        QCOMPARE(result.skipEndMs, -1);
        QVERIFY(result.message.isEmpty());
    }

    void blockStatistics_data()
    {
        QTest::addColumn<QList<int>>("values");
        QTest::addColumn<int>("peakEven");
        QTest::addColumn<int>("peakOdd");
        QTest::addColumn<quint64>("energy");

        QTest::newRow("empty") << QList<int>{} << 0 << 0 << quint64(0);
        // -32768 has no positive counterpart in 16 bits, so it leaves the even peak at 0, while
        // its square still counts in full toward the energy.
        QTest::newRow("-32768 never raises a peak") << QList<int>{-32768, 5} << 0 << 5 << quint64(32768ull * 32768 + 25);
        QTest::newRow("full scale both ways") << QList<int>{-32767, 32767, 1, -2} << 32767 << 32767
                                              << quint64(2ull * 32767 * 32767 + 5);
        // Values at even and odd positions have separate peaks: 100 and 300 give 300, -200 gives
        // 200. The energy is 10000 + 40000 + 90000 = 140000.
        QTest::newRow("count not a multiple of 8") << QList<int>{100, -200, 300} << 300 << 200 << quint64(140000);
        QList<int> seventeen;
        for (int i = 0; i < 17; ++i)
            seventeen << (i % 2 ? -i : i);
        // 17 values are two groups of 8 and one left over, and that last one is the largest. The
        // squares of 0 to 16 add up to 1496, so a lost remainder changes both the even peak and
        // the energy.
        QTest::newRow("beyond one group") << seventeen << 16 << 15 << quint64(1496);
    }

    void blockStatistics()
    {
        QFETCH(QList<int>, values);
        QFETCH(int, peakEven);
        QFETCH(int, peakOdd);
        QFETCH(quint64, energy);

        // For the empty row the vector's data pointer may be null, so the function is also tried
        // with a count of 0 and nothing it could read.
        std::vector<qint16> block(values.begin(), values.end());
        const WaveScan::BlockStats stats = WaveScan::blockPeaksAndEnergy(block.data(), block.size());
        QCOMPARE(int(stats.peakEven), peakEven);
        QCOMPARE(int(stats.peakOdd), peakOdd);
        QCOMPARE(stats.energy, energy);
    }

    void automaticGain_data()
    {
        QTest::addColumn<float>("rms");
        QTest::addColumn<int>("gainDb");

        // The logarithm of 0 is not finite, so silence needs its own case: it gets no gain, not
        // the upper limit of 30 that a very quiet track gets.
        QTest::newRow("digital silence") << 0.0f << 0;
        QTest::newRow("reference level") << 23170.0f << -12;
        // 32767 is 3.01 dB above the reference, which is itself the rms of a full-scale sine:
        // -3.01 - 12 = -15.01, cut to -15.
        QTest::newRow("full scale") << 32767.0f << -15;
        // The formula alone would give about 73.3 - 12 = 61 dB here; the result is held at 30.
        QTest::newRow("near silence clamped") << 5.0f << 30;
        QTest::newRow("at the top of the range") << 23170.0f / std::pow(10.0f, 42.0f / 20) << 30;
        // 12.5 - 12 leaves 0.5, which becomes 0. The cut on the negative side is checked by
        // loud.flac, where -5.98 becomes -5.
        QTest::newRow("truncated toward zero") << 23170.0f / std::pow(10.0f, 12.5f / 20) << 0;
    }

    void automaticGain()
    {
        QFETCH(float, rms);
        QFETCH(int, gainDb);
        QCOMPARE(WaveScan::gainForRms(rms), gainDb);
    }

    void fileKinds_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("kind");

        // None of these paths exists, so the kind has to come from the name alone, without opening
        // anything.
        QTest::newRow("MP3 in capitals") << QStringLiteral("/m/a.MP3") << int(WaveScan::Kind::Mp3);
        QTest::newRow("wave") << QStringLiteral("/m/a.wave") << int(WaveScan::Kind::Wav);
        QTest::newRow("fla") << QStringLiteral("/m/a.fla") << int(WaveScan::Kind::Flac);
        QTest::newRow("flac") << QStringLiteral("/m/a.flac") << int(WaveScan::Kind::Flac);
        QTest::newRow("ogg") << QStringLiteral("/m/a.ogg") << int(WaveScan::Kind::Ogg);
        QTest::newRow("video") << QStringLiteral("/m/a.mp4") << int(WaveScan::Kind::Unknown);
    }

    void fileKinds()
    {
        QFETCH(QString, path);
        QFETCH(int, kind);
        QCOMPARE(int(WaveScan::kindOfPath(path)), kind);
    }

    // The MP3 loader reads through its own file reader: a file that does
    // not open is tried a second time 10 ms later and gives no format; a
    // good one its exact gapless length as stereo 16-bit frames, the same
    // the engine plays. The trace, when asked for, names each open and read.
    void mp3Loader()
    {
        const QString openLine = QStringLiteral("MyFileFactory: open file ");
        const QRegularExpression readLine(QStringLiteral("^CMyReadFile: read \\d+ bytes$"));
        mp3loader::CMyFileFactory::Format format;
        QElapsedTimer clock;
        clock.start();
        // Stays alive to the end of the test, so the second trace below is nested in it. Making
        // that one empties the shared list again.
        ScanTrace missingTrace;
        {
            mp3loader::CMyFileFactory missing(file(QStringLiteral("missing.mp3")));
            QVERIFY(!missing.getFormat(format));
        }
        // The clock was started before the first attempt, so the pause between the two attempts is
        // contained in the elapsed time.
        QVERIFY(clock.elapsed() >= 10);
        // One line for each of the two attempts, both with the same path.
        QCOMPARE(missingTrace.take(), QStringList(2, openLine + file(QStringLiteral("missing.mp3"))));

        ScanTrace goodTrace;
        mp3loader::CMyFileFactory good(file(QStringLiteral("shape.mp3")));
        QVERIFY(good.getFormat(format));
        QCOMPARE(format.channels, 2);
        QCOMPARE(format.sampleRate, 44100);
        QCOMPARE(format.sampleFormat, mp3loader::CMyFileFactory::Signed16);
        // 44100 * 4550 / 1000 = 200655 frames without a remainder. An MP3 decoded with its encoder
        // padding would come out longer.
        QCOMPARE(format.frameCount, qint64(44100) * shapeLengthMs / 1000);
        std::vector<qint16> frames(2 * 4410);
        qint64 total = 0;
        std::vector<qint16> all;
        // Here the result counts frames, not values as with readPairs() and readSamples(), so
        // twice as many values are copied.
        while (const int n = good.readFrames(frames.data(), 4410)) {
            total += n;
            all.insert(all.end(), frames.begin(), frames.begin() + 2 * n);
        }
        // Taken before readAll() goes through the same file again, so the list holds nothing but
        // the lines of this loader.
        const QStringList trace = goodTrace.take();
        QCOMPARE(total, format.frameCount);
        QCOMPARE(all, readAll(QStringLiteral("shape.mp3")));
        // Reading on after the end keeps giving 0.
        QCOMPARE(good.readFrames(frames.data(), 4410), 0);
        QCOMPARE(trace.filter(openLine), QStringList(openLine + file(QStringLiteral("shape.mp3"))));
        QVERIFY(!trace.filter(readLine).isEmpty());
    }

    // The reader keeps the size the file had when opened; a relative seek
    // by 0 stays put; reading past that size gives what the file now holds.
    void mp3FileReader()
    {
        QVERIFY(writeBytes(QStringLiteral("grows.mp3"), "0123456789"));
        const auto reader = mp3loader::CMyFileFactory::createFileReader(file(QStringLiteral("grows.mp3")));
        QVERIFY(reader);
        QFile grow(file(QStringLiteral("grows.mp3")));
        QVERIFY(grow.open(QIODevice::Append) && grow.write("abcdefghij") == 10);
        // The appended bytes may sit in the buffer of QFile until it is closed; only then can the
        // reader be sure to find them.
        grow.close();
        QCOMPARE(reader->getSize(), qint64(10));
        char bytes[32] = {};
        QCOMPARE(reader->read(bytes, 4), qint64(4));
        QCOMPARE(QByteArray(bytes, 4), QByteArray("0123"));
        // The second argument chooses a relative move. From position 4, a move by 0 stays at 4 and
        // one by -3 goes to 1; with false the number is a position from the start.
        QVERIFY(reader->seek(0, true));
        QCOMPARE(reader->getPos(), qint64(4));
        QVERIFY(reader->seek(-3, true));
        QCOMPARE(reader->getPos(), qint64(1));
        QVERIFY(reader->seek(8, false));
        // The file now holds 20 bytes, so 12 remain from position 8 although the reported size is
        // still 10. The buffer asks for 32, and the short count is no error.
        QCOMPARE(reader->read(bytes, sizeof bytes), qint64(12));
        QCOMPARE(QByteArray(bytes, 12), QByteArray("89abcdefghij"));
        QCOMPARE(reader->read(bytes, sizeof bytes), qint64(0));
        QVERIFY(!mp3loader::CMyFileFactory::createFileReader(file(QStringLiteral("missing.mp3"))));
    }

    // Ranges of 4410 frames across the decoder's 4096-frame blocks give
    // exactly the samples of the WAV they were made from, also in other
    // sizes; past the end stays 0, also in a file cut short.
    void flacRangesMatchTheSource()
    {
        const std::vector<qint16> source = readAll(QStringLiteral("shape.wav"));
        // 2 * 44100 * 4550 / 1000 = 401310 values. The product is worked out in int, which leaves
        // room for a shape of up to about 24 seconds.
        QCOMPARE(int(source.size()), 2 * 44100 * shapeLengthMs / 1000);
        QCOMPARE(readFlacRanges(QStringLiteral("shape.flac"), 4410), source);
        // 1000 frames need several ranges for one decoder block, 9000 need more than two blocks
        // for one range; both leave a remainder that must be carried over correctly.
        QCOMPARE(readFlacRanges(QStringLiteral("shape.flac"), 1000), source);
        QCOMPARE(readFlacRanges(QStringLiteral("shape.flac"), 9000), source);

        FlacScanReader reader(file(QStringLiteral("shape.flac")));
        QCOMPARE(reader.status(), FLAC__STREAM_DECODER_INIT_STATUS_OK);
        const FLAC__StreamMetadata_StreamInfo info = reader.streamInfo();
        QCOMPARE(info.sample_rate, 44100u);
        QCOMPARE(info.channels, 2u);
        const qint64 total = qint64(info.total_samples);
        QCOMPARE(total, qint64(source.size() / 2));
        std::vector<qint16> values(2 * 4410);
        QCOMPARE(reader.readSamples(values.data(), total, 8820), 0);
        QCOMPARE(reader.readSamples(values.data(), total + 4410, 8820), 0);
        // The last range is short.
        FlacScanReader tail(file(QStringLiteral("shape.flac")));
        // Ten frames are left, which is 20 values. The new reader also goes there straight from
        // the start, so skipping forward is allowed.
        QCOMPARE(tail.readSamples(values.data(), total - 10, 8820), 20);

        // A file cut short still claims the whole length: a range beyond
        // its real end gives 0, and read through it gives what it holds.
        FlacScanReader cut(file(QStringLiteral("cut.flac")));
        QCOMPARE(qint64(cut.streamInfo().total_samples), total);
        QCOMPARE(cut.readSamples(values.data(), total - 4410, 8820), 0);
        const std::vector<qint16> cutPairs = readFlacRanges(QStringLiteral("cut.flac"), 4410);
        QVERIFY(cutPairs.size() > source.size() / 4 && cutPairs.size() < source.size());
        // The line above has made sure that the cut file gave fewer values than the source, so
        // this comparison cannot run past the end of the source.
        QVERIFY(std::equal(cutPairs.begin(), cutPairs.end(), source.begin()));
    }

    // The reader cannot go back: a range before its block gives -1 and
    // rewinds it, so the next range from frame 0 is the file's start again.
    void flacBackwardsRewinds()
    {
        const std::vector<qint16> source = readAll(QStringLiteral("shape.wav"));
        FlacScanReader reader(file(QStringLiteral("shape.flac")));
        std::vector<qint16> values(2 * 4410);
        // Starts one second in, on a fresh reader. The range from 1000 to 1100 ms contains the
        // start of the tone at 1050 ms, so more than silence is compared.
        QCOMPARE(reader.readSamples(values.data(), 44100, 8820), 8820);
        QVERIFY(std::equal(values.begin(), values.end(), source.begin() + 2 * 44100));
        // Frame 4410 lies behind what was already decoded. The call fails but leaves the reader
        // usable, as the next one shows.
        QCOMPARE(reader.readSamples(values.data(), 4410, 8820), -1);
        QCOMPARE(reader.readSamples(values.data(), 0, 8820), 8820);
        QVERIFY(std::equal(values.begin(), values.end(), source.begin()));
    }

    // Mono is heard on both sides; 24-bit is scaled down, not cut, and 8-bit
    // up; of more channels the first two are read; a missing file does not
    // open.
    void flacChannelsAndDepth()
    {
        const std::vector<qint16> mono = readFlacRanges(QStringLiteral("mono.flac"), 4410);
        QCOMPARE(mono, readAll(QStringLiteral("mono.wav")));
        // The mono file gives as many values as a stereo one, so callers can treat the output as
        // pairs whatever the channel count.
        QCOMPARE(int(mono.size()), 2 * 44100 * shapeLengthMs / 1000);
        for (size_t i = 0; i < mono.size(); i += 2)
            QCOMPARE(mono[i], mono[i + 1]);

        const std::vector<qint16> deep = readFlacRanges(QStringLiteral("shape24.flac"), 4410);
        // Going from 24 to 16 bits may round differently in the encoder tool and in the reader,
        // hence a tolerance of 2 steps.
        QVERIFY(sameWithin(deep, readAll(QStringLiteral("shape.wav")), 2));
        // 8 bits keep steps of 256 of the 16-bit scale.
        const std::vector<qint16> shallow = readFlacRanges(QStringLiteral("shape8.flac"), 4410);
        QVERIFY(sameWithin(shallow, readAll(QStringLiteral("shape.wav")), 256));
        // Unscaled 8-bit values would stay below 128. The comparison above has already failed for
        // an empty vector, so there is an element to look at here.
        QVERIFY(*std::max_element(shallow.begin(), shallow.end()) > 16000);

        const std::vector<qint16> three = readFlacRanges(QStringLiteral("three.flac"), 4410);
        QVERIFY(!three.empty());
        QCOMPARE(three, readAll(QStringLiteral("two.wav")));

        FlacScanReader missing(file(QStringLiteral("missing.flac")));
        QCOMPARE(missing.status(), FLAC__STREAM_DECODER_INIT_STATUS_ERROR_OPENING_FILE);
        QCOMPARE(missing.streamInfo().sample_rate, 0u);
        FlacScanReader text(file(QStringLiteral("text.flac")));
        // Setting up the decoder only needs a file that opens, so plain text passes this step.
        // That no stream information was found shows in the 0 channels, which callers have to
        // check as well as the status.
        QCOMPARE(text.status(), FLAC__STREAM_DECODER_INIT_STATUS_OK);
        QCOMPARE(text.streamInfo().channels, 0u);
    }

    // WAV and Ogg are read straight from the engine's decoders: a 24-bit
    // WAV scaled like its 16-bit twin.
    void wavDepth()
    {
        QVERIFY(sameWithin(readAll(QStringLiteral("shape24.wav")), readAll(QStringLiteral("shape.wav")), 2));
    }
};

// Runs on a core application without a display. The moc file is included below because the class
// with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestWaveScan)
#include "tst_wavescan.moc"
