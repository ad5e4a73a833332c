/*
 * Checks that stored paths follow a music folder which now lies on another volume. Folders A, B, C
 * and so on inside one temporary directory stand for the volumes, and a drive layout built from
 * them takes the place of the machine's own. A test fills a fresh library with rows, makes the
 * folders or files that should be found, sets the layout, runs the relocation and compares whole
 * columns with the expected paths. The relocation of import roots is reached both by opening the
 * library and by a direct call. Collection files have their own call, which also rewrites the list
 * handed to it.
 */
#include "libraryrows.h"
#include "modalanswer.h"
#include "testlibrary.h"

#include "frame/globals.h"
#include "library/dbaccess.h"
#include "library/drivelayout.h"
#include "library/librarytables.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// A folder name with everything a statement or a pattern could trip over.
const QString oddName = QStringLiteral("Mú sic 'n' \"live\" 100%_x [2]");
const QString rockCollection = QStringLiteral("Rock 'n' Roll \"live\" [2]");

// Counts the files it is asked about, in order.
class SpyLayout : public DriveLayout
{
public:
    using DriveLayout::DriveLayout;
    // The layout calls this through a const interface, which is why the list it fills has to be
    // mutable.
    bool isFile(const QString &path) const override
    {
        // Noted before the real check, so a path that does not exist is listed too. The order of
        // the list is the order of the search.
        probes << path;
        return DriveLayout::isFile(path);
    }
    mutable QStringList probes;
};

} // namespace

// Qt Test runs init() and cleanup() around each test, and for a slot with a "_data" partner around
// each of its rows, so no row sees the library or the folders of the one before.
class TestRelocation : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pathsSplitAtTheirVolume_data();
    void pathsSplitAtTheirVolume();
    void machineVolumesLeaveOutSystemFolders();
    void movedImportFollowsItsFolderAtStart();
    void importsThatStay_data();
    void importsThatStay();
    void failedRelocationChangesNothing();
    void missingCollectionFilesTryTheLastFindFirst();
    void collectionFilesFoundNowhere_data();
    void collectionFilesFoundNowhere();

private:
    QString at(const QString &relative) const { return drives.filePath(relative); }
    // QVERIFY in a helper leaves only the helper. The failure is recorded, but the calling test
    // runs on.
    void makeFolder(const QString &relative) const { QVERIFY(QDir().mkpath(at(relative))); }
    void makeFile(const QString &relative) const;
    QStringList atAll(const QStringList &relative) const;
    // "@B/x" is x on drive B; other paths stay as they are.
    QStringList inDrives(const QStringList &paths) const;
    // The roots are given relative to the temporary directory, and their order is the order in
    // which volumes are tried.
    std::shared_ptr<SpyLayout> layout(const QStringList &roots) const;

    std::unique_ptr<TestLibrary> library;
    // One directory serves the whole run; cleanup() empties it between tests.
    QTemporaryDir drives;
};

void TestRelocation::init()
{
    library = std::make_unique<TestLibrary>();
    QVERIFY(library->open());
    // The flag is a global, so it is set here instead of relying on what another test left.
    editEnabled = true;
}

void TestRelocation::cleanup()
{
    library.reset();
    // This deletes the directory itself along with its content. The tests rely on its path, so it
    // is made again under the same name.
    QDir(drives.path()).removeRecursively();
    QVERIFY(QDir().mkpath(drives.path()));
}

