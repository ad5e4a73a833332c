// Reading the tags of audio files: every field of TrackTags for each kind of
// file, the year and rating rules of ID3v2 tags, and damaged files.
#include "library/tags/id3access.h"

#include "audiofixtures.h"
#include "tagtestfiles.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/mpegfile.h>
#include <taglib/xiphcomment.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <vector>

// Checks Id3Access against expected TrackTags records over real and deliberately broken files.
// initTestCase fills one temporary folder, and the data functions describe each file there
// together with the record its read should give. An expectation starts from callerRecord, and
// small helpers then replace the fields the reader should set, so a field left alone shows up as
// well as a wrong one. Slots run in declaration order, which matters: the thread test reads
// year.mp3, left behind by yearFromDateText. Registering TrackTags as a metatype lets it be a
// column of the test tables.
Q_DECLARE_METATYPE(TrackTags)

namespace {

using namespace TagTestFiles;

// What a caller put into the record before the read: fields the reader does
// not fill for a kind of file must still hold these.
TrackTags callerRecord()
{
    // The values are picked so that a leftover is told apart from a result: a rating of 7 is not
    // on the star scale, and 0 and -1, which the reader gives for missing data, do not occur.
    TrackTags tags;
    tags.album = QStringLiteral("caller album");
    tags.title = QStringLiteral("caller title");
    tags.artist = QStringLiteral("caller artist");
    tags.genre = QStringLiteral("caller genre");
    tags.comment = QStringLiteral("caller comment");
    tags.composer = QStringLiteral("caller composer");
    tags.performer = QStringLiteral("caller performer");
    tags.songLength = 999;
    tags.year = 1111;
    tags.rating = 7;
    tags.bitrate = 999;
    return tags;
}

// Composer, performer, year and rating stay as they were; rows that expect those to be reset too
// add withYear or withId3v2Frames.
TrackTags withEmptyTexts(TrackTags tags)
{
    tags.album.clear();
    tags.title.clear();
    tags.artist.clear();
    tags.genre.clear();
    tags.comment.clear();
    return tags;
}

// Leaves composer, performer and rating alone, because whether the reader touches them depends on
// the kind of file. An Ogg row stops here and so expects the caller's three values back.
TrackTags withFixtureTexts(TrackTags tags, const AudioFixture &fixture)
{
    tags.title = fixture.title;
    tags.artist = fixture.artist;
    tags.album = fixture.album;
    tags.genre = fixture.genre;
    tags.comment = fixture.comment;
    tags.year = quint16(fixture.year);
    return tags;
}

TrackTags withYear(TrackTags tags, quint16 year)
{
    tags.year = year;
    return tags;
}

// TagLib's strip writes the change to disk itself, so no save follows. The validity test comes
// first so that a file that could not be parsed gives false.
bool stripTags(const QString &path, int tagTypes)
{
    TagLib::MPEG::File mp3(QFile::encodeName(path).constData());
    return mp3.isValid() && mp3.strip(tagTypes);
}

// The tag of the generated MP4 video.
AudioFixture clipTexts()
{
    AudioFixture clip;
    clip.title = QStringLiteral("Milonga Sentimental");
    clip.artist = QStringLiteral("Sexteto Mayor");
    clip.album = QStringLiteral("En Vivo");
    clip.comment = QStringLiteral("vídeo de la noche");
    clip.genre = QStringLiteral("Milonga");
    clip.year = 2011;
    return clip;
}

// Used with empty texts and rating 0 as well: for MP3 and FLAC files without these frames the
// reader must reset the three fields, not leave the caller's values in them.
TrackTags withId3v2Frames(TrackTags tags, const QString &composer, const QString &performer, quint16 rating)
{
    tags.composer = composer;
    tags.performer = performer;
    tags.rating = rating;
    return tags;
}

// The audio properties as the plain tag library gives them, and the length
// the fixture was made with.
TrackTags withAudio(TrackTags tags, const QString &path, int lengthMs)
{
    // The bitrate comes from the very file under test, since editing its tags may alter what
    // TagLib reports. A file without audio properties gives -2, which differs from the -1 of a
    // failed read, so the two cannot be mistaken for each other. The length is whole seconds,
    // rounded down: 3999 ms would give 3.
    const TagLib::FileRef file(QFile::encodeName(path).constData());
    tags.songLength = quint16(lengthMs / 1000);
    tags.bitrate = file.audioProperties() ? file.audioProperties()->bitrate() : -2;
    return tags;
}

// A failed read still writes these two fields: length 0 and bitrate -1. The other fields keep what
// the given record holds.
TrackTags failedRead(TrackTags tags)
{
    tags.songLength = 0;
    tags.bitrate = -1;
    return tags;
}

// A failing QCOMPARE returns from this helper but not from its caller. The test is marked as
// failed, and the caller still runs its remaining checks.
void compareRecords(const TrackTags &actual, const TrackTags &expected)
{
    QCOMPARE(actual.title, expected.title);
    QCOMPARE(actual.artist, expected.artist);
    QCOMPARE(actual.album, expected.album);
    QCOMPARE(actual.genre, expected.genre);
    QCOMPARE(actual.comment, expected.comment);
    QCOMPARE(actual.composer, expected.composer);
    QCOMPARE(actual.performer, expected.performer);
    QCOMPARE(actual.year, expected.year);
    QCOMPARE(actual.rating, expected.rating);
    QCOMPARE(actual.songLength, expected.songLength);
    QCOMPARE(actual.bitrate, expected.bitrate);
}

// The bytes and modification time of a regular file; empty for anything else
// (reading a pipe would block).
QByteArray fingerprint(const QString &path)
{
    const QFileInfo info(path);
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    // The time is added to the hash so that a rewrite with the same bytes is noticed too, once it
    // moves the modification time.
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
        + QByteArray::number(info.lastModified().toMSecsSinceEpoch());
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    // Empty bytes are valid input: opening creates the file, and the write of 0 bytes equals the
    // size 0. The empty.* files are made this way.
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray fixtureBytes(const QString &fixtureName)
{
    QFile file(AudioFixtures::path(fixtureName));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives the same bytes on every run: 7, 138, 13 and so on, each 131 above the last modulo 256. As
// 131 is odd, all 256 values appear before the pattern repeats. A 0xff is followed by 0x82, so the
// pattern holds no MPEG frame sync, which needs the top three bits of the second byte set.
QByteArray garbage(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + 7) & 0xff);
    return bytes;
}

} // namespace

