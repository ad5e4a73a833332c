/*
 * Writes the bytes through a local file object whose closing on return flushes them, so the path
 * can be read at once; a failed open traps.
 */
#include "fuzzinput.h"

#include <QFile>
#include <QTemporaryDir>

QString writeFuzzInput(const uint8_t *data, size_t size, const QString &fileName)
{
    static const QTemporaryDir folder;
    const QString path = folder.filePath(fileName);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        __builtin_trap();
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    return path;
}
