#pragma once

#include <QString>

// What the outside now-playing display asks of the player: the playback
// state, how many tracks are lined up, their file paths and the title that
// plays. The player answers; the now-playing server only reads.
class NowPlayingSource
{
public:
    virtual ~NowPlayingSource() = default;

    // One of the player's state numbers (0 empty ... 10 waiting for a blend).
    virtual int playbackState() const = 0;
    // Queue rows, plus one while the current track plays.
    virtual int queueLength() const = 0;
    // Index 0 the play line, 1 and above queue row index - 1; false when
    // there is no such entry.
    virtual bool filePathAtIndex(QString &path, int index) const = 0;
    // The play line's title; false when the play line is empty.
    virtual bool currentTitle(QString &title) const = 0;
};