// The slots share one folder. Data functions open files in it to work out bitrates, so the files
// must exist before the first table is built; initTestCase runs ahead of them all.
class TagReadTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readsEveryField_data();
    void readsEveryField();
    void yearFromDateText_data();
    void yearFromDateText();
    void damagedFiles_data();
    void damagedFiles();
    void mp4FileObject();
    void readsOnSeveralThreadsAtOnce();
    void ratingScale_data();
    void ratingScale();
    void ratingsOffTheScale();

private:
    // Builds the path without looking for the file, so it serves for files still to be made and
    // for missing.mp3, which is not made at all.
    QString file(const QString &name) const { return work.filePath(name); }
    void makeFiles();
    void makeDamagedFiles();

    QTemporaryDir work;
};

void TagReadTest::initTestCase()
{
    QVERIFY(work.isValid());
    QVERIFY(QFileInfo::exists(AudioFixtures::path(AudioFixtures::damagedMp3)));
    // makeFiles has to come first, because makeDamagedFiles cuts its short MP4 out of clip.mp4. A
    // failed check inside either one ends that helper alone, but it still fails initTestCase, and
    // Qt Test then skips the tests.
    makeFiles();
    makeDamagedFiles();
}

void TagReadTest::makeFiles()
{
    const AudioFixture &flac = AudioFixtures::byName(QStringLiteral("vals.flac"));
    QVERIFY(copyFixture(QStringLiteral("tango.mp3"), file(QStringLiteral("SONG.MP3"))));
    QVERIFY(copyFixture(QStringLiteral("vals.flac"), file(QStringLiteral("vals.fla"))));
    QVERIFY(copyFixture(QStringLiteral("cortina.wav"), file(QStringLiteral("Intro.take2.wav"))));

    QVERIFY(copyFixture(QStringLiteral("tango.mp3"), file(QStringLiteral("id3v1only.mp3"))));
    QVERIFY(stripTags(file(QStringLiteral("id3v1only.mp3")), TagLib::MPEG::File::ID3v2));
    QVERIFY(copyFixture(QStringLiteral("tango.mp3"), file(QStringLiteral("untagged.mp3"))));
    QVERIFY(stripTags(file(QStringLiteral("untagged.mp3")), TagLib::MPEG::File::AllTags));

    QVERIFY(copyFixture(QStringLiteral("tango.mp3"), file(QStringLiteral("rated.mp3"))));
    QVERIFY(editId3v2(file(QStringLiteral("rated.mp3")), [](TagLib::ID3v2::Tag &tag) {
        // Both values are on the star scale, so a reader that took the last rating would return a
        // plausible 64 instead of the expected 204.
        addPopularimeter(tag, 204);
        addPopularimeter(tag, 64);
    }));

    // A FLAC file with an ID3v2 tag beside its Vorbis comment, which lacks
    // the album and the date: the texts come from the comment first.
    const QString flacWithId3v2 = file(QStringLiteral("id3v2.flac"));
    QVERIFY(copyFixture(QStringLiteral("vals.flac"), flacWithId3v2));
    QVERIFY(editId3v2(flacWithId3v2, [&flac](TagLib::ID3v2::Tag &tag) {
        // The suffix marks the title that must lose: if it turns up in the result, the ID3v2 tag
        // was preferred to the Vorbis comment.
        tag.setTitle(toTagText(flac.title + QStringLiteral(" (ID3v2)")));
        tag.setAlbum(toTagText(QStringLiteral("Valses de Oro")));
        setTextFrame(tag, "TDRC", QStringLiteral("(p) 1937 Odeon"));
        setTextFrame(tag, "TCOM", QStringLiteral("Francisco Canaro"));
        setTextFrame(tag, "TPE2", QStringLiteral("Orquesta Típica Víctor"));
        addPopularimeter(tag, 255);
    }));
    {
        // The fields are removed after the ID3v2 edit, and the inner block closes the file object
        // before anything else opens the file. With ALBUM and DATE gone, the album must come from
        // the ID3v2 tag, and the year 1937 out of its "(p) 1937 Odeon".
        TagLib::FLAC::File withComment(QFile::encodeName(flacWithId3v2).constData());
        withComment.xiphComment()->removeFields("ALBUM");
        withComment.xiphComment()->removeFields("DATE");
        QVERIFY(withComment.save());
    }

    // A tag editor left only a comment in a new ID3v2 tag; the older ID3v1
    // tag still holds the rest.
    QVERIFY(copyFixture(QStringLiteral("tango.mp3"), file(QStringLiteral("commentonly.mp3"))));
    // Both year frames go, so the year has to come from the ID3v1 tag. Composer and album artist
    // go as well; ID3v1 has no field for them, so their expected values are empty.
    QVERIFY(editId3v2(file(QStringLiteral("commentonly.mp3")), [](TagLib::ID3v2::Tag &tag) {
        for (const char *frameId : {"TIT2", "TPE1", "TALB", "TCON", "TDRC", "TYER", "TCOM", "TPE2"})
            tag.removeFrames(frameId);
    }));
    // An ID3v2.4 tag with the ID3v2.3 year frame and no recording date; its
    // ID3v1 tag gives another year, which must not win.
    QVERIFY(copyFixture(QStringLiteral("tango.mp3"), file(QStringLiteral("tyer.mp3"))));
    QVERIFY(editId3v2(file(QStringLiteral("tyer.mp3")), [](TagLib::ID3v2::Tag &tag) {
        tag.removeFrames("TDRC");
        setTextFrame(tag, "TYER", QStringLiteral("1942"));
    }));

    QVERIFY(writeMp4(file(QStringLiteral("clip.mp4")), 3));
    QVERIFY(writeMp4(file(QStringLiteral("marathon.mp4")), 169022));
    QVERIFY(writeMp4Tag(file(QStringLiteral("clip.mp4")), clipTexts()));
    QVERIFY(writeMp4(file(QStringLiteral("Práctica 2.mp4")), 5));
    QVERIFY(writeMp4(file(QStringLiteral("silent.mp4")), 4, Mp4Track::Picture));
}

