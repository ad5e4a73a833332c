#pragma once

#include "app/querytype.h"

#include <QDockWidget>
#include <QString>

class DocTitleBar;
class QSqlDatabase;
class QueryTableWidget;
class QScrollBar;

// A dock panel that shows one stored list: a playlist, a collection or one
// day's play history. The object name is also its settings group.
class CollectionView : public QDockWidget
{
    Q_OBJECT

public:
    CollectionView(QWidget *parent, QSqlDatabase *db, const QString &objectName);

    QueryTableWidget *table() const { return tableView; }
    // The paging bar beside the table.
    QScrollBar *vScBar = nullptr;
    DocTitleBar *titleBarWidget() const { return titleBar; }
    const QString &listName() const { return name; }
    int listType() const { return type; }
    int listId() const { return id; }

    void restoreSettings();
    void saveSettings();
    void refresh();
    void markPlayedRows();

    // Closing through the title bar then closes the dock rather than hiding
    // it; the owner deletes it on closeMe().
    void setDeleteOnClose(bool on);
    void setShowGrid(bool on);
    void setTitle(const QString &title);
    void setEditable(bool on);
    void setViewFont(const QFont &font);
    virtual void setIconColumnVisible(bool on);

public slots:
    bool setCollectionList(const QString &name, int type, int id);
    void updateColorSettings(QColor *background, QColor *alternate, QColor *text, bool showGrid);

signals:
    void closeMe(QWidget *view);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QString key(const QString &name) const;

    DocTitleBar *titleBar = nullptr;
    QueryTableWidget *tableView = nullptr;
    QString name;
    int type = QueryType::None;
    int id = -1;
};
