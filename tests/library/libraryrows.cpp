/*
 * Writes rows directly, so paths and folder numbers can be combined freely without running an
 * import. Values are bound, while table names, which SQL cannot bind, enter the statement through
 * quotedTableName. The dirIndex of a track or collection row is meant to match a number given out
 * by addImport, but nothing here checks that.
 */
#include "libraryrows.h"

#include "testlibrary.h"

#include "library/librarytables.h"

namespace LibraryRows {

void addImport(const QString &table, int firstDir, const QString &root, const QStringList &subFolders)
{
    TestLibrary::run(QStringLiteral("CREATE TABLE %1 (id integer primary key,dirid integer,pdirid integer,name text)")
                         .arg(quotedTableName(table)));
    const QString insert = QStringLiteral("INSERT INTO %1 (dirid,pdirid,name) VALUES (?,?,?)").arg(quotedTableName(table));
    TestLibrary::run(insert, {firstDir, -1, root});
    int number = firstDir;
    // With firstDir 5, folders a and b get 6 and 7, both with parent 5; a nested name such as a/b
    // hangs from the root as well.
    for (const QString &folder : subFolders)
        TestLibrary::run(insert, {++number, firstDir, root + QLatin1Char('/') + folder});
}

int addTrack(const QString &filePath, int dirIndex)
{
    // For /m/a/x.mp3 the title is x.mp3 and the path is /m/a.
    TestLibrary::run(QStringLiteral("INSERT INTO tracks (title, filepath, path, diridx) VALUES (?,?,?,?)"),
                     {filePath.section(QLatin1Char('/'), -1), filePath, filePath.section(QLatin1Char('/'), 0, -2),
                      dirIndex});
    // This is the connection's latest insert, so no other insert may come in between.
    return TestLibrary::scalar(QStringLiteral("SELECT last_insert_rowid()")).toInt();
}

QString addCollection(const QString &name)
{
    const QString table = QStringLiteral("coll_") + name;
    TestLibrary::run(QStringLiteral("CREATE TABLE %1 (id integer primary key,filepath varchar(255),diridx integer,"
                                    "title varchar(255))")
                         .arg(quotedTableName(table)));
    return table;
}

void addCollectionRow(const QString &table, const QString &filePath, int dirIndex, const QString &title)
{
    TestLibrary::run(
        QStringLiteral("INSERT INTO %1 (filepath,diridx,title) VALUES (?,?,?)").arg(quotedTableName(table)),
        {filePath, dirIndex, title});
}

void addCortina(const QString &filePath)
{
    TestLibrary::run(QStringLiteral("INSERT INTO cortinas (name,filepath) VALUES (?,?)"),
                     {filePath.section(QLatin1Char('/'), -1), filePath});
}

QStringList column(const QString &table, const QString &column)
{
    // The column enters the statement unquoted, and the table needs an id to sort by.
    QSqlQuery query =
        TestLibrary::run(QStringLiteral("SELECT %1 FROM %2 ORDER BY id").arg(column, quotedTableName(table)));
    QStringList values;
    while (query.next())
        values << query.value(0).toString();
    return values;
}

} // namespace LibraryRows
