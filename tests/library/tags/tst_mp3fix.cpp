// Checking and repairing MP3 files on lame files altered in the test: the
// report, the rebuilt stream (garbage, CRCs, cut tails, RIFF, VBR counts),
// the ".org" copy, permissions and times; and every way a repair can fail,
// which must leave the file byte for byte as it was, say why, and leave
// nothing behind.
#include "frame/playingfiles.h"
#include "frame/globals.h"
#include "audio/mp3decoder.h"
#include "library/tags/fixresultdlg.h"
#include "library/tags/mp3check.h"
#include "library/tags/mp3scan.h"

#include "mp3testfiles.h"
#include "tagtestfiles.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTranslator>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <csignal>
#include <unistd.h>

#include <vector>

Q_DECLARE_METATYPE(Mp3FixStep)

namespace {

using namespace Mp3TestFiles;

struct Outcome
{
    int result = 0;
    QString report;
};

Outcome checkAndFix(const QString &path, unsigned options)
{
    Outcome outcome;
    QTextStream report(&outcome.report);
    outcome.result = checkAndFixMp3File(path, 0, options, &report);
    report.flush();
    return outcome;
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

struct stat statusOf(const QString &path)
{
    struct stat status {};
    lstat(QFile::encodeName(path).constData(), &status);
    return status;
}

// A time long before the test, given to a file as its access and
// modification time.
constexpr time_t longAgo = 1577880000;     // 1 January 2020

void makeOld(const QString &path)
{
    const struct timespec times[2] = {{longAgo, 0}, {longAgo + 60, 0}};
    utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

// Where each frame of a stream without tags starts.
std::vector<qint64> frameStarts(const QByteArray &bytes)
{
    std::vector<qint64> starts;
    const auto *data = reinterpret_cast<const uint8_t *>(bytes.constData());
    Mp3ScanState state;
    for (qint64 at = 0; at + 4 <= bytes.size();) {
        const int length = parseMpegFrameHeader(data, at, state);
        if (length <= 0)
            break;
        starts.push_back(at);
        at += length;
    }
    return starts;
}

Mp3ScanState scanOf(const QByteArray &bytes)
{
    QByteArray copy = bytes;
    Mp3ScanState state;
    scanMp3Stream(reinterpret_cast<uint8_t *>(copy.data()), copy.size(), state, nullptr, QString(), false, nullptr);
    return state;
}

// The sample frames the engine's MP3 decoder reads from the file.
qint64 decodedFrames(const QString &path)
{
    const std::unique_ptr<Mp3Decoder> decoder = Mp3Decoder::open(path);
    if (!decoder)
        return -1;
    std::vector<float> buffer(4096 * 2);
    qint64 total = 0;
    while (const int read = decoder->read(buffer.data(), 4096))
        total += read;
    return total;
}

QString line(const char *kind, const QString &path, const QString &message)
{
    return QStringLiteral("%1: \"%2\": %3\n").arg(QLatin1String(kind), path, message);
}

} // namespace

class Mp3FixTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanFileStaysAsItIs();
    void garbageInTheMiddle_data();
    void garbageInTheMiddle();
    void deleteOriginalAndTimes();
    void secondRepairKeepsTheFirstOriginal();
    void wrongCrcMended();
    void cutTail();
    void riffWrapper();
    void infoFrameTakenBack();
    void noFrameNoRebuild();
    void tagBeforeStrayBytesStays();
    void nothingToChange();
    void refusedHeadersAreNoFrames();
    void failedStepKeepsTheFile_data();
    void failedStepKeepsTheFile();
    void fullDisk();
    void playingFileIsNotRebuilt();
    void protectedFilesAndFolders();
    void originalThatIsAFolder();
    void hardLinks();
    void originalCopiedWithoutLinks();
    void vanishingFile();
    void mutatedFilesRepairOrStay();
    void resultDialog();

private:
    QString place(const QString &name, const QByteArray &bytes);
    QByteArray withGarbage(const QByteArray &stream, int frame) const;

    QTemporaryDir folder;
    QByteArray cbr;             // lame -p --cbr: CRCs and an Info header
    QByteArray vbr;             // lame -V2: a Xing header
};

void Mp3FixTest::initTestCase()
{
    cbr = lameMp3(folder.path(), {QStringLiteral("-p"), QStringLiteral("--cbr"), QStringLiteral("-b"),
                                  QStringLiteral("128")});
    vbr = lameMp3(folder.path(), {QStringLiteral("-V2")});
    QVERIFY(!cbr.isEmpty() && !vbr.isEmpty());
    QCOMPARE(scanOf(cbr).problemCount, 0);
}

void Mp3FixTest::init()
{
    QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("work")));
}

