#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

// What a path move has changed so far, kept in the library beside the paths
// and written in the same transaction as each change: however a move ends (a
// refusal, a kill, a power cut), the library itself knows which stored paths
// it changed and what they held. A move that did not end whole is put back
// before anything reads a path again: by the move when a step fails, else at
// the next opening of the library or before the next move. A move that wrote
// its last step marks its journal whole in that step; from then on the
// journal is only cleared.
//
// Used on the thread that owns `db`.
class RemapJournal
{
public:
    explicit RemapJournal(const QSqlDatabase &db);

    // Settles what an earlier move left and creates an empty journal. False
    // when an earlier move's paths could not be put back.
    bool begin();

    // In the caller's transaction: rows `first` to `last` of `stagingTable`
    // (seq, rid, oldv, newv) were written to `column` of `table`.
    bool record(const QString &stagingTable, const QString &table, const QString &column, qint64 first,
                qint64 last);
    // In the caller's transaction, with the move's last step.
    bool markWhole();
    // After markWhole: forgets rows `first` to `last`, in the caller's
    // transaction.
    bool forget(qint64 first, qint64 last);
    // After markWhole, once every row is forgotten.
    void drop();

    // Puts back every path of a move that is not whole, in one transaction,
    // and drops the journal; drops the journal of a whole move. True when no
    // changed path is left (also when there was no journal).
    bool settle();

    struct Change
    {
        QString table;
        QString column;
        int rows = 0;
    };
    // The stored paths a move that is not whole has changed, by table and
    // column, in the order of the move.
    QList<Change> changes() const;

private:
    bool exists() const;
    bool isWhole() const;
    bool putBack(const Change &target);

    QSqlDatabase db;
};
