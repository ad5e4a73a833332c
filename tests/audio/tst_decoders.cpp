#include "audiofixtures.h"
#include "enginetesting.h"

#include "audio/decoder.h"
#include "audio/oggpages.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>

// The decoders on files as they come from the world: cut short, without a
// total, joined from streams of different layouts or rates, with encoder
// delay and padding, in a format that cannot seek. The length is what a read
// to the end gives; a seek lands on the samples a straight read gives there,
// or fails and leaves the decoder where it was.
class TestDecoders : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir scratch;

    static QByteArray fixtureBytes(const QString &name)
    {
        QFile file(AudioFixtures::path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = scratch.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            return QString();
        return path;
    }

    QString cutFixture(const QString &name, int percent)
    {
        const QByteArray bytes = fixtureBytes(name);
        return writeFile(QStringLiteral("cut%1-").arg(percent) + name, bytes.left(bytes.size() * percent / 100));
    }

    // Two copies of a file, one after the other, tags and all.
    QString joinedFixture(const QString &name)
    {
        return writeFile(QStringLiteral("twice-") + name, fixtureBytes(name).repeated(2));
    }

    // One byte changed in the middle of the file: the page holding it fails
    // its checksum.
    QString damagedFixture(const QString &name)
    {
        QByteArray bytes = fixtureBytes(name);
        bytes[bytes.size() / 2] = char(~quint8(bytes[bytes.size() / 2]));
        return writeFile(QStringLiteral("damaged-") + name, bytes);
    }

    QString withJunkAfter(const QString &name)
    {
        return writeFile(QStringLiteral("junk-") + name, fixtureBytes(name) + QByteArray(300, 'x'));
    }

    // Two Ogg Vorbis files cut inside their pages and spliced into each
    // other, as a fuzzer made it: libvorbisfile reported samples in it, but
    // none decode, and its own seek to the start crashed in libogg.
    static QString splicedOgg() { return QStringLiteral(CORVESSA_AUDIO_TEST_DATA "/spliced-links.ogg"); }

    // A streaming encoder cannot go back to write the total into the
    // STREAMINFO block: its 36 bits (bytes 21 to 25 of the file) stay 0.
    static QByteArray withoutFlacTotal(QByteArray bytes)
    {
        bytes[21] = char(quint8(bytes[21]) & 0xf0);
        for (int i = 22; i < 26; ++i)
            bytes[i] = 0;
        return bytes;
    }

    QString flacWithoutTotal(const QString &name, int percent = 100)
    {
        const QByteArray bytes = fixtureBytes(name);
        return writeFile(QStringLiteral("nototal%1-").arg(percent) + name,
                         withoutFlacTotal(bytes.left(bytes.size() * percent / 100)));
    }

    // 4,000 bytes of noise from the given place on.
    QString damagedFlacWithoutTotal(const QString &name, int percent)
    {
        QByteArray bytes = withoutFlacTotal(fixtureBytes(name));
        const qsizetype at = bytes.size() * percent / 100;
        for (qsizetype i = at; i < at + 4000 && i < bytes.size(); ++i)
            bytes[i] = char(i * 7);
        return writeFile(QStringLiteral("damaged-nototal%1-").arg(percent) + name, bytes);
    }

    static std::vector<float> readAll(Decoder &decoder)
    {
        const int channels = decoder.channels();
        std::vector<float> all;
        std::vector<float> chunk(4096 * size_t(channels));
        for (int made; (made = decoder.read(chunk.data(), 4096)) > 0;)
            all.insert(all.end(), chunk.begin(), chunk.begin() + qsizetype(made) * channels);
        return all;
    }

    static std::vector<float> readFrames(Decoder &decoder, int frames)
    {
        std::vector<float> out(size_t(frames) * size_t(decoder.channels()));
        out.resize(size_t(decoder.read(out.data(), frames)) * size_t(decoder.channels()));
        return out;
    }

    static double largestDifference(const std::vector<float> &a, const std::vector<float> &b, size_t from, size_t count)
    {
        double largest = 0.0;
        for (size_t i = 0; i < count; ++i)
            largest = std::max(largest, double(std::fabs(a[from + i] - b[i])));
        return largest;
    }

    static std::vector<float> channelOf(const std::vector<float> &interleaved, int channels, int c)
    {
        std::vector<float> out(interleaved.size() / size_t(channels));
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = interleaved[i * size_t(channels) + size_t(c)];
        return out;
    }

private slots:
    void initTestCase() { QVERIFY(scratch.isValid()); }

    // expected: the exact length in frames, or -1 where only the read tells
    // (cut files); longestMs bounds what may be reported.
    void lengthIsWhatPlays_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("expected");
        QTest::addColumn<int>("shortestMs");
        QTest::addColumn<int>("longestMs");
        using namespace AudioFixtures;
        QTest::newRow("MP3 with Info header: delay and padding trimmed")
            << path(QStringLiteral("tango.mp3")) << qint64(198450) << 4500 << 4500;
        QTest::newRow("MP3 with Info header, cut at 60 %")
            << cutFixture(QStringLiteral("tango.mp3"), 60) << qint64(-1) << 2000 << 2800;
        QTest::newRow("22.05 kHz mono MP3 with Info header") << path(mono22Mp3) << qint64(44100) << 2000 << 2000;
        QTest::newRow("22.05 kHz mono MP3, cut at 50 %") << cutFixture(mono22Mp3, 50) << qint64(-1) << 700 << 1000;
        QTest::newRow("MP3 from mono to stereo to dual channel") << path(layoutChangeMp3) << qint64(-1) << 4000 << 4200;
        QTest::newRow("two tagged MP3s joined") << joinedFixture(QStringLiteral("tango.mp3")) << qint64(-1) << 8950
                                                << 9200;
        QTest::newRow("MP3 changing its sample rate ends there") << path(rateChangeMp3) << qint64(-1) << 1500 << 1600;
        QTest::newRow("chained Ogg changing its layout ends there") << path(rateChangeOgg) << qint64(66150) << 1500
                                                                   << 1500;
        QTest::newRow("FLAC") << path(QStringLiteral("vals.flac")) << qint64(143325) << 3250 << 3250;
        QTest::newRow("FLAC cut at 60 %") << cutFixture(QStringLiteral("vals.flac"), 60) << qint64(-1) << 1500 << 2200;
        QTest::newRow("FLAC without a total") << flacWithoutTotal(QStringLiteral("vals.flac")) << qint64(143325) << 3250
                                              << 3250;
        QTest::newRow("FLAC without a total, cut at 60 %")
            << flacWithoutTotal(QStringLiteral("vals.flac"), 60) << qint64(-1) << 1500 << 2200;
        QTest::newRow("24-bit mono FLAC without a total") << flacWithoutTotal(QStringLiteral("mono24.flac"))
                                                          << qint64(132000) << 2750 << 2750;
        QTest::newRow("GSM 6.10 WAV") << path(gsmWav) << qint64(16000) << 2000 << 2000;
        QTest::newRow("Ogg Vorbis cut at 60 %") << cutFixture(QStringLiteral("milonga.ogg"), 60) << qint64(-1) << 1000
                                                << 2000;
        QTest::newRow("Ogg Vorbis with a damaged page") << damagedFixture(QStringLiteral("milonga.ogg")) << qint64(-1)
                                                        << 1500 << 2750;
    }
    void lengthIsWhatPlays()
    {
        QFETCH(QString, path);
        QFETCH(qint64, expected);
        QFETCH(int, shortestMs);
        QFETCH(int, longestMs);
        const std::unique_ptr<Decoder> decoder = Decoder::open(path);
        QVERIFY(decoder);
        if (expected >= 0)
            QCOMPARE(decoder->lengthFrames(), expected);
        const qint64 lengthMs = decoder->lengthFrames() * 1000 / decoder->sampleRate();
        QVERIFY2(lengthMs >= shortestMs && lengthMs <= longestMs, qPrintable(QString::number(lengthMs)));
        const std::vector<float> all = readAll(*decoder);
        QCOMPARE(qint64(all.size()) / decoder->channels(), decoder->lengthFrames());
    }

    // Where the length takes the whole file (the player's sounds count it
    // after the start), a decoder opened to count later has an estimate at
    // once and reads on to where the file really ends, wherever the
    // estimate lies; a walk that stops at damage or a change of rate leaves
    // out the last frame before it, which such a decoder gives until it has
    // the exact length. Its seeks land as in a straight read. The count is
    // the length a count at open gives; a count asked to stop gives none.
    void lengthCountedLater_data()
    {
        QTest::addColumn<QString>("path");
        using namespace AudioFixtures;
        QTest::newRow("Ogg Vorbis with a damaged page") << damagedFixture(QStringLiteral("milonga.ogg"));
        QTest::newRow("MP3 joined from two files") << joinedFixture(QStringLiteral("tango.mp3"));
        QTest::newRow("MP3 cut at 60 %") << cutFixture(QStringLiteral("tango.mp3"), 60);
        QTest::newRow("MP3 with garbage over its middle") << path(damagedMp3);
        QTest::newRow("MP3 changing layout") << path(layoutChangeMp3);
        QTest::newRow("MP3 changing its sample rate") << path(rateChangeMp3);
    }
    void lengthCountedLater()
    {
        QFETCH(QString, path);
        const std::unique_ptr<Decoder> atOpen = Decoder::open(path);
        const std::unique_ptr<Decoder> later = Decoder::open(path, Decoder::Counting::Later);
        QVERIFY(atOpen && later);
        QVERIFY(!atOpen->isLengthEstimated());
        QVERIFY(later->isLengthEstimated());
        const qint64 length = atOpen->lengthFrames();
        QCOMPARE(Decoder::countLength(path, [] { return false; }), length);
        QCOMPARE(Decoder::countLength(path, [] { return true; }), qint64(-1));
        const size_t channels = size_t(later->channels());
        const qint64 mpegFrame = 1152;
        const qint64 readLater = qint64(readAll(*later).size() / channels);
        QVERIFY2(readLater >= length && readLater <= length + mpegFrame,
                 qPrintable(QStringLiteral("%1 of %2").arg(readLater).arg(length)));

        const std::vector<float> all = readAll(*atOpen);
        const std::unique_ptr<Decoder> counted = Decoder::open(path, Decoder::Counting::Later);
        QVERIFY(counted);
        const qint64 frame = length * 9 / 10;
        QVERIFY(counted->seek(frame));
        const std::vector<float> heard = readFrames(*counted, 2048);
        QCOMPARE(heard.size(), 2048 * channels);
        QVERIFY(largestDifference(all, heard, size_t(frame) * channels, heard.size()) < 1e-3);
        counted->takeExactLength(length);
        QVERIFY(!counted->isLengthEstimated());
        QVERIFY(counted->seek(frame));
        QCOMPARE(qint64(readAll(*counted).size() / channels), length - frame);
        QVERIFY(!counted->seek(length + 1000));
        QVERIFY(counted->seek(length));
        QCOMPARE(readFrames(*counted, 100).size(), size_t(0));
    }

    // A cut file starts like the whole one: the encoder's delay is trimmed
    // from both alike.
    void cutFilePlaysLikeTheWhole_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<int>("percent");
        QTest::newRow("MP3, 44.1 kHz stereo") << QStringLiteral("tango.mp3") << 60;
        QTest::newRow("MP3, 22.05 kHz mono") << AudioFixtures::mono22Mp3 << 50;
        QTest::newRow("FLAC") << QStringLiteral("vals.flac") << 60;
        QTest::newRow("Ogg Vorbis") << QStringLiteral("milonga.ogg") << 60;
    }
    void cutFilePlaysLikeTheWhole()
    {
        QFETCH(QString, fileName);
        QFETCH(int, percent);
        const std::unique_ptr<Decoder> whole = Decoder::open(AudioFixtures::path(fileName));
        const std::unique_ptr<Decoder> cut = Decoder::open(cutFixture(fileName, percent));
        QVERIFY(whole && cut);
        QCOMPARE(cut->channels(), whole->channels());
        const std::vector<float> wholeSamples = readAll(*whole);
        const std::vector<float> cutSamples = readAll(*cut);
        QVERIFY(cutSamples.size() < wholeSamples.size());
        QVERIFY(largestDifference(wholeSamples, cutSamples, 0, cutSamples.size()) < 1e-5);
    }

    void seeksLandWhereAsked_data()
    {
        QTest::addColumn<QString>("path");
        using namespace AudioFixtures;
        QTest::newRow("MP3 with Info header") << path(QStringLiteral("tango.mp3"));
        QTest::newRow("MP3 changing layout") << path(layoutChangeMp3);
        QTest::newRow("MP3 with garbage over its middle") << path(damagedMp3);
        QTest::newRow("MP3 changing its sample rate") << path(rateChangeMp3);
        QTest::newRow("FLAC cut at 60 %") << cutFixture(QStringLiteral("vals.flac"), 60);
        QTest::newRow("FLAC without a total") << flacWithoutTotal(QStringLiteral("vals.flac"));
        QTest::newRow("Ogg Vorbis") << path(QStringLiteral("milonga.ogg"));
        QTest::newRow("chained Ogg changing its layout") << path(rateChangeOgg);
        QTest::newRow("Ogg Vorbis cut at 60 %") << cutFixture(QStringLiteral("milonga.ogg"), 60);
        QTest::newRow("Ogg Vorbis with a damaged page") << damagedFixture(QStringLiteral("milonga.ogg"));
        QTest::newRow("Ogg Vorbis with junk after its last page") << withJunkAfter(QStringLiteral("milonga.ogg"));
        QTest::newRow("WAV") << path(QStringLiteral("cortina.wav"));
        QTest::newRow("GSM 6.10 WAV") << path(gsmWav);
    }
    // Forward and back, on both sides of every change of layout; then seeks
    // that cannot land (past the end, before the start) fail and the next
    // read goes on where the last one stopped.
    void seeksLandWhereAsked()
    {
        QFETCH(QString, path);
        const std::unique_ptr<Decoder> straight = Decoder::open(path);
        const std::unique_ptr<Decoder> decoder = Decoder::open(path);
        QVERIFY(straight && decoder);
        const std::vector<float> all = readAll(*straight);
        const qint64 length = decoder->lengthFrames();
        const size_t channels = size_t(decoder->channels());
        const int window = 2048;
        for (const double at : {0.9, 0.25, 0.62, 0.05, 0.4, 0.0, 0.8}) {
            const qint64 frame = qint64(double(length) * at);
            QVERIFY2(decoder->seek(frame), qPrintable(QString::number(frame)));
            const std::vector<float> heard = readFrames(*decoder, window);
            const size_t expected = size_t(std::min<qint64>(window, length - frame)) * channels;
            QCOMPARE(heard.size(), expected);
            const double difference = largestDifference(all, heard, size_t(frame) * channels, heard.size());
            QVERIFY2(difference < 1e-3, qPrintable(QStringLiteral("at %1: %2").arg(frame).arg(difference)));
        }
        const qint64 kept = length / 2;
        QVERIFY(decoder->seek(kept));
        QCOMPARE(readFrames(*decoder, window).size(), size_t(window) * channels);
        QVERIFY(!decoder->seek(length + 1000));
        QVERIFY(!decoder->seek(-1));
        const std::vector<float> after = readFrames(*decoder, window);
        QCOMPARE(after.size(), size_t(window) * channels);
        QVERIFY(largestDifference(all, after, size_t(kept + window) * channels, after.size()) < 1e-3);
        QVERIFY(decoder->seek(length));
        QCOMPARE(readFrames(*decoder, window).size(), size_t(0));
    }

    void mp3SeeksReadAStraightDecode_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::newRow("deep bit reservoir, 44.1 kHz VBR down to 32 kbps") << AudioFixtures::deepReservoirMp3;
        QTest::newRow("44.1 kHz stereo with Info header") << QStringLiteral("tango.mp3");
        QTest::newRow("22.05 kHz mono") << AudioFixtures::mono22Mp3;
    }
    // The player seeks a freshly opened sound to where its sound begins: the
    // onset must be there whole, sample for sample as a read from the start
    // gives it (to float rounding, far below a 16-bit step), also where a
    // frame's sound begins in the bytes of frames well before it. Fresh
    // decoders, and one that goes back and forth.
    void mp3SeeksReadAStraightDecode()
    {
        QFETCH(QString, fileName);
        const QString path = AudioFixtures::path(fileName);
        const std::unique_ptr<Decoder> straight = Decoder::open(path);
        const std::unique_ptr<Decoder> reused = Decoder::open(path);
        QVERIFY(straight && reused);
        const std::vector<float> all = readAll(*straight);
        const qint64 length = straight->lengthFrames();
        const size_t channels = size_t(straight->channels());
        const int window = 2048;
        const int seeks = 29;
        QStringList wrong;
        for (int i = 0; i < seeks; ++i) {
            const qint64 frame = (length - window) * ((i * 11) % seeks) / seeks + 17 * i;
            const std::unique_ptr<Decoder> fresh = Decoder::open(path);
            QVERIFY(fresh && fresh->seek(frame) && reused->seek(frame));
            for (Decoder *decoder : {fresh.get(), reused.get()}) {
                const std::vector<float> heard = readFrames(*decoder, window);
                QCOMPARE(heard.size(), size_t(window) * channels);
                const double difference = largestDifference(all, heard, size_t(frame) * channels, heard.size());
                const QString which = decoder == fresh.get() ? QStringLiteral("fresh") : QStringLiteral("again");
                if (difference > 1e-6)
                    wrong << QStringLiteral("%1 at %2: %3").arg(which).arg(frame).arg(difference);
            }
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral(", "))));
    }

    // A FLAC file without a total has its length measured by seeking; a
    // damaged stretch breaks that search, and libFLAC can still land beyond
    // the length it gave. No seek may be taken there, nor a read give more
    // than it was asked for (a fuzzer found the read overrunning its buffer).
    void seekPastTheEndFails_data()
    {
        QTest::addColumn<QString>("path");
        for (const int percent : {20, 35, 50, 65, 80})
            QTest::newRow(qPrintable(QStringLiteral("FLAC without a total, damaged at %1 %").arg(percent)))
                << damagedFlacWithoutTotal(QStringLiteral("vals.flac"), percent);
    }
    void seekPastTheEndFails()
    {
        QFETCH(QString, path);
        const std::unique_ptr<Decoder> decoder = Decoder::open(path);
        QVERIFY(decoder);
        const qint64 length = decoder->lengthFrames();
        const size_t channels = size_t(decoder->channels());
        for (qint64 beyond = 1; beyond < 200000; beyond = beyond * 3 + 1) {
            QVERIFY2(!decoder->seek(length + beyond), qPrintable(QString::number(beyond)));
            std::vector<float> out(4096 * channels + 64, 7.0f);
            QVERIFY(decoder->read(out.data(), 4096) <= 4096);
            QCOMPARE(out.back(), 7.0f);
        }
    }

    void splicedOggIsRefused() { QVERIFY(!Decoder::open(splicedOgg())); }

    // libvorbisfile sees an Ogg file up to where its pages stop being
    // intact, or the whole file when damage comes before its end (-1).
    void oggIntactLength_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("least");
        QTest::addColumn<qint64>("most");
        using namespace AudioFixtures;
        const qint64 whole = fixtureBytes(QStringLiteral("milonga.ogg")).size();
        const qint64 cut = whole * 60 / 100;
        QTest::newRow("Ogg Vorbis") << path(QStringLiteral("milonga.ogg")) << whole << whole;
        QTest::newRow("chained Ogg") << path(rateChangeOgg) << qint64(fixtureBytes(rateChangeOgg).size())
                                     << qint64(fixtureBytes(rateChangeOgg).size());
        QTest::newRow("cut at 60 %: its whole pages") << cutFixture(QStringLiteral("milonga.ogg"), 60) << cut - 8192
                                                      << cut - 1;
        QTest::newRow("junk after the last page") << withJunkAfter(QStringLiteral("milonga.ogg")) << whole << whole;
        QTest::newRow("a damaged page") << damagedFixture(QStringLiteral("milonga.ogg")) << qint64(-1) << qint64(-1);
        QTest::newRow("one serial number twice") << joinedFixture(QStringLiteral("milonga.ogg")) << qint64(-1)
                                                 << qint64(-1);
        QTest::newRow("spliced from two damaged files") << splicedOgg() << qint64(-1) << qint64(-1);
        QTest::newRow("no Ogg file") << path(QStringLiteral("cortina.wav")) << qint64(-1) << qint64(-1);
    }
    void oggIntactLength()
    {
        QFETCH(QString, path);
        QFETCH(qint64, least);
        QFETCH(qint64, most);
        const qint64 intact = ::oggIntactLength(path);
        QVERIFY2(intact >= least && intact <= most, qPrintable(QString::number(intact)));
    }

    // Every section of the joined MP3 plays in one stereo layout, mono on
    // both sides.
    void layoutChangePlaysEverySection_data()
    {
        QTest::addColumn<int>("atMs");
        QTest::addColumn<double>("hz");
        QTest::newRow("mono") << 700 << 660.0;
        QTest::newRow("stereo") << 2300 << 440.0;
        QTest::newRow("dual channel") << 3500 << 550.0;
    }
    void layoutChangePlaysEverySection()
    {
        QFETCH(int, atMs);
        QFETCH(double, hz);
        const std::unique_ptr<Decoder> decoder = Decoder::open(AudioFixtures::path(AudioFixtures::layoutChangeMp3));
        QVERIFY(decoder);
        QCOMPARE(decoder->channels(), 2);
        QVERIFY(decoder->seek(qint64(atMs) * 44100 / 1000));
        const std::vector<float> heard = readFrames(*decoder, 8820);
        for (int c = 0; c < 2; ++c) {
            const std::vector<float> side = channelOf(heard, 2, c);
            QVERIFY2(qAbs(Signal::frequency(side, 44100) - hz) < 3.0,
                     qPrintable(QString::number(Signal::frequency(side, 44100))));
            QVERIFY(Signal::rms(side) > 0.2);
        }
    }
};

QTEST_GUILESS_MAIN(TestDecoders)
#include "tst_decoders.moc"
