/*
 * Saves playlists through the two save dialogs and through the navigator's own writers, reads the
 * files back byte for byte, and last queues a stored playlist to see which tracks come out. A
 * fixture is built before each test function or data row and dropped after it. Library rows go in
 * before fixture->start(), so the navigator finds them when it comes up. Calls that may ask a
 * question block in a modal box, so a ModalAnswer has to be alive before them; the text and title
 * it recorded are compared afterwards.
 */
#include "modalanswer.h"
#include "navigatorfixture.h"

#include "frame/globals.h"
#include "frame/musicinfopayload.h"
#include "browser/dsavepls.h"
#include "browser/dsavepls2.h"
#include "browser/musictree.h"
#include "browser/treewidget.h"
#include "library/librarytables.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidgetItem>

using Fixture = NavigatorFixture;

namespace {

// A file that cannot be opened gives "<missing>", so a comparison can tell an absent file from an
// empty one, which gives an empty array.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class TestPlaylistFiles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void savePlaylistStep_data();
    void savePlaylistStep();
    void overwriteIsAskedFirst_data();
    void overwriteIsAskedFirst();
    void unwritableFileKeepsTheDialogOpen();
    void folderModeTexts();
    void fileDialogStep_data();
    void fileDialogStep();
    void fileDialogDeclinedOverwriteRejects();
    void writersNameTheFileAfterTheList();
    void registeredPlaylistIsReplacedOnlyOnYes();
    void queuedPlaylistHoldsItsKnownFiles();

private:
    // Held by pointer because the test object outlives the single tests, while the fixture has to
    // be built and destroyed around each of them.
    std::unique_ptr<Fixture> fixture;
};

void TestPlaylistFiles::init()
{
    fixture = std::make_unique<Fixture>();
}

void TestPlaylistFiles::cleanup()
{
    // Assigning in init() alone would build the new fixture while the old one still lived; the
    // reset keeps the two from overlapping.
    fixture.reset();
}

// The folder preset is relative to the playlists folder here; "" means none.
void TestPlaylistFiles::savePlaylistStep_data()
{
    QTest::addColumn<bool>("folderMode");
    QTest::addColumn<QString>("presetFolder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("folder");

    // The literal holds a single backslash: Evening\Part 1 is split into the folder "Evening/" and
    // the file "Evening/Part 1.m3u".
    QTest::newRow("backslash names a sub folder") << false << "" << "Evening\\Part 1" << true
                                                  << "Evening/Part 1.m3u" << "Evening/";
    // The preset goes in as an absolute path and comes back from save() relative to the playlists
    // folder, with its closing slash.
    QTest::newRow("preset folder") << false << "Sunday/" << "Late" << true << "Sunday/Late.m3u" << "Sunday/";
    // A list at the top reports "/" as its folder, not an empty string.
    QTest::newRow("top of the folder") << false << "" << "Swing" << true << "Swing.m3u" << "/";
    // In folder mode save() hands the name back as the folder, without a closing slash, and an
    // empty name passes as well. The empty file column ends the checks early.
    QTest::newRow("folder mode, empty name") << true << "" << "" << true << "" << "";
    QTest::newRow("folder mode") << true << "" << "Sets" << true << "" << "Sets";
    QTest::newRow("climbing out is refused") << false << "" << "../x" << false << "" << "";
    // One "../" from Sunday/ would still end inside the playlists folder, so it takes two to get
    // above it.
    QTest::newRow("climbing out of the preset") << false << "Sunday/" << "../../x" << false << "" << "";
}

void TestPlaylistFiles::savePlaylistStep()
{
    QFETCH(bool, folderMode);
    QFETCH(QString, presetFolder);
    QFETCH(QString, name);
    QFETCH(bool, saved);
    QFETCH(QString, file);
    QFETCH(QString, folder);
    const QString root = fixture->playlists() + QLatin1Char('/');
    const QStringList tracks{QStringLiteral("/m/a.mp3"), QStringLiteral("/m/b.mp3")};
    DSavePls dialog(nullptr, folderMode);
    if (!presetFolder.isEmpty())
        dialog.playlistFolder = root + presetFolder;
    // The dialog is given a pointer to the list. The list is declared before the dialog, so it is
    // destroyed after it.
    dialog.trackList = &tracks;
    dialog.playlistName = name;

    // Needed for the refused rows, where save() opens a message box and waits for it.
    const ModalAnswer answer(QMessageBox::Ok);
    QCOMPARE(dialog.save(), saved);
    if (!saved) {
        QCOMPARE(answer.text, QStringLiteral("The name must name a playlist inside the playlists folder."));
        // Both refused names, "../x" and "../../x" from Sunday/, resolve to x one level above the
        // playlists folder, so this one path covers both rows.
        QVERIFY(!QFile::exists(fixture->folder() + QStringLiteral("/x.m3u")));
        return;
    }
    QCOMPARE(dialog.playlistFolder, folder);
    if (file.isEmpty())
        return;
    QCOMPARE(dialog.playlistFile, root + file);
    // One path to a line with a closing newline and no #EXTM3U header. The tracks need not exist
    // on disk to be written.
    QCOMPARE(contents(root + file), QByteArray("/m/a.mp3\n/m/b.mp3\n"));
}

void TestPlaylistFiles::overwriteIsAskedFirst_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("saved");
    QTest::newRow("yes") << int(QMessageBox::Yes) << true;
    QTest::newRow("no") << int(QMessageBox::No) << false;
}

