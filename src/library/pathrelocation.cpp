/*
 * Finds moved music by putting the part of a path below its volume onto the other volumes, then
 * rewrites the stored paths. relocateImportRoots() takes each lost root through movedFolder() to
 * moveImport(). That method and moveFolderEverywhere() stage every table before anything is
 * written. relocateCollectionFiles() goes file by file instead and updates its one table in a
 * plain transaction, while relocateCollections() opens none and leaves that to its caller.
 */
#include "pathrelocation.h"

#include "library/librarytables.h"
#include "library/stagedrewrite.h"

#include <QFileInfo>
#include <QSqlQuery>

namespace {

const QString importPrefix = QStringLiteral("import_");
const QString collectionPrefix = QStringLiteral("coll_");
const QString tracksTable = QStringLiteral("tracks");
const QString cortinasTable = QStringLiteral("cortinas");

// Finished before it returns: a move may follow on the same connection.
QString importRoot(QSqlQuery &query, const QString &importTable)
{
    // The root is the row whose pdirid is -1. A failed query or a table without such a row gives
    // "", which relocateImportRoots() skips.
    QString root;
    if (query.exec(QStringLiteral("SELECT name FROM %1 WHERE pdirid=-1").arg(quotedTableName(importTable)))
        && query.next())
        root = query.value(0).toString();
    query.finish();
    return root;
}

} // namespace

PathRelocation::PathRelocation(const QSqlDatabase &db, std::shared_ptr<const DriveLayout> drives)
    : db(db)
    , drives(std::move(drives))
{
}

const DriveLayout &PathRelocation::layout() const
{
    // Made at the first search and kept for the later ones, hence the mutable member in a const
    // method.
    if (!drives)
        drives = std::make_shared<const DriveLayout>();
    return *drives;
}

template<typename Work>
bool PathRelocation::inOneTransaction(Work work)
{
    // SQLite does not nest transactions: inside an open one this fails and `work` is not run at
    // all.
    if (!db.transaction())
        return false;
    if (work() && db.commit())
        return true;
    db.rollback();
    return false;
}

void PathRelocation::relocateImportRoots()
{
    QSqlQuery roots(db);
    // The table names are a finished list, so no query on the schema is still open while a move
    // writes.
    for (const QString &table : tableNamesWithPrefix(db, importPrefix)) {
        const QString oldRoot = importRoot(roots, table);
        if (oldRoot.isEmpty() || QFileInfo(oldRoot).isDir())
            continue;
        const QString newRoot = movedFolder(oldRoot);
        if (!newRoot.isEmpty())
            moveImport(table, oldRoot, newRoot);
    }
}

QString PathRelocation::movedFolder(const QString &oldRoot) const
{
    const auto split = layout().split(oldRoot);
    // With an empty rest the candidate would be a bare volume, and any other mounted one could
    // pass for the moved folder.
    if (!split || split->rest.isEmpty())
        return QString();
    for (const QString &volume : layout().roots()) {
        const QString candidate = DriveLayout::onVolume(volume, split->rest);
        if (candidate != oldRoot && layout().isDirectory(candidate))
            return candidate;
    }
    return QString();
}

std::optional<PathRewrite::Range> PathRelocation::importRange(const QString &importTable) const
{
    QSqlQuery query(db);
    // MIN and MAX over an empty table still return one row, holding NULL. Without the null test
    // that would read as the range 0 to 0.
    if (!query.exec(QStringLiteral("SELECT MIN(dirid), MAX(dirid) FROM %1").arg(quotedTableName(importTable)))
        || !query.next() || query.value(0).isNull())
        return std::nullopt;
    // Folder numbers 500, 501 and 507 give 500 to 507. Numbers of another import may fall in
    // between, so the path comparison still has to decide.
    return PathRewrite::Range{QStringLiteral("diridx"), query.value(0).toInt(), query.value(1).toInt()};
}

PathMove PathRelocation::moveImport(const QString &importTable, const QString &oldRoot, const QString &newRoot)
{
    const PathRewrite rewrite(oldRoot, newRoot);
    const auto range = importRange(importTable);
    if (!rewrite.isValid() || !range)
        return PathMove::Failed;
    const PathRewrite::Range folders{QStringLiteral("diridx"), range->first, range->last};
    StagedRewrite staged(db, rewrite);
    // A result of 0 lets the staging go on; only a negative one stops it, and the && chain then
    // skips the remaining tables.
    bool ok = staged.stage(tracksTable, QStringLiteral("filepath"), range) >= 0
        && staged.stage(tracksTable, QStringLiteral("path"), range) >= 0
        && staged.stage(importTable, QStringLiteral("name")) >= 0;
    for (const QString &table : tableNamesWithPrefix(db, collectionPrefix))
        ok = ok && staged.stage(table, QStringLiteral("filepath"), folders) >= 0;
    // Cortinas are staged without a folder range, so their path alone decides.
    ok = ok && staged.stage(cortinasTable, QStringLiteral("filepath")) >= 0;
    return ok ? staged.write() : staged.failed();
}

