/*
 * Drives the dialog that replaces the beginning of stored paths, working its fields and buttons as
 * a user would and then reading the tables back. The dialog has two modes, chosen by setTable():
 * the name of an import table limits the change to that import, while globalReplace applies it to
 * the whole library. A test fills the library, calls setTable(), types the paths and clicks; the
 * remap is finished when the click returns. Message boxes are modal, so the object that answers
 * them has to exist before the click. Refusing triggers stand in for a library that cannot be
 * written, and a further test watches how long the remap holds up the player's own writes.
 */
#include "eveningtick.h"
#include "libraryrows.h"
#include "modalanswer.h"
#include "testlibrary.h"

#include "frame/globals.h"
#include "library/dbaccess.h"
#include "library/librarytables.h"
#include "library/pathrewrite.h"
#include "library/remapdlg.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QTranslator>

namespace {

const QString rockCollection = QStringLiteral("Rock 'n' Roll \"live\" [2]");
// Percent sign and underscore are wildcards of LIKE, and both kinds of quotes could end a string
// or a name. A remap that builds its statements or patterns from raw text would fail on this
// folder.
const QString oddFolder = QStringLiteral("/home/dj/100%_Tango 'live' \"x\" Ñandú");

// Widgets are found by object name. An unknown name gives null, which the callers use unchecked,
// so a renamed widget has to be renamed here too.
QLineEdit *field(RemapDlg &dialog, const char *name)
{
    return dialog.findChild<QLineEdit *>(QLatin1String(name));
}

QPushButton *button(RemapDlg &dialog, const char *name)
{
    return dialog.findChild<QPushButton *>(QLatin1String(name));
}

QString labelText(RemapDlg &dialog, const char *name)
{
    return dialog.findChild<QLabel *>(QLatin1String(name))->text();
}

// Typed as an input method hands over text, which also carries what no key
// of the test's keyboard has.
void type(RemapDlg &dialog, const char *name, const QString &text)
{
    QLineEdit *edit = field(dialog, name);
    // The field is emptied first because setTable() may have filled it. Typing an empty text
    // therefore just clears it.
    edit->clear();
    QInputMethodEvent input;
    input.setCommitString(text);
    // sendEvent() delivers at once, so the dialog has reacted to the text by the time this
    // returns.
    QApplication::sendEvent(edit, &input);
}

// Global mode, both paths typed.
void fillInGlobally(RemapDlg &dialog, const QString &oldPath, const QString &newPath)
{
    // The mode comes before the typing, because setTable() sets the old path itself.
    dialog.setTable(RemapDlg::globalReplace);
    type(dialog, "leOldPath", oldPath);
    type(dialog, "leNewPath", newPath);
}

// The paths of every table the remap rewrites, one list per column.
QList<QStringList> storedPaths(const QString &collection)
{
    using LibraryRows::column;
    // Tests reach into this result by index: 0 track files, 1 track folders, 2 import folders, 3
    // collection files, 4 cortinas. A new column belongs at the end.
    return {column(QStringLiteral("tracks"), QStringLiteral("filepath")),
            column(QStringLiteral("tracks"), QStringLiteral("path")),
            column(QStringLiteral("import_1"), QStringLiteral("name")),
            column(collection, QStringLiteral("filepath")),
            column(QStringLiteral("cortinas"), QStringLiteral("filepath"))};
}

} // namespace

class TestRemapDlg : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void tableModeMovesTheImport();
    void globalModeMovesTheFolderEverywhere_data();
    void globalModeMovesTheFolderEverywhere();
    void remapNeedsBothPaths_data();
    void remapNeedsBothPaths();
    void failedRemapChangesNothing_data();
    void failedRemapChangesNothing();
    void closingChangesNothing();
    void remapKeepsThePlayersWritesGoing_data();
    void remapKeepsThePlayersWritesGoing();
    void lateRefusalUndoesTheEarlierSteps();
    void refusedUndoSaysWhatChanged_data();
    void refusedUndoSaysWhatChanged();
    void remapOfAnEmptyFolderSaysSo_data();
    void remapOfAnEmptyFolderSaysSo();
    void remapFinishesWhatAnEarlierOneLeft_data();
    void remapFinishesWhatAnEarlierOneLeft();
    void browseTakesTheChosenFolderAsNamed();
    void cancelledBrowseEmptiesTheNewPath();
    void germanTexts();

