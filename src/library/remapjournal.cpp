#include "remapjournal.h"

#include "library/librarytables.h"
#include "library/workerconnection.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

const QString journalTable = QStringLiteral("remapjournal");

// The row that marks a move whole; the changed paths count from 1.
constexpr qint64 wholeMark = 0;

// The journal names the columns it changed; only a path column a move
// writes is ever written back.
bool isPathColumn(const QString &column)
{
    return column == QLatin1String("filepath") || column == QLatin1String("path") || column == QLatin1String("name");
}

// A table that cannot be looked up counts as there: what the journal holds
// for it is then kept, never dropped unseen.
bool tableExists(const QSqlDatabase &db, const QString &table)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
    query.addBindValue(table);
    return !query.exec() || query.next();
}

bool run(const QSqlDatabase &db, const QString &statement)
{
    return QSqlQuery(db).exec(statement);
}

} // namespace

RemapJournal::RemapJournal(const QSqlDatabase &db)
    : db(db)
{
}

bool RemapJournal::exists() const
{
    return tableExists(db, journalTable);
}

bool RemapJournal::isWhole() const
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE seq = ?").arg(journalTable));
    query.addBindValue(wholeMark);
    return query.exec() && query.next();
}

bool RemapJournal::begin()
{
    return settle()
        && run(db, QStringLiteral("CREATE TABLE %1 (seq INTEGER PRIMARY KEY, tbl TEXT, col TEXT, rid INTEGER, "
                                  "oldv TEXT, newv TEXT)")
                       .arg(journalTable));
}

bool RemapJournal::record(const QString &stagingTable, const QString &table, const QString &column, qint64 first,
                          qint64 last)
{
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("INSERT INTO %1 (seq, tbl, col, rid, oldv, newv) "
                                      "SELECT seq, ?, ?, rid, oldv, newv FROM %2 WHERE seq BETWEEN ? AND ?")
                           .arg(journalTable, stagingTable)))
        return false;
    query.addBindValue(table);
    query.addBindValue(column);
    query.addBindValue(first);
    query.addBindValue(last);
    return query.exec();
}

bool RemapJournal::markWhole()
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("INSERT INTO %1 (seq) VALUES (?)").arg(journalTable));
    query.addBindValue(wholeMark);
    return query.exec();
}

bool RemapJournal::forget(qint64 first, qint64 last)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("DELETE FROM %1 WHERE seq BETWEEN ? AND ?").arg(journalTable));
    query.addBindValue(first);
    query.addBindValue(last);
    return query.exec();
}

void RemapJournal::drop()
{
    run(db, QStringLiteral("DROP TABLE IF EXISTS ") + journalTable);
}

bool RemapJournal::settle()
{
    if (!exists())
        return true;
    if (!beginWriteTransaction(db))
        return false;
    bool settled = true;
    if (!isWhole()) {
        for (const Change &change : changes())
            settled = settled && putBack(change);
    }
    settled = settled && run(db, QStringLiteral("DROP TABLE ") + journalTable);
    if (settled && db.commit())
        return true;
    db.rollback();
    return false;
}

// Only a path that still holds what the move wrote goes back: one written
// since by someone else stays theirs. A table dropped since has nothing to
// put back.
bool RemapJournal::putBack(const Change &target)
{
    if (!isPathColumn(target.column))
        return false;
    if (!tableExists(db, target.table))
        return true;
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("UPDATE %1 SET %2 = j.oldv FROM %3 AS j WHERE j.seq > 0 AND j.tbl = ? "
                                      "AND j.col = ? AND %1.rowid = j.rid AND %1.%2 = j.newv")
                           .arg(quotedTableName(target.table), target.column, journalTable)))
        return false;
    query.addBindValue(target.table);
    query.addBindValue(target.column);
    return query.exec();
}

QList<RemapJournal::Change> RemapJournal::changes() const
{
    QList<Change> changed;
    if (!exists() || isWhole())
        return changed;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT tbl, col, COUNT(*) FROM %1 WHERE seq > 0 GROUP BY tbl, col "
                                   "ORDER BY MIN(seq)")
                        .arg(journalTable)))
        return changed;
    while (query.next())
        changed.append({query.value(0).toString(), query.value(1).toString(), query.value(2).toInt()});
    return changed;
}
