#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Names of the table families "history_", "import_" and "coll_", the one way
// a table name is written into a statement, and the one way a text is.

// A table name as an SQL identifier: in double quotes, inner double quotes
// doubled. Every statement that names a history, import or collection table
// goes through here, so a name such as  Rock 'n' Roll "live" [2]  stays one
// identifier.
QString quotedTableName(const QString &name);

// A text as an SQL string literal: in single quotes, inner single quotes
// doubled. Only for statements that are kept or handed on as text (a view's
// query, a saved search); a statement the program runs itself binds its
// values instead.
QString sqlTextLiteral(const QString &text);

// The condition for the tracks an import brought from a folder and the
// folders below it: one of the directory numbers, and a file under the
// folder compared as plain text, as directory numbers of imports made close
// together overlap. Kept as text for a view's query; LIKE would take '_' and
// '%' in a name as wildcards and reach a sibling such as "Disc10".
QString importedTracksBelowCondition(const QString &folder, const QList<int> &directoryIds);

// "history_" + the day as yy_MM_dd.
QString historyTableName(const QDate &day);

// The time stamp of an import, "yyMMddhhmmsszzz" (15 digits).
QString importStamp(const QDateTime &time);

// "import_" + stamp.
QString importTableName(const QString &stamp);

// The first directory number of an import: the stamp of its table name read
// as a decimal number, low 20 bits. The navigator reads it the same way.
int importBaseNumber(const QString &importTable);

// The tables whose names begin with `prefix`, compared exactly: LIKE would
// take '_' for any character and ignore letter case.
QStringList tableNamesWithPrefix(const QSqlDatabase &db, const QString &prefix);

// Queues a table to be dropped at the next start, when nothing holds it.
bool queueTableDrop(const QSqlDatabase &db, const QString &table);

// Queues a statement to be run at the next opening of the library.
bool queueDelayedAction(const QSqlDatabase &db, const QString &statement);