private:
    // One import, "import_1" with folders 10 (/m/Latin) and 11 (/m/Latin/Vals),
    // its tracks and those of another import, a collection and cortinas.
    QString fillTableModeLibrary();
    // 100,000 tracks (or `tracks`) below /m/Latin, the root of "import_1".
    void fillLargeLibrary(int tracks = largeLibrary);
    // The late refusal test uses this number as the id of the last track too, since the ids run
    // from 1.
    static constexpr int largeLibrary = 100000;

    std::unique_ptr<TestLibrary> library;
};

void TestRemapDlg::init()
{
    library = std::make_unique<TestLibrary>();
    QVERIFY(library->open());
    editEnabled = true;
}

void TestRemapDlg::cleanup()
{
    library.reset();
    // Some rows lock the library through this global; the next test has to start unlocked.
    editEnabled = true;
}

QString TestRemapDlg::fillTableModeLibrary()
{
    using namespace LibraryRows;
    // Ids count up from 10, so the root is 10 and Vals is 11. Rows with other ids do not belong to
    // this import.
    addImport(QStringLiteral("import_1"), 10, QStringLiteral("/m/Latin"), {QStringLiteral("Vals")});
    addTrack(QStringLiteral("/m/Latin/a.mp3"), 10);
    addTrack(QStringLiteral("/m/Latin/Vals/b.mp3"), 11);
    // Differs from the import root in case alone and must stay, although its id belongs to the
    // import.
    addTrack(QStringLiteral("/M/latin/c.mp3"), 10);
    // Holds the folder's path twice. Only the one at the beginning may be replaced.
    addTrack(QStringLiteral("/m/Latin/old/m/Latin/d.mp3"), 11);
    // Latin2 begins with the same letters as Latin but is another folder, so it stays even with a
    // matching id.
    addTrack(QStringLiteral("/m/Latin2/e.mp3"), 11);
    // Id 50 stands for another import whose track lies below the same folder. It stays in table
    // mode and moves in global mode.
    addTrack(QStringLiteral("/m/Latin/f.mp3"), 50);
    const QString collection = addCollection(rockCollection);
    addCollectionRow(collection, QStringLiteral("/m/Latin/a.mp3"), 10, QStringLiteral("a"));
    addCollectionRow(collection, QStringLiteral("/m/Latin/f.mp3"), 50, QStringLiteral("f"));
    addCortina(QStringLiteral("/m/Latin/Vals/cortina.mp3"));
    addCortina(QStringLiteral("/m/Latin2/cortina.mp3"));
    return collection;
}

void TestRemapDlg::tableModeMovesTheImport()
{
    const QString collection = fillTableModeLibrary();
    RemapDlg dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Remap Import Database  Pathes"));
    QCOMPARE(dialog.size(), QSize(400, 116));
    dialog.setTable(QStringLiteral("import_1"));
    QCOMPARE(labelText(dialog, "label"), QStringLiteral("Current Import Path:"));
    QCOMPARE(labelText(dialog, "label_2"), QStringLiteral("New Import Path:"));
    // In table mode the old path is taken from the import's root folder.
    QCOMPARE(field(dialog, "leOldPath")->text(), QStringLiteral("/m/Latin"));
    QVERIFY(!button(dialog, "pbRemap")->isEnabled());

    // The typed path is cleaned before use: outer blanks go, backslashes turn into slashes and the
    // final one is dropped, which leaves "E:/Music".
    type(dialog, "leNewPath", QStringLiteral("  E:\\Music\\ "));
    QTest::mouseClick(button(dialog, "pbRemap"), Qt::LeftButton);

    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.newPath(), QStringLiteral("E:/Music"));
    // Of the six tracks three move: a, b and d. The others fail on case, folder name or import id.
    // The second cortina stays because it lies below Latin2.
    const QList<QStringList> expected = {
        {"E:/Music/a.mp3", "E:/Music/Vals/b.mp3", "/M/latin/c.mp3", "E:/Music/old/m/Latin/d.mp3", "/m/Latin2/e.mp3",
         "/m/Latin/f.mp3"},
        {"E:/Music", "E:/Music/Vals", "/M/latin", "E:/Music/old/m/Latin", "/m/Latin2", "/m/Latin"},
        {"E:/Music", "E:/Music/Vals"},
        {"E:/Music/a.mp3", "/m/Latin/f.mp3"},
        {"E:/Music/Vals/cortina.mp3", "/m/Latin2/cortina.mp3"},
    };
    QCOMPARE(storedPaths(collection), expected);
}

