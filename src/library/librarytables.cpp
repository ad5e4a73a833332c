#include "librarytables.h"

#include <QSqlQuery>

namespace {
const QString importPrefix = QStringLiteral("import_");
}

QString quotedTableName(const QString &name)
{
    QString inner = name;
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString sqlTextLiteral(const QString &text)
{
    QString inner = text;
    inner.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

QString historyTableName(const QDate &day)
{
    return QStringLiteral("history_") + day.toString(QStringLiteral("yy_MM_dd"));
}

QString importStamp(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyMMddhhmmsszzz"));
}

QString importTableName(const QString &stamp)
{
    return importPrefix + stamp;
}

int importBaseNumber(const QString &importTable)
{
    const QString stamp = importTable.startsWith(importPrefix) ? importTable.mid(importPrefix.size()) : importTable;
    return static_cast<int>(stamp.toLongLong() & 0xFFFFF);
}

QStringList tableNamesWithPrefix(const QSqlDatabase &db, const QString &prefix)
{
    QStringList names;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND substr(name, 1, length(?)) = ?"));
    query.addBindValue(prefix);
    query.addBindValue(prefix);
    if (query.exec()) {
        while (query.next())
            names << query.value(0).toString();
    }
    return names;
}

namespace {

bool insertValue(const QSqlDatabase &db, const QString &statement, const QString &value)
{
    QSqlQuery query(db);
    query.prepare(statement);
    query.addBindValue(value);
    return query.exec();
}

} // namespace

bool queueTableDrop(const QSqlDatabase &db, const QString &table)
{
    return insertValue(db, QStringLiteral("INSERT INTO deldelay (deltablename) VALUES (?)"), table);
}

bool queueDelayedAction(const QSqlDatabase &db, const QString &statement)
{
    return insertValue(db, QStringLiteral("INSERT INTO delaction (action) VALUES (?)"), statement);
}
