// Writing tags into audio files: every writer on each kind of file, read
// back; the files and switches that keep a writer away; files other taggers
// wrote and odd names; and a rewrite that fails at any step, which must
// leave the file as it was.
#include "frame/flashmessagebox.h"
#include "frame/globals.h"
#include "frame/playingfiles.h"
#include "library/tags/id3access.h"
#include "library/tags/tagfilerewrite.h"
#include "library/tags/updatetagthread.h"

#include "audiofixtures.h"
#include "tagtestfiles.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <taglib/flacfile.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/popularimeterframe.h>
#include <taglib/textidentificationframe.h>
#include <taglib/xiphcomment.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

// Lets a Step travel through a test data column: addColumn<Step>() and QFETCH(Step, ...) store
// values in a QVariant. The declaration must stand at global scope and before the first use of the
// column.
Q_DECLARE_METATYPE(TagFileRewrite::Step)

namespace {

using namespace TagTestFiles;
using Code = PendingTagUpdate::Code;
using Step = TagFileRewrite::Step;

// Lists names sorted, so two listings of an unchanged folder compare equal. Hidden brings in dot
// files and System brings in pipes and dangling links; without them a leftover copy or a lost pipe
// would go unnoticed.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The names that start with a dot. The tests that expect a successful write call this on the work
// folder and expect an empty list, since the visible names there include files from earlier rows.
QStringList hiddenEntriesOf(const QString &folder)
{
    return entriesOf(folder).filter(QRegularExpression(QStringLiteral("^\\.")));
}

// Type and permission bits together. lstat does not follow a link, so a link put in place of a
// file changes the result; if the call fails, the zeroed struct gives mode 0.
mode_t modeOf(const QString &path)
{
    struct stat status {};
    lstat(QFile::encodeName(path).constData(), &status);
    return status.st_mode;
}

// Picks the single-field writer for a code and passes on its result, so one data-driven test can
// cover every field. Rating and year are converted to int; an unknown code writes nothing and
// returns false.
bool writeByCode(int code, const QString &path, const QVariant &value)
{
    const QString text = value.toString();
    switch (Code(code)) {
    case Code::Artist:
        return Id3Access::writeArtist(path, text);
    case Code::Title:
        return Id3Access::writeTitle(path, text);
    case Code::Genre:
        return Id3Access::writeGenre(path, text);
    case Code::Rating:
        return Id3Access::writeRating(path, value.toInt());
    case Code::Comment:
        return Id3Access::writeComment(path, text);
    case Code::Composer:
        return Id3Access::writeComposer(path, text);
    case Code::Year:
        return Id3Access::writeYear(path, value.toInt());
    case Code::Album:
        return Id3Access::writeAlbum(path, text);
    case Code::Performer:
        return Id3Access::writePerformer(path, text);
    }
    return false;
}

// The counterpart of writeByCode on the expected side: it puts the same value into a TrackTags in
// memory. Both switches must map a code to the same field, or a correct write would compare as
// wrong. An unknown code leaves the tags unchanged.
void setField(TrackTags &tags, int code, const QVariant &value)
{
    switch (Code(code)) {
    case Code::Artist:
        tags.artist = value.toString();
        break;
    case Code::Title:
        tags.title = value.toString();
        break;
    case Code::Genre:
        tags.genre = value.toString();
        break;
    case Code::Rating:
        tags.rating = quint16(value.toInt());
        break;
    case Code::Comment:
        tags.comment = value.toString();
        break;
    case Code::Composer:
        tags.composer = value.toString();
        break;
    case Code::Year:
        tags.year = quint16(value.toInt());
        break;
    case Code::Album:
        tags.album = value.toString();
        break;
    case Code::Performer:
        tags.performer = value.toString();
        break;
    }
}

QString fromTagText(const TagLib::String &text)
{
    // to8Bit(true) gives UTF-8, which is what fromStdString decodes. With false it would give
    // Latin-1, and accented letters would be misread.
    return QString::fromStdString(text.to8Bit(true));
}

// Looks at the first frame only, and returns an invalid QVariant if the tag or the frame is
// missing, which then fails the comparison with the expected value. The caller passes only rating,
// composer or performer; any other code would end up at TPE2.
QVariant rawId3v2Field(TagLib::ID3v2::Tag *tag, int code)
{
    if (!tag)
        return QVariant();
    const char *frameId = code == Code::Rating ? "POPM" : code == Code::Composer ? "TCOM" : "TPE2";
    const TagLib::ID3v2::FrameList &frames = tag->frameList(frameId);
    if (frames.isEmpty())
        return QVariant();
    if (code == Code::Rating)
        return dynamic_cast<TagLib::ID3v2::PopularimeterFrame *>(frames.front())->rating();
    return fromTagText(frames.front()->toString());
}

// Covers the fields that TagLib's common Tag interface offers. Rating, composer and performer are
// not among them and give an invalid QVariant.
QVariant rawGenericField(const TagLib::Tag *tag, int code)
{
    switch (Code(code)) {
    case Code::Artist:
        return fromTagText(tag->artist());
    case Code::Title:
        return fromTagText(tag->title());
    case Code::Genre:
        return fromTagText(tag->genre());
    case Code::Comment:
        return fromTagText(tag->comment());
    case Code::Year:
        return int(tag->year());
    case Code::Album:
        return fromTagText(tag->album());
    default:
        return QVariant();
    }
}

// The field as TagLib reads it straight from the file.
QVariant rawField(const QString &path, int code)
{
    const QByteArray name = QFile::encodeName(path);
    // These three fields live in ID3v2 frames, in FLAC files too. So for a .flac the title is
    // looked up in the Vorbis comment but the rating in the POPM frame, and a value written to the
    // wrong one of the two tags does not pass. Any name that ends in neither .mp3 nor .flac is
    // opened as MP4.
    const bool inId3v2 = code == Code::Rating || code == Code::Composer || code == Code::Performer;
    if (path.endsWith(QLatin1String(".mp3"))) {
        TagLib::MPEG::File file(name.constData());
        return inId3v2 ? rawId3v2Field(file.ID3v2Tag(), code) : rawGenericField(file.ID3v2Tag(), code);
    }
    if (path.endsWith(QLatin1String(".flac"))) {
        TagLib::FLAC::File file(name.constData());
        return inId3v2 ? rawId3v2Field(file.ID3v2Tag(), code) : rawGenericField(file.xiphComment(), code);
    }
    TagLib::MP4::File file(name.constData());
    return rawGenericField(file.tag(), code);
}

// The code is kept as a plain int because it goes straight into an int test column and into
// writeByCode and setField, which turn it back into a Code.
struct FieldValue
{
    int code;
    QVariant value;
};

const QList<FieldValue> &fieldValues()
{
    // One value for each field, shared by the single-field and all-fields tests. The texts mix
    // accents, quotes, brackets and a check mark that Latin-1 cannot hold, so a writer that loses
    // the encoding is noticed. A new field needs an entry here, one in codeName and a case in both
    // switches above.
    static const QList<FieldValue> values = {
        {Code::Artist, QStringLiteral("Ángel Vargas")},
        {Code::Title, QStringLiteral("Título «nuevo» \"en vivo\"")},
        {Code::Genre, QStringLiteral("Vals")},
        {Code::Rating, 204},
        {Code::Comment, QStringLiteral("remasterizado ✓")},
        {Code::Composer, QStringLiteral("Ángel D'Agostino")},
        {Code::Year, 1944},
        {Code::Album, QStringLiteral("Grandes Éxitos [2]")},
        {Code::Performer, QStringLiteral("Orquesta Típica")},
    };
    return values;
}

const char *codeName(int code)
{
    // Indexed by the code itself, so the order must follow the numeric values of Code. There is no
    // range check: the code must be one of those in fieldValues().
    static const char *const names[] = {"artist", "title", "genre", "rating", "comment",
                                        "composer", "year", "album", "performer"};
    return names[code];
}

// Song length and bitrate are not among the field values and keep the defaults of TrackTags; a
// test that compares with a real file has to fill them in first.
TrackTags everyField()
{
    TrackTags tags;
    for (const FieldValue &field : fieldValues())
        setField(tags, field.code, field.value);
    return tags;
}

// A small tmpfs of its own; only root may mount one.
class SmallDisk
{
public:
    SmallDisk(const QString &folder, qint64 bytes)
        : folder(folder)
    {
        QDir().mkpath(folder);
        const QByteArray options = "size=" + QByteArray::number(bytes);
        // A refused mount is no error here: isMounted() stays false and the test skips. The folder
        // then remains an ordinary one, and the destructor does not try to unmount it.
        mounted = mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallDisk()
    {
        if (mounted)
            umount(QFile::encodeName(folder).constData());
    }
    bool isMounted() const { return mounted; }

private:
    const QString folder;
    bool mounted = false;
};

// Rounds up to whole pages, the unit in which tmpfs hands out space. With 4096-byte pages, 5000
// bytes become (5000 + 4095) / 4096 = 2 pages, so 8192; 8192 stays 8192.
qint64 pagesFor(qint64 bytes)
{
    const qint64 page = sysconf(_SC_PAGESIZE);
    return (bytes + page - 1) / page * page;
}

bool runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // True only for a tool that started, ended within 30 seconds, did not crash and returned 0.
    // The wait comes first because the exit status and code mean nothing before the process has
    // ended.
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Goes through the application's top-level windows, since the tests hold no pointer to a box that
// a failed write brings up. Closed boxes may still exist, hence the visibility check. The pointers
// are not owned by the caller.
QList<FlashMessageBox *> shownBoxes()
{
    QList<FlashMessageBox *> boxes;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<FlashMessageBox *>(widget); box && box->isVisible())
            boxes.append(box);
    return boxes;
}

} // namespace

