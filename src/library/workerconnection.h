#pragma once

#include <QSqlDatabase>
#include <QString>

// The settings every connection to the library gets, the GUI thread's
// default one and each worker's own: WAL journal (a reader never blocks a
// writer), a large page cache, a sync only at checkpoints (a power cut may
// lose the last commits, never the library), and a busy time-out so that
// two writers wait for each other instead of failing.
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