// Rows differ in what they leave of callerRecord. MP3 and FLAC expect composer, performer and
// rating to be set or reset. Ogg, WAV and MP4 expect the caller's values to survive there.
void TagReadTest::readsEveryField_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<TrackTags>("expected");

    const AudioFixture &mp3 = AudioFixtures::byName(QStringLiteral("tango.mp3"));
    // The performer is expected from the album artist of the fixture, not from its artist. Rating
    // 0 stands for a file without a rating frame.
    const TrackTags mp3Tags = withAudio(withId3v2Frames(withFixtureTexts(callerRecord(), mp3), mp3.composer,
                                                        mp3.albumArtist, 0),
                                        mp3.path(), mp3.lengthMs());
    QTest::newRow("mp3 with ID3v1 and ID3v2") << mp3.path() << mp3Tags;
    QTest::newRow("mp3 suffix in capitals") << file(QStringLiteral("SONG.MP3")) << mp3Tags;
    QTest::newRow("mp3, first of two ratings")
        << file(QStringLiteral("rated.mp3"))
        << withAudio(withId3v2Frames(withFixtureTexts(callerRecord(), mp3), mp3.composer, mp3.albumArtist, 204),
                     file(QStringLiteral("rated.mp3")), mp3.lengthMs());
    QTest::newRow("mp3 with ID3v1 only")
        << file(QStringLiteral("id3v1only.mp3"))
        << withAudio(withId3v2Frames(withFixtureTexts(callerRecord(), mp3), {}, {}, 0),
                     file(QStringLiteral("id3v1only.mp3")), mp3.lengthMs());
    QTest::newRow("mp3, ID3v2 with a comment only, ID3v1 with the rest")
        << file(QStringLiteral("commentonly.mp3"))
        << withAudio(withId3v2Frames(withFixtureTexts(callerRecord(), mp3), {}, {}, 0),
                     file(QStringLiteral("commentonly.mp3")), mp3.lengthMs());
    QTest::newRow("mp3, ID3v2.4 with TYER and no TDRC")
        << file(QStringLiteral("tyer.mp3"))
        << withAudio(withYear(mp3Tags, 1942), file(QStringLiteral("tyer.mp3")), mp3.lengthMs());
    // The title is expected to be empty: unlike WAV and untagged MP4 files, an MP3 without tags
    // does not get its file name as title.
    QTest::newRow("mp3 without tags")
        << file(QStringLiteral("untagged.mp3"))
        << withAudio(withId3v2Frames(withYear(withEmptyTexts(callerRecord()), 0), {}, {}, 0),
                     file(QStringLiteral("untagged.mp3")), mp3.lengthMs());

    for (const QString &name : {QStringLiteral("vals.flac"), QStringLiteral("mono24.flac")}) {
        const AudioFixture &flac = AudioFixtures::byName(name);
        QTest::newRow(qPrintable(name + QStringLiteral(", Vorbis comment only")))
            << flac.path()
            << withAudio(withId3v2Frames(withFixtureTexts(callerRecord(), flac), {}, {}, 0), flac.path(),
                         flac.lengthMs());
    }
    const AudioFixture &flac = AudioFixtures::byName(QStringLiteral("vals.flac"));
    // The bitrate is taken from vals.flac, whose bytes the .fla copy shares, so the expectation
    // does not depend on how TagLib treats the .fla suffix.
    QTest::newRow("flac file named .fla")
        << file(QStringLiteral("vals.fla"))
        << withAudio(withId3v2Frames(withFixtureTexts(callerRecord(), flac), {}, {}, 0), flac.path(), flac.lengthMs());
    TrackTags flacWithId3v2 = withAudio(withId3v2Frames(withFixtureTexts(callerRecord(), flac),
                                                        QStringLiteral("Francisco Canaro"),
                                                        QStringLiteral("Orquesta Típica Víctor"), 255),
                                        file(QStringLiteral("id3v2.flac")), flac.lengthMs());
    flacWithId3v2.album = QStringLiteral("Valses de Oro");
    flacWithId3v2.year = 1937;
    QTest::newRow("flac with Vorbis comment and ID3v2") << file(QStringLiteral("id3v2.flac")) << flacWithId3v2;

    const AudioFixture &ogg = AudioFixtures::byName(QStringLiteral("milonga.ogg"));
    QTest::newRow("ogg vorbis") << ogg.path()
                                << withAudio(withFixtureTexts(callerRecord(), ogg), ogg.path(), ogg.lengthMs());

    const AudioFixture &wav = AudioFixtures::byName(QStringLiteral("cortina.wav"));
    // Besides the audio values, a WAV read sets the title, from the file name, and the year, to 0.
    // Album, artist, genre and comment keep the caller's texts.
    TrackTags wavTags = withAudio(withYear(callerRecord(), 0), wav.path(), wav.lengthMs());
    wavTags.title = QStringLiteral("cortina");
    QTest::newRow("wav") << wav.path() << wavTags;
    // Just the last suffix is dropped; cutting at the first dot would give "Intro". Length and
    // bitrate are reused because this file is a copy of cortina.wav.
    wavTags.title = QStringLiteral("Intro.take2");
    QTest::newRow("wav, title keeps inner dots") << file(QStringLiteral("Intro.take2.wav")) << wavTags;

    QTest::newRow("mp4 with tag") << file(QStringLiteral("clip.mp4"))
                                  << withAudio(withFixtureTexts(callerRecord(), clipTexts()),
                                               file(QStringLiteral("clip.mp4")), 3000);
    TrackTags untaggedMp4 = withAudio(withYear(withEmptyTexts(callerRecord()), 0), file(QStringLiteral("Práctica 2.mp4")),
                                      5000);
    untaggedMp4.title = QStringLiteral("Práctica 2");
    QTest::newRow("mp4 without tag") << file(QStringLiteral("Práctica 2.mp4")) << untaggedMp4;
    TrackTags marathon = withAudio(withYear(withEmptyTexts(callerRecord()), 0), file(QStringLiteral("marathon.mp4")),
                                   0);
    marathon.title = QStringLiteral("marathon");
    // The file was made 169022 seconds long, but the field is 16 bits wide. The reader must stop
    // at 65535; plain conversion would wrap to 169022 - 2 * 65536 = 37950. The length of 0 passed
    // to withAudio above is a placeholder that this line replaces.
    marathon.songLength = 65535;
    QTest::newRow("mp4 longer than the length field holds") << file(QStringLiteral("marathon.mp4")) << marathon;
    // withAudio is left out because both audio values are known. The length is 0 although the
    // picture track was made with length 4, and bitrate 0 sets this successful read apart from the
    // -1 of a failed one.
    TrackTags silentVideo = withYear(withEmptyTexts(callerRecord()), 0);
    silentVideo.title = QStringLiteral("silent");
    silentVideo.songLength = 0;
    silentVideo.bitrate = 0;
    QTest::newRow("mp4 without sound") << file(QStringLiteral("silent.mp4")) << silentVideo;
}