void TestRemapDlg::globalModeMovesTheFolderEverywhere_data()
{
    QTest::addColumn<QString>("oldPath");
    QTest::addColumn<QString>("newPath");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("expected");

    // The typed backslashes match the stored slashes. Case counts, so "d:/music" stays, and a path
    // equal to the folder becomes the new folder itself.
    QTest::newRow("windows drive typed with backslashes")
        << "D:\\MUSIC" << "/media/dj/MUSIC"
        << QStringList{"D:/MUSIC/a/b.mp3", "d:/music/a/b.mp3", "D:/MUSIC2/c.mp3", "D:/MUSIC"}
        << QStringList{"/media/dj/MUSIC/a/b.mp3", "d:/music/a/b.mp3", "D:/MUSIC2/c.mp3", "/media/dj/MUSIC"};
    // Read as a LIKE pattern, "100%_Tango" would also match "100X-Tango", which must stay. The
    // folder's path further inside another path is left alone as well.
    QTest::newRow("wildcards, quotes and accents")
        << oddFolder + "/" << " /srv/Música/ "
        << QStringList{oddFolder + "/a.mp3", "/home/dj/100X-Tango 'live' \"x\" Ñandú/a.mp3", oddFolder,
                       "/other" + oddFolder + "/a.mp3", oddFolder + "/sub" + oddFolder + "/b.mp3"}
        << QStringList{"/srv/Música/a.mp3", "/home/dj/100X-Tango 'live' \"x\" Ñandú/a.mp3", "/srv/Música",
                       "/other" + oddFolder + "/a.mp3", "/srv/Música/sub" + oddFolder + "/b.mp3"};
    // Both paths end in a slash that belongs to the drive. "E:/a.mp3" must become "F:/a.mp3", with
    // neither a lost nor a doubled slash.
    QTest::newRow("drive letter") << "E:/" << "F:\\" << QStringList{"E:/a.mp3", "E:/x/y.mp3", "e:/z.mp3"}
                                  << QStringList{"F:/a.mp3", "F:/x/y.mp3", "e:/z.mp3"};
    // Moving to the root must give "/a.mp3" and not "//a.mp3", while the folder itself becomes
    // "/".
    QTest::newRow("to the root") << "/mnt/usb" << "/" << QStringList{"/mnt/usb/a.mp3", "/mnt/usb", "/mnt/usb2/b.mp3"}
                                 << QStringList{"/a.mp3", "/", "/mnt/usb2/b.mp3"};
}

void TestRemapDlg::globalModeMovesTheFolderEverywhere()
{
    QFETCH(QString, oldPath);
    QFETCH(QString, newPath);
    QFETCH(QStringList, stored);
    QFETCH(QStringList, expected);

    // The first path becomes the import's root with id 10; the others are added under it with id
    // 11.
    LibraryRows::addImport(QStringLiteral("import_1"), 10, stored.first());
    for (const QString &path : stored.mid(1))
        TestLibrary::run(QStringLiteral("INSERT INTO import_1 (dirid,pdirid,name) VALUES (11,10,?)"), {path});
    const QString collection = LibraryRows::addCollection(rockCollection);
    for (const QString &path : stored) {
        // File and folder column get the same text, and the other tables get the same paths in the
        // same order. One expected list then fits all five columns.
        TestLibrary::run(QStringLiteral("INSERT INTO tracks (filepath, path, diridx) VALUES (?, ?, 10)"), {path, path});
        // Id 99 belongs to no import. Global mode must move the row by its path alone.
        LibraryRows::addCollectionRow(collection, path, 99, QStringLiteral("t"));
        LibraryRows::addCortina(path);
    }

    RemapDlg dialog;
    dialog.setTable(RemapDlg::globalReplace);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Replace Path Globally in Database"));
    QCOMPARE(labelText(dialog, "label"), QStringLiteral("Current Path:"));
    QCOMPARE(labelText(dialog, "label_2"), QStringLiteral("Replace by new Path:"));
    QVERIFY(field(dialog, "leOldPath")->text().isEmpty());

    type(dialog, "leOldPath", oldPath);
    type(dialog, "leNewPath", newPath);
    QTest::mouseClick(button(dialog, "pbRemap"), Qt::LeftButton);

    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // The outer list holds the expected paths five times, once for each column.
    QCOMPARE(storedPaths(collection), QList<QStringList>(5, expected));
}

