/*
 * Turns the move of a folder into new path values, for a single path in rewritten() and for whole
 * tables in SQL. newValue() and condition() form the forward statement and bindValues() fills its
 * placeholders; originalValue(), givenCondition() and bindUndoValues() are the counterparts for
 * the way back. Both forms must treat the folder itself and the paths below it alike. apply() runs
 * one update and opens no transaction.
 */
#include "pathrewrite.h"

#include "library/librarytables.h"

#include <QSqlQuery>

namespace {

QString withoutFinalSlashes(QString folder)
{
    // "/music/" and "/music" become the same folder, and "/" becomes "", so adding a slash later
    // gives exactly one.
    while (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

} // namespace

PathRewrite::PathRewrite(const QString &oldFolder, const QString &newFolder)
    : from(withoutFinalSlashes(oldFolder))
    , to(withoutFinalSlashes(newFolder))
{
}

QString PathRewrite::rewritten(const QString &path) const
{
    if (!isValid())
        return path;
    if (path == from)
        return to.isEmpty() ? QStringLiteral("/") : to;
    // The slash in the test keeps "/m/Disc10" out of a move of "/m/Disc1". The rest starts with
    // its own slash: "/old/x.mp3" moved to "/new" gives "/new" + "/x.mp3".
    if (path.startsWith(from + QLatin1Char('/')))
        return to + path.mid(from.size());
    return path;
}

// SQLite's length() and substr() count characters, as the comparison
// needs; the prefix test runs on the text itself, so LIKE's wildcards and
// its blindness to letter case never come in.
QString PathRewrite::newValue(const QString &column)
{
    // substr() counts from 1, so for "/old" it starts at character 5, the slash.
    return QStringLiteral("CASE WHEN %1 = :old THEN :whole ELSE :new || substr(%1, length(:old) + 1) END").arg(column);
}

QString PathRewrite::condition(const QString &column, const QString &rangeColumn)
{
    QString text = QStringLiteral("(%1 = :old OR substr(%1, 1, length(:old) + 1) = :old || '/')").arg(column);
    if (!rangeColumn.isEmpty())
        text += QStringLiteral(" AND %1 BETWEEN :first AND :last").arg(rangeColumn);
    return text;
}

QString PathRewrite::statement(const QString &table, const QString &column, const QString &rangeColumn)
{
    // Only the table name is quoted; the column names go in as they are and must be plain
    // identifiers.
    return QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %4")
        .arg(quotedTableName(table), column, newValue(column), condition(column, rangeColumn));
}

void PathRewrite::bindValues(QSqlQuery &query, const std::optional<Range> &range) const
{
    query.bindValue(QStringLiteral(":old"), from);
    query.bindValue(QStringLiteral(":new"), to);
    // Taken from rewritten() because a move to the root needs "/" here, while :new is empty.
    query.bindValue(QStringLiteral(":whole"), rewritten(from));
    if (range) {
        query.bindValue(QStringLiteral(":first"), range->first);
        query.bindValue(QStringLiteral(":last"), range->last);
    }
}

// The new folder itself was written for the old folder itself; below it,
// the rest of the path stayed as it was.
QString PathRewrite::originalValue(const QString &column)
{
    return QStringLiteral("CASE WHEN %1 = :given THEN :from ELSE :from || substr(%1, length(:to) + 1) END").arg(column);
}

QString PathRewrite::givenCondition(const QString &column)
{
    return QStringLiteral("(%1 = :given OR substr(%1, 1, length(:to) + 1) = :to || '/')").arg(column);
}

void PathRewrite::bindUndoValues(QSqlQuery &query) const
{
    query.bindValue(QStringLiteral(":from"), from);
    query.bindValue(QStringLiteral(":to"), to);
    query.bindValue(QStringLiteral(":given"), rewritten(from));
}

bool PathRewrite::apply(const QSqlDatabase &db, const QString &table, const QString &column,
                        const std::optional<Range> &range) const
{
    if (!isValid())
        return false;
    QSqlQuery query(db);
    if (!query.prepare(statement(table, column, range ? range->column : QString())))
        return false;
    bindValues(query, range);
    return query.exec();
}