void TagReadTest::readsEveryField()
{
    QFETCH(QString, path);
    QFETCH(TrackTags, expected);
    // Kept to show that the read leaves the caller's path string as it was.
    const QString given = path;
    TrackTags tags = callerRecord();
    QVERIFY(Id3Access::readTags(path, tags));
    compareRecords(tags, expected);
    QCOMPARE(path, given);
}

// The year is the four digits found inside the text, so "(c) 1998 Label" gives 1998. Years before
// 1900 and texts without four digits give 0, even though the copied file has an ID3v1 tag with a
// year: an unusable recording date does not fall back to it.
void TagReadTest::yearFromDateText_data()
{
    QTest::addColumn<QString>("dateText");
    QTest::addColumn<int>("year");

    QTest::newRow("copyright text") << QStringLiteral("(c) 1998 Label") << 1998;
    QTest::newRow("full date") << QStringLiteral("2009-04-01") << 2009;
    QTest::newRow("late year stays") << QStringLiteral("2060") << 2060;
    QTest::newRow("year before 1900") << QStringLiteral("1850") << 0;
    QTest::newRow("no four digits") << QStringLiteral("ca. 40s") << 0;
}

void TagReadTest::yearFromDateText()
{
    QFETCH(QString, dateText);
    QFETCH(int, year);
    QString path = file(QStringLiteral("year.mp3"));
    QVERIFY(copyFixture(QStringLiteral("tango.mp3"), path));
    QVERIFY(editId3v2(path, [&dateText](TagLib::ID3v2::Tag &tag) { setTextFrame(tag, "TDRC", dateText); }));
    TrackTags tags;
    QVERIFY(Id3Access::readTags(path, tags));
    QCOMPARE(int(tags.year), year);
}

