#pragma once

#include <QList>
#include <QString>

// The ids as the list of an IN clause: integers only, so they are written
// into the text; a bound list would stop at SQLite's parameter limit.
inline QString sqlIdList(const QList<int> &ids)
{
    QString text;
    text.reserve(ids.size() * 7);
    for (int id : ids) {
        if (!text.isEmpty())
            text += QLatin1Char(',');
        text += QString::number(id);
    }
    return text;
}
