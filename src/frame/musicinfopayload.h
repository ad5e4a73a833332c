#pragma once

#include "trackitem.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QWidget;

// The drag-and-drop and queueing format of the track lists (MIME type
// "application/x-musicinfo"): a count, the source widget's registry number,
// then per track five strings and four 32-bit integers.
class MusicInfoPayload
{
public:
    static const QString mimeType;

    struct Entry
    {
        TrackItem track;
        quint32 sourceRow = 0;    // the row in the writing table of the player, else 0
    };

    quint32 sourceWidget = 0;     // WidgetRegistry number, 0 for no source
    QList<Entry> entries;

    void setSource(QWidget *widget);
    QWidget *source() const;      // null when the widget is gone or unknown
    void append(const TrackItem &track, quint32 sourceRow = 0);

    // The text of a drag's picture: the first five titles, one per line,
    // then "..." when there are more; `longest` gets the longest of them.
    QString dragLabel(QString *longest = nullptr) const;

    QByteArray toBytes() const;
    // Reads as many complete records as the bytes hold: a count larger than
    // the data (a foreign or damaged drop) never reads past its end.
    static MusicInfoPayload fromBytes(const QByteArray &bytes);
};
