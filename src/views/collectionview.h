#pragma once

#include "frame/querytype.h"

#include <QDockWidget>
#include <QList>
#include <QString>
#include <QStringList>

class CollectionTable;
class DocTitleBar;
class QSqlDatabase;
class QScrollBar;

// A dock panel that shows one stored list at a time: a playlist, a
// collection or one day's play history. The object name is also its
// settings group; the list shown is opened again at the next start.
class CollectionView : public QDockWidget
{
    Q_OBJECT
    // What the view shows, for the navigator: it finds the views by their
    // object names and knows nothing else of them.
    Q_PROPERTY(QString listName READ listName)
    Q_PROPERTY(int listType READ listType)

public:
    CollectionView(QWidget *parent, QSqlDatabase *db, const QString &objectName);

    CollectionTable *table() const { return tableView; }
    // The paging bar beside the table.
    QScrollBar *vScBar = nullptr;
    DocTitleBar *titleBarWidget() const { return titleBar; }
    const QString &listName() const { return name; }
    int listType() const { return type; }
    int listId() const { return id; }

    void restoreSettings();
    void saveSettings();
    // Reads the shown list again; a history only when the player records
    // into it.
    void refresh();
    void markPlayedRows();

    // Readers of the stored lists into `ids`. The playlist's entries that
    // the library lacks go to missingPaths; the number found.
    int loadPlaylist(int playlistId, QList<int> &ids);
    // Also titles the view with the history's day; the number of entries.
    int loadHistory(const QString &tableName, QList<int> &ids);
    // With `relocate`, a collection none of whose files is found has the
    // library look for them on the other drives. True when any was found.
    bool loadCollection(const QString &tableName, QList<int> &ids, bool relocate);
    // "history_20_09_17" gives "17.09.2020".
    static QString historyDate(const QString &tableName);

    // Closing through the title bar then closes the dock rather than hiding
    // it; the owner deletes it on closeMe().
    void setDeleteOnClose(bool on);
    void setShowGrid(bool on);
    void setTitle(const QString &title);
    void setEditable(bool on);
    void setViewFont(const QFont &font);
    virtual void setIconColumnVisible(bool on);

    QStringList missingPaths;

public slots:
    bool setCollectionList(const QString &name, int type, int id);
    void updateColorSettings(QColor *background, QColor *alternate, QColor *text, bool showGrid);

signals:
    void closeMe(QWidget *view);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString key(const QString &name) const;
    bool showList(const QString &listName, int listType, int listId);
    // After a failed write-back: what is stored, whether shown or not.
    void reloadStoredList();
    bool reloadList();

    DocTitleBar *titleBar = nullptr;
    CollectionTable *tableView = nullptr;
    QString name;
    int type = QueryType::None;
    int id = -1;
};
