#pragma once

#include "trackitem.h"

#include <QString>

class QSqlQuery;
class QSqlRecord;

// Reading one track of the library. Every read of a track by id selects the
// same 18 columns, in the order of table "tracks", so a result column's
// number is its place in that table: 1 id, 2 title, 3 artist, 5 genre,
// 7 songlen, 12 filepath, 15 replaygain.
namespace TrackRecord {

enum Column : int {
    Id = 1, Title, Artist, Comment, Genre, Rating, SongLength, PlayCount, Album, Year, Composer, FilePath,
    LastPlayed, Bitrate, ReplayGain, Flags, Performer
};

// "dummy,id,title,artist,comment,genre,rating,songlen,playcount,album,year,
// composer,filepath,lastplayed,bitrate,replaygain,flags,performer"
extern const QString readColumns;

// "SELECT <readColumns> FROM tracks WHERE <condition>": the statement of a
// query view, to which the view adds its own order.
QString selectWhere(const QString &condition);

// Reads the track with that id on the library's default connection, the id
// bound; false when there is no such track or the query fails.
bool readById(int id, QSqlRecord &record);
// The same by the file's path, compared exactly (bound); false also when the
// file is not in the library.
bool readByPath(const QString &path, QSqlRecord &record);
// The statement of readByPath prepared once, for reading a list of paths
// through it: preparing it again per path made a long list three times
// slower.
QSqlQuery prepareReadByPath();
bool readByPath(QSqlQuery &prepared, const QString &path, QSqlRecord &record);

// The track of a record in that column order. A track without a title is
// named after its file; library NULLs stay null strings, a NULL gain is 0.
TrackItem toTrack(const QSqlRecord &record);

}