// Qt Test runs init() and cleanup() around each data row, not just around each test function, so
// every row gets its own thread object, while the work folder and the files in it last for the
// whole run.
class TagWriteTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void roundTrip_data();
    void roundTrip();
    void allFieldsAtOnce_data();
    void allFieldsAtOnce();
    void popularimeter();
    void databaseOnlyAndPlaying();
    void leftAlone_data();
    void leftAlone();
    void oddFilesWritten_data();
    void oddFilesWritten();
    void linkStaysLink();
    void failedStepKeepsTheFile_data();
    void failedStepKeepsTheFile();
    void fullDisk_data();
    void fullDisk();
    void burstShowsOneBox();

private:
    // The helpers sit outside the slots section on purpose: Qt Test would run a private slot
    // without arguments as a test.
    QString file(const QString &name) const { return work.filePath(name); }
    QString freshCopy(const QString &format, const QString &name);

    // Shared by all tests. A row that reuses a name must replace the old file, as freshCopy does,
    // and odd entries such as links and pipes are removed by the test that made them.
    QTemporaryDir work;
    std::unique_ptr<UpdateTagThread> thread;
};

void TagWriteTest::initTestCase()
{
    // A failure in initTestCase stops the whole run, so a missing folder or missing fixtures show
    // up once here and not as a failure in each test.
    QVERIFY(work.isValid());
    QVERIFY(QFileInfo::exists(AudioFixtures::path(QStringLiteral("tango.mp3"))));
}

