// The MP3 stream scan: a table of files built frame by frame (offsets,
// counters, flags, VBR headers, tags, RIFF), real lame files, damaged and
// hostile input that must end with the right result and no read outside the
// bytes, files that are no files, and a seeded loop of mutations.
#include "library/tags/mp3check.h"
#include "library/tags/mp3file.h"
#include "library/tags/mp3scan.h"

#include "mp3testfiles.h"
#include "tagtestfiles.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

using namespace Mp3TestFiles;

// Feeds byte sequences to the MP3 scan and compares what it finds. In the table tests scanBytes()
// runs scanMp3Stream() on a copy in memory, and describe() turns the resulting state into a short
// text that a row can spell out. The tests for files on disk go through analyseMp3File() instead,
// which yields the number of problems. They share one temporary folder, so their file names must
// not collide. The mutation loop uses both ways and expects the same count from them.
const char *const kindNames[9] = {"V1L1", "V1L2", "V1L3", "V2L1", "V2L2", "V2L3", "V2.5L1", "V2.5L2", "V2.5L3"};

// The fields of a state that differ from a fresh one, in a fixed order.
QString describe(const Mp3ScanState &state)
{
    // The expected texts in walk_data() depend on the order of the entries here: counters by
    // index, then the added fields from top to bottom. The byte count, version and layer are not
    // part of the text; frameLengths() compares those directly.
    const Mp3ScanState fresh;
    QStringList parts;
    for (int kind = 0; kind < 9; ++kind) {
        if (state.frameCounters[kind])
            parts << QStringLiteral("%1=%2").arg(QLatin1String(kindNames[kind])).arg(state.frameCounters[kind]);
    }
    // A field is left out while it has its initial value, so an untouched state gives an empty
    // text. Flags arrive as 0 or 1.
    auto add = [&parts](const char *name, qint64 value, qint64 initial) {
        if (value != initial)
            parts << QStringLiteral("%1=%2").arg(QLatin1String(name)).arg(value);
    };
    add("id3v1", state.id3v1Count, 0);
    add("id3v2", state.id3v2Count, 0);
    add("ape", state.apeCount, 0);
    add("vbr", state.vbrHeaderPresent, false);
    // The initial value is true, so this entry appears only as xing=0, for a VBRI header.
    add("xing", state.vbrHeaderIsXing, true);
    // The presence flag and the value are folded into one number, with -1 for absent. A count of 0
    // that is present would still show up.
    add("vbrbytes", state.vbrBytesPresent ? state.vbrBytes : -1, -1);
    add("vbrframes", state.vbrFramesPresent ? state.vbrFrames : -1, -1);
    add("riff", state.riffPosition, -1);
    add("nostream", state.noStreamPosition, -1);
    add("truncated", state.truncationPosition, -1);
    add("error", state.errorPosition, -1);
    add("leading", state.leadingGarbagePosition, -1);
    add("trailing", state.trailingGarbagePosition, -1);
    add("crc", state.anyFrameProtected, false);
    add("wrongcrc", state.wrongCrcCount, 0);
    add("vbrrate", state.bitrateChanged, false);
    add("problems", state.problemCount, 0);
    return parts.join(QLatin1Char(' '));
}

// The scan over an exact copy on the heap, so that a read one byte past the
// end is a fault the address sanitizer reports.
struct Scan
{
    Mp3ScanState state;
    QString report;
};

Scan scanBytes(const QByteArray &bytes)
{
    // A QByteArray keeps a terminating zero behind its data, so reading one byte too far there
    // would go unnoticed. The minimum of one byte gives empty input a real allocation, while the
    // scan is still told the true size, 0.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[size_t(qMax<qsizetype>(bytes.size(), 1))]);
    std::memcpy(exact.get(), bytes.constData(), size_t(bytes.size()));
    Scan scan;
    QTextStream report(&scan.report);
    scanMp3Stream(exact.get(), bytes.size(), scan.state, &report, QStringLiteral("t.mp3"), false, nullptr);
    report.flush();
    return scan;
}

// Builds the line the scan writes for a finding with a position. The offset is in lower-case
// hexadecimal: 4170 becomes 0x104a.
QString line(const char *message, qint64 offset)
{
    return QStringLiteral("WARNING: \"t.mp3\" (offset 0x%1): %2\n").arg(offset, 0, 16).arg(QLatin1String(message));
}

