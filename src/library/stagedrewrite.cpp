#include "stagedrewrite.h"

#include "library/librarytables.h"
#include "library/remapjournal.h"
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
    , givesWay(QThread::currentThread() != QCoreApplication::instance()->thread())
{
}

StagedRewrite::~StagedRewrite()
{
    if (staging)
        QSqlQuery(db).exec(QStringLiteral("DROP TABLE IF EXISTS ") + stagingTable);
}

// A temporary table lives in the connection's own temporary database:
// filling it takes no lock on the library. The rows are staged from paths
// that no earlier move left half changed.
bool StagedRewrite::stagingReady()
{
    if (staging)
        return true;
    if (!RemapJournal(db).settle())
        return false;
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
bool StagedRewrite::writeRows(const Target &target, qint64 first, qint64 last)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("UPDATE %1 SET %2 = s.newv FROM %3 AS s WHERE s.seq BETWEEN ? AND ? "
                                 "AND %1.rowid = s.rid AND %1.%2 = s.oldv")
                      .arg(quotedTableName(target.table), target.column, stagingTable));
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

bool StagedRewrite::inSteps(qint64 firstRow, qint64 lastRow, const std::function<bool(qint64, qint64)> &step)
{
    qint64 rows = firstStepRows;
    for (qint64 first = firstRow; first <= lastRow;) {
        const qint64 last = std::min(first + rows - 1, lastRow);
        QElapsedTimer clock;
        clock.start();
        if (!db.transaction() || !step(first, last) || !db.commit()) {
            db.rollback();
            return false;
        }
        const qint64 tookMs = clock.elapsed();
        if (givesWay)
            giveWay();
        rows = nextStepRows(last - first + 1, tookMs);
        first = last + 1;
    }
    return true;
}

// The journal's rows carry the staging rows' numbers; the move's last step
// drops the journal instead of adding to it.
PathMove StagedRewrite::write()
{
    const qint64 lastRow = targets.isEmpty() ? 0 : targets.last().lastRow;
    if (lastRow == 0)
        return PathMove::NothingFound;
    RemapJournal journal(db);
    if (!journal.begin(rewrite, targets))
        return failed();
    for (const Target &target : std::as_const(targets)) {
        const bool written = inSteps(target.firstRow, target.lastRow, [&](qint64 first, qint64 last) {
            return writeRows(target, first, last)
                && (last < lastRow ? journal.record(stagingTable, first, last) : journal.drop());
        });
        if (!written)
            return failed();
    }
    return PathMove::Moved;
}

PathMove StagedRewrite::failed() const
{
    return RemapJournal(db).settle() ? PathMove::Failed : PathMove::Unfinished;
}