// Without a track list the file is written empty.
void TestPlaylistFiles::overwriteIsAskedFirst()
{
    QFETCH(int, answer);
    QFETCH(bool, saved);
    const QString file = fixture->playlists() + QStringLiteral("/Late.m3u");
    Fixture::writeFile(file, "old\n");
    DSavePls dialog(nullptr, false);
    dialog.playlistName = QStringLiteral("Late");
    // The braces matter: with parentheses this line would declare a function named modal that
    // takes a parameter named answer.
    const ModalAnswer modal{QMessageBox::StandardButton(answer)};
    QCOMPARE(dialog.save(), saved);
    QCOMPARE(modal.title, QStringLiteral("Save Playlist.."));
    QCOMPARE(modal.text, QStringLiteral("Playlist exist - Overwrite?"));
    // Yes truncates the old file, and with no trackList set nothing is written into it; No leaves
    // "old" in place.
    QCOMPARE(contents(file), saved ? QByteArray() : QByteArray("old\n"));
}

// A file that cannot be written is a failure the DJ is told of.
void TestPlaylistFiles::unwritableFileKeepsTheDialogOpen()
{
    // A plain file stands where the folder Sunday would be, so Sunday/Late.m3u cannot be created,
    // whatever rights the user running the test has.
    const QString blocker = fixture->playlists() + QStringLiteral("/Sunday");
    Fixture::writeFile(blocker, "a file, not a folder");
    DSavePls dialog(nullptr, false);
    dialog.playlistFolder = blocker + QLatin1Char('/');
    // Name and click go through the widgets here, so the button's handler is tested and not just
    // save().
    dialog.findChild<QLineEdit *>(QStringLiteral("lineEdit"))->setText(QStringLiteral("Late"));
    dialog.show();
    const ModalAnswer answer(QMessageBox::Ok);
    dialog.findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
    QVERIFY(answer.text.startsWith(QStringLiteral("The playlist could not be written:")));
    QVERIFY(dialog.isVisible());
    // Rejected is 0, which is also the result of a dialog that has not finished. This line rules
    // out accept(); that the dialog is still open is told by isVisible().
    QCOMPARE(dialog.result(), int(QDialog::Rejected));

    // With nothing typed, playlist mode keeps the dialog open, while folder mode accepts an empty
    // name in savePlaylistStep().
    DSavePls empty(nullptr, false);
    empty.show();
    empty.findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
    QVERIFY(empty.isVisible());
}

