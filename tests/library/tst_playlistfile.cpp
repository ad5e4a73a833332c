/*
 * Feeds playlists as raw bytes to the PlaylistFile functions and compares the lines, the new
 * tracks and the bytes left on disk. The files are written as bytes because encodings, line ends
 * and embedded nuls are what is being tested. Each test, and each data row, gets a new open
 * library, whose folder holds the playlists and whose tracks table decides which files normalize
 * reports as new. The rewriting tests look at both the returned flag and the file, since a rewrite
 * that is refused or fails must leave the original bytes in place.
 */
#include "testlibrary.h"

#include "library/playlistfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Makes the missing parent folders and replaces an existing file. The file is closed when the
// function returns, so the bytes can be read back at once.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Encodes by hand, one 16-bit unit at a time, so that half of a surrogate pair goes out as it is;
// an encoder would replace it. The byte order mark comes first. U+00F3 becomes F3 00 in little
// endian and 00 F3 in big endian.
QByteArray utf16(const QString &text, bool littleEndian)
{
    QByteArray bytes = littleEndian ? QByteArray("\xFF\xFE", 2) : QByteArray("\xFE\xFF", 2);
    for (QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        // The explicit length of 1 keeps the zero high byte of plain letters, which would
        // otherwise end the string.
        bytes += littleEndian ? QByteArray{&low, 1} + QByteArray{&high, 1} : QByteArray{&high, 1} + QByteArray{&low, 1};
    }
    return bytes;
}

} // namespace

class TestPlaylistFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void decodesEveryEncoding_data();
    void decodesEveryEncoding();
    void entriesFollowTheReaderRule();
    void oversizedFileIsNotRead();
    void writesOneEntryPerLine();
    void rewriteOfAnImportedPlaylist();
    void rewriteKeepsAnUnchangedFile();
    void rewriteNeverLosesText_data();
    void rewriteNeverLosesText();
    void failedRewriteKeepsTheOriginal();
    void readOnlyFolderKeepsTheOriginal();
    void onlyExistingAudioFilesAreImported();

private:
    QString path(const QString &name) const { return library->folder() + QLatin1Char('/') + name; }
    void addTrack(const QString &file);

    std::unique_ptr<TestLibrary> library;
};

void TestPlaylistFile::init()
{
    library = std::make_unique<TestLibrary>();
    QVERIFY(library->open());
}

void TestPlaylistFile::cleanup()
{
    library.reset();
}

void TestPlaylistFile::addTrack(const QString &file)
{
    TestLibrary::run(QStringLiteral("INSERT INTO tracks (title, filepath) VALUES ('t', ?)"), {file});
}

void TestPlaylistFile::decodesEveryEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("lossless");

    const QString cancion = QStringLiteral("/m/Canci\u00f3n.mp3");
    QTest::newRow("utf-8") << cancion.toUtf8() << QStringList{cancion} << true;
    // The mark must not end up as part of the first path.
    QTest::newRow("utf-8 mark") << QByteArray("\xEF\xBB\xBF") + cancion.toUtf8() << QStringList{cancion} << true;
    QTest::newRow("utf-16 le") << utf16(cancion + QStringLiteral("\r\n#EXTM3U"), true)
                               << QStringList{cancion, QStringLiteral("#EXTM3U")} << true;
    QTest::newRow("utf-16 be") << utf16(cancion, false) << QStringList{cancion} << true;
    // F3 followed by "n" is not valid UTF-8, so the bytes are read as windows-1252. There 80 is
    // the euro sign; 81 has no character and comes through as U+0081, so nothing is lost.
    QTest::newRow("windows-1252") << QByteArray("/m/Canci\xF3n.mp3\n/m/\x80\x81.mp3")
                                  << QStringList{cancion, QStringLiteral("/m/\u20ac\u0081.mp3")} << true;
    // The lines keep the lone surrogate, but UTF-8 has no form for it; lossless is false so that a
    // rewrite can be refused.
    const QString loneSurrogate = QStringLiteral("/m/a") + QChar(0xD800) + QStringLiteral("b");
    QTest::newRow("utf-16 lone surrogate") << utf16(loneSurrogate, true) << QStringList{loneSurrogate} << false;
    // CR LF, LF and a single CR each end a line; blanks around a line are cut and empty lines
    // dropped.
    QTest::newRow("line ends and blanks") << QByteArray("  a.mp3 \r\n\r\n\tb.mp3\rc.mp3\n   \n")
                                          << QStringList{"a.mp3", "b.mp3", "c.mp3"} << true;
}

