/*
 * Pins down how arguments become a CommandLine and how StartPaths::choose turns that, plus a
 * StartEnvironment, into the paths for settings, library and playlists. The parsing test is driven
 * by a table of rows and touches no files. The others build a temporary tree with Folders, let
 * choose work on it, and then compare both the returned paths and what is really on disk. Write
 * permission and the user's answer come from callbacks in the environment, so no test depends on
 * the account it runs under or waits for a dialog.
 */
#include "frame/commandline.h"
#include "frame/startpaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One temporary tree per test, deleted with the object, so it must outlive every look at the disk.
// Only the program folder is created; tests that expect files under userData() therefore also need
// choose to make that folder.
struct Folders
{
    QTemporaryDir root;
    QString program() const { return root.filePath(QStringLiteral("program")); }
    QString userData() const { return root.filePath(QStringLiteral("userdata")); }

    Folders() { QDir().mkpath(program()); }

    // Root passes every write check, so the test decides what counts as writable.
    StartEnvironment environment(const QSet<QString> &readOnly = {}, bool answerYes = true) const
    {
        StartEnvironment environment;
        environment.programDirectory = program();
        environment.userDataDirectory = userData();
        // The set is captured by value because the callback outlives this call. Paths are matched
        // whole: listing the program folder makes the folder read-only but not the files in it, so
        // archive.db3 inside it must be listed by itself.
        environment.isWritable = [readOnly](const QString &path) {
            return !readOnly.contains(QFileInfo(path).absoluteFilePath());
        };
        environment.confirmCreateLibrary = [answerYes](const QString &) { return answerYes; };
        return environment;
    }
};

QByteArray defaultSettingsBytes()
{
    QFile file{QString::fromLatin1(defaultSettingsResource)};
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Replaces the content of an existing file; the parent folder must exist. A failed QVERIFY leaves
// only this helper: the test is marked as failed, but its caller runs on.
void touch(const QString &path, const QByteArray &bytes = "x")
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void switches_data();
    void switches();
    void firstStartCreatesWritableSettingsBesideProgram();
    void writableLibraryStaysInProgramFolder();
    void readOnlyLibraryIsCopiedToUserDataOnce();
    void unwritableProgramFolderUsesUserData();
    void settingsSwitchNamingMissingFileGetsDefault();
    void librarySwitchLeavesDataDirectoryEmpty();
    void missingLibraryQuestion_data();
    void missingLibraryQuestion();
};

// Relative names are expected to be resolved against /start, absolute ones to stay as they are. An
// empty column means that nothing was taken from the arguments.
void TestStartup::switches_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("fileToPlay");
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("settings");

    QTest::newRow("none") << QStringList{} << "" << "" << "";
    QTest::newRow("one file") << QStringList{"song.mp3"} << "/start/song.mp3" << "" << "";
    // A single argument is a file even when it spells a switch, since no value follows it.
    QTest::newRow("lone -d is a file") << QStringList{"-d"} << "/start/-d" << "" << "";
    QTest::newRow("-d value") << QStringList{"-d", "x.db3"} << "" << "/start/x.db3" << "";
    QTest::newRow("absolute -d") << QStringList{"-d", "/lib/x.db3"} << "" << "/lib/x.db3" << "";
    QTest::newRow("two files") << QStringList{"a", "b"} << "" << "" << "";
    // The switch takes t.ini with it, which leaves exactly one plain argument, and that becomes
    // the file. With two left over, as in the rows below, no file is chosen but the switch still
    // counts.
    QTest::newRow("file beside a switch") << QStringList{"-s", "t.ini", "song.mp3"} << "/start/song.mp3" << ""
                                          << "/start/t.ini";
    QTest::newRow("file before switches") << QStringList{"song.mp3", "-d", "l.db3"} << "/start/song.mp3"
                                          << "/start/l.db3" << "";
    QTest::newRow("two files beside a switch") << QStringList{"-s", "t.ini", "a", "b"} << "" << "" << "/start/t.ini";
    // One argument is left over here too, but beside a real switch a leftover with a dash is not
    // taken as a file, unlike the lone -d above.
    QTest::newRow("unknown switch beside a switch") << QStringList{"-s", "t.ini", "-x"} << "" << "" << "/start/t.ini";
    QTest::newRow("unknown switch with a value") << QStringList{"-s", "t.ini", "-x", "v"} << "" << ""
                                                 << "/start/t.ini";
    QTest::newRow("both switches") << QStringList{"-s", "s.ini", "-d", "l.db3"} << ""
                                   << "/start/l.db3" << "/start/s.ini";
    QTest::newRow("unknown then valueless") << QStringList{"-x", "-s"} << "" << "" << "";
    QTest::newRow("switches are case-sensitive") << QStringList{"-D", "x.db3"} << "" << "" << "";
    QTest::newRow("last one wins") << QStringList{"-d", "a.db3", "-d", "b.db3"} << ""
                                   << "/start/b.db3" << "";
}