const Frame cbr;                                       // MPEG 1 Layer III, 128 kbit/s, 44.1 kHz, 417 bytes
// Several expected texts hold multiples of this length as plain numbers: 10 frames end at 4170 and
// 20 frames at 8340. Changing the default frame means changing those texts too.
const int cbrLength = frameLength(cbr);

// Starts from the same default frame as cbr, so a caller states only what differs.
Frame with(std::function<void(Frame &)> change)
{
    Frame frame;
    change(frame);
    return frame;
}

} // namespace

class Mp3ScanTest : public QObject
{
    Q_OBJECT

private slots:
    void walk_data();
    void walk();
    void frameLengths_data();
    void frameLengths();
    void lameFiles_data();
    void lameFiles();
    void messageLines();
    void filesThatAreNoFiles();
    void scanLeavesTheFileAlone();
    void mutatedFilesEnd();

private:
    QTemporaryDir folder;
};

// Garbage and resynchronization write their line and count a problem during the scan. Truncation,
// a missing stream and wrong CRCs are merely recorded in the state here, so their rows expect no
// line and no problem; turning them into text is left to the report.
void Mp3ScanTest::walk_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("lines");

    const QByteArray twenty = frames(cbr, 20);
    // The whole tag is 100 bytes long, so whatever follows it starts at offset 100.
    const QByteArray tag = id3v2Tag(100);
    QTest::newRow("clean, ID3v2 and ID3v1") << tag + twenty + id3v1Tag() << "V1L3=20 id3v1=1 id3v2=1" << "";
    QTest::newRow("empty") << QByteArray() << "" << "";
    QTest::newRow("one byte") << QByteArray(1, char(0xFF)) << "truncated=0" << "";
    QTest::newRow("three bytes") << QByteArray("\xFF\xFB\x90", 3) << "truncated=0" << "";
    // The signature alone is too short for the 10-byte tag header, so no tag is counted and both
    // positions are 0.
    QTest::newRow("\"ID3\" alone") << QByteArray("ID3\x03\x00\x00", 6) << "nostream=0 truncated=0" << "";
    QTest::newRow("zeros") << QByteArray(5000, '\0') << "nostream=0" << "";
    // A frame counts as soon as its header is read. The truncation position is where the frame
    // should have ended, 417, although the input stops at 40.
    QTest::newRow("40 bytes with one header")
        << frame(cbr).left(40) << "V1L3=1 truncated=417" << "";
    // The size in an ID3v2 header leaves out the header's own 10 bytes, so the tag claims to end
    // at 5000 + 10 = 5010. The two frames lie inside that claim and are not counted.
    QTest::newRow("ID3v2 size past the end") << id3v2Tag(100, 5000) + frames(cbr, 2)
                                             << "id3v2=1 truncated=5010" << "";

    // Garbage at the start: eight frames must follow, else no stream.
    QTest::newRow("100 zeros, then 20 frames") << QByteArray(100, '\0') + twenty << "V1L3=20 leading=0 problems=1"
                                               << line("Garbage at the beginning of the file", 0);
    QTest::newRow("100 zeros, then 7 frames") << QByteArray(100, '\0') + frames(cbr, 7) << "nostream=0" << "";
    // An AAC (ADTS) stream behind an ID3v2 tag is no MPEG stream either.
    const QByteArray adts = QByteArray("\xFF\xF1\x50\x80\x2E\x7F\xFC", 7) + QByteArray(360, 'a');
    // The tag is still counted although no stream follows it, and both positions name the byte
    // behind the tag.
    QTest::newRow("AAC behind an ID3v2 tag") << tag + adts.repeated(20) << "id3v2=1 nostream=100 error=100" << "";
    QTest::newRow("ID3v2 tag, zeros, frames")
        << tag + QByteArray(50, '\0') + twenty << "V1L3=20 id3v2=1 leading=100 problems=1"
        << line("Garbage at the beginning of the file", 100);

    // Garbage in the middle: the search starts behind the last frame's start.
    QTest::newRow("50 stray bytes after frame 10")
        << frames(cbr, 10) + QByteArray(50, 's') + frames(cbr, 10)
        << "V1L3=20 error=4170 problems=1" << line("MPEG stream error, resynchronized successfully", 10 * cbrLength);
    QTest::newRow("garbage at the end") << twenty + QByteArray(300, 'g')
                                        << "V1L3=20 trailing=8340 problems=1"
                                        << line("Garbage at the end of the file", 20 * cbrLength);
    // As with the single cut frame, the position is the claimed end, 20 * 417 = 8340, while the
    // data ends 100 bytes earlier.
    QTest::newRow("last frame cut") << twenty.left(20 * cbrLength - 100) << "V1L3=20 truncated=8340" << "";
    // Two bytes cannot hold a 4-byte frame header, so this is a truncation and not garbage at the
    // end.
    QTest::newRow("two stray bytes at the end") << twenty + "ab" << "V1L3=20 truncated=8340" << "";

    // Headers counted before they are refused.
    const Frame freeFormat = with([](Frame &f) { f.bitrateIndex = 0; });
    QTest::newRow("free format in the middle")
        << frames(cbr, 10) + frame(freeFormat) + frames(cbr, 10) << "V1L3=21 error=4170 problems=1"
        << line("MPEG stream error, resynchronized successfully", 10 * cbrLength);
    // Sample-rate index 3 is reserved and gives no rate to divide by, so the length cannot be
    // computed. The outcome is the same as for free format.
    const Frame rate3 = with([](Frame &f) { f.rateIndex = 3; });
    QTest::newRow("sample-rate index 3 in the middle")
        << frames(cbr, 10) + frame(rate3) + frames(cbr, 10) << "V1L3=21 error=4170 problems=1"
        << line("MPEG stream error, resynchronized successfully", 10 * cbrLength);

    const Frame faster = with([](Frame &f) { f.bitrateIndex = 10; });
    QTest::newRow("bitrate changes") << frames(cbr, 10) + frames(faster, 10) << "V1L3=20 vbrrate=1" << "";
    // The two kinds land in separate counters. The bitrates differ as well, 128 against 64 kbit/s,
    // which sets the changed-bitrate flag.
    const Frame mono2 = with([](Frame &f) { f.version = 2; f.mono = true; f.bitrateIndex = 8; });
    QTest::newRow("MPEG 1 and MPEG 2 mixed") << frames(cbr, 5) + frames(mono2, 3) << "V1L3=5 V2L3=3 vbrrate=1"
                                             << "";

    const Frame protectedFrame = with([](Frame &f) { f.crc = true; });
    const Frame wrongCrc = with([](Frame &f) { f.crc = true; f.wrongCrc = true; });
    QTest::newRow("right CRCs") << frames(protectedFrame, 12) << "V1L3=12 crc=1" << "";
    QTest::newRow("two wrong CRCs") << frames(protectedFrame, 5) + frames(wrongCrc, 2) + frames(protectedFrame, 5)
                                    << "V1L3=12 crc=1 wrongcrc=2" << "";
    // The CRC of a Layer III frame covers the side information, whose length depends on the
    // version and on mono or stereo. MPEG 2.5 mono has the shortest one, so this row checks a
    // different range than the rows above.
    const Frame monoWrong = with([](Frame &f) { f.version = 25; f.mono = true; f.bitrateIndex = 4; f.crc = true;
                                                f.wrongCrc = true; });
    QTest::newRow("MPEG 2.5 mono wrong CRC") << frames(monoWrong, 10) << "V2.5L3=10 crc=1 wrongcrc=10" << "";

    // VBR headers of the first frame.
    QTest::newRow("Info with frames and bytes") << xingFrame(cbr, "Info", 19, 20 * cbrLength) + frames(cbr, 19)
                                                << "V1L3=20 vbr=1 vbrbytes=8340 vbrframes=19" << "";
    // A Xing field that is absent takes up no room, so the byte count sits where the frame count
    // would otherwise be. Reading it at a fixed place would give a wrong number.
    QTest::newRow("Xing with bytes only") << xingFrame(cbr, "Xing", -1, 12345) + frames(cbr, 19)
                                          << "V1L3=20 vbr=1 vbrbytes=12345" << "";
    QTest::newRow("Xing with frames only") << xingFrame(cbr, "Xing", 77, -1) + frames(cbr, 19)
                                           << "V1L3=20 vbr=1 vbrframes=77" << "";
    const Frame monoFrame = with([](Frame &f) { f.mono = true; });
    // The Xing header follows the side information, which is 17 bytes long in an MPEG 1 mono frame
    // and 32 in a stereo one. It therefore starts at byte 21 instead of 36.
    QTest::newRow("Xing of a mono frame") << xingFrame(monoFrame, "Xing", 9, 99) + frames(monoFrame, 9)
                                          << "V1L3=10 vbr=1 vbrbytes=99 vbrframes=9" << "";
    QTest::newRow("VBRI") << vbriFrame(cbr, 20, 8340) + frames(cbr, 19)
                          << "V1L3=20 vbr=1 xing=0 vbrbytes=8340 vbrframes=20" << "";
    // The header name starts at byte 36, the flags at 40 and the frame count at 44, so a cut at 46
    // falls inside the frame count. The header must then not be recorded at all.
    QTest::newRow("Xing of a cut first frame") << xingFrame(cbr, "Xing", 9, 99).left(46)
                                               << "V1L3=1 truncated=417" << "";

    // Tags between and behind frames; sizes that must not stop the walk.
    QTest::newRow("APEv2 between frames") << frames(cbr, 10) + apeTag(40) + frames(cbr, 10) << "V1L3=20 ape=1"
                                          << "";
    QTest::newRow("two APEv2 tags") << frames(cbr, 10) + apeTag(40) + frames(cbr, 10) + apeTag(8) + id3v1Tag()
                                    << "V1L3=20 id3v1=1 ape=2" << "";
    // Size 0 must still move the walk forward, or it would never end. The one tag built here is
    // counted twice.
    QTest::newRow("APEv2 size 0") << twenty + apeTag(0, 0) << "V1L3=20 ape=2" << "";
    // The size leaves out the 32-byte tag header, and 0xFFFFFFE0 + 32 wraps to 0 in 32 bits: a
    // step of nothing, repeated for ever. The tag is refused and its bytes count as garbage.
    QTest::newRow("APEv2 size 0xFFFFFFE0") << twenty + apeTag(0, 0xFFFFFFE0) << "V1L3=20 trailing=8340 problems=1"
                                           << line("Garbage at the end of the file", 20 * cbrLength);
    // Read as a signed 32-bit number this size is negative and would send the walk backwards. The
    // tag is not counted, and the 20 frames behind it are found by resynchronizing, 40 in total.
    QTest::newRow("APEv2 size negative") << twenty + apeTag(0, 0x80000000) + twenty
                                         << "V1L3=40 error=8340 problems=1"
                                         << line("MPEG stream error, resynchronized successfully", 20 * cbrLength);
    // The tag is counted, and the truncation position is its start, 8340. This differs from the
    // ID3v2 row, where the position is the claimed end.
    QTest::newRow("APEv2 past the end") << twenty + apeTag(10, 5000) << "V1L3=20 ape=1 truncated=8340" << "";
    QTest::newRow("APEv2 head cut") << twenty + QByteArray("APETAGEX") << "V1L3=20 truncated=8340" << "";

    // RIFF WAVE: only the data chunk is walked.
    QTest::newRow("RIFF") << riffWave(twenty) << "V1L3=20 riff=0" << "";
    // The frames end at 44 + 20 * 417 = 8384, so that is the position expected although the chunk
    // claims far more.
    QTest::newRow("RIFF data size past the end")
        << riffWave(twenty, 0xFFFFFFF0) << "V1L3=20 riff=0 trailing=8384 problems=1"
        << line("Garbage at the end of the file", 8384);
    QByteArray hugeChunk = riffWave(twenty);
    // In a RIFF file the first chunk's size stands at offset 16, behind the 12-byte file header
    // and the chunk name. With this value the data chunk cannot be reached from chunk to chunk, so
    // the frames are found by searching from offset 0, and the header before them becomes leading
    // garbage.
    hugeChunk.replace(16, 4, "\xFF\xFF\xFF\xFF", 4);
    QTest::newRow("RIFF chunk of 0xFFFFFFFF")
        << hugeChunk << "V1L3=20 riff=0 leading=0 trailing=8384 problems=2"
        << line("Garbage at the beginning of the file", 0) + line("Garbage at the end of the file", 8384);
}

