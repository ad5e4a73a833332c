#pragma once

#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

class DbAccess;

// A library file in a temporary folder, opened the way start-up opens it,
// with a settings file of its own. Sets the program-wide appSettings,
// dbAccess and dataDirectory for as long as it lives.
class TestLibrary
{
public:
    TestLibrary();
    ~TestLibrary();

    QString folder() const { return directory.path(); }
    QString file() const;

    // A new DbAccess opens the file; the one before is closed first.
    bool open();
    void close();
    DbAccess &library() { return *access; }

    // Runs a statement on the default connection; fails the test when it fails.
    static QSqlQuery run(const QString &statement, const QVariantList &values = {});
    static QVariant scalar(const QString &statement, const QVariantList &values = {});
    static QStringList tableNames();
    static QStringList indexNames();

private:
    static QStringList schemaNames(const QString &type);

    QTemporaryDir directory;
    std::unique_ptr<DbAccess> access;
};
