/*
 * These tests run imports on real files in a temporary library and compare the result with the
 * database. An import leaves three traces that must agree: rows in tracks, one table per import
 * whose rows number the folders, and the imported, skipped and failed counts kept by DbAccess. A
 * track's diridx points to a dirid in the import table, and an import table left without rows is
 * queued in deldelay and dropped at the next open(). init() gives each test a new library and the
 * same settings. Tests that meet a modal dialog set up a ModalAnswer first, because the import
 * call blocks while the dialog is open.
 */
#include "importcheck.h"
#include "testlibrary.h"

#include "frame/globals.h"
#include "audiofixtures.h"
#include "modalanswer.h"
#include "library/dbaccess.h"
#include "library/importprogress.h"
#include "library/librarytables.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlRecord>
#include <QTest>
#include <QTimer>

#include <unistd.h>

using namespace ImportCheck;

class TestImport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup() { library.reset(); }
    void treeImportRecordsFoldersAndTracks();
    void reimportSkipsAndQueuesTheEmptyTable();
    void filesFromTwoFoldersShareOneImport();
    void flatImportTakesOnlyTheFolder();
    void trackExistsComparesExactly_data();
    void trackExistsComparesExactly();
    void namesDifferingInCaseAreTwoTracks();
    void importsInOneMillisecondGetTheirOwnTables();
    void folderReachedThroughALinkKeepsItsRows();
    void escapeStopsTheImportWithoutFreezing();
    void failedInsertIsReported();
    void unreadableFileIsAddedAsUnreadable();
    void undecodableNamesAreListedAndCounted_data();
    void undecodableNamesAreListedAndCounted();
    void lockedLibraryRefusesAddMusic();
    void addMusicImportsTheShownFolder();

private:
    void buildTree(const QString &root);
    std::unique_ptr<TestLibrary> library;
    // The folder to import, as a path only: init() does not create it, and each test puts in the
    // files it needs.
    QString root;
    // The audio and video files made by buildTree(): four directly in the root, three in sub and
    // one in deep/deeper. cover.jpg and song.fla are not among them, so a new fixture with a known
    // suffix changes this number.
    static constexpr int filesInTree = 8;
};

void TestImport::init()
{
    // The old library has to go first. The assignment below builds the new object before it
    // destroys the old one, so without this reset two would exist at the same time.
    library.reset();
    library = std::make_unique<TestLibrary>();
    QVERIFY(library->open());
    root = library->folder() + QStringLiteral("/music");
    // Both settings are put back for each test, since some tests turn off the sub-folders or lock
    // the library.
    dbAccess->setIncludeSubdirs(true);
    editEnabled = true;
}

// music/ tango.mp3 Song.MP3 broken.mp3 clip.mp4 cover.jpg song.fla
// music/sub/ damaged.mp3 (cut, with garbage in its middle)
// music/sub/ vals.flac milonga.ogg
// music/deep/deeper/ cortina.wav       music/empty/
void TestImport::buildTree(const QString &root)
{
    QVERIFY(copyFixture(QStringLiteral("tango.mp3"), root + QStringLiteral("/tango.mp3")));
    QVERIFY(copyFixture(QStringLiteral("tango.mp3"), root + QStringLiteral("/Song.MP3")));
    // Plain text under a known suffix: the file is picked by its name and imported, although no
    // tags can be read from it. song.fla below is the reverse, real audio under a suffix that is
    // not accepted.
    QVERIFY(writeFile(root + QStringLiteral("/broken.mp3"), QByteArray("no audio in here\n").repeated(100)));
    QVERIFY(writeFile(root + QStringLiteral("/clip.mp4"), QByteArray("no video either\n").repeated(100)));
    QVERIFY(writeFile(root + QStringLiteral("/cover.jpg"), QByteArray("jpeg")));
    QVERIFY(copyFixture(QStringLiteral("vals.flac"), root + QStringLiteral("/song.fla")));
    QVERIFY(copyFixture(QStringLiteral("vals.flac"), root + QStringLiteral("/sub/vals.flac")));
    QVERIFY(copyFixture(QStringLiteral("milonga.ogg"), root + QStringLiteral("/sub/milonga.ogg")));
    QVERIFY(copyFixture(AudioFixtures::damagedMp3, root + QStringLiteral("/sub/damaged.mp3")));
    QVERIFY(copyFixture(QStringLiteral("cortina.wav"), root + QStringLiteral("/deep/deeper/cortina.wav")));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/empty")));
}