void Mp3ScanTest::walk()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, state);
    QFETCH(QString, lines);

    const Scan scan = scanBytes(bytes);
    // Comparing the whole text also catches a field that changed without being expected to.
    QCOMPARE(describe(scan.state), state);
    QCOMPARE(scan.report, lines);
}

void Mp3ScanTest::frameLengths_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("layer");
    QTest::addColumn<int>("bitrateIndex");
    QTest::addColumn<int>("rateIndex");
    QTest::addColumn<bool>("padding");
    QTest::addColumn<int>("length");

    // Layer III of MPEG 1 takes 144 * bitrate / sample rate, rounded down: 144 * 128000 / 44100
    // gives 417. Padding adds one byte.
    QTest::newRow("MPEG 1 Layer III 128k 44.1k") << 1 << 3 << 9 << 0 << false << 417;
    QTest::newRow("... padded") << 1 << 3 << 9 << 0 << true << 418;
    QTest::newRow("MPEG 1 Layer III 320k 48k") << 1 << 3 << 14 << 1 << false << 960;
    QTest::newRow("MPEG 1 Layer II 192k 48k") << 1 << 2 << 10 << 1 << false << 576;
    QTest::newRow("MPEG 1 Layer I 384k 44.1k padded") << 1 << 1 << 12 << 0 << true << 420;
    // Layer III of MPEG 2 and 2.5 has half the samples per frame, so the factor is 72: 72 * 64000
    // / 22050 gives 208. Layer II keeps 144 in MPEG 2, as the next row shows: 144 * 64000 / 24000
    // = 384.
    QTest::newRow("MPEG 2 Layer III 64k 22.05k") << 2 << 3 << 8 << 0 << false << 208;
    QTest::newRow("MPEG 2 Layer II 64k 24k") << 2 << 2 << 8 << 1 << false << 384;
    QTest::newRow("MPEG 2.5 Layer III 8k 8k") << 25 << 3 << 1 << 2 << false << 72;
}