void TestRemapDlg::remapNeedsBothPaths_data()
{
    QTest::addColumn<bool>("global");
    QTest::addColumn<QString>("oldPath");
    QTest::addColumn<QString>("newPath");
    QTest::addColumn<bool>("swap");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("nothing") << true << "" << "" << false << false << false;
    QTest::newRow("new path alone") << true << "" << "/x" << false << false << false;
    QTest::newRow("old path alone") << true << "/a" << "" << false << false << false;
    QTest::newRow("blank new path") << true << "/a" << "   " << false << false << false;
    QTest::newRow("blank old path") << true << "   " << "/b" << false << false << false;
    QTest::newRow("both") << true << "/a" << "/b" << false << false << true;
    // The root as old path would match every absolute path, so the button stays off. A single
    // backslash and a double slash come down to the same root.
    QTest::newRow("the root") << true << "/" << "/b" << false << false << false;
    QTest::newRow("the root with a backslash") << true << "\\" << "/b" << false << false << false;
    QTest::newRow("the root twice") << true << "//" << "/b" << false << false << false;
    // After the swap "/a" is the new path and the old one is empty, so the button must follow the
    // fields and not the last typing.
    QTest::newRow("swapped into an empty new path") << true << "/a" << "" << true << false << false;
    QTest::newRow("swapped into an empty old path") << true << "" << "/b" << true << false << false;
    QTest::newRow("swapped both") << true << "/a" << "/b" << true << false << true;
    QTest::newRow("library locked") << true << "/a" << "/b" << false << true << false;
    QTest::newRow("import without a new path") << false << "/m/Latin" << "" << false << false << false;
    QTest::newRow("import") << false << "/m/Latin" << "/n" << false << false << true;
    // The old path can be edited in table mode too, and emptying it switches the button off
    // although the import has a root.
    QTest::newRow("import root emptied") << false << "" << "/n" << false << false << false;
}

void TestRemapDlg::remapNeedsBothPaths()
{
    QFETCH(bool, global);
    QFETCH(QString, oldPath);
    QFETCH(QString, newPath);
    QFETCH(bool, swap);
    QFETCH(bool, locked);
    QFETCH(bool, enabled);

    const QString collection = fillTableModeLibrary();
    const QList<QStringList> before = storedPaths(collection);
    // Set before the dialog is built, so that it meets a locked library from the start.
    editEnabled = !locked;
    RemapDlg dialog;
    dialog.setTable(global ? RemapDlg::globalReplace : QStringLiteral("import_1"));
    type(dialog, "leOldPath", oldPath);
    type(dialog, "leNewPath", newPath);
    if (swap)
        QTest::mouseClick(button(dialog, "pbXch"), Qt::LeftButton);

    QCOMPARE(button(dialog, "pbRemap")->isEnabled(), enabled);
    if (enabled)
        return;
    // Not even a call around the button changes anything.
    QVERIFY(QMetaObject::invokeMethod(&dialog, "on_pbRemap_clicked"));
    // Rejected is also the value a dialog starts with, so this shows that accept() was not called.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(storedPaths(collection), before);
}

void TestRemapDlg::failedRemapChangesNothing_data()
{
    QTest::addColumn<bool>("global");
    QTest::newRow("import") << false;
    QTest::newRow("whole library") << true;
}

