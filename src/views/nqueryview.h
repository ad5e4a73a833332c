#pragma once

#include "frame/querytype.h"

#include <QDockWidget>
#include <QString>

class DocTitleBar;
class QSqlDatabase;
class QueryTableWidget;
class QScrollBar;

// A dock panel that shows the result of one library query in its table,
// titled after the query and its size. The object name is also its settings
// group; the query shown last comes back at the next start.
class NQueryView : public QDockWidget
{
    Q_OBJECT

public:
    NQueryView(QWidget *parent, QSqlDatabase *db, const QString &objectName);
    // A dock whose derived class brings its own table (setTable).
    explicit NQueryView(QWidget *parent);

    QueryTableWidget *table() const { return tableView; }
    // The paging bar beside the table.
    QScrollBar *vScBar = nullptr;
    DocTitleBar *titleBarWidget() const { return titleBar; }
    const QString &queryName() const { return name; }
    const QString &querySql() const { return sql; }
    int queryType() const { return type; }
    // The caption, in the dock's own title bar as well.
    void setTitle(const QString &title);

    // "<object name>/geometry"; false (and the dock hidden) when nothing could be restored.
    bool restoreDockGeometry();

    virtual void restoreSettings();
    virtual void saveSettings();
    virtual void refresh();
    virtual void setIconColumnVisible(bool on);
    virtual void setViewFont(const QFont &font);
    virtual void markPlayedRows();
    virtual void setEditingEnabled(bool on);
    virtual bool isInternalUpdateEnabled() const;
    virtual void setLockingEnabled(bool on);

public slots:
    void setQuery(const QString &name, const QString &sql, int type, int showId);
    void setQuery(const QString &name, const QString &sql, int type);
    virtual void updateColorSettings(QColor *background, QColor *alternate, QColor *text, bool showGrid);
    virtual void setInternalUpdateEnabled(bool on);
    // The player's trash target: a query's result has nothing to remove.
    void deleteSelectedItems(QWidget *source);

protected:
    QString key(const QString &name) const;
    void saveDockGeometry();
    void saveTableSettings();
    void updateTitle(int type);
    void setTable(QueryTableWidget *table) { tableView = table; }
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    DocTitleBar *titleBar = nullptr;
    QueryTableWidget *tableView = nullptr;
    QString name;
    QString sql;
    int type = QueryType::None;
};