// The frame lengths of the standard, counted as MPEG bytes.
void Mp3ScanTest::frameLengths()
{
    QFETCH(int, version);
    QFETCH(int, layer);
    QFETCH(int, bitrateIndex);
    QFETCH(int, rateIndex);
    QFETCH(bool, padding);
    QFETCH(int, length);

    Frame header;
    header.version = version;
    header.layer = layer;
    header.bitrateIndex = bitrateIndex;
    header.rateIndex = rateIndex;
    header.padding = padding;
    // The length is not read directly but follows from the byte count of twelve frames, for
    // example 12 * 417 = 5004. A wrong length would also lose the next header and show up as a
    // problem.
    const Scan scan = scanBytes(frames(header, 12));
    QCOMPARE(scan.state.mpegByteCount, 12 * length);
    QCOMPARE(scan.state.totalFrames(), 12);
    QCOMPARE(scan.state.version, version);
    QCOMPARE(scan.state.layer, layer);
    QCOMPARE(scan.state.problemCount, 0);
}

void Mp3ScanTest::lameFiles_data()
{
    QTest::addColumn<QStringList>("options");
    // The expected value of bitrateChanged for these options.
    QTest::addColumn<bool>("variable");

    QTest::newRow("lame -p --cbr") << QStringList{QStringLiteral("-p"), QStringLiteral("--cbr"), QStringLiteral("-b"),
                                                  QStringLiteral("128")}
                                   << false;
    QTest::newRow("lame -V2") << QStringList{QStringLiteral("-V2")} << true;
    QTest::newRow("lame -p -V2 mono") << QStringList{QStringLiteral("-p"), QStringLiteral("-V2"), QStringLiteral("-m"),
                                                     QStringLiteral("m")}
                                      << true;
}

