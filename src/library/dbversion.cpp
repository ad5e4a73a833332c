/*
 * Keeps the version as a single row of dbinfo and reads it back as two numbers.
 */
#include "dbversion.h"

#include <QSqlQuery>
#include <QStringList>

QSqlError writeDbVersion(const QString &version, QSqlDatabase db)
{
    QSqlQuery query(db);
    // Without a row the inner SELECT gives NULL and SQLite assigns a new id; otherwise the row's
    // own id comes back and that row is replaced.
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO dbinfo (id, name,val) VALUES("
                                 "(SELECT id FROM dbinfo WHERE name = 'DBVERSION'),'DBVERSION',?)"));
    query.addBindValue(version);
    query.exec();
    return query.lastError();
}

void readDbVersion(int &major, int &minor, QSqlDatabase db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT val FROM dbinfo WHERE name='DBVERSION'")) || !query.next())
        return;
    const QStringList parts = query.value(0).toString().split(QLatin1Char('.'));
    if (parts.size() < 2)
        return;
    major = parts.at(0).toInt();
    minor = parts.at(1).toInt();
}