void TestRemapDlg::failedRemapChangesNothing()
{
    QFETCH(bool, global);

    const QString collection = fillTableModeLibrary();
    // Read before the attempt; the comparison at the end covers every column a remap writes.
    const QList<QStringList> before = storedPaths(collection);
    // The last table the remap writes refuses.
    TestLibrary::run(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON %1 BEGIN SELECT RAISE(ABORT, 'no'); END")
                         .arg(quotedTableName(global ? collection : QStringLiteral("cortinas"))));
    RemapDlg dialog;
    dialog.setTable(global ? RemapDlg::globalReplace : QStringLiteral("import_1"));
    type(dialog, "leOldPath", QStringLiteral("/m/Latin"));
    type(dialog, "leNewPath", QStringLiteral("/n/Latin"));
    // The box opens inside the click and blocks it. An answer created afterwards would never get
    // its turn.
    ModalAnswer answer(QMessageBox::Ok);
    QTest::mouseClick(button(dialog, "pbRemap"), Qt::LeftButton);

    QCOMPARE(answer.title, QStringLiteral("Remap failed"));
    QCOMPARE(answer.text, QStringLiteral("The library could not be changed. Every stored path is as it was."));
    // The dialog is not accepted, so the typed paths are still there for another try.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(storedPaths(collection), before);
}

void TestRemapDlg::closingChangesNothing()
{
    const QString collection = fillTableModeLibrary();
    const QList<QStringList> before = storedPaths(collection);
    RemapDlg dialog;
    dialog.setTable(QStringLiteral("import_1"));
    // exec() runs its own event loop, so the steps to take in the open dialog must be handed over
    // beforehand. Returning false tells that the widget was not the one expected.
    ModalAnswer close([](QWidget *modal) {
        auto *remap = qobject_cast<RemapDlg *>(modal);
        if (!remap)
            return false;
        // A new path is typed before closing, so the remap would be possible. Closing alone must
        // not run it.
        type(*remap, "leNewPath", QStringLiteral("/n/Latin"));
        remap->close();
        return true;
    });
    // exec() gives 0, the value of Rejected, when the dialog is closed.
    QCOMPARE(dialog.exec(), 0);
    QCOMPARE(storedPaths(collection), before);
}

void TestRemapDlg::fillLargeLibrary(int tracks)
{
    // One recursive statement makes all rows. Track i gets id i and the file "/m/Latin/i.mp3",
    // which lets later checks rebuild each expected path from the id.
    TestLibrary::run(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                                    "INSERT INTO tracks (id, filepath, path, diridx) "
                                    "SELECT i, '/m/Latin/' || i || '.mp3', '/m/Latin', 10 FROM n"),
                     {tracks});
    LibraryRows::addImport(QStringLiteral("import_1"), 10, QStringLiteral("/m/Latin"));
    // Set-up, not the work measured: the first queue store would copy the
    // new rows from the journal into the library file.
    TestLibrary::run(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

void TestRemapDlg::remapKeepsThePlayersWritesGoing_data()
{
    QTest::addColumn<bool>("global");
    QTest::newRow("import") << false;
    QTest::newRow("whole library") << true;
}

// The player stores its queue every tick while 100,000 paths move.
void TestRemapDlg::remapKeepsThePlayersWritesGoing()
{
    // The time limit below means little if other work runs beside it, so this row can be left to a
    // separate run.
    if (EveningTick::measuredElsewhere())
        QSKIP("Measured in a run of its own");
    QFETCH(bool, global);
    fillLargeLibrary();
    RemapDlg dialog;
    dialog.setTable(global ? RemapDlg::globalReplace : QStringLiteral("import_1"));
    type(dialog, "leOldPath", QStringLiteral("/m/Latin"));
    type(dialog, "leNewPath", QStringLiteral("/n/Latin"));
    EveningTick tick;
    // Ticks have to run before the click, because the whole remap happens inside it.
    tick.start();

    QTest::mouseClick(button(dialog, "pbRemap"), Qt::LeftButton);
    tick.stop();

    tick.print("remap of 100,000 tracks");
    // The limit is 100 ms between ticks, which a remap doing all its work in one go would have to
    // beat for 100,000 rows.
    QCOMPARE_LT(tick.longestOwnGapMs(), 100);
    QCOMPARE(tick.failedWrites(), 0);
    // Without a single tick the two checks above would pass and prove nothing.
    QVERIFY(tick.ticks() > 0);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT COUNT(*) FROM tracks WHERE path = '/n/Latin'")).toInt(),
             largeLibrary);
}

