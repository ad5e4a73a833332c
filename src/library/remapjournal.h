#pragma once

#include "library/pathrewrite.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

// What a path move has changed so far, kept in the library beside the paths
// and written in the same transaction as each change: however a move ends (a
// refusal, a kill, a power cut), the library itself knows which stored paths
// it changed. A move that did not end whole is put back before anything
// reads a path again: by the move when a step fails, else at the next
// opening of the library or before the next move. The move's last step
// drops the journal.
//
// The journal holds the move's folders, its targets (a column of a table,
// and the range of numbers its rows got) and the number and row of each
// path changed: a path goes back by the move's rewrite turned round, so the
// rows stay small and the move's steps short.
//
// Used on the thread that owns `db`.
class RemapJournal
{
public:
    struct Target
    {
        QString table;
        QString column;
        qint64 firstRow = 0;    // both included
        qint64 lastRow = -1;
    };

    explicit RemapJournal(const QSqlDatabase &db);

    // Settles what an earlier move left and starts the journal of this one.
    // False when an earlier move's paths could not be put back.
    bool begin(const PathRewrite &rewrite, const QList<Target> &targets);

    // In the caller's transaction: rows `first` to `last` of `stagingTable`
    // (seq, rid) were written.
    bool record(const QString &stagingTable, qint64 first, qint64 last);
    // In the caller's transaction, with the move's last step: the move is
    // whole.
    bool drop();

    // Puts back every path of an unfinished move, in one transaction, and
    // drops the journal. True when no changed path is left (also when there
    // was no journal).
    bool settle();

    struct Change
    {
        QString table;
        QString column;
        int rows = 0;
    };
    // The stored paths an unfinished move has changed, by table and column,
    // in the order of the move.
    QList<Change> changes() const;

private:
    bool exists() const;
    QList<Target> targets(QString &oldFolder, QString &newFolder) const;
    bool putBack(const Target &target, const PathRewrite &rewrite);

    QSqlDatabase db;
};