bool PathRelocation::relocateCollections(const PathRewrite &rewrite, int minDir, int maxDir)
{
    const PathRewrite::Range range{QStringLiteral("diridx"), minDir, maxDir};
    for (const QString &table : tableNamesWithPrefix(db, collectionPrefix)) {
        // Tables handled before a failure keep their new paths unless the caller's transaction is
        // rolled back, so the caller must act on false.
        if (!rewrite.apply(db, table, QStringLiteral("filepath"), range))
            return false;
    }
    return rewrite.apply(db, cortinasTable, QStringLiteral("filepath"));
}

PathMove PathRelocation::moveFolderEverywhere(const QString &oldFolder, const QString &newFolder)
{
    const PathRewrite rewrite(oldFolder, newFolder);
    if (!rewrite.isValid())
        return PathMove::Failed;
    StagedRewrite staged(db, rewrite);
    // No folder range is given here, since the tracks below one folder may come from several
    // imports.
    bool ok = staged.stage(tracksTable, QStringLiteral("filepath")) >= 0
        && staged.stage(tracksTable, QStringLiteral("path")) >= 0
        && staged.stage(cortinasTable, QStringLiteral("filepath")) >= 0;
    for (const QString &table : tableNamesWithPrefix(db, importPrefix))
        ok = ok && staged.stage(table, QStringLiteral("name")) >= 0;
    for (const QString &table : tableNamesWithPrefix(db, collectionPrefix))
        ok = ok && staged.stage(table, QStringLiteral("filepath")) >= 0;
    return ok ? staged.write() : staged.failed();
}

PathRelocation::FileSearch PathRelocation::relocateCollectionFiles(const QString &table, QStringList &files)
{
    FileSearch search;
    // A copy, so the reordering by movedFile() lasts for this call only.
    QStringList volumeOrder = layout().roots();
    QList<std::pair<QString, QString>> moves;
    for (QString &file : files) {
        if (layout().isFile(file))
            continue;
        const QString found = movedFile(file, volumeOrder);
        if (found.isEmpty()) {
            search.missing << file;
            continue;
        }
        // The pair must be stored before `file` is overwritten, because the update finds its rows
        // by the old path.
        moves.append({file, found});
        file = found;
    }
    // This counts the files found, even when writing their new paths fails; `written` tells the
    // two cases apart. With nothing found it stays true.
    search.relocated = int(moves.size());
    if (!moves.isEmpty())
        search.written = writeMovedFiles(table, moves);
    return search;
}

// The volume a file was found on goes to the front: the files of one
// collection mostly moved together.
QString PathRelocation::movedFile(const QString &oldPath, QStringList &volumeOrder) const
{
    const auto split = layout().split(oldPath);
    if (!split || split->rest.isEmpty())
        return QString();
    for (qsizetype index = 0; index < volumeOrder.size(); ++index) {
        const QString candidate = DriveLayout::onVolume(volumeOrder.at(index), split->rest);
        if (candidate != oldPath && layout().isFile(candidate)) {
            // Volumes A, B, C with a find on C become C, A, B. The loop is left at once, so the
            // shifted indexes do no harm.
            volumeOrder.move(index, 0);
            return candidate;
        }
    }
    return QString();
}

bool PathRelocation::writeMovedFiles(const QString &table, const QList<std::pair<QString, QString>> &moves)
{
    return inOneTransaction([&] {
        QSqlQuery update(db);
        if (!update.prepare(QStringLiteral("UPDATE %1 SET filepath=? WHERE filepath=?").arg(quotedTableName(table))))
            return false;
        // An update that matches no row is still a success. When `files` names a path twice, the
        // first pass changes all its rows and the second finds none.
        for (const auto &[oldPath, newPath] : moves) {
            update.bindValue(0, newPath);
            update.bindValue(1, oldPath);
            if (!update.exec())
                return false;
        }
        return true;
    });
}
