#pragma once

#include <QMutex>
#include <QString>

// Which file each of the two players has open as its current sound, and the
// next track the player has opened ahead (preloaded): it counts as playing,
// since it is about to. The players write it on the GUI thread whenever they
// open or drop a sound; the tag writers ask it from their own thread, so it
// is a locked copy and never the players' live members.
class PlayingFiles
{
public:
    enum Player { MainPlayer, PreListenPlayer, PreloadedTrack };

    void setFile(Player player, const QString &path);   // empty: nothing open
    bool isPlaying(const QString &path) const;           // exact comparison

private:
    mutable QMutex lock;
    QString files[3];
};

// True while either player has this file open; safe from any thread.
bool isFilePlaying(const QString &path);
