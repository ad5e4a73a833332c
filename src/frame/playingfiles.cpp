/*
 * One mutex guards all three paths, so a check never meets a half-written one.
 */
#include "playingfiles.h"

#include "globals.h"

#include <QMutexLocker>

#include <algorithm>
#include <iterator>

void PlayingFiles::setFile(Player player, const QString &path)
{
    const QMutexLocker locker(&lock);
    files[player] = path;
}

bool PlayingFiles::isPlaying(const QString &path) const
{
    // A slot with nothing open holds an empty string, which would match.
    if (path.isEmpty())
        return false;
    const QMutexLocker locker(&lock);
    return std::find(std::begin(files), std::end(files), path) != std::end(files);
}

bool isFilePlaying(const QString &path)
{
    return playingFiles.isPlaying(path);
}
