/*
 * Records in two library tables which rows a path move has changed, and puts their old paths back
 * from that record. begin settles what an earlier move left, creates the tables and stores the
 * targets; record then adds the rows of each step, and drop ends a whole move. settle is the way
 * back: it runs one UPDATE for each target over the recorded rows and drops the tables. begin and
 * settle open transactions of their own and so must be called outside one, while record and drop
 * rely on the caller's.
 */
#include "remapjournal.h"

#include "library/librarytables.h"
#include "library/workerconnection.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

// One row for each changed path: seq is its number in the move, rid its rowid. A rowid alone does
// not tell the table; the ranges in the other table do. With targets numbered 1 to 500 and 501 to
// 620, seq 510 belongs to the second.
const QString rowsTable = QStringLiteral("remapjournal");
const QString movesTable = QStringLiteral("remapmove");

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
    // The query is a temporary, so its statement is released at once and cannot hold up a later
    // DROP or commit.
    return QSqlQuery(db).exec(statement);
}

} // namespace

RemapJournal::RemapJournal(const QSqlDatabase &db)
    : db(db)
{
}

bool RemapJournal::exists() const
{
    // One table is enough to ask for, as both are created and dropped together.
    return tableExists(db, rowsTable);
}

// Both tables and the move's targets come in one transaction: a journal
// that exists is whole.
bool RemapJournal::begin(const PathRewrite &rewrite, const QList<Target> &targets)
{
    // settle must come first: it needs its own transaction, and tables left from an earlier move
    // would make the CREATE statements fail.
    if (!settle() || !beginWriteTransaction(db))
        return false;
    bool begun = run(db, QStringLiteral("CREATE TABLE %1 (seq INTEGER PRIMARY KEY, rid INTEGER)").arg(rowsTable))
        && run(db, QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, tbl TEXT, col TEXT, firstseq INTEGER, "
                                  "lastseq INTEGER, oldfolder TEXT, newfolder TEXT)")
                       .arg(movesTable));
    QSqlQuery insert(db);
    // SQLite looks the table up while preparing, so this can succeed only after the CREATE above.
    begun = begun
        && insert.prepare(QStringLiteral("INSERT INTO %1 (tbl, col, firstseq, lastseq, oldfolder, newfolder) "
                                         "VALUES (?, ?, ?, ?, ?, ?)")
                              .arg(movesTable));
    for (const Target &target : targets) {
        insert.addBindValue(target.table);
        insert.addBindValue(target.column);
        insert.addBindValue(target.firstRow);
        insert.addBindValue(target.lastRow);
        insert.addBindValue(rewrite.oldFolder());
        insert.addBindValue(rewrite.newFolder());
        begun = begun && insert.exec();
    }
    insert.finish();
    if (begun && db.commit())
        return true;
    // Also reached when commit fails, as SQLite may then leave the transaction open, and the next
    // one could not begin.
    db.rollback();
    return false;
}

bool RemapJournal::record(const QString &stagingTable, qint64 first, qint64 last)
{
    QSqlQuery query(db);
    // seq is the primary key, so recording a number twice fails instead of counting a path twice.
    if (!query.prepare(QStringLiteral("INSERT INTO %1 (seq, rid) SELECT seq, rid FROM %2 WHERE seq BETWEEN ? AND ?")
                           .arg(rowsTable, stagingTable)))
        return false;
    query.addBindValue(first);
    query.addBindValue(last);
    return query.exec();
}

bool RemapJournal::drop()
{
    // If the second DROP fails the caller must roll back; otherwise exists would find no journal
    // while the leftover table blocks the next begin.
    return run(db, QStringLiteral("DROP TABLE ") + rowsTable) && run(db, QStringLiteral("DROP TABLE ") + movesTable);
}

QList<RemapJournal::Target> RemapJournal::targets(QString &oldFolder, QString &newFolder) const
{
    QList<Target> found;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT tbl, col, firstseq, lastseq, oldfolder, newfolder FROM %1 ORDER BY id")
                        .arg(movesTable)))
        return found;
    while (query.next()) {
        found.append({query.value(0).toString(), query.value(1).toString(), query.value(2).toLongLong(),
                      query.value(3).toLongLong()});
        // Every row carries the same two folders, so it does not matter which one is read last.
        // Without a row both arguments keep their values.
        oldFolder = query.value(4).toString();
        newFolder = query.value(5).toString();
    }
    return found;
}

bool RemapJournal::settle()
{
    if (!exists())
        return true;
    if (!beginWriteTransaction(db))
        return false;
    QString oldFolder;
    QString newFolder;
    // Read into a list before anything is written, so no open SELECT on the journal stands in the
    // way of its DROP.
    const QList<Target> moved = targets(oldFolder, newFolder);
    const PathRewrite rewrite(oldFolder, newFolder);
    bool settled = true;
    // After one failure the remaining targets are skipped, and the rollback takes back those
    // already done, so paths and journal still agree for the next try.
    for (const Target &target : moved)
        settled = settled && putBack(target, rewrite);
    settled = settled && drop();
    if (settled && db.commit())
        return true;
    db.rollback();
    return false;
}

// Only a path that still lies where the move put it goes back: one written
// since by someone else stays theirs. A table dropped since has nothing to
// put back.
bool RemapJournal::putBack(const Target &target, const PathRewrite &rewrite)
{
    // The column goes into the statement as plain text, so only the three known names pass. A
    // refusal makes settle fail, which keeps the journal.
    if (!isPathColumn(target.column) || !rewrite.isValid())
        return false;
    if (!tableExists(db, target.table))
        return true;
    QSqlQuery query(db);
    // The join picks the rows by their recorded rowid, and the last condition leaves out those
    // whose path has changed since. All five parts go in through one arg call, which does not
    // search inserted text for markers, so a table name containing %2 stays whole.
    if (!query.prepare(QStringLiteral("UPDATE %1 SET %2 = %3 FROM %4 AS j WHERE j.seq BETWEEN :first AND :last "
                                      "AND %1.rowid = j.rid AND %5")
                           .arg(quotedTableName(target.table), target.column, PathRewrite::originalValue(target.column),
                                rowsTable, PathRewrite::givenCondition(target.column))))
        return false;
    rewrite.bindUndoValues(query);
    query.bindValue(QStringLiteral(":first"), target.firstRow);
    query.bindValue(QStringLiteral(":last"), target.lastRow);
    return query.exec();
}

QList<RemapJournal::Change> RemapJournal::changes() const
{
    QList<Change> changed;
    if (!exists())
        return changed;
    QString oldFolder;
    QString newFolder;
    QSqlQuery count(db);
    // Counts the recorded rows without looking at the paths themselves. With targets 1 to 500 and
    // 501 to 620 and a move stopped after row 300, the result is one change of 300 rows; the
    // second target has none and is left out.
    count.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE seq BETWEEN ? AND ?").arg(rowsTable));
    for (const Target &target : targets(oldFolder, newFolder)) {
        count.addBindValue(target.firstRow);
        count.addBindValue(target.lastRow);
        if (count.exec() && count.next() && count.value(0).toInt() > 0)
            changed.append({target.table, target.column, count.value(0).toInt()});
    }
    return changed;
}