// The remap writes in many steps; a refusal in the last one undoes the
// others.
void TestRemapDlg::lateRefusalUndoesTheEarlierSteps()
{
    fillLargeLibrary();
    // Refuses the track with id 100,000 alone, so the other 99,999 can be written before the remap
    // meets the error.
    TestLibrary::run(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON tracks WHEN OLD.id = %1 "
                                    "BEGIN SELECT RAISE(ABORT, 'no'); END")
                         .arg(largeLibrary));
    RemapDlg dialog;
    // The typed folder is a parent of the import's root: "/m/Latin" counts as lying below "/m".
    fillInGlobally(dialog, QStringLiteral("/m"), QStringLiteral("/n"));
    ModalAnswer answer(QMessageBox::Ok);
    QTest::mouseClick(button(dialog, "pbRemap"), Qt::LeftButton);

    QCOMPARE(answer.title, QStringLiteral("Remap failed"));
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // Compares each row with the path made from its own id, so a row left moved, or given another
    // row's path, lowers the count.
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT COUNT(*) FROM tracks WHERE path = '/m/Latin' "
                                                "AND filepath = '/m/Latin/' || id || '.mp3'")).toInt(),
             largeLibrary);
}

// The folders are refused after every file path moved, and so is every
// write that would put the paths back: the box names what changed, and pressing Remap again or the next
// start makes the library whole.
void TestRemapDlg::refusedUndoSaysWhatChanged_data()
{
    QTest::addColumn<bool>("restart");
    QTest::newRow("remap again") << false;
    QTest::newRow("next start") << true;
}

