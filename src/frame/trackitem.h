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

    // The "-- Stop here --" record: id -1 when it is dragged, -2 when it is
    // queued or stands in a queue.
    static TrackItem stopMarker(qint32 id);
};

// The translated "-- Stop here --".
QString stopMarkerTitle();

// Replaces a path by its file name without folder and extension: the text
// between the last "/" and the last "."; the text after the last "/" when the
// last "." lies before it; unchanged without "/" or ".".
void baseNameFromPath(QString &path);
