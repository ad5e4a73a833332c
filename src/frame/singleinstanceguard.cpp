#include "singleinstanceguard.h"

#include <QDir>
#include <QStandardPaths>

SingleInstanceGuard::SingleInstanceGuard(const QString &lockDirectory)
    : lock(lockDirectory + QStringLiteral("/corvessa.lock"))
{
    // Only a dead owner makes the lock stale: a long evening must not
    // let a second instance in after some minutes.
    lock.setStaleLockTime(0);
}

bool SingleInstanceGuard::tryAcquire()
{
    return lock.tryLock(0);
}

QString SingleInstanceGuard::defaultLockDirectory()
{
    QString directory = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (directory.isEmpty())
        directory = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QDir().mkpath(directory);
    return directory;
}
