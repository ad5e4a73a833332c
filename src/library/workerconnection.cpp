#include "workerconnection.h"

#include <QSqlQuery>

#include <atomic>

namespace {

constexpr int busyTimeoutMs = 5000;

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
