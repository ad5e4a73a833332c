#pragma once

#include <QMap>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

class QWidget;

// Files to import and what the tests read back after an import.
namespace ImportCheck {

struct ImportRow
{
    int dirId;
    int parentDirId;
};

// Copies a generated audio fixture to `target`, making its folder.
bool copyFixture(const QString &fixture, const QString &target);
bool writeFile(const QString &target, const QByteArray &content);
// Three folders a, b and c below `root`, each with `perFolder` Ogg files.
bool buildManyFiles(const QString &root, int perFolder);

// The import tables of the library, other than those given.
QStringList importTables(const QStringList &except = {});
QMap<QString, ImportRow> importRows(const QString &table);
QSqlRecord trackByFile(const QString &file);
int trackCount();
// Tracks whose diridx names no row of the import tables, and rows other
// than the root's that no track refers to.
int tracksOutsideImports(const QStringList &tables);
int rowsWithoutTracks(const QString &table, const QString &root);

// Steps for ModalAnswer. The first presses Finish as soon as the import
// dialog offers it; the second first takes `folder` whole in the file dialog.
bool pressFinishWhenEnabled(QWidget *modal);
bool chooseFolderThenFinish(QWidget *modal, const QString &folder);

} // namespace ImportCheck