// Real encoder files: every byte is a frame, the Info/Xing counts are the
// encoder's (its own frame left out), CRCs are right.
void Mp3ScanTest::lameFiles()
{
    QFETCH(QStringList, options);
    QFETCH(bool, variable);

    const QByteArray bytes = lameMp3(folder.path(), options);
    // An empty result would scan as a clean state and pass the first comparisons below, so a
    // failed encoder run has to stop here.
    QVERIFY(!bytes.isEmpty());
    const Scan scan = scanBytes(bytes);
    const Mp3ScanState &state = scan.state;
    QCOMPARE(scan.report, QString());
    QCOMPARE(state.problemCount, 0);
    QCOMPARE(state.mpegByteCount, bytes.size());
    // Index 2 is MPEG 1 Layer III, so no frame of another kind may have been recognized.
    QCOMPARE(state.frameCounters[2], state.totalFrames());
    QVERIFY(state.vbrHeaderPresent && state.vbrFramesPresent && state.vbrBytesPresent);
    QCOMPARE(state.vbrFrames, state.totalFrames() - 1);
    // Unlike the frame count above, the encoder's byte count includes the frame that holds the
    // header, so nothing is subtracted here.
    QCOMPARE(state.vbrBytes, state.mpegByteCount);
    QCOMPARE(state.bitrateChanged, variable);
    // The option -p makes lame add a CRC to the frames, so the flag must follow the options of the
    // row.
    QCOMPARE(state.anyFrameProtected, options.contains(QStringLiteral("-p")));
    QCOMPARE(state.wrongCrcCount, 0);
}

