#include "stagedrewrite.h"

#include "library/librarytables.h"
#include "library/workerconnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

#include <algorithm>

namespace {

// A writer that finds the library locked waits for the rest of a step: each
// step is sized from the time the last one took, so that it takes about
// this long on this machine, however busy. The time of a step grows faster
// than its rows now and then (a new page of the file, the journal's cache),
// so the size grows slowly and stays small.
constexpr qint64 stepTargetMs = 10;
constexpr qint64 firstStepRows = 500;
constexpr qint64 fewestStepRows = 50;
constexpr qint64 mostStepRows = 2000;

qint64 nextStepRows(qint64 rows, qint64 tookMs)
{
    const qint64 fitting = rows * stepTargetMs / std::max<qint64>(tookMs, 1);
    return std::clamp(std::min(fitting, rows * 3 / 2), fewestStepRows, mostStepRows);
}

const QString stagingTable = QStringLiteral("temp.path_stage");

} // namespace

StagedRewrite::StagedRewrite(const QSqlDatabase &db, const PathRewrite &rewrite)
    : db(db)
    , rewrite(rewrite)
{
}

StagedRewrite::~StagedRewrite()
{
    if (staging)
        QSqlQuery(db).exec(QStringLiteral("DROP TABLE IF EXISTS ") + stagingTable);
}

// A temporary table lives in the connection's own temporary database:
// filling it takes no lock on the library.
bool StagedRewrite::stagingReady()
{
    if (staging)
        return true;
    QSqlQuery query(db);
    staging = query.exec(QStringLiteral("DROP TABLE IF EXISTS ") + stagingTable)
        && query.exec(QStringLiteral("CREATE TABLE %1 (seq INTEGER PRIMARY KEY, rid INTEGER, oldv TEXT, newv TEXT)")
                          .arg(stagingTable));
    return staging;
}

int StagedRewrite::stage(const QString &table, const QString &column,
                         const std::optional<PathRewrite::Range> &range)
{
    if (!rewrite.isValid() || !stagingReady())
        return -1;
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("INSERT INTO %1 (rid, oldv, newv) SELECT rowid, %2, %3 FROM %4 WHERE %5")
                           .arg(stagingTable, column, PathRewrite::newValue(column), quotedTableName(table),
                                PathRewrite::condition(column, range ? range->column : QString()))))
        return -1;
    rewrite.bindValues(query, range);
    if (!query.exec())
        return -1;
    QSqlQuery bounds(db);
    if (!bounds.exec(QStringLiteral("SELECT COALESCE(MAX(seq), 0) FROM ") + stagingTable) || !bounds.next())
        return -1;
    const qint64 last = bounds.value(0).toLongLong();
    const qint64 first = targets.isEmpty() ? 1 : targets.last().lastRow + 1;
    targets.append({table, column, first, last});
    return int(last - first + 1);
}

// Only a row that still holds the value staged for it changes: a path
// written meanwhile by someone else stays theirs.
bool StagedRewrite::writeRows(const Target &target, qint64 first, qint64 last, bool undo)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("UPDATE %1 SET %2 = s.%3 FROM %4 AS s WHERE s.seq BETWEEN ? AND ? "
                                 "AND %1.rowid = s.rid AND %1.%2 = s.%5")
                      .arg(quotedTableName(target.table), target.column, undo ? QStringLiteral("oldv") : QStringLiteral("newv"),
                           stagingTable, undo ? QStringLiteral("newv") : QStringLiteral("oldv")));
    query.addBindValue(first);
    query.addBindValue(last);
    return query.exec();
}

// The pages written go into the library file here, on this thread: left to
// the next commit past the journal's limit, the player's queue store would
// copy and sync them on the window's thread.
void StagedRewrite::giveWay()
{
    QSqlQuery(db).exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
    giveWayToWaitingWriters();
}

bool StagedRewrite::write()
{
    const bool givesWay = QThread::currentThread() != QCoreApplication::instance()->thread();
    for (qsizetype index = 0; index < targets.size(); ++index) {
        const Target &target = targets.at(index);
        qint64 rows = firstStepRows;
        for (qint64 first = target.firstRow; first <= target.lastRow;) {
            const qint64 last = std::min(first + rows - 1, target.lastRow);
            QElapsedTimer step;
            step.start();
            const bool written = db.transaction() && writeRows(target, first, last, false) && db.commit();
            if (!written) {
                db.rollback();
                undo(targets.mid(0, index), target, first - 1);
                return false;
            }
            const qint64 tookMs = step.elapsed();
            if (givesWay)
                giveWay();
            rows = nextStepRows(last - first + 1, tookMs);
            first = last + 1;
        }
    }
    return true;
}

// In one transaction: a failure is rare, and then nothing may stay half
// done.
void StagedRewrite::undo(const QList<Target> &done, const Target &partly, qint64 writtenUpTo)
{
    if (!db.transaction())
        return;
    bool ok = true;
    for (const Target &target : done)
        ok = ok && writeRows(target, target.firstRow, target.lastRow, true);
    if (writtenUpTo >= partly.firstRow)
        ok = ok && writeRows(partly, partly.firstRow, writtenUpTo, true);
    if (!ok || !db.commit())
        db.rollback();
}
