#include "dbversion.h"

#include <QSqlQuery>

void writeDbVersion(const QString &version, QSqlDatabase db)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO dbinfo (id, name,val) VALUES("
                                 "(SELECT id FROM dbinfo WHERE name = 'DBVERSION'),'DBVERSION',?)"));
    query.addBindValue(version);
    query.exec();
}
