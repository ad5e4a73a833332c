#pragma once

#include "library/drivelayout.h"
#include "library/pathrewrite.h"
#include "library/stagedrewrite.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// Finds music that moved and rewrites the paths the library stores for it:
// in tracks, in the import tables, in the collection tables and in the
// cortinas. Each move is written whole or, when a statement fails, not at
// all; a move of a folder in short steps (see StagedRewrite), which a kill
// cannot leave half done.
//
// Runs on the thread that owns `db`; the drive layout is used on it only.

class PathRelocation
{
public:
    // With no layout, the machine's mounted volumes, read when first needed.
    PathRelocation(const QSqlDatabase &db, std::shared_ptr<const DriveLayout> drives);

    // For each import whose root folder is gone: the same folder below
    // another volume, the first in the layout's order, becomes its root.
    void relocateImportRoots();

    // An import's root folder moved: its tracks, its folder rows, the
    // collection rows of its folders and the cortinas below it follow.
    // NothingFound when none of them lies below the old root.
    PathMove moveImport(const QString &importTable, const QString &oldRoot, const QString &newRoot);

    // A folder moved: every stored path below it follows, in tracks,
    // cortinas, import tables and collection tables. NothingFound when no
    // stored path lies below it. A move repeated after one that was left
    // unfinished (by an older program, or one whose paths could not be put
    // back) finishes it.
    PathMove moveFolderEverywhere(const QString &oldFolder, const QString &newFolder);

    // The collection rows whose folder number lies from `minDir` to `maxDir`,
    // and every cortina, follow the folder. Runs inside the caller's
    // transaction when there is one.
    bool relocateCollections(const PathRewrite &rewrite, int minDir, int maxDir);

    struct FileSearch
    {
        int relocated = 0;
        QStringList missing;    // found nowhere, as stored
        bool written = true;    // the collection table took the new paths
    };
    // Each missing file of `files` is looked for below the other volumes,
    // the volume of the last find first; a file found replaces its entry,
    // and the rows of collection table `table` that named it take the new
    // path (kept in place, with their id, folder number and title).
    FileSearch relocateCollectionFiles(const QString &table, QStringList &files);

private:
    const DriveLayout &layout() const;
    // The same rest below another volume, or "".
    QString movedFolder(const QString &oldRoot) const;
    QString movedFile(const QString &oldPath, QStringList &volumeOrder) const;
    std::optional<PathRewrite::Range> importRange(const QString &importTable) const;
    bool writeMovedFiles(const QString &table, const QList<std::pair<QString, QString>> &moves);
    // Runs `work` in one transaction, committed only when it succeeds.
    template<typename Work>
    bool inOneTransaction(Work work);

    QSqlDatabase db;
    mutable std::shared_ptr<const DriveLayout> drives;
};