void TagReadTest::makeDamagedFiles()
{
    const QByteArray mp3 = fixtureBytes(QStringLiteral("tango.mp3"));
    // The tag size is read below from bytes 6 to 9, which hold it only if the file begins with an
    // ID3v2 header. The check also stops here if the fixture could not be read and came back
    // empty.
    QVERIFY(mp3.startsWith("ID3"));
    QVERIFY(writeBytes(file(QStringLiteral("empty.mp3")), {}));
    QVERIFY(writeBytes(file(QStringLiteral("empty.flac")), {}));
    QVERIFY(writeBytes(file(QStringLiteral("empty.ogg")), {}));
    QVERIFY(writeBytes(file(QStringLiteral("empty.wav")), {}));
    QVERIFY(writeBytes(file(QStringLiteral("empty.mp4")), {}));
    // Twenty bytes are the 10-byte ID3v2 header and 10 bytes of its body, so the header promises
    // more than the file holds.
    QVERIFY(writeBytes(file(QStringLiteral("cut-in-tag.mp3")), mp3.left(20)));
    // The marker (4 bytes), a block header (4) and STREAMINFO (34) end at byte 42, so the cut
    // leaves 18 bytes of what follows.
    QVERIFY(writeBytes(file(QStringLiteral("cut.flac")), fixtureBytes(QStringLiteral("vals.flac")).left(60)));
    QVERIFY(writeBytes(file(QStringLiteral("cut.ogg")), fixtureBytes(QStringLiteral("milonga.ogg")).left(100)));
    QVERIFY(writeBytes(file(QStringLiteral("cut.wav")), fixtureBytes(QStringLiteral("cortina.wav")).left(30)));
    QFile mp4(file(QStringLiteral("clip.mp4")));
    QVERIFY(mp4.open(QIODevice::ReadOnly));
    QVERIFY(writeBytes(file(QStringLiteral("cut.mp4")), mp4.read(200)));
    QVERIFY(writeBytes(file(QStringLiteral("garbage.mp3")), garbage(3000)));
    // The right marker takes the file past a signature check, so the failure has to be caught in
    // the metadata blocks.
    QVERIFY(writeBytes(file(QStringLiteral("garbage.flac")), "fLaC" + garbage(3000)));
    QVERIFY(writeBytes(file(QStringLiteral("garbage.mp4")), garbage(3000)));

    // The ID3v2 header stays; its body (the frames) becomes garbage.
    const qsizetype tagEnd = 10 + ((mp3[6] & 0x7f) << 21 | (mp3[7] & 0x7f) << 14 | (mp3[8] & 0x7f) << 7 | (mp3[9] & 0x7f));
    // The size is four bytes of 7 bits each: bytes 0, 0, 2, 1 mean 2 * 128 + 1 = 257, and the tag
    // would end at 10 + 257 = 267. As many garbage bytes go in as frame bytes come out, so the
    // audio starts where it did and the header's size still fits.
    QVERIFY(writeBytes(file(QStringLiteral("garbage-tag.mp3")), mp3.left(10) + garbage(int(tagEnd - 10)) + mp3.mid(tagEnd)));

    QVERIFY(QDir(work.path()).mkdir(QStringLiteral("folder.mp3")));
    // Opening a pipe for reading blocks until someone writes to it, so the reader must turn it
    // down by its file type, before opening it.
    QCOMPARE(mkfifo(QFile::encodeName(file(QStringLiteral("pipe.mp3"))).constData(), 0644), 0);
    QVERIFY(copyFixture(QStringLiteral("tango.mp3"), file(QStringLiteral("locked.mp3"))));
    QVERIFY(QFile::setPermissions(file(QStringLiteral("locked.mp3")), QFile::WriteOwner));
    // QTemporaryDir makes its folder for the owner alone. Others may now enter, so that when the
    // test reads as another user, it is the permissions of locked.mp3 that refuse the read and not
    // the folder's.
    QVERIFY(QFile::setPermissions(work.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                                   | QFile::ExeOther));

    QVERIFY(QDir(work.path()).mkdir(QStringLiteral("Señor Café – 日本")));
    QVERIFY(copyFixture(QStringLiteral("tango.mp3"), file(QStringLiteral("Señor Café – 日本/Canción ñandú.mp3"))));
    // These hold sound audio under suffixes the reader does not take. They must be refused by
    // name, whatever their content.
    QVERIFY(copyFixture(QStringLiteral("tango.mp3"), file(QStringLiteral("tango.m4a"))));
    QVERIFY(copyFixture(QStringLiteral("cortina.wav"), file(QStringLiteral("cortina.aiff"))));
}