void TestImport::treeImportRecordsFoldersAndTracks()
{
    buildTree(root);
    QSignalSpy genresChanged(dbAccess, &DbAccess::signal_dbchanged);
    // With true as the second argument the import runs without the progress dialog and is complete
    // when the call returns, so the results can be checked at once.
    dbAccess->importPaths({root}, true);

    QCOMPARE(dbAccess->importedCount(), filesInTree);
    QCOMPARE(dbAccess->skippedCount(), 0);
    QCOMPARE(trackCount(), filesInTree);
    QVERIFY(trackByFile(root + QStringLiteral("/cover.jpg")).isEmpty());
    QVERIFY(trackByFile(root + QStringLiteral("/song.fla")).isEmpty());

    const QStringList tables = importTables();
    QCOMPARE(tables.size(), 1);
    // The folder numbers of an import start at the number derived from its table name. The
    // imported folder gets that number itself, and -1 as its parent.
    const int base = importBaseNumber(tables.first());
    const QMap<QString, ImportRow> rows = importRows(tables.first());
    QCOMPARE(rows.keys(), QStringList({root, root + QStringLiteral("/deep/deeper"), root + QStringLiteral("/sub")}));
    QCOMPARE(rows.value(root).dirId, base);
    QCOMPARE(rows.value(root).parentDirId, -1);
    QCOMPARE(rows.value(root + QStringLiteral("/sub")).parentDirId, base);
    // "deep" holds no audio: no row of its own, but its number is the parent.
    const ImportRow deeper = rows.value(root + QStringLiteral("/deep/deeper"));
    // The tree has five folders: the root, sub, deep, deeper and empty. They use the numbers base
    // to base + 4 in an order this test leaves open, so "deep" may have any of them except base.
    QVERIFY(deeper.parentDirId > base && deeper.parentDirId <= base + 4);
    for (const ImportRow &row : rows)
        QVERIFY(row.dirId != deeper.parentDirId);

    const QSqlRecord tango = trackByFile(root + QStringLiteral("/tango.mp3"));
    QCOMPARE(tango.value(QStringLiteral("title")).toString(), QStringLiteral("Poema"));
    QCOMPARE(tango.value(QStringLiteral("genre")).toString(), QStringLiteral("Tango"));
    QCOMPARE(tango.value(QStringLiteral("playcount")).toInt(), 0);
    QCOMPARE(tango.value(QStringLiteral("diridx")).toInt(), base);
    QCOMPARE(tango.value(QStringLiteral("path")).toString(), root);
    QCOMPARE(tango.value(QStringLiteral("flags")).toInt(), 0);
    QVERIFY(!trackByFile(root + QStringLiteral("/Song.MP3")).isEmpty());
    // The track's diridx must equal the dirid of its own folder's row, which is how a track is
    // found again from the import table.
    QCOMPARE(trackByFile(root + QStringLiteral("/sub/vals.flac")).value(QStringLiteral("diridx")).toInt(),
             rows.value(root + QStringLiteral("/sub")).dirId);
    QCOMPARE(trackByFile(root + QStringLiteral("/deep/deeper/cortina.wav")).value(QStringLiteral("diridx")).toInt(),
             deeper.dirId);

    // A file without readable tags still becomes a track: the title is the file name without its
    // suffix, playcount is -1, and artist and genre are NULL rather than empty. The NULL genre
    // keeps it out of the " NOT SET" count below.
    const QSqlRecord broken = trackByFile(root + QStringLiteral("/broken.mp3"));
    QCOMPARE(broken.value(QStringLiteral("title")).toString(), QStringLiteral("broken"));
    QCOMPARE(broken.value(QStringLiteral("playcount")).toInt(), -1);
    QVERIFY(broken.isNull(QStringLiteral("artist")));
    QVERIFY(broken.isNull(QStringLiteral("genre")));
    QVERIFY(!trackByFile(root + QStringLiteral("/sub/damaged.mp3")).isEmpty());
    const QSqlRecord clip = trackByFile(root + QStringLiteral("/clip.mp4"));
    QCOMPARE(clip.value(QStringLiteral("flags")).toInt(), 2);

    // The WAV carries no tag: no genre, counted as " NOT SET", first.
    const QSqlRecord cortina = trackByFile(root + QStringLiteral("/deep/deeper/cortina.wav"));
    QVERIFY(!cortina.isNull(QStringLiteral("genre")));
    QCOMPARE(cortina.value(QStringLiteral("genre")).toString(), QString());
    // One reload for the whole import, not one for each track.
    QCOMPARE(genresChanged.count(), 1);
    QCOMPARE(dbAccess->genres.value(0), QStringLiteral(" NOT SET"));
    QCOMPARE(dbAccess->genreCounts.value(QStringLiteral(" NOT SET")), 1);
    QVERIFY(dbAccess->genres.contains(QStringLiteral("Tango")));
    QVERIFY(dbAccess->genres.contains(QStringLiteral("Milonga")));
    QVERIFY(dbAccess->importDone());
}

