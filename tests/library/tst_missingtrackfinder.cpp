#include "testlibrary.h"

#include "library/dbaccess.h"
#include "library/missingtrackfinder.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <functional>
#include <mutex>

// The search for missing files on a thread of its own, as the Database page
// runs it: what it finds, that a cancelled scan reports nothing, and that a
// write is all or nothing.
class TestMissingTrackFinder : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void scanFindsTheMissingAndMarksThem();
    void cancelledScanReportsNothing();
    void failedWriteLeavesTheLibraryAsItWas_data();
    void failedWriteLeavesTheLibraryAsItWas();

private:
    int addTrack(const QString &path, int playCount) const;
    static QStringList playCounts();
    // Runs `call` on the finder's thread and waits until `signal` has
    // reached this thread, with what came before it.
    template<typename Signal>
    bool runAndWait(const std::function<void()> &call, Signal signal);

    std::unique_ptr<TestLibrary> library;
    std::unique_ptr<QThread> thread;
    MissingTrackFinder *finder = nullptr;
    // What the finder reported, received on the test's thread.
    QList<int> scannedIds;
    QPair<int, int> lastProgress;
    bool wasScanned = false;
    bool writtenOk = false;
};

void TestMissingTrackFinder::init()
{
    library = std::make_unique<TestLibrary>();
    QVERIFY(library->open());
    thread = std::make_unique<QThread>();
    finder = new MissingTrackFinder(library->library().libraryFile());
    finder->moveToThread(thread.get());
    connect(thread.get(), &QThread::finished, finder, &QObject::deleteLater);
    wasScanned = false;
    connect(finder, &MissingTrackFinder::scanned, this, [this](const QList<int> &missing) {
        wasScanned = true;
        scannedIds = missing;
    });
    connect(finder, &MissingTrackFinder::progress, this, [this](int read, int total) { lastProgress = {read, total}; });
    connect(finder, &MissingTrackFinder::written, this, [this](bool ok) { writtenOk = ok; });
    thread->start();
}

void TestMissingTrackFinder::cleanup()
{
    thread->quit();
    QVERIFY(thread->wait(10000));
    thread.reset();
    library.reset();
}

int TestMissingTrackFinder::addTrack(const QString &path, int playCount) const
{
    return TestLibrary::run(QStringLiteral("INSERT INTO tracks (title, filepath, playcount) VALUES ('t', ?, ?)"),
                            {path, playCount})
        .lastInsertId()
        .toInt();
}

QStringList TestMissingTrackFinder::playCounts()
{
    QStringList counts;
    QSqlQuery query = TestLibrary::run(QStringLiteral("SELECT playcount FROM tracks ORDER BY id"));
    while (query.next())
        counts << query.value(0).toString();
    return counts;
}

template<typename Signal>
bool TestMissingTrackFinder::runAndWait(const std::function<void()> &call, Signal signal)
{
    QEventLoop loop;
    bool arrived = false;
    connect(finder, signal, &loop, [&] {
        arrived = true;
        loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    // Qt's event queue runs the call after everything written here, under a
    // lock ThreadSanitizer cannot see (Qt is not instrumented); this mutex
    // shows it the same order.
    auto handOver = std::make_shared<std::mutex>();
    auto runOnWorker = [handOver, call] {
        const std::lock_guard taken(*handOver);
        call();
    };
    handOver->lock();
    handOver->unlock();
    QMetaObject::invokeMethod(finder, std::move(runOnWorker), Qt::QueuedConnection);
    loop.exec();
    return arrived;
}

// One file there (marked missing by an earlier search), one gone, one on a
// drive that is not mounted.
void TestMissingTrackFinder::scanFindsTheMissingAndMarksThem()
{
    const QString here = QDir(library->folder()).filePath(QStringLiteral("here.mp3"));
    QFile made(here);
    QVERIFY(made.open(QIODevice::WriteOnly));
    addTrack(here, -1);
    const QList<int> gone{addTrack(QDir(library->folder()).filePath(QStringLiteral("gone.mp3")), 7),
                          addTrack(QStringLiteral("/media/unmounted/x.mp3"), 2)};

    QVERIFY(runAndWait([this] { finder->scan(); }, &MissingTrackFinder::scanned));
    std::sort(scannedIds.begin(), scannedIds.end());
    QCOMPARE(scannedIds, gone);
    QCOMPARE(lastProgress, qMakePair(3, 3));

    QVERIFY(runAndWait([this, gone] { finder->markMissing(gone); }, &MissingTrackFinder::written));
    QVERIFY(writtenOk);
    QCOMPARE(playCounts(), (QStringList{QStringLiteral("0"), QStringLiteral("-1"), QStringLiteral("-1")}));
}

void TestMissingTrackFinder::cancelledScanReportsNothing()
{
    addTrack(QStringLiteral("/media/unmounted/x.mp3"), 2);
    finder->cancel();
    QVERIFY(runAndWait([this] { finder->scan(); }, &MissingTrackFinder::scanCancelled));
    QVERIFY(!wasScanned);
    QCOMPARE(playCounts(), QStringList{QStringLiteral("2")});
}

void TestMissingTrackFinder::failedWriteLeavesTheLibraryAsItWas_data()
{
    QTest::addColumn<bool>("deleting");
    QTest::newRow("mark") << false;
    QTest::newRow("delete") << true;
}

// The second track refuses to change: the first keeps its count and the old
// mark stays.
void TestMissingTrackFinder::failedWriteLeavesTheLibraryAsItWas()
{
    QFETCH(bool, deleting);
    addTrack(QStringLiteral("/old/mark.mp3"), -1);
    const QList<int> gone{addTrack(QStringLiteral("/gone/1.mp3"), 4), addTrack(QStringLiteral("/gone/2.mp3"), 5)};
    TestLibrary::run(QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON tracks WHEN OLD.id = %2 "
                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                         .arg(deleting ? QStringLiteral("DELETE") : QStringLiteral("UPDATE"))
                         .arg(gone.last()));
    writtenOk = true;
    QVERIFY(runAndWait(
        [this, gone, deleting] {
            if (deleting)
                finder->deleteTracks(gone);
            else
                finder->markMissing(gone);
        },
        &MissingTrackFinder::written));
    QVERIFY(!writtenOk);
    QCOMPARE(playCounts(), (QStringList{QStringLiteral("-1"), QStringLiteral("4"), QStringLiteral("5")}));
}

QTEST_GUILESS_MAIN(TestMissingTrackFinder)
#include "tst_missingtrackfinder.moc"