void TagReadTest::damagedFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<TrackTags>("expected");
    QTest::addColumn<bool>("unreadable");

    // There are several kinds of failure. What the reader refuses outright leaves the record
    // untouched. A failed MP3, FLAC or Ogg read sets length and bitrate. WAV and MP4 failures also
    // have their own effects on the texts, spelled out below.
    const TrackTags untouched = callerRecord();
    const TrackTags failed = failedRead(callerRecord());
    for (const char *name : {"empty.mp3", "empty.flac", "empty.ogg", "cut-in-tag.mp3", "cut.flac", "cut.ogg",
                             "garbage.mp3", "garbage.flac"})
        QTest::newRow(name) << file(QString::fromLatin1(name)) << false << failed << false;
    QTest::newRow("no read permission") << file(QStringLiteral("locked.mp3")) << false << failed << true;

    // A failed WAV read changes the title alone; year 1111, length 999 and bitrate 999 stay the
    // caller's.
    TrackTags wav = callerRecord();
    wav.title = QStringLiteral("empty");
    QTest::newRow("empty.wav") << file(QStringLiteral("empty.wav")) << false << wav << false;
    wav.title = QStringLiteral("cut");
    QTest::newRow("cut.wav") << file(QStringLiteral("cut.wav")) << false << wav << false;

    // A failed MP4 read clears the texts and the year, and still takes the title from the file
    // name: cut.mp4 gives "cut".
    for (const char *name : {"empty.mp4", "cut.mp4", "garbage.mp4"}) {
        TrackTags mp4 = failedRead(withYear(withEmptyTexts(callerRecord()), 0));
        mp4.title = QFileInfo(QString::fromLatin1(name)).completeBaseName();
        QTest::newRow(name) << file(QString::fromLatin1(name)) << false << mp4 << false;
    }

    for (const char *name : {"folder.mp3", "pipe.mp3", "missing.mp3", "tango.m4a", "cortina.aiff"})
        QTest::newRow(name) << file(QString::fromLatin1(name)) << false << untouched << false;

    const AudioFixture &mp3 = AudioFixtures::byName(QStringLiteral("tango.mp3"));
    // Nothing of the ID3v2 tag is usable; the texts come from the ID3v1 tag.
    QTest::newRow("garbage where the tag should be")
        << file(QStringLiteral("garbage-tag.mp3")) << true
        << withAudio(withId3v2Frames(withFixtureTexts(callerRecord(), mp3), {}, {}, 0),
                     file(QStringLiteral("garbage-tag.mp3")), mp3.lengthMs())
        << false;
    // The two helpers set different fields, so their order does not matter. Audio values are added
    // per row, because each bitrate comes from that row's own file.
    const TrackTags mp3Tags = withFixtureTexts(withId3v2Frames(callerRecord(), mp3.composer, mp3.albumArtist, 0), mp3);
    // The read succeeds and gives the length of the whole recording, although half of the file is
    // missing.
    QTest::newRow("second half cut off, garbage in the first")
        << AudioFixtures::path(AudioFixtures::damagedMp3) << true
        << withAudio(mp3Tags, AudioFixtures::path(AudioFixtures::damagedMp3), mp3.lengthMs()) << false;
    const QString nonAscii = file(QStringLiteral("Señor Café – 日本/Canción ñandú.mp3"));
    QTest::newRow("non-ASCII path") << nonAscii << true << withAudio(mp3Tags, nonAscii, mp3.lengthMs()) << false;
}

