#pragma once

#include <QSqlDatabase>
#include <QString>

#include <functional>

// The settings every connection to the library gets, the GUI thread's
// default one and each worker's own: WAL journal (a reader never blocks a
// writer), a large page cache, a sync only at checkpoints (a power cut may
// lose the last commits, never the library), and a busy time-out so that
// two writers wait for each other instead of failing; a waiting writer tries
// again every millisecond.
void prepareLibraryConnection(QSqlDatabase &db);   // before open()
void tuneLibraryConnection(QSqlDatabase &db);      // after open()

// A worker thread's own connection to the library file, for as long as the
// object lives. Create and destroy it on the thread that uses it, and let
// every QSqlQuery on it end before it does.
class WorkerConnection
{
public:
    explicit WorkerConnection(const QString &libraryFile);
    ~WorkerConnection();
    WorkerConnection(const WorkerConnection &) = delete;
    WorkerConnection &operator=(const WorkerConnection &) = delete;

    QSqlDatabase database() const;
    QString name() const { return connectionName; }
    bool isOpen() const;

private:
    QString connectionName;
};

// Runs `work` on a thread of its own with its own connection to the library
// file, while the calling thread's events go on (the player's tick and its
// writes); the user's clicks and keys wait, so nothing starts a second
// change meanwhile. Returns when the work is done; a library that cannot be
// opened runs nothing.
void runWhileEventsGoOn(const QString &libraryFile, const std::function<void(const QSqlDatabase &)> &work);

// Called by a worker between two of its write transactions: a writer that
// found the library locked a moment ago (the player storing its queue) gets
// it before the worker's next transaction. Returns at once when nobody
// waits, after 20 ms at the most.
void giveWayToWaitingWriters();

// Begins a transaction that holds the write lock from its start (waiting
// for it like any write). A deferred one that reads first may find another
// writer's commit in between and then fails its first write without
// waiting: a worker that reads and writes in one transaction begins so.
bool beginWriteTransaction(const QSqlDatabase &db);
