#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

// Stores the program version that created or last upgraded the library's
// schema in the 'DBVERSION' row of table dbinfo.
QSqlError writeDbVersion(const QString &version, QSqlDatabase db = QSqlDatabase::database());

// Reads that row as major.minor: the text split at every '.', its first two
// parts as decimal numbers. Leaves both as they are when the library has no
// such row or the text has fewer than two parts.
void readDbVersion(int &major, int &minor, QSqlDatabase db = QSqlDatabase::database());
