/*
 * Makes the stop marker's record and title, and cuts paths down to bare names in place.
 */
#include "trackitem.h"

#include <QCoreApplication>

TrackItem TrackItem::stopMarker(qint32 id)
{
    TrackItem marker;
    marker.title = stopMarkerTitle();
    marker.trackId = id;
    return marker;
}

QString stopMarkerTitle()
{
    return QCoreApplication::translate("NTableWidget", "-- Stop here --");
}

void baseNameFromPath(QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (slash < 0 || dot < 0)
        return;
    // "/music/a.b.mp3" gives "a.b"; in "/v1.2/song" the dot belongs to the folder, so "song" is
    // kept whole.
    path = dot > slash ? path.mid(slash + 1, dot - slash - 1) : path.mid(slash + 1);
}
