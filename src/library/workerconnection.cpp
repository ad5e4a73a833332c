#include "workerconnection.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

constexpr int busyTimeoutMs = 5000;

// When a connection last found the library locked by another writer.
std::atomic<qint64> lastBusyTry{0};

// When this thread's connection began its present wait. A connection is
// used on one thread, and waits for one lock at a time.
thread_local qint64 busySinceUs = 0;

qint64 nowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// SQLite's own busy wait sleeps longer the longer it waits, up to 100 ms
// between two tries: a worker that commits often and takes the lock again at
// once keeps such a writer out for seconds. Trying every millisecond finds
// the lock free between two of its transactions. The wait ends after the
// time given, however long each sleep took on a busy machine.
int retryEveryMillisecond(void *, int tries)
{
    const qint64 now = nowUs();
    if (tries == 0)
        busySinceUs = now;
    if (now - busySinceUs >= qint64(busyTimeoutMs) * 1000)
        return 0;
    lastBusyTry.store(now, std::memory_order_relaxed);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
}

void retryOftenWhenBusy(const QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return;
    if (sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.constData()))
        sqlite3_busy_handler(connection, retryEveryMillisecond, nullptr);
}

QString uniqueConnectionName()
{
    static std::atomic<int> serial{0};
    return QStringLiteral("corvessa_worker_%1").arg(++serial);
}

} // namespace

void prepareLibraryConnection(QSqlDatabase &db)
{
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
}

void tuneLibraryConnection(QSqlDatabase &db)
{
    retryOftenWhenBusy(db);
    QSqlQuery query(db);
    query.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    query.exec(QStringLiteral("PRAGMA cache_size = 32768"));
    query.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
}

WorkerConnection::WorkerConnection(const QString &libraryFile)
    : connectionName(uniqueConnectionName())
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(libraryFile);
    prepareLibraryConnection(db);
    if (db.open())
        tuneLibraryConnection(db);
}

WorkerConnection::~WorkerConnection()
{
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

QSqlDatabase WorkerConnection::database() const
{
    return QSqlDatabase::database(connectionName, false);
}

bool WorkerConnection::isOpen() const
{
    return database().isOpen();
}

void runWhileEventsGoOn(const QString &libraryFile, const std::function<void(const QSqlDatabase &)> &work)
{
    const std::unique_ptr<QThread> worker(QThread::create([&libraryFile, &work] {
        const WorkerConnection connection(libraryFile);
        if (connection.isOpen())
            work(connection.database());
    }));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // A quit of the program ends every event loop of this thread at once,
    // and no new one runs: the work still ends whole, and the player's
    // events still pass meanwhile.
    constexpr int passEventsEveryMs = 5;
    while (!worker->wait(QDeadlineTimer(passEventsEveryMs)))
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The writer that tried last tries again within a millisecond; a few
// milliseconds after its last try it has written or given up.
void giveWayToWaitingWriters()
{
    constexpr qint64 recentUs = 3000;
    constexpr int longestMs = 20;
    for (int waited = 0; waited < longestMs && nowUs() - lastBusyTry.load(std::memory_order_relaxed) < recentUs;
         ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

bool beginWriteTransaction(const QSqlDatabase &db)
{
    return QSqlQuery(db).exec(QStringLiteral("BEGIN IMMEDIATE"));
}