void TagWriteTest::init()
{
    // A new object for each row starts with an empty queue, which the exact counts in
    // databaseOnlyAndPlaying depend on. The global pointer must be set before the first writer
    // runs, and the signal spies attach to this same object.
    thread = std::make_unique<UpdateTagThread>();
    updateTagThread = thread.get();
}

void TagWriteTest::cleanup()
{
    // The global switches are put back here and not only in the tests, because a failed QVERIFY
    // returns at once. Otherwise a fault seam, the database-only switch or a playing file left
    // behind would change the outcome of every later row.
    TagFileRewrite::faultSeam = nullptr;
    writeTagsToDbOnly = false;
    playingFiles.setFile(PlayingFiles::MainPlayer, QString());
    thread.reset();
    updateTagThread = nullptr;
    // Failed writes can leave a warning box open. Closing it hides it from shownBoxes(), so that
    // burstShowsOneBox counts only its own.
    for (FlashMessageBox *box : shownBoxes())
        box->close();
}

// A new file of the format ("mp3", "flac", "mp4") under `name`.
QString TagWriteTest::freshCopy(const QString &format, const QString &name)
{
    const QString path = file(name);
    if (format == QLatin1String("mp4")) {
        AudioFixture texts;
        texts.title = QStringLiteral("Milonga Sentimental");
        texts.artist = QStringLiteral("Troilo");
        texts.year = 1941;
        // roundTrip builds song.mp4 again for each field. Removing the old file first makes every
        // row start from the same state, without the tag written in the row before.
        QFile::remove(path);
        if (!writeMp4(path, 3) || !writeMp4Tag(path, texts))
            return QString();
        return path;
    }
    // Anything but "mp3" and "mp4" gets the FLAC fixture. A failed copy gives a null string, which
    // callers check with isEmpty().
    const QString fixture = format == QLatin1String("mp3") ? QStringLiteral("tango.mp3") : QStringLiteral("vals.flac");
    return copyFixture(fixture, path) ? path : QString();
}

void TagWriteTest::roundTrip_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("code");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("written");

    for (const char *format : {"mp3", "flac", "mp4"}) {
        for (const FieldValue &field : fieldValues()) {
            // An MP4 file is expected to carry none of these three. That makes 3 kinds times 9
            // fields, 27 rows, of which "mp4 rating", "mp4 composer" and "mp4 performer" expect no
            // write.
            const bool id3v2Only = field.code == Code::Rating || field.code == Code::Composer
                || field.code == Code::Performer;
            const bool written = qstrcmp(format, "mp4") != 0 || !id3v2Only;
            QTest::addRow("%s %s", format, codeName(field.code))
                << QString::fromLatin1(format) << field.code << field.value << written;
        }
    }
}

