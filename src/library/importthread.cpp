#include "importthread.h"

#include "library/dbaccess.h"
#include "library/workerconnection.h"

ImportThread::ImportThread(DbAccess *parent)
    : QThread(parent)
{
    parent->importDone = false;
}

DbAccess *ImportThread::library() const
{
    return static_cast<DbAccess *>(parent());
}

void ImportThread::run()
{
    {
        const WorkerConnection connection(library()->libraryFile());
        library()->runImport(connection.name());
    }
    library()->importDone.store(true, std::memory_order_release);
}
