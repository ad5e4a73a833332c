#include "libraryrows.h"
#include "librarywatcher.h"
#include "testlibrary.h"

#include "frame/globals.h"
#include "frame/qnsettings.h"
#include "library/dbaccess.h"
#include "library/librarytables.h"
#include "library/pathrelocation.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

const char killChildSwitch[] = "--remap-child";
const char quitChildSwitch[] = "--remap-quit-child";

const QString oldFolder = QStringLiteral("/media/dj/MUSIC");
const QString newFolder = QStringLiteral("/media/dj/NEW");

constexpr int trackCount = 8000;
constexpr int folderCount = 100;
constexpr int collectionRows = 1000;
const QString collectionTable = QStringLiteral("coll_Evening");


// The rows of a column the move has changed so far, as another connection
// sees them.
QString rowsMoved(const QString &table, const QString &column)
{
    return QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 >= '/media/dj/NEW/' AND %2 < '/media/dj/NEW0'")
        .arg(quotedTableName(table), column);
}

enum ChildEnd { Remapped = 0, CannotOpen = 2, FinishedBeforeQuit = 3, HeldWhileWaiting = 4, NotRemapped = 5 };

// A child: opens the library the way start-up does, with settings of its
// own, and runs `work` on it.
int runChild(const QString &libraryFile, const std::function<int(DbAccess &)> &work)
{
    QTemporaryDir settingsFolder;
    appSettings = std::make_unique<QNSettings>(settingsFolder.filePath(QStringLiteral("c.ini")), QSettings::IniFormat);
    DbAccess library;
    dbAccess = &library;
    if (!library.open(libraryFile))
        return CannotOpen;
    return work(library);
}

// Replaces the folder in the whole library, as the remap dialog does, until
// it is killed.
int remapUntilKilled(DbAccess &library)
{
    return library.moveFolderEverywhere(oldFolder, newFolder) == PathMove::Moved ? Remapped : NotRemapped;
}

// The program quits half way through the remap (the desktop's session
// ends). The remap still ends whole, and the window's thread goes on passing
// the player's events until it has: the last tick before the remap returns
// comes late in the wait, not when the quit ended the event loops.
int quitDuringRemap(DbAccess &library, int quitAtRow)
{
    QElapsedTimer clock;
    clock.start();
    qint64 quitAt = -1;
    qint64 lastTickAt = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { lastTickAt = clock.elapsed(); });
    tick.start(2);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QSqlQuery rows(databaseConnection);
        if (quitAt < 0 && rows.exec(rowsMoved(QStringLiteral("tracks"), QStringLiteral("filepath"))) && rows.next()
            && rows.value(0).toInt() >= quitAtRow) {
            quitAt = clock.elapsed();
            QCoreApplication::quit();
        }
    });
    watch.start(1);
    PathMove moved = PathMove::Failed;
    qint64 returnedAt = 0;
    QTimer::singleShot(0, [&] {
        moved = library.moveFolderEverywhere(oldFolder, newFolder);
        returnedAt = clock.elapsed();
    });
    QCoreApplication::exec();
    if (moved != PathMove::Moved)
        return NotRemapped;
    if (quitAt < 0)
        return FinishedBeforeQuit;
    return returnedAt - lastTickAt < (returnedAt - quitAt) / 2 ? Remapped : HeldWhileWaiting;
}

struct StoredColumn
{
    QString table;
    QString column;
    int rows;
};

const QList<StoredColumn> storedColumns = {
    {QStringLiteral("tracks"), QStringLiteral("filepath"), trackCount},
    {QStringLiteral("tracks"), QStringLiteral("path"), trackCount},
    {QStringLiteral("import_1"), QStringLiteral("name"), folderCount + 1},
    {collectionTable, QStringLiteral("filepath"), collectionRows},
    {QStringLiteral("cortinas"), QStringLiteral("filepath"), 1},
};

int rowsBelow(const StoredColumn &stored, const QString &folder)
{
    return TestLibrary::scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ? OR substr(%2, 1, ?) = ?")
                                   .arg(quotedTableName(stored.table), stored.column),
                               {folder, int(folder.size()) + 1, folder + QLatin1Char('/')})
        .toInt();
}

// "tracks.filepath 8000 old 0 new, ..." for a failure's message.
QString summary()
{
    QStringList parts;
    for (const StoredColumn &stored : storedColumns)
        parts << QStringLiteral("%1.%2 %3 old %4 new")
                     .arg(stored.table, stored.column)
                     .arg(rowsBelow(stored, oldFolder))
                     .arg(rowsBelow(stored, newFolder));
    return parts.join(QStringLiteral(", "));
}

bool everyPathBelow(const QString &folder)
{
    for (const StoredColumn &stored : storedColumns) {
        if (rowsBelow(stored, folder) != stored.rows)
            return false;
    }
    return true;
}

} // namespace

// A remap of the whole library killed (SIGKILL) at any moment, or the
// program quit while it runs: after the next start every stored path is old
// or every one is new, and the same remap again ends with every one new.
class TestRemapKill : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup() { library.reset(); }
    void killedRemapLeavesTheLibraryWhole_data();
    void killedRemapLeavesTheLibraryWhole();
    void quitDuringRemapEndsItWhole();

