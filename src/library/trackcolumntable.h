#pragma once

#include <QString>
#include <QStringList>

#include <array>

// One column of table "tracks".
struct TrackColumn
{
    const char *name;
    const char *sqlType;
    int column;
    const char *label;      // untranslated header label, context "DbAccess"
    int defaultIndex;       // 1: opening the library creates an index on it
};

inline constexpr int trackColumnCount = 20;

// The columns of "tracks" in the order every track query selects them, so a
// result column's number is its row here.
extern const std::array<TrackColumn, trackColumnCount> TrackColumnTable;

// Column numbers of TrackColumnTable, for binding and reading by position.
namespace TrackField {
enum : int {
    Dummy, Id, Title, Artist, Comment, Genre, Rating, SongLength, PlayCount, Album,
    Year, Composer, FilePath, LastPlayed, Bitrate, ReplayGain, Flags, Performer,
    DirIndex, Path
};
}

// "create table tracks (dummy integer, id integer primary key, ..., path varchar(255))"
QString tracksTableStatement();

// "create index i_<name> on tracks (<name> COLLATE NOCASE ASC)" for every
// column marked for a default index, in table order.
QStringList defaultIndexStatements();

// The index that finds a track by its file: the import's "already in the
// library" check and every lookup by path. Not of the "i_<column>" form,
// which the options page creates and drops.
QString trackFileIndexStatement();