void TestPlaylistFile::decodesEveryEncoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QFETCH(bool, lossless);

    const PlaylistFile::Text text = PlaylistFile::decode(bytes);
    QCOMPARE(text.lines, lines);
    QCOMPARE(text.lossless, lossless);
}

void TestPlaylistFile::entriesFollowTheReaderRule()
{
    // With "/m/" in front this is exactly maximumPathBytes long, the longest path that is
    // accepted. The same path with a "y" added is one byte over and is dropped.
    const QByteArray longest = "/m/" + QByteArray(PlaylistFile::maximumPathBytes - 3, 'x');
    // QByteArrayLiteral takes the length from the literal; a plain C string would end at the nul
    // inside the third path. A "#" alone does not make a line a comment, so #extra.mp3 counts as
    // an entry while #EXTM3U and #EXTINF do not.
    writeBytes(path(QStringLiteral("a.m3u")),
               QByteArrayLiteral("#EXTM3U\n#EXTINF:123,Artist - Title\n  C:\\Music\\a.mp3  \n\n./sub/b.mp3\n/m/nul\0.mp3\n")
                   + longest
                   + "\n" + longest + "y\n#extra.mp3\n");

    const QStringList expected{QStringLiteral("C:/Music/a.mp3"), QStringLiteral("./sub/b.mp3"),
                               QString::fromLatin1(longest), QStringLiteral("#extra.mp3")};
    QCOMPARE(PlaylistFile::entries(path(QStringLiteral("a.m3u"))), expected);
    // Entry 1 is "./sub/b.mp3"; with a base folder given, the "./" goes and the folder is put in
    // front.
    QCOMPARE(PlaylistFile::entries(path(QStringLiteral("a.m3u")), QStringLiteral("/lists")).value(1),
             QStringLiteral("/lists/sub/b.mp3"));
    QVERIFY(PlaylistFile::entries(path(QStringLiteral("missing.m3u"))).isEmpty());
    QVERIFY(PlaylistFile::entries(library->folder()).isEmpty());
}

void TestPlaylistFile::oversizedFileIsNotRead()
{
    const QString big = path(QStringLiteral("big.m3u"));
    writeBytes(big, "/m/a.mp3\n");
    QFile file(big);
    // One byte over the limit. The file still begins with a good entry, so an empty result can
    // only come from refusing the size.
    QVERIFY(file.resize(PlaylistFile::maximumFileSize + 1));
    QVERIFY(!PlaylistFile::read(big).readable);
    QVERIFY(PlaylistFile::entries(big).isEmpty());
}

void TestPlaylistFile::writesOneEntryPerLine()
{
    const QString file = path(QStringLiteral("out.m3u"));
    // A path with a line break would read back as two entries, so it is left out, and the write
    // still succeeds.
    QVERIFY(PlaylistFile::write(file, {QStringLiteral("/m/Canci\u00f3n.mp3"), QStringLiteral("/m/two\nlines.mp3"),
                                       QStringLiteral("/m/b.mp3")}));
    QCOMPARE(bytesOf(file), QStringLiteral("/m/Canci\u00f3n.mp3\n/m/b.mp3\n").toUtf8());
    QVERIFY(PlaylistFile::write(file, {}));
    QCOMPARE(bytesOf(file), QByteArray());
    // write does not create missing folders.
    QVERIFY(!PlaylistFile::write(path(QStringLiteral("no/such/folder/x.m3u")), {QStringLiteral("/m/a.mp3")}));
}

