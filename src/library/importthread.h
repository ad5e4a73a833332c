#pragma once

#include <QThread>

class DbAccess;

// The import's worker: runs the library's import of its import list on a
// connection of its own, then sets the library's done flag.
class ImportThread : public QThread
{
    Q_OBJECT

public:
    explicit ImportThread(DbAccess *parent);

protected:
    void run() override;

private:
    DbAccess *library() const;
};