// The constructor's flag alone chooses the wording, so the two dialogs are compared without being
// shown.
void TestPlaylistFiles::folderModeTexts()
{
    DSavePls playlist(nullptr, false);
    QCOMPARE(playlist.windowTitle(), QStringLiteral("Save Playlist"));
    QCOMPARE(playlist.size(), QSize(249, 103));
    DSavePls folder(nullptr, true);
    QCOMPARE(folder.windowTitle(), QStringLiteral("Create new Folder"));
    QCOMPARE(folder.findChild<QLabel *>(QStringLiteral("label"))->text(), QStringLiteral("Name for the new folder:"));
}

void TestPlaylistFiles::fileDialogStep_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("inPlaylists");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("folder");

    QTest::newRow("suffix added") << "List" << true << "List.m3u" << "List" << "/";
    // "List.M3U" does not count as having the suffix, so ".m3u" is added behind it, and the name
    // loses just that last part.
    QTest::newRow("suffix compared with case") << "List.M3U" << true << "List.M3U.m3u" << "List.M3U" << "/";
    QTest::newRow("sub folder") << "Sets/List.m3u" << true << "Sets/List.m3u" << "List" << "Sets/";
    // Outside the playlists folder the reported folder is empty, which sets it apart from "/" for
    // the top of the playlists folder.
    QTest::newRow("outside the playlists") << "List" << false << "List.m3u" << "List" << "";
}

void TestPlaylistFiles::fileDialogStep()
{
    QFETCH(QString, typed);
    QFETCH(bool, inPlaylists);
    QFETCH(QString, file);
    QFETCH(QString, name);
    QFETCH(QString, folder);
    const QString base = inPlaylists ? fixture->playlists() : fixture->folder() + QStringLiteral("/elsewhere");
    // mkpath() also creates "elsewhere" on the way to Sets, so the dialog is pointed at a folder
    // that exists.
    QDir().mkpath(base + QStringLiteral("/Sets"));
    const QStringList tracks{QStringLiteral("/m/a.mp3")};
    DSavePls2 dialog(nullptr, false);
    dialog.trackList = &tracks;
    dialog.setDirectory(base);
    dialog.selectFile(base + QLatin1Char('/') + typed);

    // The target is new in each of these rows, so no overwrite question is expected and no
    // ModalAnswer stands ready for one.
    QVERIFY(dialog.save());
    QCOMPARE(dialog.playlistFile, base + QLatin1Char('/') + file);
    QCOMPARE(dialog.playlistName, name);
    QCOMPARE(dialog.playlistFolder, folder);
    QCOMPARE(contents(dialog.playlistFile), QByteArray("/m/a.mp3\n"));
}