// The example of a playlist brought in from two drives, "D:/Lists" and
// "E:/Music", here two folders.
void TestPlaylistFile::rewriteOfAnImportedPlaylist()
{
    const QString lists = path(QStringLiteral("D/Lists"));
    const QString music = path(QStringLiteral("E/Music"));
    writeBytes(lists + QStringLiteral("/sub/b.mp3"), "b");
    writeBytes(music + QStringLiteral("/d.mp3"), "d");
    addTrack(lists + QStringLiteral("/sub/b.mp3"));
    QString windowsMusic = music;
    windowsMusic.replace(QLatin1Char('/'), QLatin1Char('\\'));
    const QString playlist = lists + QStringLiteral("/a.m3u");
    // One line of each kind: directives, a bare name, a "./" path, a "..\" path, an empty line,
    // and an absolute path with backslashes and blanks around it.
    writeBytes(playlist, "#EXTM3U\r\n#EXTINF:215,Artist - Title\r\nsong.mp3\r\n./sub/b.mp3\r\n..\\x\\c.mp3\r\n\r\n  "
                             + windowsMusic.toUtf8() + "\\d.mp3  \r\n");

    const PlaylistFile::Normalized result = PlaylistFile::normalize(playlist, lists);
    QVERIFY(result.written);
    // Bare and "./" names are joined to the source folder. The "../" path only has its slashes
    // turned and stays relative. The empty line goes, and each CR LF becomes LF.
    const QStringList expected{QStringLiteral("#EXTM3U"),
                               QStringLiteral("#EXTINF:215,Artist - Title"),
                               lists + QStringLiteral("/song.mp3"),
                               lists + QStringLiteral("/sub/b.mp3"),
                               QStringLiteral("../x/c.mp3"),
                               music + QStringLiteral("/d.mp3")};
    QCOMPARE(bytesOf(playlist), (expected.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    // song.mp3 is missing, b.mp3 already in the library.
    QCOMPARE(result.newTracks, QStringList{music + QStringLiteral("/d.mp3")});
}

void TestPlaylistFile::rewriteKeepsAnUnchangedFile()
{
    const QString playlist = path(QStringLiteral("a.m3u"));
    writeBytes(playlist, "#EXTM3U\n/m/a.mp3\n");
    const QDateTime evening(QDate(2020, 9, 17), QTime(20, 0));
    {
        // Setting the time needs an open file; the block closes it again before normalize runs.
        QFile file(playlist);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(evening, QFileDevice::FileModificationTime));
    }
    // The path is already absolute and the text already in its final form, so another source
    // folder changes nothing. The old date would show even a rewrite with identical bytes.
    QVERIFY(!PlaylistFile::normalize(playlist, QStringLiteral("/other")).written);
    QCOMPARE(QFileInfo(playlist).lastModified(), evening);

    // Without a source folder a bare name is taken beside the playlist, not in "/".
    writeBytes(playlist, "song.mp3\n");
    QVERIFY(PlaylistFile::normalize(playlist, QString()).written);
    QCOMPARE(bytesOf(playlist), (library->folder() + QStringLiteral("/song.mp3\n")).toUtf8());
}

void TestPlaylistFile::rewriteNeverLosesText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("utf-8 mark dropped") << QByteArray("\xEF\xBB\xBF/m/a.mp3\n") << QByteArray("/m/a.mp3\n");
    QTest::newRow("windows-1252 to utf-8") << QByteArray("/m/Canci\xF3n.mp3\n")
                                           << QStringLiteral("/m/Canci\u00f3n.mp3\n").toUtf8();
    QTest::newRow("utf-16 to utf-8") << utf16(QStringLiteral("/m/a.mp3\r\n"), true) << QByteArray("/m/a.mp3\n");
    const QByteArray damaged = utf16(QStringLiteral("/m/a") + QChar(0xD800) + QStringLiteral(".mp3\r\n"), true);
    // Text that cannot be written as UTF-8 without loss stays as it is, even its encoding and line
    // ends.
    QTest::newRow("damaged utf-16 kept") << damaged << damaged;
    QTest::newRow("nul line dropped") << QByteArrayLiteral("/m/a\0b.mp3\n/m/c.mp3\n") << QByteArray("/m/c.mp3\n");
}