void TestImport::reimportSkipsAndQueuesTheEmptyTable()
{
    buildTree(root);
    dbAccess->importPaths({root}, true);
    // The tables known so far are kept, so that importTables(first) below returns just the table
    // made by the second import.
    const QStringList first = importTables();
    dbAccess->importPaths({root}, true);

    QCOMPARE(dbAccess->importedCount(), 0);
    QCOMPARE(dbAccess->skippedCount(), filesInTree);
    const QStringList second = importTables(first);
    QCOMPARE(second.size(), 1);
    // All eight files are skipped, so the second import writes no folder rows and its table is
    // queued for deletion. The table is not dropped right away; that is left to the next open().
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT deltablename FROM deldelay")).toString(), second.first());

    // Opening the library again drops the queued table and must leave the first one alone, with
    // its three rows for the root, sub and deep/deeper.
    QVERIFY(library->open());
    QCOMPARE(importTables(), first);
    QCOMPARE(importRows(first.first()).size(), 3);
}

void TestImport::filesFromTwoFoldersShareOneImport()
{
    // The folder of the first file, a, gives the import its single row. The file from b gets the
    // same diridx, so its track points to a row that names another folder; its own path stays in
    // filepath.
    const QStringList files = {root + QStringLiteral("/a/x.mp3"), root + QStringLiteral("/b/y.ogg"),
                               root + QStringLiteral("/a/z.flac")};
    QVERIFY(copyFixture(QStringLiteral("tango.mp3"), files.at(0)));
    QVERIFY(copyFixture(QStringLiteral("milonga.ogg"), files.at(1)));
    QVERIFY(copyFixture(QStringLiteral("vals.flac"), files.at(2)));
    dbAccess->importPaths(files, true);

    QCOMPARE(dbAccess->importedCount(), 3);
    const QStringList tables = importTables();
    QCOMPARE(tables.size(), 1);
    const int base = importBaseNumber(tables.first());
    const QMap<QString, ImportRow> rows = importRows(tables.first());
    QCOMPARE(rows.keys(), QStringList{root + QStringLiteral("/a")});
    QCOMPARE(rows.first().dirId, base);
    QCOMPARE(rows.first().parentDirId, -1);
    for (const QString &file : files)
        QCOMPARE(trackByFile(file).value(QStringLiteral("diridx")).toInt(), base);
}