void Mp3ScanTest::messageLines()
{
    // Offset 300 is printed as 0x12c, and 0 is a real offset that is printed too; -1 leaves the
    // offset out. Quotes inside a file name are written unchanged.
    QString text;
    QTextStream report(&text);
    QCOMPARE(writeMp3Message(&report, Mp3MessageKind::Warning, QStringLiteral("/m/\"a\".mp3"), QStringLiteral("m1"),
                             300),
             0);
    writeMp3Message(&report, Mp3MessageKind::Error, QStringLiteral("b.mp3"), QStringLiteral("m2"), -1);
    writeMp3Message(&report, Mp3MessageKind::Fixed, QStringLiteral("c.mp3"), QStringLiteral("m3"), 0);
    report.flush();
    QCOMPARE(text, QStringLiteral("WARNING: \"/m/\"a\".mp3\" (offset 0x12c): m1\n"
                                  "ERROR: \"b.mp3\": m2\n"
                                  "FIXED: \"c.mp3\" (offset 0x0): m3\n"));
    // Without a stream the result is -1 instead of the 0 for a written message.
    QCOMPARE(writeMp3Message(nullptr, Mp3MessageKind::Error, QStringLiteral("b.mp3"), QStringLiteral("m2"), -1), -1);
}

// What is no readable regular file counts as clean and never blocks; odd
// names are read like any other.
void Mp3ScanTest::filesThatAreNoFiles()
{
    const QDir dir(folder.path());
    // Contains exactly one problem, the leading garbage. A result of 1 therefore proves that a
    // file was read, and 0 that it was not.
    const QByteArray damaged = QByteArray(100, '\0') + frames(cbr, 20);
    const QStringList names = {QStringLiteral("\"quoted\" 'and' [bracketed].mp3"), QStringLiteral("Canción ñ 舞.mp3"),
                               QStringLiteral("-dash.mp3")};
    for (const QString &name : names) {
        QVERIFY(writeFile(dir.filePath(name), damaged));
        QCOMPARE(analyseMp3File(dir.filePath(name)), 1);
    }

    QCOMPARE(analyseMp3File(dir.filePath(QStringLiteral("missing.mp3"))), 0);
    QVERIFY(writeFile(dir.filePath(QStringLiteral("empty.mp3")), QByteArray()));
    QCOMPARE(analyseMp3File(dir.filePath(QStringLiteral("empty.mp3"))), 0);
    QVERIFY(dir.mkdir(QStringLiteral("folder.mp3")));
    QCOMPARE(analyseMp3File(dir.filePath(QStringLiteral("folder.mp3"))), 0);
    // Opening a pipe for reading normally waits for a writer, and none ever comes here, so a scan
    // that opened it that way would hang the test.
    QCOMPARE(mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe.mp3"))).constData(), 0644), 0);
    QCOMPARE(analyseMp3File(dir.filePath(QStringLiteral("pipe.mp3"))), 0);

    const QString unreadable = dir.filePath(QStringLiteral("unreadable.mp3"));
    QVERIFY(writeFile(unreadable, damaged));
    QVERIFY(QFile::setPermissions(unreadable, QFile::WriteOwner));
    {
        // Root may read a file whatever its permission bits say, so the check needs unprivileged
        // access to mean anything. The block limits it to this one scan.
        const TagTestFiles::UnprivilegedFileAccess nobody;
        QVERIFY(nobody.works());
        QCOMPARE(analyseMp3File(unreadable), 0);
    }

    // A file at the size limit is refused before anything is read.
    const QString huge = dir.filePath(QStringLiteral("huge.mp3"));
    QVERIFY(writeFile(huge, damaged));
    // Growing the file keeps the damaged bytes at its start, so reading it would give 1 and not
    // the expected 0.
    QVERIFY(QFile::resize(huge, mp3InputLimit));
    QCOMPARE(analyseMp3File(huge), 0);
    QFile::remove(huge);
}

// The scan reads; it never writes, also not the CRCs it finds wrong.
void Mp3ScanTest::scanLeavesTheFileAlone()
{
    const Frame wrongCrc = with([](Frame &f) { f.crc = true; f.wrongCrc = true; });
    // The 64 stray bytes are the one problem expected below. The twenty wrong CRCs are there to
    // tempt a repair and do not add to the count.
    const QByteArray bytes = QByteArray(64, 'x') + frames(wrongCrc, 20);
    const QString path = folder.filePath(QStringLiteral("crc.mp3"));
    QVERIFY(writeFile(path, bytes));
    // The state has to be saved before the scan, since it is the reference for the comparison at
    // the end.
    Mp3FileState before;
    QCOMPARE(saveFileState(path, before), 0);
    QCOMPARE(analyseMp3File(path), 1);
    QCOMPARE(readFile(path), bytes);
    QVERIFY(fileStateUnchanged(path, before));
}

// Thousands of byte mutations and cuts of a real file: every walk ends, and
// reads nothing outside the bytes (the address sanitizer watches).
void Mp3ScanTest::mutatedFilesEnd()
{
    // The tags are placed around the encoded frames so that mutations also hit their size fields,
    // not just frame headers.
    const QByteArray original = id3v2Tag(64) + lameMp3(folder.path(), {QStringLiteral("-p"), QStringLiteral("-V2")}, 1)
        + apeTag(20) + id3v1Tag();
    QVERIFY(original.size() > 1000);
    // A fixed seed makes the rounds repeatable, so a failing round can be reached again.
    QRandomGenerator random(20261217);
    const QString path = folder.filePath(QStringLiteral("mutant.mp3"));
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes = original;
        const int changes = 1 + int(random.bounded(12));
        for (int i = 0; i < changes; ++i) {
            // The position is below the current size, which makes the write in the first case
            // valid. It requires a non-empty array, and the check at the end of the loop body
            // ensures that.
            const int at = int(random.bounded(bytes.size()));
            switch (random.bounded(4)) {
            case 0:
                bytes[at] = char(random.bounded(256));
                break;
            case 1:
                bytes.insert(at, QByteArray(int(random.bounded(300)), char(random.bounded(256))));
                break;
            case 2:
                // The length may reach past the end; QByteArray then removes what is left.
                bytes.remove(at, int(random.bounded(600)));
                break;
            default:
                bytes.truncate(at);
                break;
            }
            // Removing or truncating at position 0 can leave nothing, and no further position
            // could be drawn. The empty input is still scanned below.
            if (bytes.isEmpty())
                break;
        }
        const Scan scan = scanBytes(bytes);
        // A walk that moves forward cannot find more problems than there are bytes. For empty
        // input this demands exactly 0.
        QVERIFY(scan.state.problemCount >= 0 && scan.state.problemCount <= bytes.size());
        // Every tenth round, 300 in all, also goes through a file on disk, which must give the
        // same count as the scan in memory.
        if (round % 10 == 0) {
            QVERIFY(writeFile(path, bytes));
            QCOMPARE(analyseMp3File(path), scan.state.problemCount);
        }
    }
}

QTEST_MAIN(Mp3ScanTest)
#include "tst_mp3scan.moc"
