#pragma once

#include <QString>
#include <QStringList>

// The rows that hold paths, written straight into the open test library:
// import tables, tracks, collections and cortinas.
namespace LibraryRows {

// An import table whose root row names `root` (folder number `firstDir`,
// parent -1) and whose further rows name each of `subFolders` below the
// root, numbered on from firstDir + 1.
void addImport(const QString &table, int firstDir, const QString &root, const QStringList &subFolders = {});
// A track of this file; its folder is the file's folder. Returns its id.
int addTrack(const QString &filePath, int dirIndex);
// A collection table "coll_" + name with the schema the library browser gives it.
QString addCollection(const QString &name);
void addCollectionRow(const QString &table, const QString &filePath, int dirIndex, const QString &title);
void addCortina(const QString &filePath);

// One column of a table's rows, in id order.
QStringList column(const QString &table, const QString &column);

} // namespace LibraryRows
