/*
 * Lets only an existing path through; a dangling symbolic link counts as missing.
 */
#include "shortpath.h"

#include <QFileInfo>

QString toShortPath(const QString &path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return QString();
    return path;
}