void TestPlaylistFiles::fileDialogDeclinedOverwriteRejects()
{
    const QString file = fixture->playlists() + QStringLiteral("/List.m3u");
    Fixture::writeFile(file, "old\n");
    DSavePls2 dialog(nullptr, false);
    // The handler below finds the dialog as a QFileDialog widget and drives it from inside, which
    // a native dialog would not allow.
    QVERIFY(dialog.testOption(QFileDialog::DontUseNativeDialog));
    int questions = 0;
    // Two modals follow one another, first the file dialog and then the question. False is
    // returned until the question has been answered.
    const ModalAnswer answer([&](QWidget *modal) {
        if (auto *files = qobject_cast<QFileDialog *>(modal)) {
            ModalAnswer::chooseFile(files, file);
            // accept() is protected in QFileDialog but public in QDialog. The cast makes the call
            // legal, and being virtual it still runs the override.
            static_cast<QDialog *>(files)->accept();
            return false;
        }
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            ++questions;
            box->button(QMessageBox::No)->click();
            return true;
        }
        return false;
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    // A save dialog in Qt can ask about overwriting by itself; a count of one shows that the user
    // is not asked twice.
    QCOMPARE(questions, 1);
    QCOMPARE(contents(file), QByteArray("old\n"));
}

// '"', '/' and '\' leave names; an earlier save of the same list is replaced
// without a question.
void TestPlaylistFiles::writersNameTheFileAfterTheList()
{
    const int a = Fixture::addTrack(QStringLiteral("/m/Swing/a.mp3"));
    const int b = Fixture::addTrack(QStringLiteral("/m/Swing/b.mp3"));
    // The double quote is legal in a table name only when quoted, hence quotedTableName(); in the
    // file name it is dropped, giving coll_Evening.m3u.
    const QString collection = QStringLiteral("coll_Eve\"ning");
    TestLibrary::run(QStringLiteral("CREATE TABLE %1 (id integer primary key, filepath varchar(255), diridx integer, "
                                    "title varchar(255))").arg(quotedTableName(collection)));
    // b goes in before a, so a file sorted by path would differ from one in row order.
    for (const char *path : {"/m/Swing/b.mp3", "/m/Swing/a.mp3"})
        TestLibrary::run(QStringLiteral("INSERT INTO %1 (filepath) VALUES (?)").arg(quotedTableName(collection)),
                         {QString::fromLatin1(path)});
    TestLibrary::run(QStringLiteral("CREATE TABLE history_20_09_17 (id integer primary key, playid integer)"));
    // The history holds track ids, which the writer turns into paths. b is played twice and has to
    // appear twice, in playing order.
    for (int id : {b, a, b})
        TestLibrary::run(QStringLiteral("INSERT INTO history_20_09_17 (playid) VALUES (?)"), {id});
    MusicTree *navigator = fixture->start();
    const QString root = fixture->playlists() + QLatin1Char('/');

    Fixture::writeFile(root + QStringLiteral("coll_Evening.m3u"), "earlier\n");
    QVERIFY(navigator->saveCollectionAsPlaylist(collection));
    QCOMPARE(contents(root + QStringLiteral("coll_Evening.m3u")), QByteArray("/m/Swing/b.mp3\n/m/Swing/a.mp3\n"));
    QVERIFY(navigator->saveHistoryAsPlaylist(QStringLiteral("history_20_09_17")));
    QCOMPARE(contents(root + QStringLiteral("history_20_09_17.m3u")),
             QByteArray("/m/Swing/b.mp3\n/m/Swing/a.mp3\n/m/Swing/b.mp3\n"));
    // The slash and the backslash are taken out of the name, not read as folders: Sw/in\g becomes
    // Swing. The tracks come from the library rows under /m/Swing.
    QVERIFY(navigator->saveFolderAsPlaylist(QStringLiteral("Sw/in\\g"), QStringLiteral("/m/Swing")));
    QCOMPARE(contents(root + QStringLiteral("Swing.m3u")), QByteArray("/m/Swing/a.mp3\n/m/Swing/b.mp3\n"));
    // A folder without tracks still succeeds and leaves an empty file, not a missing one.
    QVERIFY(navigator->saveFolderAsPlaylist(QStringLiteral("Empty"), QStringLiteral("/m/None")));
    QCOMPARE(contents(root + QStringLiteral("Empty.m3u")), QByteArray());
}

void TestPlaylistFiles::registeredPlaylistIsReplacedOnlyOnYes()
{
    Fixture::addTrack(QStringLiteral("/m/Swing/a.mp3"));
    const QString file = fixture->playlists() + QStringLiteral("/Swing.m3u");
    Fixture::writeFile(file, "hand made\n");
    // This row makes the difference: a file the playlists table knows is asked about, while
    // writersNameTheFileAfterTheList() replaces an unregistered one silently.
    TestLibrary::run(QStringLiteral("INSERT INTO playlists (name, filepath) VALUES ('Swing', ?)"), {file});
    MusicTree *navigator = fixture->start();
    {
        // Scoped so that the No is gone before the Yes is set up.
        const ModalAnswer answer(QMessageBox::No);
        QVERIFY(!navigator->saveFolderAsPlaylist(QStringLiteral("Swing"), QStringLiteral("/m/Swing")));
        QCOMPARE(answer.text, QStringLiteral("Playlist exist - Overwrite?"));
        QCOMPARE(contents(file), QByteArray("hand made\n"));
    }
    const ModalAnswer answer(QMessageBox::Yes);
    QVERIFY(navigator->saveFolderAsPlaylist(QStringLiteral("Swing"), QStringLiteral("/m/Swing")));
    QCOMPARE(contents(file), QByteArray("/m/Swing/a.mp3\n"));
}

// Header and comment lines are skipped, blanks trimmed, '\' read as '/';
// a file the library lacks, a missing file and a line that differs only in
// letter case are left out.
void TestPlaylistFiles::queuedPlaylistHoldsItsKnownFiles()
{
    const QString music = fixture->folder() + QStringLiteral("/music");
    const QString a = music + QStringLiteral("/a.mp3");
    const QString b = music + QStringLiteral("/b.mp3");
    const QString stranger = music + QStringLiteral("/stranger.mp3");
    // All three exist on disk, but stranger gets no track row, and that alone keeps it out of the
    // result.
    for (const QString &path : {a, b, stranger})
        Fixture::writeFile(path, "x");
    const int aId = Fixture::addTrack(a);
    // The title is emptied so that the file's base name has to stand in for it, "a" for a.mp3.
    TestLibrary::run(QStringLiteral("UPDATE tracks SET title='', artist='Art', songlen=185, genre='Swing', "
                                    "replaygain=-6 WHERE id=?"), {aId});
    Fixture::addTrack(b);
    // The opposite case to stranger: a track row without a file on disk.
    Fixture::addTrack(music + QStringLiteral("/gone.mp3"));
    const QString playlist = fixture->playlists() + QStringLiteral("/Evening.m3u");
    // Four file lines besides the two good ones would be wrong to expect: of a, stranger, the
    // upper-case B.MP3, gone and b, just a and b remain. The path is copied before replace(),
    // which changes the string in place.
    Fixture::writeFile(playlist, "#EXTM3U\n#EXTINF:123,Artist - Title\n  " + QString(a).replace('/', '\\').toUtf8()
                                     + "  \n\n" + stranger.toUtf8() + "\n" + music.toUpper().toUtf8() + "/B.MP3\n"
                                     + music.toUtf8() + "/gone.mp3\n" + b.toUtf8() + "\n");
    TestLibrary::run(QStringLiteral("INSERT INTO playlists (name, filepath) VALUES ('Evening', ?)"), {playlist});
    const int playlistId = TestLibrary::scalar(QStringLiteral("SELECT max(id) FROM playlists")).toInt();
    MusicTree *navigator = fixture->start();
    // The item belongs to no tree; the playlist id in its Qt::UserRole data is all that the test
    // gives it.
    QTreeWidgetItem item;
    item.setData(0, Qt::UserRole, playlistId);

    QByteArray out;
    QCOMPARE(navigator->queuePlaylist(&item, out), 2);
    const MusicInfoPayload payload = MusicInfoPayload::fromBytes(out);
    QCOMPARE(payload.source(), navigator);
    QCOMPARE(payload.entries.size(), 2);
    const TrackItem first = payload.entries[0].track;
    QCOMPARE(first.title, QStringLiteral("a"));
    QCOMPARE(first.artist, QStringLiteral("Art"));
    QCOMPARE(first.filePath, a);
    // The length travels as text in plain seconds, "185" and not "3:05".
    QCOMPARE(first.length, QStringLiteral("185"));
    QCOMPARE(first.genre, QStringLiteral("Swing"));
    QCOMPARE(first.trackId, aId);
    QCOMPARE(first.gain, 0);
    QCOMPARE(payload.entries[1].track.filePath, b);

    // One past the highest id names no playlist, so nothing is queued and the count is 0.
    item.setData(0, Qt::UserRole, playlistId + 1);
    QCOMPARE(navigator->queuePlaylist(&item, out), 0);
}

// The test class is declared in a .cpp file, so its moc output has to be included below, after the
// class.
QTEST_MAIN(TestPlaylistFiles)
#include "tst_playlistfiles.moc"