void TestPlaylistFile::rewriteNeverLosesText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, written);

    const QString playlist = path(QStringLiteral("a.m3u8"));
    writeBytes(playlist, bytes);
    PlaylistFile::normalize(playlist, QStringLiteral("/m"));
    QCOMPARE(bytesOf(playlist), written);
    // These three bytes are U+FFFD in UTF-8, the replacement character; finding it would mean that
    // a character was lost in conversion.
    QVERIFY(!bytesOf(playlist).contains("\xEF\xBF\xBD"));
}

// The temporary file beside a playlist whose name fills the name limit
// cannot be made, by any user.
void TestPlaylistFile::failedRewriteKeepsTheOriginal()
{
    // 250 + 4 = 254 characters, one below the usual limit of 255: the playlist itself can be made,
    // but a name with a longer ending cannot.
    const QString playlist = path(QString(250, QLatin1Char('p')) + QStringLiteral(".m3u"));
    writeBytes(playlist, "song.mp3\n");
    QVERIFY(!PlaylistFile::normalize(playlist, QStringLiteral("/m")).written);
    QCOMPARE(bytesOf(playlist), QByteArray("song.mp3\n"));
    // Exactly one match: the playlist, with no temporary file left beside it.
    QCOMPARE(QDir(library->folder()).entryList(QDir::Files).filter(QStringLiteral("ppp")).size(), 1);
}

void TestPlaylistFile::readOnlyFolderKeepsTheOriginal()
{
    if (geteuid() == 0)
        QSKIP("file permissions do not bind the superuser");
    const QString folder = path(QStringLiteral("ro"));
    const QString playlist = folder + QStringLiteral("/a.m3u");
    writeBytes(playlist, "song.mp3\n");
    // The playlist itself stays writable, only its folder does not. So this also checks that
    // normalize does not fall back to overwriting the file in place.
    QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // The result is kept and the permissions put back before the check, because a failing QVERIFY
    // returns at once and would leave a folder whose contents cannot be removed.
    const bool written = PlaylistFile::normalize(playlist, QStringLiteral("/m")).written;
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(!written);
    QCOMPARE(bytesOf(playlist), QByteArray("song.mp3\n"));
}

// A line "/" would import the whole disk, a pipe would block the reader.
void TestPlaylistFile::onlyExistingAudioFilesAreImported()
{
    const QString music = path(QStringLiteral("music"));
    writeBytes(music + QStringLiteral("/a.MP3"), "a");
    writeBytes(music + QStringLiteral("/notes.txt"), "n");
    QDir().mkpath(music + QStringLiteral("/folder.mp3"));
    const QString pipe = music + QStringLiteral("/pipe.mp3");
    QCOMPARE(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString playlist = path(QStringLiteral("a.m3u"));
    // a.MP3 is listed twice but must be reported once. A.mp3 differs from it only in case and
    // names no file where the file system tells case apart.
    writeBytes(playlist, ("/\n" + music + "\n" + music + "/a.MP3\n" + music + "/a.MP3\n" + music + "/notes.txt\n" + music
                          + "/folder.mp3\n" + pipe + "\n" + music + "/A.mp3\n")
                             .toUtf8());

    QCOMPARE(PlaylistFile::normalize(playlist, music).newTracks, QStringList{music + QStringLiteral("/a.MP3")});
    // A track whose path differs only in case is another file, so a.MP3 must still be reported as
    // new.
    addTrack(music + QStringLiteral("/A.mp3"));
    QCOMPARE(PlaylistFile::normalize(playlist, music).newTracks, QStringList{music + QStringLiteral("/a.MP3")});
    QVERIFY(PlaylistFile::isImportableFile(music + QStringLiteral("/a.MP3")));
    // The pipe has an audio suffix and exists, so it is refused for not being a regular file.
    QVERIFY(!PlaylistFile::isImportableFile(pipe));
    QVERIFY(!PlaylistFile::isImportableFile(QStringLiteral("/")));
}

QTEST_GUILESS_MAIN(TestPlaylistFile)
#include "tst_playlistfile.moc"
