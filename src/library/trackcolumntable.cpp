/*
 * Describes the columns of table tracks once and builds from them the SQL that creates the table
 * and its default indexes. The functions return text and run nothing; the caller has to execute
 * the table statement before the index statements.
 */
#include "trackcolumntable.h"

#include <QtGlobal>

// A row's position, its `column` number and its TrackField value must agree: "album" is row 9,
// column 9 and TrackField::Album. Too few rows would still compile, with null names at the end.
// Labels are just marked for translation here, so whoever shows one must translate it.
const std::array<TrackColumn, trackColumnCount> TrackColumnTable = {{
    {"dummy", "integer", 0, "", 0},
    {"id", "integer primary key", 1, QT_TRANSLATE_NOOP("DbAccess", "ID"), 0},
    {"title", "varchar(100)", 2, QT_TRANSLATE_NOOP("DbAccess", "Title"), 1},
    {"artist", "varchar(100)", 3, QT_TRANSLATE_NOOP("DbAccess", "Artist"), 1},
    {"comment", "varchar(255)", 4, QT_TRANSLATE_NOOP("DbAccess", "Comment"), 1},
    {"genre", "varchar(50)", 5, QT_TRANSLATE_NOOP("DbAccess", "Genre"), 1},
    {"rating", "integer", 6, QT_TRANSLATE_NOOP("DbAccess", "Rating"), 1},
    {"songlen", "integer", 7, QT_TRANSLATE_NOOP("DbAccess", "Song Length"), 0},
    {"playcount", "integer", 8, QT_TRANSLATE_NOOP("DbAccess", "Play Count"), 0},
    {"album", "varchar(255)", 9, QT_TRANSLATE_NOOP("DbAccess", "Album"), 0},
    {"year", "integer", 10, QT_TRANSLATE_NOOP("DbAccess", "Year"), 0},
    {"composer", "varchar(100)", 11, QT_TRANSLATE_NOOP("DbAccess", "Composer"), 0},
    {"filepath", "varchar(255)", 12, QT_TRANSLATE_NOOP("DbAccess", "File Path"), 0},
    {"lastplayed", "integer", 13, QT_TRANSLATE_NOOP("DbAccess", "Last Time Played"), 0},
    {"bitrate", "integer", 14, QT_TRANSLATE_NOOP("DbAccess", "Bitrate(kBps)"), 0},
    {"replaygain", "integer", 15, QT_TRANSLATE_NOOP("DbAccess", "Replay Gain"), 0},
    {"flags", "integer", 16, QT_TRANSLATE_NOOP("DbAccess", "Duplicate"), 0},
    {"performer", "varchar(255)", 17, QT_TRANSLATE_NOOP("DbAccess", "Performer"), 0},
    {"diridx", "integer", 18, "", 0},
    {"path", "varchar(255)", 19, QT_TRANSLATE_NOOP("DbAccess", "Path"), 1},
}};

QString tracksTableStatement()
{
    QString statement = QStringLiteral("create table tracks (");
    for (const TrackColumn &column : TrackColumnTable)
        statement += QStringLiteral("%1 %2, ").arg(QLatin1String(column.name), QLatin1String(column.sqlType));
    // Each column adds ", " behind it, so the last two characters go before the closing bracket.
    statement.chop(2);
    return statement + QLatin1Char(')');
}

// The title row gives "create index i_title on tracks (title COLLATE NOCASE ASC)"; rows marked 0
// are skipped.
QStringList defaultIndexStatements()
{
    QStringList statements;
    for (const TrackColumn &column : TrackColumnTable) {
        if (column.defaultIndex == 1)
            statements << QStringLiteral("create index i_%1 on tracks (%1 COLLATE NOCASE ASC)")
                              .arg(QLatin1String(column.name));
    }
    return statements;
}

// SQLite uses this index for comparisons made with NOCASE; a plain "filepath=?" compares by exact
// bytes and cannot search it.
QString trackFileIndexStatement()
{
    return QStringLiteral("create index i_trackfile on tracks (filepath COLLATE NOCASE)");
}
