#pragma once

#include <QSqlDatabase>
#include <QString>

// Stores the program version that created or last upgraded the library's
// schema in the 'DBVERSION' row of table dbinfo.
void writeDbVersion(const QString &version, QSqlDatabase db = QSqlDatabase::database());
