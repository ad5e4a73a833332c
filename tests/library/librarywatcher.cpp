/*
 * Opens a second SQLite connection under a fixed name and fetches it by that name for each
 * statement, so no handle is left when the destructor removes it. The fixed name allows one
 * instance at a time.
 */
#include "librarywatcher.h"

#include <QDeadlineTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

LibraryWatcher::LibraryWatcher(const QString &file)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(file);
    // A statement that meets a lock retries for up to five seconds before it fails.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    db.open();
}

LibraryWatcher::~LibraryWatcher()
{
    QSqlDatabase::removeDatabase(name);
}

int LibraryWatcher::scalar(const QString &statement) const
{
    QSqlQuery query(QSqlDatabase::database(name));
    return query.exec(statement) && query.next() ? query.value(0).toInt() : -1;
}

bool LibraryWatcher::run(const QString &statement) const
{
    QSqlQuery query(QSqlDatabase::database(name));
    return query.exec(statement);
}

void LibraryWatcher::close()
{
    QSqlDatabase::database(name).close();
}

bool LibraryWatcher::waitFor(const std::function<bool()> &moment)
{
    const QDeadlineTimer deadline(60000);
    // A moment that has already come succeeds without any wait.
    while (!moment()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(1);
    }
    return true;
}