void TestStartup::switches()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, fileToPlay);
    QFETCH(QString, library);
    QFETCH(QString, settings);

    // The rows leave out the program's own path, which parse expects as the first element and
    // skips.
    arguments.prepend(QStringLiteral("/opt/corvessa/corvessa"));
    const CommandLine commandLine = CommandLine::parse(arguments, QStringLiteral("/start"));
    QCOMPARE(commandLine.fileToPlay, fileToPlay);
    QCOMPARE(commandLine.libraryArgument, library);
    QCOMPARE(commandLine.settingsArgument, settings);
}

void TestStartup::firstStartCreatesWritableSettingsBesideProgram()
{
    Folders folders;
    const StartPaths paths = StartPaths::choose(CommandLine{}, folders.environment());

    const QString settings = folders.program() + QStringLiteral("/corvini.ini");
    QCOMPARE(paths.settingsFilePath, settings);
    QCOMPARE(paths.dataDirectory, folders.program());
    QCOMPARE(paths.libraryPath, folders.program() + QStringLiteral("/archive.db3"));
    QCOMPARE(paths.playlistsDirectory, folders.program() + QStringLiteral("/playlists"));
    QCOMPARE(contents(settings), defaultSettingsBytes());
    // Files in Qt resources are read-only and QFile::copy passes permissions on, so a copied
    // default needs the write bit set or later saves would fail.
    QVERIFY(QFile::permissions(settings) & QFileDevice::WriteOwner);
}

void TestStartup::writableLibraryStaysInProgramFolder()
{
    Folders folders;
    touch(folders.program() + QStringLiteral("/archive.db3"));
    // A settings file that already exists has to come through byte for byte; the default is only
    // for a missing one.
    touch(folders.program() + QStringLiteral("/corvini.ini"), "[main]\nlocale=en\n");

    const StartPaths paths = StartPaths::choose(CommandLine{}, folders.environment());
    QCOMPARE(paths.dataDirectory, folders.program());
    QCOMPARE(contents(paths.settingsFilePath), QByteArray("[main]\nlocale=en\n"));
}

void TestStartup::readOnlyLibraryIsCopiedToUserDataOnce()
{
    Folders folders;
    const QString programLibrary = folders.program() + QStringLiteral("/archive.db3");
    touch(programLibrary, "original");
    // Only the library is refused, not its folder. That alone has to move the data directory to
    // the user's folder.
    const auto environment = folders.environment({programLibrary});

    StartPaths paths = StartPaths::choose(CommandLine{}, environment);
    QCOMPARE(paths.dataDirectory, folders.userData());
    QCOMPARE(paths.libraryPath, folders.userData() + QStringLiteral("/archive.db3"));
    QCOMPARE(contents(paths.libraryPath), QByteArray("original"));
    QVERIFY(QFile::permissions(paths.libraryPath) & QFileDevice::WriteOwner);

    // Stands for changes made during a session. Copying the library again at the second start
    // would bring back "original" and lose them.
    touch(paths.libraryPath, "played tonight");
    paths = StartPaths::choose(CommandLine{}, environment);
    QCOMPARE(contents(paths.libraryPath), QByteArray("played tonight"));
}