void TagReadTest::damagedFiles()
{
    QFETCH(QString, path);
    QFETCH(bool, ok);
    QFETCH(TrackTags, expected);
    QFETCH(bool, unreadable);

    // Taken before the read and compared at the end, to show that reading leaves the file alone.
    // Folders, pipes and missing files give an empty value both times.
    const QByteArray before = fingerprint(path);
    const QString given = path;
    TrackTags tags = callerRecord();
    bool read = false;
    QElapsedTimer clock;
    clock.start();
    {
        // The object lives for the read alone, so the block ends before the checks. Without it,
        // root could read locked.mp3 in spite of its permissions, and the row would fail; where it
        // does not work, the row is skipped.
        std::unique_ptr<UnprivilegedFileAccess> unprivileged;
        if (unreadable) {
            unprivileged = std::make_unique<UnprivilegedFileAccess>();
            if (!unprivileged->works())
                QSKIP("running as root without the right to read as another user: every file is readable");
        }
        read = Id3Access::readTags(path, tags);
    }
    QVERIFY2(clock.elapsed() < 5000, "a damaged file must not stall the reader");
    QCOMPARE(read, ok);
    compareRecords(tags, expected);
    QCOMPARE(path, given);
    QCOMPARE(fingerprint(path), before);
}

// A null result and an invalid file are different answers: a missing file or a folder gives null,
// while a file with unusable content gives an object whose isValid() is false. Callers have to
// test both.
void TagReadTest::mp4FileObject()
{
    QVERIFY(!Id3Access::openTagFile(file(QStringLiteral("missing.mp4"))));
    QVERIFY(!Id3Access::openTagFile(file(QStringLiteral("folder.mp3"))));
    const std::unique_ptr<TagLib::MP4::File> damaged = Id3Access::openTagFile(file(QStringLiteral("garbage.mp4")));
    QVERIFY(damaged);
    QVERIFY(!damaged->isValid());
    const std::unique_ptr<TagLib::MP4::File> good = Id3Access::openTagFile(file(QStringLiteral("clip.mp4")));
    QVERIFY(good);
    QVERIFY(good->isValid());
    QCOMPARE(good->tag()->artist(), toTagText(clipTexts().artist));
}

