#pragma once

#include <QThread>

class Importer;

// The import's worker thread: runs the import prepared on its importer, on a
// connection of its own to the library, then sets the importer's done flag.
class ImportThread : public QThread
{
    Q_OBJECT

public:
    explicit ImportThread(Importer *parent);

protected:
    void run() override;

private:
    Importer *importer() const;
};
