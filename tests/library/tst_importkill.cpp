#include "importcheck.h"
#include "librarywatcher.h"
#include "testlibrary.h"

#include "frame/globals.h"
#include "frame/qnsettings.h"
#include "library/dbaccess.h"
#include "library/importer.h"
#include "library/importthread.h"
#include "library/librarytables.h"

#include <QApplication>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace ImportCheck;

namespace {

const char childSwitch[] = "--import-child";

// The child: opens the library the way start-up does and imports the folder
// on the import thread, as "Add Music" does, until it is killed.
int runImportChild(const QString &libraryFile, const QString &folder)
{
    QTemporaryDir settingsFolder;
    appSettings = std::make_unique<QNSettings>(settingsFolder.filePath(QStringLiteral("c.ini")), QSettings::IniFormat);
    DbAccess library;
    dbAccess = &library;
    if (!library.open(libraryFile))
        return 2;
    Importer &importer = library.importer();
    importer.prepare({folder});
    importer.setIncludeSubdirs(true);
    ImportThread thread(&importer);
    thread.start();
    thread.wait();
    return 0;
}

int committedTracks(const LibraryWatcher &watcher)
{
    return watcher.scalar(QStringLiteral("SELECT COUNT(*) FROM tracks"));
}

bool hasImportTable(const LibraryWatcher &watcher)
{
    return watcher.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'import%'")) > 0;
}

} // namespace

// An import killed (SIGKILL) at any moment: the library stays whole, every
// track that was committed has its folder row in an import table that the
// next start keeps, and importing the folder again completes it.
class TestImportKill : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup() { library.reset(); }
    void killedImportLeavesEveryTrackInItsImport_data();
    void killedImportLeavesEveryTrackInItsImport();
    void importKilledBeforeItsFirstCommitLeavesNothing();

private:
    void startChild(QProcess &child);
    void kill(QProcess &child);
    void verifyIntactAndComplete(int expectedTables);

    std::unique_ptr<TestLibrary> library;
    QString root;
    static constexpr int perFolder = 100;
    static constexpr int fileCount = 3 * perFolder;
};

void TestImportKill::init()
{
    library = std::make_unique<TestLibrary>();
    QVERIFY(library->open());
    root = library->folder() + QStringLiteral("/music");
    QVERIFY(buildManyFiles(root, perFolder));
    library->close();
}

void TestImportKill::startChild(QProcess &child)
{
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QLatin1String(childSwitch), library->file(), root});
    QVERIFY(child.waitForStarted());
}

void TestImportKill::kill(QProcess &child)
{
    QVERIFY2(child.state() == QProcess::Running, "the import ended before it could be killed");
    child.kill();
    QVERIFY(child.waitForFinished());
}

// Opens the library as start-up does, checks it, and imports the folder
// once more: the files of the killed import are then all there, once each.
void TestImportKill::verifyIntactAndComplete(int expectedTables)
{
    QVERIFY(library->open());
    QCOMPARE(TestLibrary::scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    const QStringList survivors = importTables();
    QCOMPARE(survivors.size(), expectedTables);
    QCOMPARE(tracksOutsideImports(survivors), 0);
    for (const QString &table : survivors)
        QCOMPARE(rowsWithoutTracks(table, root), 0);
    const int kept = trackCount();
    if (expectedTables == 0)
        QCOMPARE(kept, 0);

    dbAccess->setIncludeSubdirs(true);
    dbAccess->importPaths({root}, true);
    QCOMPARE(dbAccess->skippedCount(), kept);
    QCOMPARE(trackCount(), fileCount);
    QCOMPARE(tracksOutsideImports(importTables()), 0);
    QVERIFY(library->open());
    QCOMPARE(importTables().size(), survivors.size() + 1);
}

void TestImportKill::killedImportLeavesEveryTrackInItsImport_data()
{
    QTest::addColumn<int>("committedBeforeKill");
    QTest::newRow("after the first group") << 1;
    QTest::newRow("in the first folder") << perFolder / 2;
    QTest::newRow("in a later folder") << perFolder + perFolder / 2;
}

void TestImportKill::killedImportLeavesEveryTrackInItsImport()
{
    QFETCH(int, committedBeforeKill);
    QProcess child;
    startChild(child);
    {
        LibraryWatcher watcher(library->file());
        QVERIFY(LibraryWatcher::waitFor([&] { return committedTracks(watcher) >= committedBeforeKill; }));
        kill(child);
        const bool killedMidImport = committedTracks(watcher) < fileCount;
        watcher.close();
        // On a loaded machine the watcher can be descheduled while the
        // import commits its last groups: nothing was then killed mid-way.
        if (!killedMidImport)
            QSKIP("the import committed every track before the kill landed");
    }
    verifyIntactAndComplete(1);
}

// The test holds the library's write lock from the moment the import table
// appears, so the import cannot commit a group before it is killed.
void TestImportKill::importKilledBeforeItsFirstCommitLeavesNothing()
{
    QProcess child;
    startChild(child);
    {
        LibraryWatcher watcher(library->file());
        QVERIFY(LibraryWatcher::waitFor([&] { return hasImportTable(watcher); }));
        QVERIFY(watcher.run(QStringLiteral("BEGIN IMMEDIATE")));
        const bool committedAlready = committedTracks(watcher) > 0;
        kill(child);
        watcher.run(QStringLiteral("ROLLBACK"));
        if (committedAlready)
            QSKIP("the import committed its first group before the lock was taken");
        QVERIFY(hasImportTable(watcher));
        const QString table = QStringLiteral("SELECT name FROM sqlite_master WHERE name LIKE 'import%'");
        QSqlQuery query(QSqlDatabase::database(QStringLiteral("watcher")));
        QVERIFY(query.exec(table) && query.next());
        QCOMPARE(watcher.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + quotedTableName(query.value(0).toString())),
                 0);
        query.finish();
        watcher.close();
    }
    verifyIntactAndComplete(0);
}

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], childSwitch) == 0) {
        QApplication application(argc, argv);
        return runImportChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QApplication application(argc, argv);
    TestImportKill test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_importkill.moc"
