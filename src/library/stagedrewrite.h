#pragma once

#include "library/pathrewrite.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

// Rewrites stored paths so that the player's own writes (the stored queue,
// a recorded play) never wait long for the library's write lock. First the
// new value of every matching row is worked out into a staging table of the
// connection, which only reads the library; then the rows change in short
// transactions, and on a worker's thread a waiting writer gets in after
// each. When a step fails, the steps already written are undone from the
// staging table: the rewrite lands whole or not at all.
class StagedRewrite
{
public:
    StagedRewrite(const QSqlDatabase &db, const PathRewrite &rewrite);
    ~StagedRewrite();
    StagedRewrite(const StagedRewrite &) = delete;
    StagedRewrite &operator=(const StagedRewrite &) = delete;

    // Stages `column` of every row of `table` it moves, or only of the rows
    // of `range`; the number of rows staged, -1 when the statement failed.
    int stage(const QString &table, const QString &column,
              const std::optional<PathRewrite::Range> &range = std::nullopt);

    // Writes what was staged; false when a step failed, and then every
    // staged row is as it was.
    bool write();

private:
    struct Target
    {
        QString table;
        QString column;
        qint64 firstRow = 0;    // staging rows, both included
        qint64 lastRow = -1;
    };
    bool writeRows(const Target &target, qint64 first, qint64 last, bool undo);
    void giveWay();
    void undo(const QList<Target> &done, const Target &partly, qint64 writtenUpTo);
    bool stagingReady();

    QSqlDatabase db;
    const PathRewrite rewrite;
    QList<Target> targets;
    bool staging = false;
};