void TestImport::flatImportTakesOnlyTheFolder()
{
    buildTree(root);
    dbAccess->setIncludeSubdirs(false);
    dbAccess->importPaths({root}, true);
    // The four are tango.mp3, Song.MP3, broken.mp3 and clip.mp4. The sub-folders get neither
    // tracks nor rows.
    QCOMPARE(dbAccess->importedCount(), 4);
    QVERIFY(trackByFile(root + QStringLiteral("/sub/vals.flac")).isEmpty());
    QCOMPARE(importRows(importTables().first()).keys(), QStringList{root});
}

void TestImport::trackExistsComparesExactly_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("exists");
    QTest::newRow("same") << "/music/a.mp3" << "/music/a.mp3" << true;
    QTest::newRow("ASCII case") << "/music/a.mp3" << "/Music/A.MP3" << false;
    QTest::newRow("other file") << "/music/a.mp3" << "/music/b.mp3" << false;
    // The accented letter is tested apart from the ASCII ones, because SQLite's built-in case
    // folding covers ASCII only and a comparison could treat the two kinds differently.
    QTest::newRow("non-ASCII case") << "/música/á.mp3" << "/música/Á.mp3" << false;
    // A quote would end a string literal if the path were pasted into the SQL text, so this row
    // fails unless the path is bound or escaped.
    QTest::newRow("quote in name") << "/music/d'arienzo.mp3" << "/music/d'arienzo.mp3" << true;
    QTest::newRow("quote, other case") << "/music/d'arienzo.mp3" << "/music/D'Arienzo.mp3" << false;
}

void TestImport::trackExistsComparesExactly()
{
    QFETCH(QString, stored);
    QFETCH(QString, asked);
    QFETCH(bool, exists);
    // Only filepath is set and no such file exists on disk, so the answer has to come from
    // comparing the stored text.
    TestLibrary::run(QStringLiteral("INSERT INTO tracks (filepath) VALUES (?)"), {stored});
    QCOMPARE(dbAccess->trackExists(asked), exists);
}

// Two files whose names differ only in case are two tracks, and importing
// them again skips both.
void TestImport::namesDifferingInCaseAreTwoTracks()
{
    // Different recordings are used so that the title shows which file a row came from. Both names
    // must be able to exist side by side, so the test needs a file system that tells case apart.
    QVERIFY(copyFixture(QStringLiteral("tango.mp3"), root + QStringLiteral("/Song.mp3")));
    QVERIFY(copyFixture(QStringLiteral("vals.flac"), root + QStringLiteral("/song.mp3")));
    dbAccess->importPaths({root}, true);
    QCOMPARE(dbAccess->importedCount(), 2);
    QCOMPARE(trackByFile(root + QStringLiteral("/Song.mp3")).value(QStringLiteral("title")).toString(),
             QStringLiteral("Poema"));
    QVERIFY(!trackByFile(root + QStringLiteral("/song.mp3")).isEmpty());

    dbAccess->importPaths({root}, true);
    QCOMPARE(dbAccess->importedCount(), 0);
    QCOMPARE(dbAccess->skippedCount(), 2);
}

