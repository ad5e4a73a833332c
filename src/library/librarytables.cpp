/*
 * Builds table names, quoted SQL text and path conditions, and puts deferred work into two queue
 * tables. The name builders return plain names; quotedTableName() makes one an identifier when a
 * statement is put together. No state is kept: the database functions use the connection they are
 * given and answer a failure with an empty list or false.
 */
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

// The file names between the folder's and the next (its '/' counted one up,
// '0') narrow the search through the case-insensitive index; the plain-text
// comparison decides.
QString importedTracksBelowCondition(const QString &folder, const QList<int> &directoryIds)
{
    QStringList numbers;
    for (const int id : directoryIds)
        numbers << QString::number(id);
    // For "/m/Disc1" the bounds are "/m/Disc1/" and "/m/Disc10", so "/m/Disc1/a.mp3" lies between
    // them and "/m/Disc10/a.mp3" does not.
    const QString prefix = sqlTextLiteral(folder + QLatin1Char('/'));
    // The three texts go in through one arg() call, so a "%1" inside a folder name is not taken
    // for a placeholder.
    return QStringLiteral("diridx IN (%1) AND filepath>=%2 COLLATE NOCASE AND filepath<%3 COLLATE NOCASE "
                          "AND substr(filepath,1,length(%2))=%2")
        .arg(numbers.join(QLatin1Char(',')), prefix, sqlTextLiteral(folder + QLatin1Char('0')));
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
    // A 15-digit stamp needs 64 bits before the mask. The result lies between 0 and 1048575 and
    // wraps: "import_1048577" gives 1, and a stamp that is no number gives 0.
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
