// What the ".m3u" reader's file takes from the library: its connection and
// the import's suffix rule. The fuzzer never opens a library, so a lookup
// finds nothing, as one on a failing library does.
#include <QFileInfo>
#include <QSqlDatabase>

QSqlDatabase databaseConnection;

bool hasImportSuffix(const QFileInfo &file)
{
    return file.suffix().toLower() == QLatin1String("mp3");
}