// The written field reads back, through the reader and straight from TagLib;
// every other field stays as it was; a field a kind does not carry leaves
// the file byte for byte.
void TagWriteTest::roundTrip()
{
    QFETCH(QString, format);
    QFETCH(int, code);
    QFETCH(QVariant, value);
    QFETCH(bool, written);

    const QString path = freshCopy(format, QStringLiteral("song.") + format);
    QVERIFY(!path.isEmpty());
    const TrackTags before = tagsOf(path);
    const QByteArray bytesBefore = bytesOf(path);
    // Attached after the file is ready and just before the write, so it counts only reports caused
    // by this write. A field the kind does not carry must also stay silent: it is a skip, not a
    // failure.
    QSignalSpy reports(thread.get(), &UpdateTagThread::signal_writeFailed);

    QCOMPARE(writeByCode(code, path, value), written);
    QCOMPARE(reports.count(), 0);
    if (!written) {
        QCOMPARE(bytesOf(path), bytesBefore);
        return;
    }
    // Starting from the tags read before the write, and not from an empty set, is what proves that
    // the other fields, the length and the bitrate survived.
    TrackTags expected = before;
    setField(expected, code, value);
    QCOMPARE(tagsOf(path), expected);
    // This check goes round the program's own reader. If writer and reader shared a mistake, such
    // as the same wrong frame, the comparison above would still pass and only this one would fail.
    QCOMPARE(rawField(path, code), value);
    QCOMPARE(hiddenEntriesOf(work.path()), QStringList());
}

void TagWriteTest::allFieldsAtOnce_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("mp3") << "mp3";
    QTest::newRow("flac") << "flac";
    QTest::newRow("mp4") << "mp4";
}

// A FLAC file without an ID3v2 tag gains one for the rating, composer and
// performer; its texts go into the Vorbis comment.
void TagWriteTest::allFieldsAtOnce()
{
    QFETCH(QString, format);
    const QString path = freshCopy(format, QStringLiteral("all.") + format);
    QVERIFY(!path.isEmpty());
    const TrackTags before = tagsOf(path);
    const TrackTags values = everyField();

    Id3Access::writeTags(path, values);

    TrackTags expected = values;
    // Length and bitrate describe the audio and are not written, so the expected values come from
    // the file itself.
    expected.songLength = before.songLength;
    expected.bitrate = before.bitrate;
    // For MP4 these three stay as they were, even though writeTags was given values for them; the
    // other six must still arrive.
    if (format == QLatin1String("mp4")) {
        expected.rating = before.rating;
        expected.composer = before.composer;
        expected.performer = before.performer;
    }
    QCOMPARE(tagsOf(path), expected);
    if (format == QLatin1String("flac")) {
        TagLib::FLAC::File flac(QFile::encodeName(path).constData());
        QVERIFY(flac.hasID3v2Tag());
        // Exactly one frame: writing the rating must not leave a second popularimeter beside the
        // first.
        QCOMPARE(flac.ID3v2Tag()->frameList("POPM").size(), 1u);
        QCOMPARE(fromTagText(flac.xiphComment()->title()), values.title);
        QCOMPARE(fromTagText(flac.xiphComment()->artist()), values.artist);
    }
}

// A new popularimeter has no e-mail and play count 0; an existing one keeps
// both, and only its rating changes.
void TagWriteTest::popularimeter()
{
    const QString bare = freshCopy(QStringLiteral("mp3"), QStringLiteral("bare.mp3"));
    {
        // The inner scope closes TagLib's file before writeRating works on the same path.
        // Stripping all tags makes sure the popularimeter found afterwards is a new one.
        TagLib::MPEG::File mp3(QFile::encodeName(bare).constData());
        QVERIFY(mp3.strip(TagLib::MPEG::File::AllTags));
    }
    QVERIFY(Id3Access::writeRating(bare, 204));
    {
        TagLib::MPEG::File mp3(QFile::encodeName(bare).constData());
        const TagLib::ID3v2::FrameList frames = mp3.ID3v2Tag()->frameList("POPM");
        QCOMPARE(frames.size(), 1u);
        const auto *popm = dynamic_cast<TagLib::ID3v2::PopularimeterFrame *>(frames.front());
        QVERIFY(popm);
        QCOMPARE(popm->rating(), 204);
        QVERIFY(popm->email().isEmpty());
        QCOMPARE(popm->counter(), 0u);
    }

    const QString rated = freshCopy(QStringLiteral("mp3"), QStringLiteral("rated.mp3"));
    QVERIFY(editId3v2(rated, [](TagLib::ID3v2::Tag &tag) {
        // The tag takes ownership of a frame passed to addFrame, so it must not be deleted here.
        // The file ends up with two popularimeters: this one with rating 64 and count 17, then a
        // second with rating 1.
        auto *popm = new TagLib::ID3v2::PopularimeterFrame();
        popm->setEmail("dj@milonga.example");
        popm->setCounter(17);
        popm->setRating(64);
        tag.addFrame(popm);
        addPopularimeter(tag, 1);
    }));
    QVERIFY(Id3Access::writeRating(rated, 255));
    TagLib::MPEG::File mp3(QFile::encodeName(rated).constData());
    const TagLib::ID3v2::FrameList frames = mp3.ID3v2Tag()->frameList("POPM");
    // After writing 255 the first frame reads 255 with its e-mail and count 17 intact, and the
    // second still reads 1. So the writer changes the first frame and neither merges nor removes
    // the other.
    QCOMPARE(frames.size(), 2u);
    const auto *first = dynamic_cast<TagLib::ID3v2::PopularimeterFrame *>(frames.front());
    QCOMPARE(first->rating(), 255);
    QCOMPARE(fromTagText(first->email()), QStringLiteral("dj@milonga.example"));
    QCOMPARE(first->counter(), 17u);
    QCOMPARE(dynamic_cast<TagLib::ID3v2::PopularimeterFrame *>(frames.back())->rating(), 1);
}

