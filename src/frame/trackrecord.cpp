/*
 * Reads library tracks and turns their rows into TrackItem values. The statements built here share
 * one column list, and reads by id or path pass through readFirst, which copies out the first row.
 * toTrack then picks the fields by number, so the column list and the Column enum must change
 * together.
 */
#include "trackrecord.h"

#include "globals.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

// "dummy" takes place 0, which is why Id starts at 1.
const QString TrackRecord::readColumns = QStringLiteral(
    "dummy,id,title,artist,comment,genre,rating,songlen,playcount,album,year,composer,filepath,"
    "lastplayed,bitrate,replaygain,flags,performer");

QString TrackRecord::selectWhere(const QString &condition)
{
    // The condition enters the statement as it stands, so values in it must already be quoted or
    // be placeholders.
    return QStringLiteral("SELECT %1 FROM tracks WHERE %2").arg(readColumns, condition);
}

namespace {

bool readFirst(QSqlQuery &query, QSqlRecord &record)
{
    // A failed query and an empty result look alike to the caller, and the record is left
    // untouched in both cases.
    if (!query.exec() || !query.next())
        return false;
    record = query.record();
    return true;
}

} // namespace

bool TrackRecord::readById(int id, QSqlRecord &record)
{
    QSqlQuery query(databaseConnection);
    query.prepare(QStringLiteral("SELECT %1 FROM tracks WHERE id=?").arg(readColumns));
    query.addBindValue(id);
    return readFirst(query, record);
}

// The case-insensitive compare lets the index narrow; the exact one decides.
QSqlQuery TrackRecord::prepareReadByPath()
{
    QSqlQuery query(databaseConnection);
    query.prepare(QStringLiteral("SELECT %1 FROM tracks WHERE filepath = ? COLLATE NOCASE AND filepath = ? LIMIT 1")
                      .arg(readColumns));
    return query;
}

bool TrackRecord::readByPath(QSqlQuery &prepared, const QString &path, QSqlRecord &record)
{
    // The statement has two placeholders for the same path, one per comparison, so both are bound
    // anew for each read.
    prepared.bindValue(0, path);
    prepared.bindValue(1, path);
    return readFirst(prepared, record);
}

bool TrackRecord::readByPath(const QString &path, QSqlRecord &record)
{
    QSqlQuery query = prepareReadByPath();
    return readByPath(query, path, record);
}

namespace {

// A NULL column gives a null string, whatever its type.
QString text(const QSqlRecord &record, int column)
{
    const QVariant value = record.value(column);
    return value.isNull() ? QString() : value.toString();
}

} // namespace

TrackItem TrackRecord::toTrack(const QSqlRecord &record)
{
    TrackItem track;
    track.filePath = text(record, FilePath);
    track.title = text(record, Title);
    // A NULL title arrives here as an empty text too; "/music/Song.mp3" then gives the title
    // "Song".
    if (track.title.isEmpty()) {
        track.title = track.filePath;
        baseNameFromPath(track.title);
    }
    track.artist = text(record, Artist);
    track.length = text(record, SongLength);
    track.genre = text(record, Genre);
    track.trackId = record.value(Id).toInt();
    track.gain = record.value(ReplayGain).toInt();
    track.startOffset = 0;
    return track;
}