void TagReadTest::readsOnSeveralThreadsAtOnce()
{
    QStringList paths;
    for (const AudioFixture &fixture : AudioFixtures::all())
        paths << fixture.path();
    paths << file(QStringLiteral("clip.mp4")) << file(QStringLiteral("id3v2.flac")) << file(QStringLiteral("year.mp3"));
    // Filled by one thread before the others start, in the order of paths, so that index i names a
    // file and its record in both lists.
    QList<TrackTags> expected;
    for (QString path : paths) {
        TrackTags tags;
        QVERIFY(Id3Access::readTags(path, tags));
        expected << tags;
    }

    std::atomic<int> mismatches = 0;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < 4; ++t) {
        // The lambda captures by reference, so the lists and the counter are declared before the
        // threads and outlive them. The threads use the lists through at() and size(), which do
        // not detach Qt's shared data. Differences are counted in an atomic and checked on the
        // main thread, because a QVERIFY in here would merely leave the lambda.
        threads.emplace_back(QThread::create([&] {
            for (int round = 0; round < 10; ++round) {
                for (qsizetype i = 0; i < paths.size(); ++i) {
                    QString path = paths.at(i);
                    TrackTags tags;
                    if (!Id3Access::readTags(path, tags) || !(tags == expected.at(i)))
                        ++mismatches;
                }
            }
        }));
        threads.back()->start();
    }
    for (const auto &thread : threads)
        QVERIFY(thread->wait(60000));
    QCOMPARE(mismatches.load(), 0);
}

void TagReadTest::ratingScale_data()
{
    QTest::addColumn<int>("stars");
    QTest::addColumn<int>("rating");

    // The index is the number of stars, so 3 stars stand for 128. The steps are uneven, which is
    // why the values are listed and not computed.
    const int bytes[] = {0, 1, 64, 128, 204, 255};
    for (int stars = 0; stars <= 5; ++stars)
        QTest::addRow("%d stars", stars) << stars << bytes[stars];
}

void TagReadTest::ratingScale()
{
    QFETCH(int, stars);
    QFETCH(int, rating);
    QCOMPARE(ratingForStars(stars), rating);
    QCOMPARE(starsForRating(rating), stars);
}

// A star count outside 0 to 5 gives 0, the same as no stars. The way back needs -1, since 0 is a
// valid answer there. Ratings must match exactly: 100 lies between 64 and 128 and is not rounded
// to either.
void TagReadTest::ratingsOffTheScale()
{
    QCOMPARE(ratingForStars(6), 0);
    QCOMPARE(ratingForStars(-1), 0);
    QCOMPARE(starsForRating(100), -1);
    QCOMPARE(starsForRating(256), -1);
}

// Runs with a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TagReadTest)
#include "tst_tagread.moc"