// Database only: nothing written, nothing queued. A playing file: nothing
// written, the write queued (nine jobs in a fixed order for all fields).
void TagWriteTest::databaseOnlyAndPlaying()
{
    const QString path = freshCopy(QStringLiteral("mp3"), QStringLiteral("playing.mp3"));
    const QByteArray bytes = bytesOf(path);
    QSignalSpy reports(thread.get(), &UpdateTagThread::signal_writeFailed);

    writeTagsToDbOnly = true;
    for (const FieldValue &field : fieldValues())
        QVERIFY(!writeByCode(field.code, path, field.value));
    Id3Access::writeTags(path, everyField());
    QCOMPARE(thread->queuedCount(), 0);
    QCOMPARE(bytesOf(path), bytes);
    // Has to be off again before the next part: with the switch on, the write for the playing file
    // would not be queued either.
    writeTagsToDbOnly = false;

    playingFiles.setFile(PlayingFiles::MainPlayer, path);
    // False means that the file has not been written now, even though the job was accepted; the
    // queue count tells the two cases apart.
    QVERIFY(!Id3Access::writeGenre(path, QStringLiteral("Milonga")));
    QCOMPARE(thread->queuedCount(), 1);
    const PendingTagUpdate genre = thread->queued().first();
    QCOMPARE(genre.code, int(Code::Genre));
    QCOMPARE(genre.path, path);
    QCOMPARE(genre.text, QStringLiteral("Milonga"));

    Id3Access::writeTags(path, everyField());
    QList<int> codes;
    // mid(1) leaves out the genre queued above. The nine new jobs follow it, with genre among them
    // a second time, so the queue does not merge jobs for the same field.
    for (const PendingTagUpdate &update : thread->queued().mid(1))
        codes.append(update.code);
    QCOMPARE(codes, (QList<int>{Code::Title, Code::Genre, Code::Album, Code::Artist, Code::Rating, Code::Composer,
                                Code::Comment, Code::Year, Code::Performer}));
    // Index 0 is the earlier genre, then title, genre, album and artist take 1 to 4, which puts
    // the rating at 5.
    QCOMPARE(thread->queued().at(5).number, 204);
    QCOMPARE(bytesOf(path), bytes);
    QCOMPARE(reports.count(), 0);
}

void TagWriteTest::leftAlone_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("reported");

    // The silent rows are files whose ending is not supported, whatever they contain, and paths
    // with no file behind them. The reported rows have a supported ending and something at the
    // path, but nothing that can be tagged.
    QTest::newRow("ogg") << "milonga.ogg" << false;
    QTest::newRow("wav") << "cortina.wav" << false;
    QTest::newRow("flac named .fla") << "vals.fla" << false;
    QTest::newRow("missing") << "gone.mp3" << false;
    QTest::newRow("dangling link") << "dangling.mp3" << false;
    QTest::newRow("0 bytes") << "empty.mp3" << true;
    QTest::newRow("garbage mp4") << "garbage.mp4" << true;
    QTest::newRow("pipe named .mp3") << "pipe.mp3" << true;
    QTest::newRow("folder named .flac") << "folder.flac" << true;
}

