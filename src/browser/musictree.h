#pragma once

#include <QDockWidget>
#include <QString>

class QTreeWidget;

// The navigator: the tree of searches, collections, genres, playlists,
// histories, imports and folders. It shows no tracks itself; a click on an
// item emits one of the query signals, which the main window routes to a view.
class MusicTree : public QDockWidget
{
    Q_OBJECT

public:
    explicit MusicTree(QWidget *parent);

    QTreeWidget *tree() const { return treeWidget; }

    void initTree();
    void saveState();
    void setTreeFont(const QFont &font);

public slots:
    void dbchanged();

signals:
    void changeGenreQuery(const QString &name, const QString &sql, int type, int id);
    void changeQuery(const QString &name, const QString &sql, int type, int id);
    void changeUserQuery(const QString &name, const QString &sql, int type);
    void changeImportQuery(const QString &name, const QString &sql, int type, int id);
    void openCollectionList(const QString &name, int type, int id);
    void openHistoryCollectionList(const QString &name, int type, int id);
    void openUserCollectionList(const QString &name, int type, int id);

private:
    QTreeWidget *treeWidget = nullptr;
};