void TestImport::importsInOneMillisecondGetTheirOwnTables()
{
    // The stamps of the next moments are taken already: every import must
    // move past them, and past the one before it, without touching them.
    QStringList occupied;
    const QDateTime now = QDateTime::currentDateTime();
    for (int ms = 0; ms < 300; ++ms) {
        const QString table = importTableName(importStamp(now.addMSecs(ms)));
        TestLibrary::run(QStringLiteral("CREATE TABLE %1 (id integer primary key,dirid integer,pdirid integer,"
                                        "name text)").arg(quotedTableName(table)));
        // One row in each occupied table makes a later change visible: the check below still
        // expects exactly one.
        TestLibrary::run(QStringLiteral("INSERT INTO %1 (dirid,pdirid,name) VALUES (0,-1,'x')")
                             .arg(quotedTableName(table)));
        occupied << table;
    }
    QVERIFY(writeFile(root + QStringLiteral("/nothing/cover.jpg"), "jpeg"));
    QVERIFY(copyFixture(QStringLiteral("tango.mp3"), root + QStringLiteral("/tangos/tango.mp3")));
    // Two folders make two imports, each with its own table, unlike separate files, which share
    // one. "nothing" holds no audio, so its table stays empty and is queued, while the one for
    // "tangos" is kept.
    dbAccess->importPaths({root + QStringLiteral("/nothing"), root + QStringLiteral("/tangos")}, true);

    const QStringList created = importTables(occupied);
    QCOMPARE(created.size(), 2);
    for (const QString &table : occupied)
        QCOMPARE(importRows(table).size(), 1);
    const QString queued = TestLibrary::scalar(QStringLiteral("SELECT deltablename FROM deldelay")).toString();
    QVERIFY(created.contains(queued));
    // created holds two names in no assumed order, so the kept table is the one that is not
    // queued: index 1 if the queued one is at 0, otherwise index 0.
    const QString kept = created.at(created.indexOf(queued) == 0 ? 1 : 0);
    QCOMPARE(importRows(kept).keys(), QStringList{root + QStringLiteral("/tangos")});

    QVERIFY(library->open());
    QVERIFY(importTables().contains(kept));
    QVERIFY(!importTables().contains(queued));
}

void TestImport::folderReachedThroughALinkKeepsItsRows()
{
    const QString real = library->folder() + QStringLiteral("/disk/Music");
    QVERIFY(copyFixture(QStringLiteral("tango.mp3"), real + QStringLiteral("/tango.mp3")));
    QVERIFY(copyFixture(QStringLiteral("vals.flac"), real + QStringLiteral("/Vals/vals.flac")));
    const QString link = library->folder() + QStringLiteral("/Music");
    // The import is given the link, and the stored paths must keep it. If it were resolved to
    // disk/Music, the rows and tracks would no longer begin with the folder that was chosen.
    QVERIFY(QFile::link(real, link));

    dbAccess->importPaths({link}, true);
    QCOMPARE(dbAccess->importedCount(), 2);
    // The rows are read after opening again, so they must also survive the clean-up done there.
    QVERIFY(library->open());

    const QStringList tables = importTables();
    QCOMPARE(tables.size(), 1);
    QCOMPARE(importRows(tables.first()).keys(), QStringList({link, link + QStringLiteral("/Vals")}));
    QCOMPARE(trackByFile(link + QStringLiteral("/tango.mp3")).value(QStringLiteral("path")).toString(), link);
}

void TestImport::escapeStopsTheImportWithoutFreezing()
{
    // Enough files that a worker racing ahead of a starved GUI thread on a
    // loaded machine is still far from the end when Escape arrives.
    constexpr int perFolder = 400;
    QVERIFY(buildManyFiles(root, perFolder));
    bool escaped = false;
    // The callback is asked repeatedly. Returning false leaves the dialog open, and true ends the
    // job. It waits for at least five imported files, so that Escape hits an import that is under
    // way and not one that has yet to begin.
    ModalAnswer escape([&escaped](QWidget *modal) {
        if (!qobject_cast<ImportProgress *>(modal) || dbAccess->importedCount() < 5)
            return false;
        QTest::keyClick(modal, Qt::Key_Escape);
        escaped = true;
        return true;
    });
    // With false the import runs on its own thread behind the progress dialog, and the call
    // returns after that dialog has closed.
    dbAccess->importPaths({root}, false);

    QVERIFY(escaped);
    QVERIFY(dbAccess->importDone());
    // Fewer than 3 * 400 = 1200 imported files shows that the import stopped early. The row count
    // must still match the counter, so a stop may not lose or add a track.
    QVERIFY(dbAccess->importedCount() < 3 * perFolder);
    QCOMPARE(trackCount(), dbAccess->importedCount());
    // The dialog stayed until the import stopped, so the genres were reloaded.
    QCOMPARE(dbAccess->genreCounts.value(QStringLiteral("Milonga")), dbAccess->importedCount());
}

