#pragma once

#include "library/tags/tracktags.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <optional>

// Writes a track's tags, read again from its file, into its library row,
// on the connection it was made for.
class TagReload
{
public:
    explicit TagReload(const QSqlDatabase &db);

    // The tags as read and written; nothing when the file could not be read
    // or the row not written.
    std::optional<TrackTags> reload(int id, QString path);

    // The two halves of a reload: a caller that changes many rows together
    // reads every file first and holds the library's write lock only for
    // the writes.
    static std::optional<TrackTags> read(QString path);
    bool write(int id, const TrackTags &tags);

private:
    QSqlQuery update;
};