void Mp3FixTest::cleanup()
{
    mp3FixFaultSeam = nullptr;
    playingFiles.setFile(PlayingFiles::MainPlayer, QString());
    QDir work(folder.filePath(QStringLiteral("work")));
    for (const QString &entry : entriesOf(work.path()))
        QFile::setPermissions(work.filePath(entry), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(work.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    work.removeRecursively();
}

QString Mp3FixTest::place(const QString &name, const QByteArray &bytes)
{
    const QString path = folder.filePath(QStringLiteral("work/") + name);
    if (!writeFile(path, bytes))
        return QString();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    makeOld(path);
    return path;
}

// 200 bytes of garbage behind frame `frame`.
QByteArray Mp3FixTest::withGarbage(const QByteArray &stream, int frame) const
{
    const qint64 at = frameStarts(stream).at(size_t(frame) + 1);
    QByteArray bytes = stream;
    bytes.insert(at, QByteArray(200, 'g'));
    return bytes;
}

// Options 9 on a clean file: the summary only; bytes, times and folder as
// they were.
void Mp3FixTest::cleanFileStaysAsItIs()
{
    const QString path = place(QStringLiteral("clean.mp3"), cbr);
    const QStringList entries = entriesOf(QFileInfo(path).absolutePath());
    const Outcome outcome = checkAndFix(path, Mp3Rebuild | Mp3RestoreTimes);
    QCOMPARE(outcome.result, 0);
    QVERIFY(outcome.report.startsWith(QStringLiteral("WARNING: \"%1\": No supported tags in the file\n").arg(path)));
    QVERIFY(outcome.report.endsWith(QStringLiteral("MPEG 1 Layer III),no tags, CBR, CRC\n\n")));
    QCOMPARE(readFile(path), cbr);
    QCOMPARE(statusOf(path).st_mtim.tv_sec, longAgo + 60);
    QCOMPARE(entriesOf(QFileInfo(path).absolutePath()), entries);
}

void Mp3FixTest::garbageInTheMiddle_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("variable");

    QTest::newRow("cbr") << "tema.mp3" << false;
    QTest::newRow("vbr, quotes and brackets") << "\"Tango\" 'de' [la] (noche).mp3" << true;
    QTest::newRow("vbr, non-ASCII") << "Canción ñ 舞曲.mp3" << true;
}

// 200 bytes of garbage between two frames: the report says where, the
// rebuilt file lacks the garbage and the frame before it, its Xing counts
// follow, it decodes one frame shorter; ".org" is the file as it was; the
// permissions stay and, with option 8, the times.
void Mp3FixTest::garbageInTheMiddle()
{
    QFETCH(QString, name);
    QFETCH(bool, variable);

    const QByteArray stream = variable ? vbr : cbr;
    const std::vector<qint64> starts = frameStarts(stream);
    const int before = int(starts.size() / 2);
    const QByteArray damaged = withGarbage(stream, before);
    const QString path = place(name, damaged);
    const QString reference = place(QStringLiteral("reference.mp3"), stream);

    const Outcome outcome = checkAndFix(path, Mp3Rebuild | Mp3RestoreTimes);
    QCOMPARE(outcome.result, 1);
    QCOMPARE(statusOf(path).st_atim.tv_sec, longAgo);     // before the test reads it
    const QStringList lines = outcome.report.split(QLatin1Char('\n'));
    QCOMPARE(lines.at(0), QStringLiteral("WARNING: \"%1\" (offset 0x%2): MPEG stream error, resynchronized successfully")
                              .arg(path, QString::number(starts[before + 1], 16)));
    QVERIFY(lines.filter(QRegularExpression(QStringLiteral("^INFO: "))).size() == 1);
    QVERIFY(outcome.report.endsWith(line("FIXED", path, QStringLiteral("File was rebuilt\n"))));

    QByteArray expected = stream;
    expected.remove(starts[before], starts[before + 1] - starts[before]);
    const QByteArray rebuilt = readFile(path);
    const Mp3ScanState original = scanOf(stream);
    const Mp3ScanState state = scanOf(rebuilt);
    QCOMPARE(state.totalFrames(), original.totalFrames() - 1);
    QCOMPARE(state.vbrFrames, state.totalFrames() - 1);           // lame's way: its own frame left out
    QCOMPARE(state.vbrBytes, state.mpegByteCount);
    QCOMPARE(rebuilt.mid(500), expected.mid(500));                 // all but the Info frame's counts
    QCOMPARE(state.problemCount, 0);
    QCOMPARE(decodedFrames(path), decodedFrames(reference) - 1152);

    QCOMPARE(readFile(path + QStringLiteral(".org")), damaged);
    QCOMPARE(statusOf(path).st_mode & 07777, mode_t(0644));
    QCOMPARE(statusOf(path).st_mtim.tv_sec, longAgo + 60);
    QStringList expectedEntries = {QFileInfo(path).fileName(), QFileInfo(path).fileName() + QStringLiteral(".org"),
                                   QStringLiteral("reference.mp3")};
    expectedEntries.sort();
    QStringList entries = entriesOf(QFileInfo(path).absolutePath());
    entries.sort();
    QCOMPARE(entries, expectedEntries);
}

// Options 13 leave no ".org"; option 1 alone gives the rebuilt file the
// time of its making.
void Mp3FixTest::deleteOriginalAndTimes()
{
    const QString path = place(QStringLiteral("a.mp3"), withGarbage(cbr, 20));
    QCOMPARE(checkAndFix(path, Mp3Rebuild | Mp3DeleteOriginal | Mp3RestoreTimes).result, 1);
    QCOMPARE(entriesOf(QFileInfo(path).absolutePath()), QStringList{QStringLiteral("a.mp3")});
    QCOMPARE(statusOf(path).st_mtim.tv_sec, longAgo + 60);

    const QString other = place(QStringLiteral("b.mp3"), withGarbage(cbr, 20));
    QCOMPARE(checkAndFix(other, Mp3Rebuild).result, 1);
    QVERIFY(statusOf(other).st_mtim.tv_sec > longAgo + 3600);
    QCOMPARE(statusOf(other).st_mode & 07777, mode_t(0644));
}

// A ".org" that exists holds the first original: a second repair keeps it,
// also when asked to delete the copy it made.
void Mp3FixTest::secondRepairKeepsTheFirstOriginal()
{
    const QByteArray first = withGarbage(cbr, 10);
    const QString path = place(QStringLiteral("twice.mp3"), first);
    QCOMPARE(checkAndFix(path, Mp3Rebuild | Mp3RestoreTimes).result, 1);
    for (const unsigned options : {Mp3Rebuild | Mp3RestoreTimes, Mp3Rebuild | Mp3DeleteOriginal}) {
        QVERIFY(writeFile(path, withGarbage(readFile(path), 30)));
        QCOMPARE(checkAndFix(path, options).result, 1);
        QCOMPARE(readFile(path + QStringLiteral(".org")), first);
    }
}

// A wrong CRC is mended in the rebuilt file and kept in ".org".
void Mp3FixTest::wrongCrcMended()
{
    QByteArray damaged = cbr;
    const qint64 at = frameStarts(cbr).at(40);
    damaged[at + 4] = char(damaged[at + 4] ^ 0x10);
    const QString path = place(QStringLiteral("crc.mp3"), damaged);
    const Outcome outcome = checkAndFix(path, Mp3Rebuild | Mp3RestoreTimes);
    QVERIFY(outcome.report.contains(QStringLiteral("Wrong CRC in 1 frames")));
    QCOMPARE(outcome.result, 1);
    QCOMPARE(readFile(path), cbr);
    QCOMPARE(readFile(path + QStringLiteral(".org")), damaged);
}

// A cut last frame goes; the ID3v1 tag behind it stays at the end.
void Mp3FixTest::cutTail()
{
    const std::vector<qint64> starts = frameStarts(vbr);
    const QByteArray cut = vbr.left(starts.back() + 50) + id3v1Tag();
    const QString path = place(QStringLiteral("cut.mp3"), cut);
    QCOMPARE(checkAndFix(path, Mp3Rebuild).result, 1);
    const QByteArray rebuilt = readFile(path);
    QCOMPARE(rebuilt.size(), starts.back() + 128);
    QCOMPARE(rebuilt.right(128), id3v1Tag());
    QCOMPARE(rebuilt.mid(500, starts.back() - 500), vbr.mid(500, starts.back() - 500));
    QCOMPARE(scanOf(rebuilt).problemCount, 0);
}

// An MP3 stream in a RIFF WAVE file comes out bare, exactly as lame wrote
// it, with the ID3v1 tag of the very end.
void Mp3FixTest::riffWrapper()
{
    const QString path = place(QStringLiteral("riff.mp3"), riffWave(cbr) + id3v1Tag());
    const Outcome outcome = checkAndFix(path, Mp3Rebuild);
    QVERIFY(outcome.report.contains(QStringLiteral("This is a RIFF file, not MPEG stream")));
    QCOMPARE(outcome.result, 1);
    QCOMPARE(readFile(path), cbr + id3v1Tag());
}

// Garbage right behind the Info frame takes that frame out: the next frame
// takes its place and must not get its counts written into its audio.
void Mp3FixTest::infoFrameTakenBack()
{
    const QString path = place(QStringLiteral("info.mp3"), withGarbage(cbr, 0));
    QCOMPARE(checkAndFix(path, Mp3Rebuild).result, 1);
    QCOMPARE(readFile(path), cbr.mid(frameStarts(cbr).at(1)));
}

// A stream that would keep no frame is not rebuilt, nor is a file whose
// MPEG-looking bytes after its tag are no MPEG stream (AAC named .mp3).
void Mp3FixTest::noFrameNoRebuild()
{
    const QByteArray oneFrame = id3v2Tag(64) + cbr.left(int(frameStarts(cbr).at(1))) + QByteArray(300, 'g');
    const QString path = place(QStringLiteral("one.mp3"), oneFrame);
    Outcome outcome = checkAndFix(path, Mp3Rebuild | Mp3DeleteOriginal);
    QCOMPARE(outcome.result, -1);
    QVERIFY(outcome.report.endsWith(
        line("ERROR", path, QStringLiteral("The rebuilt file holds no clean MPEG stream, not rebuilt"))));
    QCOMPARE(readFile(path), oneFrame);

    const QByteArray adts = QByteArray("\xFF\xF1\x50\x80\x2E\x7F\xFC", 7) + QByteArray(360, 'a');
    const QByteArray aac = id3v2Tag(64) + adts.repeated(40);
    const QString aacPath = place(QStringLiteral("aac.mp3"), aac);
    outcome = checkAndFix(aacPath, Mp3Rebuild | Mp3DeleteOriginal);
    QCOMPARE(outcome.result, 0);
    QCOMPARE(outcome.report, line("ERROR", aacPath, QStringLiteral("Unknown file format")));
    QCOMPARE(readFile(aacPath), aac);
    QCOMPARE(entriesOf(QFileInfo(path).absolutePath()), QStringList({QStringLiteral("aac.mp3"),
                                                                       QStringLiteral("one.mp3")}));
}

// Stray bytes behind an APEv2 tag: the tag stays, only frames are taken
// back.
void Mp3FixTest::tagBeforeStrayBytesStays()
{
    const QByteArray clean = cbr + apeTag(40);
    const QString path = place(QStringLiteral("ape.mp3"), clean + "xy");
    QCOMPARE(checkAndFix(path, Mp3Rebuild).result, 1);
    QCOMPARE(readFile(path), clean);
}

// What the findings count but a rebuild keeps (Layer II frames, two APEv2
// tags) is reported, and the file is not "rebuilt" into itself.
void Mp3FixTest::nothingToChange()
{
    Frame layer2;
    layer2.layer = 2;
    layer2.bitrateIndex = 10;
    const QByteArray bytes = frames(layer2, 20) + apeTag(10) + frames(layer2, 20) + apeTag(20);
    const QString path = place(QStringLiteral("layer2.mp3"), bytes);
    const Outcome outcome = checkAndFix(path, Mp3Rebuild | Mp3RestoreTimes);
    QCOMPARE(outcome.result, 0);
    QVERIFY(outcome.report.contains(QStringLiteral("Non-layer-III frame encountered")));
    QVERIFY(outcome.report.contains(QStringLiteral("Several APEv2 tags in one file")));
    QVERIFY(!outcome.report.contains(QStringLiteral("FIXED")));
    QCOMPARE(readFile(path), bytes);
    QCOMPARE(entriesOf(QFileInfo(path).absolutePath()), QStringList{QStringLiteral("layer2.mp3")});
}

// Headers refused for their bitrate are garbage, not frames: the rebuilt
// Xing header counts the frames the file holds, so a second check finds
// nothing.
void Mp3FixTest::refusedHeadersAreNoFrames()
{
    QByteArray damaged = vbr;
    const std::vector<qint64> starts = frameStarts(vbr);
    for (const size_t frame : {30, 31, 60, 90})
        damaged[starts[frame] + 2] = char(damaged[starts[frame] + 2] | 0xF0);
    const QString path = place(QStringLiteral("headers.mp3"), damaged);
    QCOMPARE(checkAndFix(path, Mp3Rebuild).result, 1);
    const Mp3ScanState state = scanOf(readFile(path));
    QCOMPARE(state.vbrFrames, state.totalFrames());     // lame's count no longer tells its way: its frame counts
    QCOMPARE(checkAndFix(path, Mp3Rebuild).result, 0);
}

void Mp3FixTest::failedStepKeepsTheFile_data()
{
    QTest::addColumn<Mp3FixStep>("step");
    QTest::addColumn<QString>("message");

    QTest::newRow("temporary file") << Mp3FixStep::Temporary
                                    << "Cannot create the rebuilt file in the file's folder, not rebuilt";
    QTest::newRow("write") << Mp3FixStep::Write << "Error writing the rebuilt file (disk full?), not rebuilt";
    QTest::newRow("verify") << Mp3FixStep::Verify << "The rebuilt file holds no clean MPEG stream, not rebuilt";
    QTest::newRow("store") << Mp3FixStep::Store << "Cannot store the rebuilt file, not rebuilt";
    QTest::newRow("unchanged") << Mp3FixStep::Unchanged << "File changed or vanished during the check, not rebuilt";
    QTest::newRow("original") << Mp3FixStep::Original
                              << "Cannot keep the file as it was under its name with \".org\", not rebuilt";
    QTest::newRow("replace") << Mp3FixStep::Replace << "Cannot put the rebuilt file in place, not rebuilt";
}

// Whatever step fails, the file stays byte for byte with its permissions and
// times, an ERROR line says why, and nothing is left beside it.
void Mp3FixTest::failedStepKeepsTheFile()
{
    QFETCH(Mp3FixStep, step);
    QFETCH(QString, message);

    const QByteArray damaged = withGarbage(cbr, 30);
    const QString path = place(QStringLiteral("fails.mp3"), damaged);
    const struct stat before = statusOf(path);
    mp3FixFaultSeam = [step](Mp3FixStep asked) { return asked != step; };
    const Outcome outcome = checkAndFix(path, Mp3Rebuild | Mp3RestoreTimes);
    QCOMPARE(outcome.result, -1);
    QVERIFY(outcome.report.endsWith(line("ERROR", path, message)));
    QVERIFY(!outcome.report.contains(QStringLiteral("FIXED")));
    QCOMPARE(readFile(path), damaged);
    const struct stat after = statusOf(path);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    QCOMPARE(entriesOf(QFileInfo(path).absolutePath()), QStringList{QStringLiteral("fails.mp3")});
}

// The disk fills up while the rebuilt stream is written (a file-size limit
// makes the write fail as a full disk would).
void Mp3FixTest::fullDisk()
{
    const QByteArray damaged = withGarbage(cbr, 30);
    const QString path = place(QStringLiteral("full.mp3"), damaged);
    rlimit old{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = rlim_t(damaged.size() / 2);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const Outcome outcome = checkAndFix(path, Mp3Rebuild);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    QCOMPARE(outcome.result, -1);
    QVERIFY(outcome.report.endsWith(
        line("ERROR", path, QStringLiteral("Error writing the rebuilt file (disk full?), not rebuilt"))));
    QCOMPARE(readFile(path), damaged);
    QCOMPARE(entriesOf(QFileInfo(path).absolutePath()), QStringList{QStringLiteral("full.mp3")});
}

void Mp3FixTest::playingFileIsNotRebuilt()
{
    const QByteArray damaged = withGarbage(cbr, 30);
    const QString path = place(QStringLiteral("playing.mp3"), damaged);
    playingFiles.setFile(PlayingFiles::MainPlayer, path);
    const Outcome outcome = checkAndFix(path, Mp3Rebuild);
    QCOMPARE(outcome.result, -1);
    QVERIFY(outcome.report.contains(QStringLiteral("MPEG stream error")));
    QVERIFY(outcome.report.endsWith(line("ERROR", path, QStringLiteral("File is playing, not rebuilt"))));
    QCOMPARE(readFile(path), damaged);
}

// A write-protected file, and a file in a folder the DJ may not write, stay
// as they are.
void Mp3FixTest::protectedFilesAndFolders()
{
    const QByteArray damaged = withGarbage(cbr, 30);
    const QString path = place(QStringLiteral("protected.mp3"), damaged);
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    Outcome outcome = checkAndFix(path, Mp3Rebuild);
    QCOMPARE(outcome.result, -1);
    QVERIFY(outcome.report.endsWith(line("ERROR", path, QStringLiteral("File is write-protected, not rebuilt"))));
    QCOMPARE(readFile(path), damaged);

    const QString inFolder = place(QStringLiteral("in-folder.mp3"), damaged);
    QVERIFY(QFile::setPermissions(inFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup
                                                | QFile::ReadOther | QFile::WriteOther));
    const QString work = QFileInfo(inFolder).absolutePath();
    QVERIFY(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                     | QFile::ExeGroup | QFile::ExeOther));
    QVERIFY(QFile::setPermissions(work, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                                            | QFile::ReadOther | QFile::ExeOther));
    {
        const TagTestFiles::UnprivilegedFileAccess nobody;
        QVERIFY(nobody.works());
        outcome = checkAndFix(inFolder, Mp3Rebuild);
    }
    QCOMPARE(outcome.result, -1);
    QVERIFY(outcome.report.endsWith(
        line("ERROR", inFolder, QStringLiteral("Cannot create the rebuilt file in the file's folder, not rebuilt"))));
    QCOMPARE(readFile(inFolder), damaged);
    QCOMPARE(entriesOf(work), QStringList({QStringLiteral("in-folder.mp3"), QStringLiteral("protected.mp3")}));
}

// A ".org" that is no file keeps nothing: no rebuild.
void Mp3FixTest::originalThatIsAFolder()
{
    const QByteArray damaged = withGarbage(cbr, 30);
    const QString path = place(QStringLiteral("folder.mp3"), damaged);
    QVERIFY(QDir().mkdir(path + QStringLiteral(".org")));
    const Outcome outcome = checkAndFix(path, Mp3Rebuild);
    QCOMPARE(outcome.result, -1);
    QVERIFY(outcome.report.endsWith(line(
        "ERROR", path, QStringLiteral("Cannot keep the file as it was under its name with \".org\", not rebuilt"))));
    QCOMPARE(readFile(path), damaged);
    QVERIFY(QFileInfo(path + QStringLiteral(".org")).isDir());
}

// The repaired name gets the rebuilt file; another hard link keeps the file
// as it was.
void Mp3FixTest::hardLinks()
{
    const QByteArray damaged = withGarbage(cbr, 30);
    const QString path = place(QStringLiteral("linked.mp3"), damaged);
    const QString other = folder.filePath(QStringLiteral("work/other-name.mp3"));
    QCOMPARE(link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    QCOMPARE(checkAndFix(path, Mp3Rebuild).result, 1);
    QCOMPARE(scanOf(readFile(path)).problemCount, 0);
    QCOMPARE(readFile(other), damaged);
    QCOMPARE(readFile(path + QStringLiteral(".org")), damaged);
}

// On a disk without links (a FAT stick) the ".org" is a synced copy with the
// file's permissions and times.
void Mp3FixTest::originalCopiedWithoutLinks()
{
    const QByteArray damaged = withGarbage(vbr, 30);
    const QString path = place(QStringLiteral("stick.mp3"), damaged);
    const struct stat before = statusOf(path);
    mp3FixFaultSeam = [](Mp3FixStep step) { return step != Mp3FixStep::Link; };
    QCOMPARE(checkAndFix(path, Mp3Rebuild).result, 1);
    const QString copy = path + QStringLiteral(".org");
    QCOMPARE(readFile(copy), damaged);
    const struct stat kept = statusOf(copy);
    QVERIFY(kept.st_ino != before.st_ino);
    QCOMPARE(kept.st_nlink, nlink_t(1));
    QCOMPARE(kept.st_mode, before.st_mode);
    QCOMPARE(kept.st_mtim.tv_sec, before.st_mtim.tv_sec);
    QCOMPARE(entriesOf(QFileInfo(path).absolutePath()),
             QStringList({QStringLiteral("stick.mp3"), QStringLiteral("stick.mp3.org")}));
}

// The file goes away between the check and the exchange: nothing takes its
// place.
void Mp3FixTest::vanishingFile()
{
    const QString path = place(QStringLiteral("gone.mp3"), withGarbage(cbr, 30));
    mp3FixFaultSeam = [&path](Mp3FixStep step) {
        if (step == Mp3FixStep::Unchanged)
            QFile::remove(path);
        return true;
    };
    const Outcome outcome = checkAndFix(path, Mp3Rebuild);
    QCOMPARE(outcome.result, -1);
    QVERIFY(outcome.report.endsWith(
        line("ERROR", path, QStringLiteral("File changed or vanished during the check, not rebuilt"))));
    QCOMPARE(entriesOf(QFileInfo(path).absolutePath()), QStringList());
}

// Mutated and cut real files: a repair either puts a clean stream in place
// and keeps the file as it was as ".org", or leaves the file byte for byte.
void Mp3FixTest::mutatedFilesRepairOrStay()
{
    const QByteArray original = id3v2Tag(64) + vbr + apeTag(20) + id3v1Tag();
    QRandomGenerator random(38);
    const QString path = folder.filePath(QStringLiteral("work/mutant.mp3"));
    int rebuilt = 0;
    for (int round = 0; round < 200; ++round) {
        QByteArray bytes = original;
        for (int i = 0; i < 3 && !bytes.isEmpty(); ++i) {
            const int at = int(random.bounded(bytes.size()));
            if (random.bounded(2))
                bytes.insert(at, QByteArray(1 + int(random.bounded(400)), char(random.bounded(256))));
            else
                bytes.remove(at, int(random.bounded(2000)));
        }
        QVERIFY(writeFile(path, bytes));
        QFile::remove(path + QStringLiteral(".org"));
        const Outcome outcome = checkAndFix(path, Mp3Rebuild);
        if (outcome.result == 1) {
            ++rebuilt;
            QCOMPARE(readFile(path + QStringLiteral(".org")), bytes);
            QCOMPARE(analyseMp3File(path), 0);
        } else {
            QCOMPARE(readFile(path), bytes);
        }
    }
    QVERIFY(rebuilt > 50);
}

void Mp3FixTest::resultDialog()
{
    FixResultDlg dialog(nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Fix && Repair MP3 files"));
    const QString report = QStringLiteral("WARNING: \"/m/") + QString(400, QLatin1Char('x'))
        + QStringLiteral(".mp3\": <b>not bold</b>\n");
    dialog.setResult(1, report);
    auto *label = dialog.findChild<QLabel *>(QStringLiteral("label"));
    auto *results = dialog.findChild<QPlainTextEdit *>(QStringLiteral("teResults"));
    QCOMPARE(label->text(), QStringLiteral("1 Files has been fixed\n The original files has been stored with file "
                                           "suffix '.org'"));
    QCOMPARE(results->toPlainText(), report);
    QVERIFY(results->isReadOnly());
    QCOMPARE(results->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(results->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(results->horizontalScrollBar()->maximum() > 0);
    QCOMPARE(results->document()->lineCount(), 2);

    dialog.setResult(12, QString());
    QCOMPARE(label->text(), QStringLiteral("12 Files have been fixed\n The original files has been stored with file "
                                           "suffix '.org'"));

    QTranslator german;
    QVERIFY(german.load(QStringLiteral(":/translations/corvessa_de.qm")));
    QCoreApplication::installTranslator(&german);
    FixResultDlg translated(nullptr);
    translated.setResult(2, report);
    QCoreApplication::removeTranslator(&german);
    QCOMPARE(translated.windowTitle(), QStringLiteral("MP3-Dateien prüfen && reparieren"));
    QCOMPARE(translated.findChild<QLabel *>(QStringLiteral("label"))->text(),
             QStringLiteral("2 Dateien wurden repariert\n Die Originaldateien wurden mit der Endung '.org' aufbewahrt"));
}

QTEST_MAIN(Mp3FixTest)
#include "tst_mp3fix.moc"