void TestImport::failedInsertIsReported()
{
    buildTree(root);
    // The trigger makes just these two inserts fail. LIKE ignores ASCII case in SQLite, so
    // '%/song.mp3' matches Song.MP3 as well.
    TestLibrary::run(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON tracks WHEN NEW.filepath LIKE '%/tango.mp3' "
                                    "OR NEW.filepath LIKE '%/song.mp3' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    ModalAnswer answer(QMessageBox::Ok);
    dbAccess->importPaths({root}, true);

    // 8 - 2 = 6: a refused insert is not counted as imported and does not stop the files after it.
    // The message has to name both refused files.
    QCOMPARE(dbAccess->importedCount(), filesInTree - 2);
    QVERIFY(answer.text.contains(root + QStringLiteral("/tango.mp3")));
    QVERIFY(answer.text.contains(root + QStringLiteral("/Song.MP3")));
}

void TestImport::unreadableFileIsAddedAsUnreadable()
{
    if (geteuid() == 0)
        QSKIP("file permissions do not bind the superuser");
    const QString file = root + QStringLiteral("/locked away.mp3");
    QVERIFY(copyFixture(QStringLiteral("tango.mp3"), file));
    // The file keeps its name and can be listed, but its contents cannot be opened. It is treated
    // like broken.mp3 in the tree: added with the file name as title and playcount -1.
    QVERIFY(QFile::setPermissions(file, QFileDevice::Permissions()));
    dbAccess->importPaths({root}, true);
    QCOMPARE(dbAccess->importedCount(), 1);
    const QSqlRecord track = trackByFile(file);
    QCOMPARE(track.value(QStringLiteral("title")).toString(), QStringLiteral("locked away"));
    QCOMPARE(track.value(QStringLiteral("playcount")).toInt(), -1);
}

namespace {

// Gives the file or folder `path` the last name `name`, bytes that need not
// be valid UTF-8 (Qt cannot name such a path, so the rename is the system's).
bool giveRawName(const QString &path, const QByteArray &name)
{
    const QByteArray from = QFile::encodeName(path);
    const QByteArray to = from.left(from.lastIndexOf('/') + 1) + name;
    return ::rename(from.constData(), to.constData()) == 0;
}

} // namespace

void TestImport::undecodableNamesAreListedAndCounted_data()
{
    QTest::addColumn<bool>("subfolders");
    QTest::addColumn<bool>("onThread");           // with the progress dialog
    QTest::addColumn<QStringList>("unreadable");  // below the imported folder, as Qt shows them
    // The expected names go through the same decoding that Qt applies to names read from disk, so
    // they match the listed ones however the invalid byte is shown.
    const QString cafe = QFile::decodeName("caf\xe9");
    const QString ete = QFile::decodeName("\xe9t\xe9.mp3");
    const QStringList all{"/" + ete, "/" + cafe + "/b.mp3", "/" + cafe + "/deeper/c.mp3",
                          "/ok/" + QFile::decodeName("d\xe9.mp3")};
    QTest::newRow("with sub-folders") << true << false << all;
    QTest::newRow("with sub-folders, on the import thread") << true << true << all;
    QTest::newRow("the folder alone") << false << false << QStringList{"/" + ete};
}

// music/ tango.mp3 \xe9t\xe9.mp3   music/caf\xe9/ b.mp3 cover.jpg
// music/caf\xe9/deeper/ c.mp3      music/ok/ d\xe9.mp3
// Every audio file found is imported, skipped as there, or listed as not
// added, on the first import and on the next.
void TestImport::undecodableNamesAreListedAndCounted()
{
    QFETCH(bool, subfolders);
    QFETCH(bool, onThread);
    QFETCH(QStringList, unreadable);
    // The files are made under plain names first and renamed afterwards. Once cafe has its raw
    // name, Qt can no longer reach anything inside it, so cover.jpg has to be written before that
    // step too.
    for (const char *file : {"/tango.mp3", "/ete.mp3", "/cafe/b.mp3", "/cafe/deeper/c.mp3", "/ok/de.mp3"})
        QVERIFY(copyFixture(QStringLiteral("tango.mp3"), root + QLatin1String(file)));
    QVERIFY(writeFile(root + QStringLiteral("/cafe/cover.jpg"), "jpeg"));
    QVERIFY(giveRawName(root + QStringLiteral("/ete.mp3"), "\xe9t\xe9.mp3"));
    QVERIFY(giveRawName(root + QStringLiteral("/ok/de.mp3"), "d\xe9.mp3"));
    QVERIFY(giveRawName(root + QStringLiteral("/cafe"), "caf\xe9"));
    QStringList expected;
    for (const QString &file : std::as_const(unreadable))
        expected << root + file;
    expected.sort();
    // The extra one is tango.mp3, the only audio file with a readable path: 4 + 1 = 5 with
    // sub-folders, 1 + 1 = 2 without. cover.jpg is not audio and must not appear in the list.
    const int found = int(expected.size()) + 1;
    dbAccess->setIncludeSubdirs(subfolders);

    for (int run = 0; run < 2; ++run) {
        QString warning;
        // Two kinds of dialog can appear in one run, the progress dialog and the warning. The
        // callback serves both and returns false each time, so that it stays active for the next
        // one.
        ModalAnswer answer([&warning](QWidget *modal) {
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                warning = box->text();
                box->button(QMessageBox::Ok)->click();
            }
            pressFinishWhenEnabled(modal);
            return false;
        });
        dbAccess->importPaths({root}, !onThread);
        QStringList failed = dbAccess->importer().failedFiles();
        failed.sort();
        QCOMPARE(failed, expected);
        QCOMPARE(dbAccess->importedCount() + dbAccess->skippedCount() + failed.size(), found);
        // The first run imports tango.mp3 and the second skips it. With sub-folders the sum is 1 +
        // 0 + 4 and then 0 + 1 + 4, both 5, so the unreadable files must be listed again on the
        // second run.
        QCOMPARE(dbAccess->importedCount(), run == 0 ? 1 : 0);
        for (const QString &file : std::as_const(expected))
            QVERIFY2(warning.contains(file), qPrintable(warning));
    }
    QCOMPARE(trackCount(), 1);
}

void TestImport::lockedLibraryRefusesAddMusic()
{
    editEnabled = false;
    // The refusal is a message box that blocks addMusic() until it is answered, so the answer has
    // to be ready before the call.
    ModalAnswer answer(QMessageBox::Ok);
    QString folder;
    QVERIFY(!dbAccess->addMusic(folder));
    QCOMPARE(answer.title, QStringLiteral("DataBase is locked"));
    QCOMPARE(trackCount(), 0);
}

void TestImport::addMusicImportsTheShownFolder()
{
    buildTree(root);
    // One callback serves both dialogs of addMusic(): it chooses root in the file dialog and later
    // finishes the progress dialog.
    ModalAnswer chooseThenFinish([this](QWidget *modal) { return chooseFolderThenFinish(modal, root); });
    QString folder;
    QVERIFY(dbAccess->addMusic(folder));
    // addMusic() hands the chosen folder back through its argument, which was empty before the
    // call.
    QCOMPARE(folder, root);
    QVERIFY(dbAccess->includeSubdirs());
    QCOMPARE(dbAccess->importedCount(), filesInTree);
    QCOMPARE(trackCount(), filesInTree);
}

QTEST_MAIN(TestImport)
#include "tst_import.moc"
