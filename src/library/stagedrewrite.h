#pragma once

#include "library/pathrewrite.h"
#include "library/remapjournal.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>

// How a move of stored paths ended. Failed: nothing of it is left in the
// library (checked); Unfinished: some paths are changed and could not be
// put back (the library's remap journal names them, see RemapJournal).
enum class PathMove { Moved, NothingFound, Failed, Unfinished };

// Rewrites stored paths so that the player's own writes (the stored queue,
// a recorded play) never wait long for the library's write lock. First the
// new value of every matching row is worked out into a staging table of the
// connection, which only reads the library; then the rows change in short
// transactions, and on a worker's thread a waiting writer gets in after
// each. Each step records what it changed in the library's remap journal in
// the same transaction, and the last step drops the journal: when a step
// fails, or the program dies, the changed rows are put back from the
// journal, so the move lands whole or not at all.
class StagedRewrite
{
public:
    StagedRewrite(const QSqlDatabase &db, const PathRewrite &rewrite);
    ~StagedRewrite();
    StagedRewrite(const StagedRewrite &) = delete;
    StagedRewrite &operator=(const StagedRewrite &) = delete;

    // Stages `column` of every row of `table` it moves, or only of the rows
    // of `range`; the number of rows staged, -1 when the statement failed.
    // The first call puts back what an earlier move left unfinished.
    int stage(const QString &table, const QString &column,
              const std::optional<PathRewrite::Range> &range = std::nullopt);

    // Writes what was staged: NothingFound when nothing was.
    PathMove write();

    // How a move ends that could not stage its rows: Failed when no earlier
    // move left a changed path behind.
    PathMove failed() const;

private:
    // Its rows are staging rows.
    using Target = RemapJournal::Target;
    bool writeRows(const Target &target, qint64 first, qint64 last);
    // Runs `step` on rows `firstRow` to `lastRow` in short transactions.
    bool inSteps(qint64 firstRow, qint64 lastRow, const std::function<bool(qint64, qint64)> &step);
    void giveWay();
    bool stagingReady();

    QSqlDatabase db;
    const PathRewrite rewrite;
    QList<Target> targets;
    bool staging = false;
    const bool givesWay;
};
