#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <optional>

// Rewrites the stored paths of a folder that moved: a path that names the
// old folder, or lies below it, gets the new folder in its place; every
// other path stays as it is. Paths are compared exactly as text, letter
// case included, and only as whole folders: moving /music leaves /music2
// alone. Only the leading folder changes, as on the disk: a folder further
// down that happens to carry the old path's text keeps its name.
class PathRewrite
{
public:
    // A final '/' of either folder does not count; a new folder "/" puts
    // the paths below the old folder directly below the root.
    PathRewrite(const QString &oldFolder, const QString &newFolder);

    // False when the old folder is empty or the root: that would move every path.
    bool isValid() const { return !from.isEmpty(); }
    const QString &oldFolder() const { return from; }

    // `path` as the statements leave it.
    QString rewritten(const QString &path) const;

    // Rows whose `column` lies from `first` to `last`, both included.
    struct Range
    {
        QString column;
        int first;
        int last;
    };

    // Rewrites `column` in every row of `table`, or only in the rows of
    // `range`. False when the statement failed (nothing of it is then
    // changed).
    bool apply(const QSqlDatabase &db, const QString &table, const QString &column,
               const std::optional<Range> &range = std::nullopt) const;

    // The statement apply() runs, with its values bound as :old, :new,
    // :whole (the new folder for a path that is the old folder itself),
    // and :first and :last for a range.
    static QString statement(const QString &table, const QString &column, const QString &rangeColumn = QString());
    // Its parts: the rewritten value of `column`, and the condition that
    // picks the rows to rewrite.
    static QString newValue(const QString &column);
    static QString condition(const QString &column, const QString &rangeColumn = QString());
    // Binds the values the statement's parts name.
    void bindValues(QSqlQuery &query, const std::optional<Range> &range) const;

    // The parts of a statement that puts back what the rewrite wrote: the
    // old value of a path it gave, and the condition for a path it can
    // have given; their values bound as :from, :to and :given.
    static QString originalValue(const QString &column);
    static QString givenCondition(const QString &column);
    void bindUndoValues(QSqlQuery &query) const;

    const QString &newFolder() const { return to; }

private:

    QString from;
    QString to;
};