// Files a writer must not change: false, the file byte for byte as it was,
// a report where the DJ expected a write, and never a hang on a pipe.
void TagWriteTest::leftAlone()
{
    QFETCH(QString, name);
    QFETCH(bool, reported);

    // "gone.mp3" matches none of the branches below, so nothing is created for it.
    const QString path = file(name);
    if (name == QLatin1String("milonga.ogg") || name == QLatin1String("cortina.wav"))
        QVERIFY(copyFixture(name, path));
    else if (name == QLatin1String("vals.fla"))
        QVERIFY(copyFixture(QStringLiteral("vals.flac"), path));
    else if (name == QLatin1String("dangling.mp3"))
        QVERIFY(QFile::link(file(QStringLiteral("nowhere.mp3")), path));
    else if (name == QLatin1String("empty.mp3"))
        QVERIFY(QFile(path).open(QIODevice::WriteOnly));
    else if (name == QLatin1String("garbage.mp4")) {
        QFile garbage(path);
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write(QByteArray(4096, 'x'));
    } else if (name == QLatin1String("pipe.mp3"))
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    else if (name == QLatin1String("folder.flac"))
        QVERIFY(QDir().mkpath(path));
    // The pipe is never read here, since opening a pipe that has no writer would block the test
    // itself. Where there are no bytes to compare, the folder listing is what gets checked.
    const QByteArray bytes = QFileInfo(path).isFile() && name != QLatin1String("pipe.mp3") ? bytesOf(path) : QByteArray();
    const QStringList entries = entriesOf(work.path());
    QSignalSpy reports(thread.get(), &UpdateTagThread::signal_writeFailed);

    QElapsedTimer clock;
    clock.start();
    QVERIFY(!Id3Access::writeTitle(path, QStringLiteral("Nuevo")));
    Id3Access::writeTags(path, everyField());
    // The limit covers both calls above. An ordinary open of a pipe with nobody at the other end
    // waits without end.
    QVERIFY(clock.elapsed() < 5000);
    // One report for each call: writeTags reports the file once, not once for each of its nine
    // fields.
    QCOMPARE(reports.count(), reported ? 2 : 0);
    if (!bytes.isEmpty())
        QCOMPARE(bytesOf(path), bytes);
    QCOMPARE(entriesOf(work.path()), entries);
    // 42 is no field code, so the outcome is Skipped whatever lies at the path.
    QCOMPARE(Id3Access::writeField({42, path, QStringLiteral("x"), 0}).outcome, TagWriteResult::Skipped);
    // The first call removes a file, link or pipe, the second the folder that the first cannot
    // remove. The work folder is shared, so an odd entry left here would show up in later tests.
    QFile::remove(path);
    QDir(path).removeRecursively();
}

void TagWriteTest::oddFilesWritten_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("maker");
    QTest::addColumn<int>("code");
    QTest::addColumn<QVariant>("value");

    // 65,536 characters, so the tag has to grow far beyond the short texts it held before. The
    // maker column tells oddFilesWritten how to produce the file.
    const QString longComment(64 * 1024, QLatin1Char('c'));
    QTest::newRow("quoted, bracketed name") << "it's \"Té\" [live] (1) ♫.mp3" << "mp3" << int(Code::Title)
                                            << QVariant(QStringLiteral("Nuevo"));
    QTest::newRow("id3v2 tool's v2.3 tag") << "id3lib.mp3" << "id3v2" << int(Code::Composer)
                                           << QVariant(QStringLiteral("Pugliese"));
    QTest::newRow("cbr without xing header") << "plain.mp3" << "lame -t" << int(Code::Album)
                                             << QVariant(QStringLiteral("Sin Xing"));
    QTest::newRow("metaflac's comment, grown") << "metaflac.flac" << "metaflac" << int(Code::Comment)
                                               << QVariant(longComment);
    QTest::newRow("64 KiB comment mp3") << "long.mp3" << "mp3" << int(Code::Comment) << QVariant(longComment);
    QTest::newRow("64 KiB comment mp4") << "long.mp4" << "mp4" << int(Code::Comment) << QVariant(longComment);
    QTest::newRow("mp3 garbled in the middle") << "garbled.mp3" << "damaged" << int(Code::Genre)
                                               << QVariant(QStringLiteral("Milonga"));
    QTest::newRow("mp4 without tag") << "untagged.mp4" << "mp4 untagged" << int(Code::Title)
                                     << QVariant(QStringLiteral("Titulado"));
}

// Files other taggers wrote, odd names and big tags: written, and read back.
void TagWriteTest::oddFilesWritten()
{
    QFETCH(QString, name);
    QFETCH(QString, maker);
    QFETCH(int, code);
    QFETCH(QVariant, value);

    const QString path = file(name);
    if (maker == QLatin1String("mp3")) {
        QVERIFY(copyFixture(QStringLiteral("tango.mp3"), path));
    } else if (maker == QLatin1String("mp4")) {
        QVERIFY(!freshCopy(QStringLiteral("mp4"), name).isEmpty());
    } else if (maker == QLatin1String("damaged")) {
        QVERIFY(copyFixture(AudioFixtures::damagedMp3, path));
    } else if (maker == QLatin1String("mp4 untagged")) {
        QVERIFY(writeMp4(path, 2));
    } else if (maker == QLatin1String("id3v2")) {
        if (QStandardPaths::findExecutable(QStringLiteral("id3v2")).isEmpty())
            QSKIP("the id3v2 tool is not installed");
        QVERIFY(copyFixture(QStringLiteral("tango.mp3"), path));
        // Strips the fixture's own tags so that only those of the id3v2 tool remain. The temporary
        // object closes the file at the end of the statement, before the tool opens it.
        TagLib::MPEG::File(QFile::encodeName(path).constData()).strip();
        QVERIFY(runTool(QStringLiteral("id3v2"), {QStringLiteral("-t"), QStringLiteral("Recuerdo"), QStringLiteral("-a"),
                                                 QStringLiteral("Osvaldo Pugliese"), QStringLiteral("-y"),
                                                 QStringLiteral("1952"), path}));
    } else if (maker == QLatin1String("lame -t")) {
        // With -t lame leaves out the Xing/Info header, so the length and bitrate must be worked
        // out without it; -b 128 sets a constant bitrate.
        QVERIFY(runTool(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-t"), QStringLiteral("-b"),
                                                QStringLiteral("128"), QStringLiteral("--tt"), QStringLiteral("Plain"),
                                                AudioFixtures::path(QStringLiteral("cortina.wav")), path}));
    } else if (maker == QLatin1String("metaflac")) {
        QVERIFY(copyFixture(QStringLiteral("vals.flac"), path));
        QVERIFY(runTool(QStringLiteral("metaflac"), {QStringLiteral("--remove-all-tags"),
                                                    QStringLiteral("--set-tag=TITLE=Desde el alma"), path}));
    }
    const TrackTags before = tagsOf(path);
    // A bitrate above 0 shows that the reader understood the audio before anything was written;
    // without that, comparing before and after would prove little. The MP4 files made by the
    // helpers are exempt.
    QVERIFY(before.bitrate > 0 || maker.startsWith(QLatin1String("mp4")));
    QSignalSpy reports(thread.get(), &UpdateTagThread::signal_writeFailed);

    QVERIFY(writeByCode(code, path, value));
    TrackTags expected = before;
    setField(expected, code, value);
    QCOMPARE(tagsOf(path), expected);
    QCOMPARE(reports.count(), 0);
    QCOMPARE(hiddenEntriesOf(work.path()), QStringList());
}