void TestRelocation::makeFile(const QString &relative) const
{
    // Drops the last part of the path: "B/x/1.mp3" gives "B/x". A bare name such as "F" gives an
    // empty string, which stands for the temporary directory itself.
    makeFolder(relative.section(QLatin1Char('/'), 0, -2));
    QFile file(at(relative));
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// "@B/x" loses its mark and becomes B/x inside the temporary directory. "E:/x" or "/srv/x" has no
// mark and passes unchanged, so one data row can mix both kinds.
QStringList TestRelocation::inDrives(const QStringList &marked) const
{
    QStringList paths;
    for (const QString &path : marked)
        paths << (path.startsWith(QLatin1Char('@')) ? at(path.mid(1)) : path);
    return paths;
}

QStringList TestRelocation::atAll(const QStringList &relative) const
{
    QStringList paths;
    for (const QString &path : relative)
        paths << at(path);
    return paths;
}

std::shared_ptr<SpyLayout> TestRelocation::layout(const QStringList &roots) const
{
    return std::make_shared<SpyLayout>(atAll(roots));
}

void TestRelocation::pathsSplitAtTheirVolume_data()
{
    QTest::addColumn<bool>("withSystemRoot");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("volume");   // "" for none
    QTest::addColumn<QString>("rest");

    // A drive letter counts as a volume although no root in the layout names it. The volume keeps
    // its slash and the rest starts without one.
    QTest::newRow("windows drive") << false << "E:/Music/Latin" << "E:/" << "Music/Latin";
    QTest::newRow("windows drive root") << false << "e:/" << "e:/" << "";
    // Only forward slashes are understood here, so a path with backslashes has no volume.
    QTest::newRow("windows backslashes") << false << "E:\\Music" << "" << "";
    QTest::newRow("below a volume") << false << "@A/" + oddName + "/Latin" << "@A" << oddName + "/Latin";
    QTest::newRow("volume root") << false << "@A" << "@A" << "";
    // The final slash belongs to the rest and survives the split.
    QTest::newRow("final slash") << false << "@A/Music/" << "@A" << "Music/";
    // A2 begins with the text of root A but is no folder below it, so comparing the bare beginning
    // of the text would be wrong.
    QTest::newRow("name that extends a volume's") << false << "@A2/Music" << "" << "";
    // Both A and A/inner are roots and both contain the path; the deeper one has to win.
    QTest::newRow("volume inside a volume") << false << "@A/inner/x" << "@A/inner" << "x";
    // The drive is not among the roots. Its volume is read from the form of the path: the two
    // parts after /media, here "dj" and "USB stick".
    QTest::newRow("removable drive gone") << false << "/media/dj/USB stick/Música 'live'" << "/media/dj/USB stick"
                                          << "Música 'live'";
    QTest::newRow("removable drive of udisks") << false << "/run/media/dj/LABEL/x" << "/run/media/dj/LABEL" << "x";
    // Below /mnt a single part names the volume, unlike /media with its two.
    QTest::newRow("drive under /mnt") << false << "/mnt/data/x/y" << "/mnt/data" << "x/y";
    QTest::newRow("no label") << false << "/media/dj" << "" << "";
    QTest::newRow("on no volume") << false << "/srv/music/x" << "" << "";
    QTest::newRow("relative") << false << "music/x" << "" << "";
    // With "/" among the roots, a path no other volume claims belongs to it. Without that root the
    // same path has none, as the row "on no volume" shows.
    QTest::newRow("system root") << true << "/srv/music/x" << "/" << "srv/music/x";
    QTest::newRow("removable form beats the root") << true << "/media/dj/USB/x" << "/media/dj/USB" << "x";
    QTest::newRow("the root itself") << true << "/" << "/" << "";
}

void TestRelocation::pathsSplitAtTheirVolume()
{
    QFETCH(bool, withSystemRoot);
    QFETCH(QString, path);
    QFETCH(QString, volume);
    QFETCH(QString, rest);

    QStringList roots = inDrives({QStringLiteral("@A"), QStringLiteral("@A/inner")});
    if (withSystemRoot)
        roots << QStringLiteral("/");
    // This local hides the temporary directory of the same name. at() and inDrives() are members
    // and still use the directory.
    const DriveLayout drives(roots);
    const auto split = drives.split(inDrives({path}).first());
    if (volume.isEmpty()) {
        QVERIFY(!split);
        return;
    }
    QVERIFY(split);
    QCOMPARE(split->volume, inDrives({volume}).first());
    QCOMPARE(split->rest, rest);
    // Joining is the way back from a split: rest "Music/Latin" on B gives B/Music/Latin. An empty
    // rest gives the volume itself with no slash added.
    QCOMPARE(DriveLayout::onVolume(at(QStringLiteral("B")), rest),
             rest.isEmpty() ? at(QStringLiteral("B")) : at(QStringLiteral("B/") + rest));
}

void TestRelocation::machineVolumesLeaveOutSystemFolders()
{
    // Built without roots, the layout takes the volumes of the machine the test runs on, so only
    // statements that hold on any Unix system can be checked.
    const DriveLayout machine;
    QVERIFY(!machine.roots().isEmpty());
    for (const QString &root : machine.roots()) {
        for (const char *system : {"/proc", "/sys", "/dev"})
            QVERIFY2(!root.startsWith(QLatin1String(system)), qPrintable(root));
    }
    QVERIFY(machine.isVolumeRoot(QStringLiteral("/")));
    QVERIFY(!machine.isVolumeRoot(drives.path()));
}

void TestRelocation::movedImportFollowsItsFolderAtStart()
{
    using namespace LibraryRows;
    // Nothing is ever made below A, so the import looks as if its drive were gone. Latin2 shares
    // the beginning of its name with Latin but gets no folder on B or C, and therefore must stay.
    const QString latin = QStringLiteral("A/%1/Latin").arg(oddName);
    const QString latin2 = latin + QLatin1Char('2');
    makeFolder(QStringLiteral("B/%1/Latin/Vals").arg(oddName));
    // B and C both hold the folder. B comes first in the layout and must be chosen.
    makeFolder(QStringLiteral("C/%1/Latin").arg(oddName));
    makeFolder(QStringLiteral("B/Tango"));

    // Ids count up from the given one: 100 is the root and 101 its folder Vals. The tracks below
    // refer to these ids.
    addImport(QStringLiteral("import_1"), 100, at(latin), {QStringLiteral("Vals")});
    addImport(QStringLiteral("import_2"), 200, at(latin2));
    addImport(QStringLiteral("import_3"), 300, QStringLiteral("E:/Tango"));
    addTrack(at(latin + "/a.mp3"), 100);
    addTrack(at(latin + "/Vals/b.mp3"), 101);
    addTrack(at(latin2 + "/c.mp3"), 200);
    addTrack(QStringLiteral("E:/Tango/t.mp3"), 300);
    const QString rock = addCollection(rockCollection);
    addCollectionRow(rock, at(latin + "/a.mp3"), 100, QStringLiteral("a"));
    addCollectionRow(rock, at(latin2 + "/c.mp3"), 200, QStringLiteral("c"));
    // Id 999 belongs to no import. The path lies below the moved folder, yet the row must keep it,
    // because collection rows are matched by id as well.
    addCollectionRow(rock, at(latin + "/z.mp3"), 999, QStringLiteral("outside the import"));
    // Cortinas are added with a path and no folder id, so the path alone decides whether they
    // move.
    addCortina(at(latin + "/Vals/cortina.mp3"));
    addCortina(at(latin2 + "/cortina.mp3"));
    library->close();

    DbAccess access;
    dbAccess = &access;
    // The layout has to be in place before open(), because opening is what relocates the imports.
    // Nothing else in this test asks for it.
    access.setDriveLayout(layout({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    QVERIFY(access.open(library->file()));

    const QString moved = QStringLiteral("B/%1/Latin").arg(oddName);
    QCOMPARE(column(QStringLiteral("tracks"), QStringLiteral("filepath")),
             atAll({moved + "/a.mp3", moved + "/Vals/b.mp3", latin2 + "/c.mp3", QStringLiteral("B/Tango/t.mp3")}));
    QCOMPARE(column(QStringLiteral("tracks"), QStringLiteral("path")),
             atAll({moved, moved + "/Vals", latin2, QStringLiteral("B/Tango")}));
    QCOMPARE(column(QStringLiteral("import_1"), QStringLiteral("name")), atAll({moved, moved + "/Vals"}));
    QCOMPARE(column(QStringLiteral("import_2"), QStringLiteral("name")), atAll({latin2}));
    QCOMPARE(column(QStringLiteral("import_3"), QStringLiteral("name")), atAll({QStringLiteral("B/Tango")}));
    // The first row moves to B. The second belongs to Latin2 and the third to no import, so both
    // still point to A.
    QCOMPARE(column(rock, QStringLiteral("filepath")), atAll({moved + "/a.mp3", latin2 + "/c.mp3", latin + "/z.mp3"}));
    QCOMPARE(column(rock, QStringLiteral("title")), (QStringList{"a", "c", "outside the import"}));
    QCOMPARE(column(QStringLiteral("cortinas"), QStringLiteral("filepath")),
             atAll({moved + "/Vals/cortina.mp3", latin2 + "/cortina.mp3"}));
    // The object is local to this test, so the global must stop pointing at it before it goes.
    dbAccess = nullptr;
}

// The first five rows keep their root. The last two do move and check a detail of the move: the
// final slash, and volumes that cannot be used.
void TestRelocation::importsThatStay_data()
{
    QTest::addColumn<QStringList>("roots");
    QTest::addColumn<QString>("storedRoot");
    QTest::addColumn<QStringList>("folders");   // "F" is made a file
    QTest::addColumn<QString>("expectedRoot");

    const QStringList ab{"A", "B"};
    // A volume root has nothing left after the split, so any other volume would seem to match. B
    // exists and still must not be taken.
    QTest::newRow("volume root") << ab << "@A" << QStringList{"B"} << "@A";
    QTest::newRow("windows drive root") << ab << "E:/" << QStringList{"B"} << "E:/";
    QTest::newRow("found nowhere") << ab << "@A/x" << QStringList{"B/y"} << "@A/x";
    // B holds the folder under both names a wrong split might lead to, so a mistaken move would
    // show.
    QTest::newRow("on no volume") << ab << "/corvessa-no-volume/x" << QStringList{"B/corvessa-no-volume/x", "B/x"}
                                  << "/corvessa-no-volume/x";
    // The stored folder exists, so it stays although C has one of the same name.
    QTest::newRow("still there") << QStringList{"A", "B", "C"} << "@B/x" << QStringList{"B/x", "C/x"} << "@B/x";
    QTest::newRow("final slash") << ab << "@A/x/" << QStringList{"B/x"} << "@B/x/";
    // A lacks the folder, F is a file and M is never made. The search has to pass all three and
    // reach B.
    QTest::newRow("unusable volumes first") << QStringList{"A", "F", "M", "B"} << "@A/x" << QStringList{"B/x", "F"}
                                            << "@B/x";
}

void TestRelocation::importsThatStay()
{
    QFETCH(QStringList, roots);
    QFETCH(QString, storedRoot);
    QFETCH(QStringList, folders);
    QFETCH(QString, expectedRoot);

    for (const QString &folder : folders) {
        if (folder == QLatin1String("F"))
            makeFile(folder);
        else
            makeFolder(folder);
    }
    const QString root = inDrives({storedRoot}).first();
    // Avoids a double slash: "E:/" takes "t.mp3" directly, while a root such as A/x needs one in
    // between.
    const QString separator = root.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/");
    LibraryRows::addImport(QStringLiteral("import_1"), 10, root);
    LibraryRows::addTrack(root + separator + QStringLiteral("t.mp3"), 10);

    library->library().setDriveLayout(layout(roots));
    library->library().relocateImportRoots();

    const QString expected = inDrives({expectedRoot}).first();
    QCOMPARE(LibraryRows::column(QStringLiteral("import_1"), QStringLiteral("name")), QStringList{expected});
    const QString expectedSeparator = expected.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/");
    QCOMPARE(LibraryRows::column(QStringLiteral("tracks"), QStringLiteral("filepath")),
             QStringList{expected + expectedSeparator + QStringLiteral("t.mp3")});
}

void TestRelocation::failedRelocationChangesNothing()
{
    makeFolder(QStringLiteral("B/Latin"));
    LibraryRows::addImport(QStringLiteral("import_1"), 10, at(QStringLiteral("A/Latin")));
    LibraryRows::addTrack(at(QStringLiteral("A/Latin/t.mp3")), 10);
    LibraryRows::addCortina(at(QStringLiteral("A/Latin/c.mp3")));
    // Any change to a cortina now fails. The tracks and the import must then keep their old paths
    // too, since the relocation is all or nothing.
    TestLibrary::run(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON cortinas BEGIN SELECT RAISE(ABORT, 'no'); END"));
    library->library().setDriveLayout(layout({QStringLiteral("A"), QStringLiteral("B")}));

    library->library().relocateImportRoots();
    QCOMPARE(LibraryRows::column(QStringLiteral("tracks"), QStringLiteral("filepath")), atAll({"A/Latin/t.mp3"}));
    QCOMPARE(LibraryRows::column(QStringLiteral("import_1"), QStringLiteral("name")), atAll({"A/Latin"}));

    // The next start tries again.
    TestLibrary::run(QStringLiteral("DROP TRIGGER refuse"));
    // The same call succeeds once the trigger is gone, so the failed attempt left nothing behind
    // that blocks a new one.
    library->library().relocateImportRoots();
    QCOMPARE(LibraryRows::column(QStringLiteral("tracks"), QStringLiteral("filepath")), atAll({"B/Latin/t.mp3"}));
    QCOMPARE(LibraryRows::column(QStringLiteral("cortinas"), QStringLiteral("filepath")), atAll({"B/Latin/c.mp3"}));
}

void TestRelocation::missingCollectionFilesTryTheLastFindFirst()
{
    const QString table = LibraryRows::addCollection(rockCollection);
    QStringList files;
    for (int number = 1; number <= 10; ++number) {
        const QString rest = QStringLiteral("%1/%2.mp3").arg(oddName).arg(number);
        makeFile(QStringLiteral("B/") + rest);
        // The files exist on B but are stored below E:/, so each one is missing at its stored
        // place.
        files << QStringLiteral("E:/") + rest;
        LibraryRows::addCollectionRow(table, files.last(), 40 + number, QString::number(number));
    }
    // The test keeps its own pointer to the layout, to read the probes after the library has used
    // it.
    const auto spy = layout({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    library->library().setDriveLayout(spy);
    ModalAnswer answer(QMessageBox::Ok);

    QStringList relocated = files;
    library->library().relocateCollectionFiles(table, relocated);

    // Each file is looked for at its stored path first. File 1 then tries A and finds B; from file
    // 2 on B is tried at once. That makes 3 + 9 × 2 = 21 probes, and none of them on C.
    QStringList expectedProbes;
    QStringList expectedFiles;
    for (int number = 1; number <= 10; ++number) {
        const QString rest = QStringLiteral("%1/%2.mp3").arg(oddName).arg(number);
        expectedProbes << files.at(number - 1);
        if (number == 1)
            expectedProbes << at(QStringLiteral("A/") + rest);
        expectedProbes << at(QStringLiteral("B/") + rest);
        expectedFiles << at(QStringLiteral("B/") + rest);
    }
    QCOMPARE(spy->probes, expectedProbes);
    QCOMPARE(relocated, expectedFiles);
    QCOMPARE(LibraryRows::column(table, QStringLiteral("filepath")), expectedFiles);
    QCOMPARE(LibraryRows::column(table, QStringLiteral("diridx")).first(), QStringLiteral("41"));
    QCOMPARE(LibraryRows::column(table, QStringLiteral("title")).last(), QStringLiteral("10"));
    // Rows are changed in place. One inserted beside the ten old ones would raise the highest id
    // above 10.
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT MAX(id) FROM ") + quotedTableName(table)).toInt(), 10);
    // An empty title means that no message box appeared.
    QVERIFY(answer.title.isEmpty());
}

void TestRelocation::collectionFilesFoundNowhere_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("present");   // files made on the drives
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("message");   // %1, %2: the stored files

    const QString tail = QStringLiteral("\n - cannot be automatically relocated\nYou should save the collection into a "
                                        "playlist\nand review/reimport it manually!");
    // The percent signs are followed by an underscore, so arg() does not take them for place
    // markers when the message is put together.
    const QStringList two{"@A/" + oddName + "/x.mp3", "E:/100%_y.mp3"};
    QTest::newRow("none found") << two << QStringList{} << two << "The files:\n%1\n%2\n" + tail;
    QTest::newRow("one file") << QStringList{"E:/y.mp3"} << QStringList{} << QStringList{"E:/y.mp3"}
                              << "The file: \n%1" + tail;
    // One file found is enough to keep the box away. The list then mixes the new path with the
    // unchanged one.
    QTest::newRow("one of two found") << two << QStringList{"C/" + oddName + "/x.mp3"}
                                      << QStringList{"@C/" + oddName + "/x.mp3", "E:/100%_y.mp3"} << QString();
    QTest::newRow("present stays") << QStringList{"@A/here.mp3"} << QStringList{"A/here.mp3", "B/here.mp3"}
                                   << QStringList{"@A/here.mp3"} << QString();
}

void TestRelocation::collectionFilesFoundNowhere()
{
    QFETCH(QStringList, stored);
    QFETCH(QStringList, present);
    QFETCH(QStringList, expected);
    QFETCH(QString, message);

    for (const QString &file : present)
        makeFile(file);
    const QString table = LibraryRows::addCollection(QStringLiteral("Quick Collection"));
    const QStringList storedPaths = inDrives(stored);
    for (const QString &file : storedPaths)
        LibraryRows::addCollectionRow(table, file, 7, QStringLiteral("t"));
    library->library().setDriveLayout(layout({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    ModalAnswer answer(QMessageBox::Ok);

    QStringList files = storedPaths;
    library->library().relocateCollectionFiles(table, files);

    // The list passed in is rewritten together with the table, and both must agree.
    QCOMPARE(files, inDrives(expected));
    QCOMPARE(LibraryRows::column(table, QStringLiteral("filepath")), inDrives(expected));
    // An empty message in the data means that no box is expected.
    if (message.isEmpty()) {
        QVERIFY(answer.title.isEmpty());
        return;
    }
    QCOMPARE(answer.title, QStringLiteral("Automatic Relocation failed"));
    QString text = message.arg(storedPaths.first());
    if (storedPaths.size() > 1)
        text = text.arg(storedPaths.at(1));
    QCOMPARE(answer.text, text);
}

// The class lives in this source file, so its moc output is included here, after the declaration.
QTEST_MAIN(TestRelocation)
#include "tst_relocation.moc"