void TestRemapDlg::refusedUndoSaysWhatChanged()
{
    QFETCH(bool, restart);
    // Enough rows to give a number with a thousands separator in many languages, without the time
    // the large library takes.
    constexpr int tracks = 5000;
    fillLargeLibrary(tracks);
    // Fires for the folder column only, so the file paths go through first and the remap fails
    // after them.
    TestLibrary::run(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF path ON tracks "
                                    "BEGIN SELECT RAISE(ABORT, 'no'); END"));
    // Lets file paths move to /n/ but refuses any new value that begins with "/m/". The way back
    // is blocked while the way forward is open.
    TestLibrary::run(QStringLiteral("CREATE TRIGGER refuseBack BEFORE UPDATE OF filepath ON tracks "
                                    "WHEN substr(NEW.filepath, 1, 3) = '/m/' BEGIN SELECT RAISE(ABORT, 'no'); END"));
    RemapDlg dialog;
    fillInGlobally(dialog, QStringLiteral("/m"), QStringLiteral("/n"));
    {
        // The answer lives only in this block. The remap further down is expected to succeed
        // without a box.
        ModalAnswer answer(QMessageBox::Ok);
        QTest::mouseClick(button(dialog, "pbRemap"), Qt::LeftButton);

        // Counted in the library itself, so the number in the message is checked against what
        // really changed.
        const int moved = TestLibrary::scalar(QStringLiteral("SELECT COUNT(*) FROM tracks WHERE filepath LIKE '/n/%'"))
                              .toInt();
        QCOMPARE(moved, tracks);
        QCOMPARE(answer.title, QStringLiteral("Remap failed"));
        // Only the track files are listed, since no other column was changed when the refusal
        // came. The number is written in the user's locale, for example "5,000".
        QCOMPARE(answer.text, QStringLiteral("The library could not be changed completely.\n"
                                             "These stored paths now lie below /n, all others are as they were:\n"
                                             "track files: %1\n"
                                             "Press Remap again to finish the change; otherwise the next start puts "
                                             "them back below /m.")
                                  .arg(QLocale().toString(moved)));
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    TestLibrary::run(QStringLiteral("DROP TRIGGER refuse"));
    TestLibrary::run(QStringLiteral("DROP TRIGGER refuseBack"));
    const QString newPaths = QStringLiteral("SELECT COUNT(*) FROM tracks WHERE path = '/n/Latin' "
                                            "AND filepath = '/n/Latin/' || id || '.mp3'");
    const QString oldPaths = QStringLiteral("SELECT COUNT(*) FROM tracks WHERE path = '/m/Latin' "
                                            "AND filepath = '/m/Latin/' || id || '.mp3'");
    if (restart) {
        // Opening the library again plays the next start, which puts the moved files back below
        // /m.
        QVERIFY(library->open());
        QCOMPARE(TestLibrary::scalar(oldPaths).toInt(), tracks);
        return;
    }
    // The dialog is still open with both paths typed. A second click has to take the files already
    // below /n and the folders still below /m, and bring both to the new path.
    QTest::mouseClick(button(dialog, "pbRemap"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(TestLibrary::scalar(newPaths).toInt(), tracks);
}

void TestRemapDlg::remapOfAnEmptyFolderSaysSo_data()
{
    QTest::addColumn<bool>("global");
    QTest::addColumn<QString>("oldPath");
    QTest::newRow("import") << false << "/m/Tango";
    // The old path continues below a stored file. That file is a beginning of the typed path and
    // not the other way round, so it must not count as a match.
    QTest::newRow("whole library") << true << "/m/Latin/Vals/cortina.mp3/x";
}

// Nothing is written, and the dialog stays open.
void TestRemapDlg::remapOfAnEmptyFolderSaysSo()
{
    QFETCH(bool, global);
    QFETCH(QString, oldPath);
    const QString collection = fillTableModeLibrary();
    const QList<QStringList> before = storedPaths(collection);
    RemapDlg dialog;
    dialog.setTable(global ? RemapDlg::globalReplace : QStringLiteral("import_1"));
    // Typed over the import's own root, so table mode looks below a folder the import does not
    // have.
    type(dialog, "leOldPath", oldPath);
    type(dialog, "leNewPath", QStringLiteral("/n"));
    ModalAnswer answer(QMessageBox::Ok);
    QTest::mouseClick(button(dialog, "pbRemap"), Qt::LeftButton);

    QCOMPARE(answer.text, QStringLiteral("nothing found under ") + oldPath);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(storedPaths(collection), before);
}

void TestRemapDlg::remapFinishesWhatAnEarlierOneLeft_data()
{
    QTest::addColumn<bool>("global");
    QTest::addColumn<QString>("leftBehind");
    // "/m/Latin" has 8 characters, so substr(…, 9) keeps the rest from the slash on: "/a.mp3".
    // Comparing 9 characters includes that slash and leaves Latin2 out.
    const QString tracksMoved = QStringLiteral("UPDATE tracks SET filepath = '/n/Latin' || substr(filepath, 9) "
                                               "WHERE substr(filepath, 1, 9) = '/m/Latin/'");
    // A folder column may hold "/m/Latin" itself, without a slash behind it, so equality is tested
    // as well.
    const QString foldersMoved = QStringLiteral("UPDATE tracks SET path = '/n/Latin' || substr(path, 9) "
                                                "WHERE path = '/m/Latin' OR substr(path, 1, 9) = '/m/Latin/'");
    // Needs no condition, because both folders of this import lie below /m/Latin.
    const QString importMoved = QStringLiteral("UPDATE import_1 SET name = '/n/Latin' || substr(name, 9)");
    QTest::newRow("track files moved") << true << tracksMoved;
    // The rows build on each other: each adds one more step that was already written, joined by
    // semicolons for the test to split.
    QTest::newRow("tracks moved") << true << tracksMoved + ";" + foldersMoved;
    QTest::newRow("only cortinas and collections left") << true << tracksMoved + ";" + foldersMoved + ";" + importMoved;
    QTest::newRow("import, track files moved") << false << tracksMoved;
}

// A library an older program left half remapped (it committed each step on
// its own): the same remap again finishes every table.
void TestRemapDlg::remapFinishesWhatAnEarlierOneLeft()
{
    QFETCH(bool, global);
    QFETCH(QString, leftBehind);
    const QString collection = fillTableModeLibrary();
    const PathRewrite rewrite(QStringLiteral("/m/Latin"), QStringLiteral("/n/Latin"));
    // The expected result is worked out from the untouched library, before the half finished state
    // is made.
    QList<QStringList> expected = storedPaths(collection);
    for (QStringList &paths : expected) {
        for (QString &path : paths)
            path = rewrite.rewritten(path);
    }
    // In table mode the track of another import below the folder, and its
    // collection row, stay; only the file path the older program moved
    // anyway is new.
    if (!global) {
        // List 1 is the track folders and index 5 the sixth track, "f.mp3" with id 50. Its file
        // path in list 0 keeps the new value, because the statement that moved it did not look at
        // ids.
        expected[1][5] = QStringLiteral("/m/Latin");
        expected[3][1] = QStringLiteral("/m/Latin/f.mp3");
    }
    // Each statement runs on its own, as none of them contains a semicolon.
    for (const QString &statement : leftBehind.split(QLatin1Char(';')))
        TestLibrary::run(statement);
    RemapDlg dialog;
    dialog.setTable(global ? RemapDlg::globalReplace : QStringLiteral("import_1"));
    type(dialog, "leOldPath", QStringLiteral("/m/Latin"));
    type(dialog, "leNewPath", QStringLiteral("/n/Latin"));
    QTest::mouseClick(button(dialog, "pbRemap"), Qt::LeftButton);

    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(storedPaths(collection), expected);
}

void TestRemapDlg::browseTakesTheChosenFolderAsNamed()
{
    QTemporaryDir folders;
    QVERIFY(QDir().mkpath(folders.filePath(QStringLiteral("real folder"))));
    const QString link = folders.filePath(QStringLiteral("linked 'folder'"));
    // The chosen folder is a link with quotes in its name. If the dialog resolved it, the field
    // would show "real folder" instead.
    QVERIFY(QFile::link(folders.filePath(QStringLiteral("real folder")), link));

    RemapDlg dialog;
    dialog.setTable(RemapDlg::globalReplace);
    type(dialog, "leOldPath", QStringLiteral("/a"));
    QString startFolder;
    ModalAnswer choose([&](QWidget *modal) {
        // Any modal widget may turn up here, so the type is checked before the chooser is used.
        auto *chooser = qobject_cast<QFileDialog *>(modal);
        if (!chooser)
            return false;
        // Read before the folder is changed, to learn where the chooser opened.
        startFolder = chooser->directory().absolutePath();
        chooser->setDirectory(link);
        QMetaObject::invokeMethod(chooser, "accept");
        return true;
    });
    QTest::mouseClick(button(dialog, "pbBrowse"), Qt::LeftButton);

    // With no new path typed yet, the chooser starts at the root.
    QCOMPARE(startFolder, QStringLiteral("/"));
    QCOMPARE(field(dialog, "leNewPath")->text(), link);
    // Browsing fills the field without typing, and the button has to notice that too.
    QVERIFY(button(dialog, "pbRemap")->isEnabled());
}

void TestRemapDlg::cancelledBrowseEmptiesTheNewPath()
{
    RemapDlg dialog;
    dialog.setTable(RemapDlg::globalReplace);
    type(dialog, "leOldPath", QStringLiteral("/a"));
    type(dialog, "leNewPath", QStringLiteral("/b"));
    QVERIFY(button(dialog, "pbRemap")->isEnabled());
    ModalAnswer cancel(QMessageBox::Cancel);
    QTest::mouseClick(button(dialog, "pbBrowse"), Qt::LeftButton);

    // Cancelling does not keep the typed path. It empties the field, and the button goes off with
    // it.
    QVERIFY(field(dialog, "leNewPath")->text().isEmpty());
    QVERIFY(!button(dialog, "pbRemap")->isEnabled());
}

void TestRemapDlg::germanTexts()
{
    QTranslator german;
    QVERIFY(german.load(QStringLiteral(":/translations/corvessa_de.qm")));
    QCoreApplication::installTranslator(&german);
    // This dialog gets no setTable() call, so its texts show that table mode is what the
    // constructor sets up.
    RemapDlg table;
    RemapDlg global;
    global.setTable(RemapDlg::globalReplace);
    // Texts are fixed when the dialog is built and its mode set, so they stay German without the
    // translator. Taking it out before the checks keeps a failing one from leaving German texts to
    // later tests.
    QCoreApplication::removeTranslator(&german);

    QCOMPARE(table.windowTitle(), QStringLiteral("Importpfade in der Datenbank ändern"));
    QCOMPARE(labelText(table, "label"), QStringLiteral("Aktueller Importpfad:"));
    QCOMPARE(button(table, "pbRemap")->text(), QStringLiteral("Ändern"));
    QCOMPARE(global.windowTitle(), QStringLiteral("Pfad in der ganzen Datenbank ersetzen"));
    QCOMPARE(labelText(global, "label_2"), QStringLiteral("Ersetzen durch neuen Pfad:"));
}

// The dialog is a widget, so the main function made here has to set up a full QApplication, which
// it does when the widgets module is in use.
QTEST_MAIN(TestRemapDlg)
#include "tst_remapdlg.moc"