private:
    void fillLibrary();
    void startChild(QProcess &child, const QStringList &arguments);
    void verifyWholeAfterStart();

    std::unique_ptr<TestLibrary> library;
};

void TestRemapKill::init()
{
    library = std::make_unique<TestLibrary>();
    QVERIFY(library->open());
    fillLibrary();
    library->close();
}

// Tracks in 200 folders, the import's folder rows, a collection and a
// cortina, all below the old folder.
void TestRemapKill::fillLibrary()
{
    TestLibrary::run(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                                    "INSERT INTO tracks (id, filepath, path, diridx) "
                                    "SELECT i, ? || '/' || (i % ?) || '/' || i || '.mp3', ? || '/' || (i % ?), 10 FROM n"),
                     {trackCount, oldFolder, folderCount, oldFolder, folderCount});
    QStringList folders;
    for (int folder = 0; folder < folderCount; ++folder)
        folders << QString::number(folder);
    LibraryRows::addImport(QStringLiteral("import_1"), 10, oldFolder, folders);
    LibraryRows::addCollection(QStringLiteral("Evening"));
    TestLibrary::run(QStringLiteral("INSERT INTO %1 (filepath, diridx, title) "
                                    "SELECT filepath, diridx, id FROM tracks WHERE id <= ?")
                         .arg(quotedTableName(collectionTable)),
                     {collectionRows});
    LibraryRows::addCortina(oldFolder + QStringLiteral("/cortina.mp3"));
}

void TestRemapKill::startChild(QProcess &child, const QStringList &arguments)
{
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    QVERIFY(child.waitForStarted());
}

// Opens the library as start-up does: every path is old or every one is
// new. The same remap again leaves every one new.
void TestRemapKill::verifyWholeAfterStart()
{
    QVERIFY(library->open());
    QCOMPARE(TestLibrary::scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    const bool allOld = everyPathBelow(oldFolder);
    QVERIFY2(allOld || everyPathBelow(newFolder), qPrintable(summary()));
    QVERIFY(!TestLibrary::tableNames().contains(QStringLiteral("remapjournal")));

    const PathMove again = dbAccess->moveFolderEverywhere(oldFolder, newFolder);
    QCOMPARE(again, allOld ? PathMove::Moved : PathMove::NothingFound);
    QVERIFY2(everyPathBelow(newFolder), qPrintable(summary()));
}

void TestRemapKill::killedRemapLeavesTheLibraryWhole_data()
{
    QTest::addColumn<QString>("moment");
    QTest::addColumn<int>("row");
    const QString files = rowsMoved(QStringLiteral("tracks"), QStringLiteral("filepath"));
    QTest::newRow("after the first step") << files << 1;
    QTest::newRow("in the track files") << files << trackCount / 2;
    QTest::newRow("in the track folders") << rowsMoved(QStringLiteral("tracks"), QStringLiteral("path"))
                                          << trackCount / 2;
    QTest::newRow("in the collection") << rowsMoved(collectionTable, QStringLiteral("filepath"))
                                       << collectionRows / 2;
}

void TestRemapKill::killedRemapLeavesTheLibraryWhole()
{
    QFETCH(QString, moment);
    QFETCH(int, row);
    QProcess child;
    startChild(child, {QLatin1String(killChildSwitch), library->file()});
    {
        LibraryWatcher watcher(library->file());
        QVERIFY(LibraryWatcher::waitFor(
            [&] { return watcher.scalar(moment) >= row || child.waitForFinished(0); }));
        child.kill();
        QVERIFY(child.waitForFinished());
        watcher.close();
    }
    // On a loaded machine the watcher can be descheduled while the remap
    // writes its last steps: nothing was then killed mid-way.
    if (child.exitStatus() == QProcess::NormalExit)
        QSKIP("the remap ended before the kill landed");
    verifyWholeAfterStart();
}

void TestRemapKill::quitDuringRemapEndsItWhole()
{
    QProcess child;
    startChild(child, {QLatin1String(quitChildSwitch), library->file(), QString::number(trackCount / 2)});
    QVERIFY(child.waitForFinished(240000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    if (child.exitCode() == FinishedBeforeQuit)
        QSKIP("the remap ended before the quit came");
    QCOMPARE(child.exitCode(), int(Remapped));
    QVERIFY(library->open());
    QVERIFY2(everyPathBelow(newFolder), qPrintable(summary()));
}

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], killChildSwitch) == 0)
        return runChild(QString::fromLocal8Bit(argv[2]), remapUntilKilled);
    if (argc == 4 && qstrcmp(argv[1], quitChildSwitch) == 0) {
        const int quitAtRow = QByteArray(argv[3]).toInt();
        return runChild(QString::fromLocal8Bit(argv[2]),
                        [quitAtRow](DbAccess &library) { return quitDuringRemap(library, quitAtRow); });
    }
    TestRemapKill test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_remapkill.moc"