// A link stays a link; the file it points to is written, in its own folder.
void TagWriteTest::linkStaysLink()
{
    // A separate folder shows where the rewrite takes place: a leftover copy beside the target
    // would appear in the listing at the end.
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("real.flac"));
    QVERIFY(copyFixture(QStringLiteral("vals.flac"), target));
    // Group write permission is something a newly created file does not get under the usual umask
    // of 022. If the rewrite did not carry the mode over to the new file, the comparison below
    // would fail.
    QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup));
    const mode_t mode = modeOf(target);
    const QString link = file(QStringLiteral("link.flac"));
    QVERIFY(QFile::link(target, link));

    QVERIFY(Id3Access::writeTitle(link, QStringLiteral("Por el enlace")));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QFileInfo(link).symLinkTarget(), target);
    QCOMPARE(tagsOf(target).title, QStringLiteral("Por el enlace"));
    QCOMPARE(modeOf(target), mode);
    QCOMPARE(entriesOf(elsewhere.path()), QStringList{QStringLiteral("real.flac")});
    // The target's folder is deleted when this test ends, which would leave a dangling link in the
    // shared work folder.
    QFile::remove(link);
}

void TagWriteTest::failedStepKeepsTheFile_data()
{
    QTest::addColumn<Step>("failing");
    QTest::addColumn<QString>("setup");

    // The "seam" rows make a step fail through faultSeam; the others set up real permissions that
    // refuse the write. The failing column also decides which reason the report must give.
    QTest::newRow("copy") << Step::Copy << "seam";
    QTest::newRow("save") << Step::Save << "seam";
    QTest::newRow("read-back") << Step::ReadBack << "seam";
    QTest::newRow("sync") << Step::Sync << "seam";
    QTest::newRow("rename") << Step::Rename << "seam";
    QTest::newRow("write-protected file") << Step::Permission << "read-only";
    QTest::newRow("another user's file, as nobody") << Step::Permission << "nobody";
    QTest::newRow("write-protected folder, as nobody") << Step::Copy << "nobody's file";
}

