/*
 * Reloads a track in two steps, file first and row second, with one UPDATE prepared in the
 * constructor and bound anew for each write. A file that cannot be read leaves the row untouched.
 */
#include "tagreload.h"

#include "library/tags/id3access.h"

#include <QVariant>

TagReload::TagReload(const QSqlDatabase &db)
    : update(db)
{
    update.prepare(QStringLiteral("UPDATE tracks SET title=?, artist=?, album=?, comment=?, genre=?, rating=?, "
                                  "year=?, composer=?, bitrate=?, songlen=?, performer=? WHERE id=? "));
}

std::optional<TrackTags> TagReload::reload(int id, QString path)
{
    std::optional<TrackTags> tags = read(std::move(path));
    if (!tags || !write(id, *tags))
        return std::nullopt;
    return tags;
}

std::optional<TrackTags> TagReload::read(QString path)
{
    TrackTags tags;
    // The reader may rename its path argument.
    if (!Id3Access::readTags(path, tags))
        return std::nullopt;
    return tags;
}

bool TagReload::write(int id, const TrackTags &tags)
{
    // Values are bound by position, so their order must match the placeholders of the statement,
    // with the id last for the WHERE clause.
    const QVariantList values{tags.title, tags.artist, tags.album, tags.comment, tags.genre,
                              int(tags.rating), int(tags.year), tags.composer, tags.bitrate,
                              int(tags.songLength), tags.performer, id};
    for (int i = 0; i < values.size(); ++i)
        update.bindValue(i, values[i]);
    // An id that matches no row still counts as success, since such an UPDATE is no SQL error.
    return update.exec();
}
