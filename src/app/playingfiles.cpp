/*
 * Keeps the path last set for each player under one lock, so threads can set and compare paths at
 * the same time.
 */
#include "playingfiles.h"

#include "globals.h"

#include <QMutexLocker>

void PlayingFiles::setFile(Player player, const QString &path)
{
    const QMutexLocker locker(&lock);
    files[player] = path;
}

bool PlayingFiles::isPlaying(const QString &path) const
{
    // An empty path would otherwise match a player whose path is empty.
    if (path.isEmpty())
        return false;
    const QMutexLocker locker(&lock);
    return files[MainPlayer] == path || files[PreListenPlayer] == path;
}

bool isFilePlaying(const QString &path)
{
    return playingFiles.isPlaying(path);
}
