#pragma once

#include "testlibrary.h"

#include <QList>
#include <QMainWindow>
#include <QSqlDatabase>
#include <QString>

#include <memory>

class CollectionView;
class MusicTree;
class QDockWidget;
class QTreeWidgetItem;

// A navigator in a window of its own, on a library, a settings file and a
// playlists folder in a temporary folder. `restart` saves the navigator's
// state and builds a new one on the same files, as the next start does; the
// collection views of the window are saved and built again with it.
class NavigatorFixture
{
public:
    NavigatorFixture();
    ~NavigatorFixture();

    MusicTree *start();
    MusicTree *restart();
    MusicTree *navigator() const { return tree; }
    QMainWindow &window() { return mainWindow; }
    TestLibrary &library() { return *testLibrary; }

    QString folder() const { return testLibrary->folder(); }
    QString playlists() const;

    // A track row of the given file (its folder is its path).
    static int addTrack(const QString &file, const QString &genre = QString(), int dirIndex = 0);
    // An import table with its rows: the first (dirid, pdirid, name) row is
    // its root when its parent is -1.
    static void addImport(const QString &table, const QList<std::tuple<int, int, QString>> &rows);
    static void writeFile(const QString &path, const QByteArray &bytes = QByteArray());
    // A collection table holding these files, each titled "t".
    static void createCollection(const QString &table, const QStringList &paths);
    // A shown dock of the window by this object name ("Collection2", ...).
    QDockWidget *addPanel(const char *name);
    // A dock that tells the navigator it shows this list, as a collection
    // view does.
    static void setShownList(QDockWidget *dock, const QString &name, int kind);
    // A collection view "Collection1" or "Collection2", shown; the navigator
    // opens its lists in it as the main window connects them.
    CollectionView *addCollectionView(const QString &name);
    CollectionView *collectionView(const QString &name) const;
    // The texts of the red boxes shown over the window.
    QString flashTexts();
    static QStringList childTexts(const QTreeWidgetItem *item);
    // The entry below `parent` whose path, table, id or text is `key`, at any depth.
    static QTreeWidgetItem *findEntry(QTreeWidgetItem *parent, const QString &key);

private:
    void connectCollectionViews();

    std::unique_ptr<TestLibrary> testLibrary;
    QMainWindow mainWindow;
    MusicTree *tree = nullptr;
    QSqlDatabase database;
    QList<CollectionView *> views;
};