void TestStartup::unwritableProgramFolderUsesUserData()
{
    Folders folders;
    const StartPaths paths = StartPaths::choose(CommandLine{}, folders.environment({folders.program()}));
    QCOMPARE(paths.dataDirectory, folders.userData());
    QCOMPARE(paths.settingsFilePath, folders.userData() + QStringLiteral("/corvini.ini"));
    QCOMPARE(paths.playlistsDirectory, folders.userData() + QStringLiteral("/playlists"));
    QCOMPARE(contents(paths.settingsFilePath), defaultSettingsBytes());
    // On disk the program folder can be written, so this file would turn up if choose wrote there
    // without heeding isWritable.
    QVERIFY(!QFileInfo::exists(folders.program() + QStringLiteral("/corvini.ini")));
}

void TestStartup::settingsSwitchNamingMissingFileGetsDefault()
{
    Folders folders;
    CommandLine commandLine;
    commandLine.settingsArgument = folders.root.filePath(QStringLiteral("evening.ini"));

    const StartPaths paths = StartPaths::choose(commandLine, folders.environment());
    QCOMPARE(paths.settingsFilePath, commandLine.settingsArgument);
    QCOMPARE(contents(paths.settingsFilePath), defaultSettingsBytes());
    // The switch replaces the usual place, so no second settings file may appear beside the
    // program.
    QVERIFY(!QFileInfo::exists(folders.program() + QStringLiteral("/corvini.ini")));
}

void TestStartup::librarySwitchLeavesDataDirectoryEmpty()
{
    Folders folders;
    CommandLine commandLine;
    commandLine.libraryArgument = folders.root.filePath(QStringLiteral("lib/evening.db3"));
    // The folder comes first because opening a file for writing makes no parent folders. With
    // folder and library in place, the missing library question is not what decides this test.
    QDir().mkpath(folders.root.filePath(QStringLiteral("lib")));
    touch(commandLine.libraryArgument);

    const StartPaths paths = StartPaths::choose(commandLine, folders.environment());
    QVERIFY(paths.dataDirectory.isEmpty());
    QCOMPARE(paths.libraryPath, commandLine.libraryArgument);
    QCOMPARE(paths.libraryArgument, commandLine.libraryArgument);
    QCOMPARE(paths.settingsFilePath, folders.program() + QStringLiteral("/corvini.ini"));
}

void TestStartup::missingLibraryQuestion_data()
{
    QTest::addColumn<bool>("answerYes");
    QTest::addColumn<bool>("folderBlocked");
    QTest::addColumn<bool>("folderMade");
    QTest::addColumn<bool>("movedToProgramFolder");

    QTest::newRow("yes makes the folder") << true << false << true << false;
    QTest::newRow("no changes nothing") << false << false << false << false;
    // The user agrees but the folder can't be made, so the library falls back to the program
    // folder under its own file name, evening.db3. After a "no" the path from the switch is kept
    // although nothing was created.
    QTest::newRow("folder cannot be made") << true << true << false << true;
}

void TestStartup::missingLibraryQuestion()
{
    QFETCH(bool, answerYes);
    QFETCH(bool, folderBlocked);
    QFETCH(bool, folderMade);
    QFETCH(bool, movedToProgramFolder);

    Folders folders;
    // A plain file where a parent folder should be makes the folder impossible.
    if (folderBlocked)
        touch(folders.root.filePath(QStringLiteral("blocked")));
    // Both paths lack more than one level or run through a plain file: "new/deep" needs two
    // folders made, while "blocked/deep" can't exist below the file "blocked".
    const QString parent = folders.root.filePath(folderBlocked ? QStringLiteral("blocked/deep")
                                                               : QStringLiteral("new/deep"));
    CommandLine commandLine;
    commandLine.libraryArgument = parent + QStringLiteral("/evening.db3");

    const StartPaths paths = StartPaths::choose(commandLine, folders.environment({}, answerYes));
    QCOMPARE(QFileInfo(parent).isDir(), folderMade);
    const QString expected = movedToProgramFolder ? folders.program() + QStringLiteral("/evening.db3")
                                                  : commandLine.libraryArgument;
    QCOMPARE(paths.libraryPath, expected);
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
