/*
 * Creates, opens and queries a throwaway library for the tests. open() closes the DbAccess before
 * it, so a test may call it again to play a restart on the same file. The SQL helpers are static
 * and use the default connection, so they need an opened library.
 */
#include "testlibrary.h"

#include "frame/globals.h"
#include "frame/qnsettings.h"
#include "library/dbaccess.h"

#include <QSqlError>
#include <QTest>

TestLibrary::TestLibrary()
{
    appSettings = std::make_unique<QNSettings>(directory.filePath(QStringLiteral("corvini.ini")), QSettings::IniFormat);
    // A folder left by an earlier test must not decide where this one looks.
    dataDirectory.clear();
}

TestLibrary::~TestLibrary()
{
    close();
    appSettings.reset();
    dataDirectory.clear();
}

QString TestLibrary::file() const
{
    return directory.filePath(QStringLiteral("lib.db3"));
}

bool TestLibrary::open()
{
    close();
    access = std::make_unique<DbAccess>();
    dbAccess = access.get();
    return access->open(file());
}

void TestLibrary::close()
{
    // Cleared first, so the global pointer never refers to a destroyed object.
    dbAccess = nullptr;
    access.reset();
}

QSqlQuery TestLibrary::run(const QString &statement, const QVariantList &values)
{
    QSqlQuery query(databaseConnection);
    query.prepare(statement);
    for (const QVariant &value : values)
        query.addBindValue(value);
    // Records the failure but does not leave the test; the caller gets the failed query, and
    // scalar() an invalid value.
    if (!query.exec())
        QTest::qFail(qPrintable(statement + QStringLiteral(": ") + query.lastError().text()), __FILE__, __LINE__);
    return query;
}

QVariant TestLibrary::scalar(const QString &statement, const QVariantList &values)
{
    QSqlQuery query = run(statement, values);
    return query.next() ? query.value(0) : QVariant();
}

QStringList TestLibrary::schemaNames(const QString &type)
{
    QStringList names;
    QSqlQuery query = run(QStringLiteral("SELECT name FROM sqlite_master WHERE type=? ORDER BY name"), {type});
    while (query.next())
        names << query.value(0).toString();
    return names;
}

QStringList TestLibrary::tableNames()
{
    return schemaNames(QStringLiteral("table"));
}

QStringList TestLibrary::indexNames()
{
    return schemaNames(QStringLiteral("index"));
}