// Whatever step fails, the file stays byte for byte with its permissions,
// the link to it stays a link, no copy is left behind, and the DJ hears of
// it once.
void TagWriteTest::failedStepKeepsTheFile()
{
    QFETCH(Step, failing);
    QFETCH(QString, setup);

    QTemporaryDir folder;
    // A temporary folder is open to its owner only. Mode 0755 lets the unprivileged user enter it
    // and read the file, but not create anything in it, so the write fails at the intended step
    // and not on the way to the file.
    QVERIFY(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                     | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                     | QFile::ExeOther));
    const QString target = folder.filePath(QStringLiteral("tema.mp3"));
    const QString link = folder.filePath(QStringLiteral("enlace.mp3"));
    QVERIFY(copyFixture(QStringLiteral("tango.mp3"), target));
    QVERIFY(QFile::link(target, link));
    if (setup == QLatin1String("read-only"))
        QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    if (setup == QLatin1String("nobody's file"))
        QCOMPARE(chown(QFile::encodeName(target).constData(), UnprivilegedFileAccess::nobody,
                       UnprivilegedFileAccess::nobody), 0);
    const QByteArray bytes = bytesOf(target);
    const mode_t mode = modeOf(target);
    const QStringList entries = entriesOf(folder.path());
    // The seam returns false for the step that must fail and true for the others. The step is
    // captured by value, so the function does not depend on this scope.
    if (setup == QLatin1String("seam"))
        TagFileRewrite::faultSeam = [failing](Step step) { return step != failing; };
    QSignalSpy reports(thread.get(), &UpdateTagThread::signal_writeFailed);

    std::unique_ptr<UnprivilegedFileAccess> unprivileged;
    // Matches both "nobody" and "nobody's file". The change of user comes after the files and the
    // snapshot are made, so only the write itself runs without privileges.
    if (setup.startsWith(QLatin1String("nobody"))) {
        if (geteuid() != 0)
            QSKIP("needs root to act as another user");
        unprivileged = std::make_unique<UnprivilegedFileAccess>();
        QVERIFY(unprivileged->works());
    }
    const bool written = Id3Access::writeTitle(link, QStringLiteral("Nunca"));
    // Ends the unprivileged access before the checks, so that they run with the test's own rights
    // again. On an early return the pointer does the same.
    unprivileged.reset();

    QVERIFY(!written);
    QCOMPARE(bytesOf(target), bytes);
    QCOMPARE(modeOf(target), mode);
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(entriesOf(folder.path()), entries);
    QCOMPARE(reports.count(), 1);
    // The report names the path the caller passed, the link, and not the file it leads to.
    QCOMPARE(reports.first().at(0).toString(), link);
    QCOMPARE(reports.first().at(1).toString(), TagFileRewrite::reason(failing));
}

void TagWriteTest::fullDisk_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("copies");
    QTest::addColumn<Step>("failing");

    // Copies is how many files of this size the disk can hold, the song itself included.
    QTest::newRow("no room for the copy") << "mp3" << 1 << Step::Copy;
    QTest::newRow("mp3: no room for the tag to grow") << "mp3" << 2 << Step::Save;
    QTest::newRow("flac: no room for the tag to grow") << "flac" << 2 << Step::Save;
}

// A full disk: the copy, or the tag growing in it, fails; the file stays.
void TagWriteTest::fullDisk()
{
    QFETCH(QString, format);
    QFETCH(int, copies);
    QFETCH(Step, failing);

    const QString source = freshCopy(format, QStringLiteral("source.") + format);
    const qint64 size = QFileInfo(source).size();
    const QString folder = file(QStringLiteral("disk"));
    // One page is always added. For a 5000-byte file and 4096-byte pages, one copy gives 8192 +
    // 4096 = 12288: the song takes 8192, and the 4096 left cannot hold its copy. With two copies
    // both fit, but the single spare page is too small for the 65,536-character comment, so the
    // save fails.
    const SmallDisk disk(folder, copies * pagesFor(size) + sysconf(_SC_PAGESIZE));
    if (!disk.isMounted())
        QSKIP("a small tmpfs cannot be mounted here (needs root)");
    const QString path = folder + QStringLiteral("/full.") + format;
    // The source stays in the work folder, outside the small disk, and takes up none of its room.
    QVERIFY(QFile::copy(source, path));
    const QByteArray bytes = bytesOf(path);
    QSignalSpy reports(thread.get(), &UpdateTagThread::signal_writeFailed);

    QVERIFY(!Id3Access::writeComment(path, QString(64 * 1024, QLatin1Char('c'))));
    QCOMPARE(bytesOf(path), bytes);
    QCOMPARE(entriesOf(folder), QStringList{QFileInfo(path).fileName()});
    QCOMPARE(reports.count(), 1);
    QCOMPARE(reports.first().at(1).toString(), TagFileRewrite::reason(failing));
}

// Failures in quick succession share one red box.
void TagWriteTest::burstShowsOneBox()
{
    // Each write gets as far as the sync and fails there, so the loop produces three failures, one
    // for each file.
    TagFileRewrite::faultSeam = [](Step step) { return step != Step::Sync; };
    for (int i = 0; i < 3; ++i) {
        const QString path = freshCopy(QStringLiteral("mp3"), QStringLiteral("burst%1.mp3").arg(i));
        QVERIFY(!Id3Access::writeTitle(path, QStringLiteral("Nunca")));
    }
    // Keeps the event loop running until the box is there, since it need not appear at once. The
    // longer wait after it gives a second box time to appear before the count is checked again.
    QTRY_COMPARE(shownBoxes().size(), 1);
    QTest::qWait(2 * TagWriteWarning::burstMs);
    QCOMPARE(shownBoxes().size(), 1);
    // The text must give the number of failures. The files are called burst0 to burst2, so the 3
    // cannot come from their names.
    QVERIFY(shownBoxes().first()->findChild<QLabel *>()->text().contains(QLatin1String("3")));
}

// With Qt Widgets in use this creates a QApplication, which the warning boxes and shownBoxes()
// need. The moc include below is required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TagWriteTest)
#include "tst_tagwrite.moc"
