/*
 * Imports generated files into a fresh library on a worker thread and compares the database with
 * the import's counters afterwards. Each test builds its files and goes through runImport, whose
 * optional callback runs on the GUI thread between turns of the event loop, where it can click,
 * delete folders or read widgets while files are still coming in. runImport waits for the thread
 * before the tests look at the tables.
 */
#include "importcheck.h"
#include "testlibrary.h"

#include "frame/globals.h"
#include "library/dbaccess.h"
#include "library/importprogress.h"
#include "library/importthread.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace ImportCheck;

// The import thread beside the GUI thread: the progress dialog polls the
// counters and the done flag while the thread writes them, and the thread
// reads the dialog's cancel flag. The dialog stays hidden here: painting it
// would start Qt's own drawing threads, which the race checker cannot see
// into.
class TestImportThread : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup() { library.reset(); }
    void importBesideAnOpenQuery();
    void cancelStopsAfterTheCurrentFile();
    void folderVanishingDuringTheImport();
    void barWhileRunning_data();
    void barWhileRunning();

private:
    // Runs the import of `paths` on the import thread with a progress dialog,
    // calling `whileRunning` on the GUI thread until the dialog shows the end.
    void runImport(const QStringList &paths, const std::function<void(ImportProgress &)> &whileRunning = {});
    void verifyConsistent(const QString &root);

    std::unique_ptr<TestLibrary> library;
    QString root;
    int guiTicks = 0;
};

void TestImportThread::init()
{
    // The assignment below builds the new library before it drops the old one, so the old one has
    // to go first.
    library.reset();
    library = std::make_unique<TestLibrary>();
    QVERIFY(library->open());
    root = library->folder() + QStringLiteral("/music");
    dbAccess->setIncludeSubdirs(true);
}

// The importer must hold its paths before the dialog takes its counters, and the dialog must be
// watched before the thread starts. The loop ends when the dialog disables its cancel button, or
// after 60 seconds if the import hangs.
void TestImportThread::runImport(const QStringList &paths, const std::function<void(ImportProgress &)> &whileRunning)
{
    Importer &importer = dbAccess->importer();
    importer.prepare(paths);
    ImportProgress progress(importer.counters());
    dbAccess->watchImport(&progress);
    ImportThread thread(&importer);
    QTimer gui;
    guiTicks = 0;
    connect(&gui, &QTimer::timeout, this, [this] { ++guiTicks; });
    gui.start(1);

    thread.start();
    auto *cancel = progress.findChild<QPushButton *>(QStringLiteral("pushButton"));
    auto *finish = progress.findChild<QPushButton *>(QStringLiteral("pushButton_2"));
    QDeadlineTimer deadline(60000);
    while (cancel->isEnabled() && !deadline.hasExpired()) {
        if (whileRunning)
            whileRunning(progress);
        // Waiting this way runs the event loop; with a plain sleep neither the dialog's polling
        // nor the tick timer would get a turn.
        QTest::qWait(2);
    }
    QVERIFY(thread.wait(5000));
    // The dialog is a local of this method, so dbAccess has to let go of it before it is
    // destroyed.
    dbAccess->watchImport(nullptr);
    QVERIFY(!cancel->isEnabled());
    QVERIFY(finish->isEnabled());
    QCOMPARE(progress.findChild<QLabel *>(QStringLiteral("lbImportCount"))->text().toInt(),
             dbAccess->importedCount());
}

// Holds for an import cut short as well as a full one, because it compares with importedCount and
// not a fixed number. It needs a library that had no tracks and no import table before.
void TestImportThread::verifyConsistent(const QString &root)
{
    QCOMPARE(trackCount(), dbAccess->importedCount());
    const QStringList tables = importTables();
    QCOMPARE(tables.size(), 1);
    QVERIFY(importRows(tables.first()).contains(root));
    QCOMPARE(tracksOutsideImports(tables), 0);
    QCOMPARE(rowsWithoutTracks(tables.first(), root), 0);
}

