#pragma once

#include <QLockFile>
#include <QString>

// Keeps a second copy of the program from starting for the same user. A lock
// left behind by a crashed process is taken over, so a crash never keeps the
// program from starting again.
class SingleInstanceGuard
{
public:
    explicit SingleInstanceGuard(const QString &lockDirectory = defaultLockDirectory());

    bool tryAcquire();

    static QString defaultLockDirectory();

private:
    QLockFile lock;
};
