/*
 * Drives one import from start to finish, with the worker connection scoped so that it is gone
 * before finish() is called.
 */
#include "importthread.h"

#include "library/importer.h"
#include "library/workerconnection.h"

ImportThread::ImportThread(Importer *parent)
    : QThread(parent)
{
}

Importer *ImportThread::importer() const
{
    return static_cast<Importer *>(parent());
}

void ImportThread::run()
{
    {
        const WorkerConnection connection(importer()->libraryFile());
        importer()->run(connection.name());
    }
    importer()->finish();
}