void TestImportThread::importBesideAnOpenQuery()
{
    constexpr int perFolder = 10;
    QVERIFY(buildManyFiles(root, perFolder));
    // Two rows, so that the single next() below leaves the statement unfinished and its read still
    // open during the import.
    TestLibrary::run(QStringLiteral("INSERT INTO tracks (title, filepath) VALUES ('a','/x/a.mp3'),('b','/x/b.mp3')"));
    QSqlQuery openView(databaseConnection);
    QVERIFY(openView.exec(QStringLiteral("SELECT * FROM tracks")));
    QVERIFY(openView.next());

    runImport({root});
    QVERIFY(dbAccess->importDone());
    QCOMPARE(dbAccess->importedCount(), 3 * perFolder);
    QVERIFY(guiTicks > 0);
    // A statement left open keeps its connection on the library as it was
    // when the statement started; once it ends, everything is there.
    openView.finish();
    QCOMPARE(trackCount(), 3 * perFolder + 2);
    // Four rows: root itself and its folders a, b and c.
    QCOMPARE(importRows(importTables().first()).size(), 4);
}

void TestImportThread::cancelStopsAfterTheCurrentFile()
{
    constexpr int perFolder = 60;
    QVERIFY(buildManyFiles(root, perFolder));
    bool cancelled = false;
    // The click waits for five tracks, so there is something to keep, and comes long before the
    // 180th file. The flag makes it happen once.
    runImport({root}, [&cancelled](ImportProgress &progress) {
        if (cancelled || dbAccess->importedCount() < 5)
            return;
        progress.findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
        cancelled = progress.cancelled;
    });
    QVERIFY(cancelled);
    QVERIFY(dbAccess->importedCount() < 3 * perFolder);
    verifyConsistent(root);
    QCOMPARE(dbAccess->genreCounts.value(QStringLiteral("Milonga")), dbAccess->importedCount());
}

void TestImportThread::folderVanishingDuringTheImport()
{
    constexpr int perFolder = 60;
    QVERIFY(buildManyFiles(root, perFolder));
    bool removed = false;
    runImport({root}, [this, &removed](ImportProgress &) {
        if (removed || dbAccess->importedCount() < 5)
            return;
        for (const QString &folder : {QStringLiteral("/b"), QStringLiteral("/c")})
            QDir(root + folder).removeRecursively();
        removed = true;
    });
    QVERIFY(removed);
    QVERIFY(dbAccess->importDone());
    // How many files were read before the folders went depends on timing, so only the five the
    // callback waited for are certain.
    QVERIFY(dbAccess->importedCount() >= 5);
    verifyConsistent(root);
}

void TestImportThread::barWhileRunning_data()
{
    QTest::addColumn<bool>("asFiles");
    QTest::newRow("folder: busy bar") << false;
    QTest::newRow("files: bar of the file count") << true;
}

void TestImportThread::barWhileRunning()
{
    QFETCH(bool, asFiles);
    constexpr int perFolder = 40;
    QVERIFY(buildManyFiles(root, perFolder));
    QStringList paths{root};
    if (asFiles) {
        paths.clear();
        for (const QString &folder : {QStringLiteral("/a/"), QStringLiteral("/b/"), QStringLiteral("/c/")})
            for (const QString &name : QDir(root + folder).entryList(QDir::Files))
                paths << root + folder + name;
    }
    // -1 matches neither expected maximum, so the test fails if the callback never caught the
    // import under way.
    int maximumSeen = -1;
    runImport(paths, [&maximumSeen](ImportProgress &progress) {
        if (dbAccess->importedCount() > 0 && !dbAccess->importDone())
            maximumSeen = progress.findChild<QProgressBar *>(QStringLiteral("progressBar"))->maximum();
    });
    // A maximum of 0 is how QProgressBar shows a busy bar; 120 single files give a maximum of 120.
    QCOMPARE(maximumSeen, asFiles ? 3 * perFolder : 0);
    QCOMPARE(dbAccess->importedCount(), 3 * perFolder);
}

QTEST_MAIN(TestImportThread)
#include "tst_importthread.moc"
