#pragma once

#include <QString>

// One track as the lists, the queue and the undo stack hold it. A track id of
// -1 marks a file that is not in the library, -2 a stop marker in a queue.
struct TrackItem
{
    QString title;
    QString artist;
    QString filePath;
    QString length;     // whole seconds as decimal text
    QString genre;
    qint32 trackId = -1;
    qint32 gain = 0;
    qint32 startOffset = 0;
};
