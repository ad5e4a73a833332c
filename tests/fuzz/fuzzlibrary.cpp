// What the ".m3u" reader's file takes from the library: its connection, its
// worker and the import's suffix rule. The fuzzer never opens a library, so a
// lookup finds nothing, as one on a failing library does.
#include <QFileInfo>
#include <QSqlDatabase>
#include <QString>

#include <functional>

QSqlDatabase databaseConnection;

bool hasImportSuffix(const QFileInfo &file)
{
    return file.suffix().toLower() == QLatin1String("mp3");
}

// The worker's connection to a library that is not there does not open, so
// its work never runs.
void runWhileEventsGoOn(const QString &, const std::function<void(const QSqlDatabase &)> &)
{
}
