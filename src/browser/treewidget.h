#pragma once

#include "app/querytype.h"

#include <QBrush>
#include <QColor>
#include <QPoint>
#include <QTreeWidget>

class QKeyEvent;
class QMouseEvent;

// The tree inside the navigator: seven fixed branches, four special entries
// that start an action, their colours, the expanded entries kept between
// runs, and the navigator's keys. The dock fills the branches and answers
// the presses, which it hears before the tree's own press handling.
class TreeWidget : public QTreeWidget
{
    Q_OBJECT

public:
    // The branches by their index among the top-level entries.
    enum Branch { Searches, Collections, Genres, Playlists, History, Imports, Filesystem };

    // Item types of the navigator's own entries (values of the query kind).
    enum ItemType {
        PlaylistItem = QueryType::Playlist,
        ImportItem = QueryType::ImportFolder,
        FolderItem = QueryType::Folder,
        PlaylistFolderItem = QueryType::PlaylistFolder
    };

    // Data roles of import directory entries, beside Qt::UserRole (the path).
    static constexpr int DirectoryIdRole = Qt::UserRole + 2;
    static constexpr int ImportTableRole = Qt::UserRole + 3;

    explicit TreeWidget(QWidget *parent = nullptr);

    QTreeWidgetItem *branch(Branch index) const { return topLevelItem(index); }

    // Texts in the context "TreeWidget"; also run again on a language change.
    void retranslateItems();
    // White special entries on a dark style, black ones otherwise.
    void updateSpecialItemColors(const QColor &darkBackground, const QColor &lightBackground);
    void setSpecialItemEnabled(QTreeWidgetItem *item, bool on);
    // Every child of Imports replaced by a new "Add Music".
    void resetImportsBranch();
    void saveExpandedItems() const;
    void restoreExpandedItems();
    QTreeWidgetItem *findItemByText(const QString &text, int n) const;
    void collapseAll();
    bool handleKey(QKeyEvent *event);
    // The tracks of a collection (kind Collection) or a leaf folder (kind
    // Folder) whose files exist, as a track payload into `out`; the count.
    // `expected` is what the caller counted and plays no part.
    int encodeItemTracks(const QTreeWidgetItem *item, int kind, int expected, QByteArray &out);
    // Moves a playlist file into `folder` (ending in '/') and its library
    // row with it; `folder` then holds the new path. False, with nothing
    // moved, when a file of that name is already there (the folder that
    // holds it included) or the file cannot be moved.
    static bool movePlaylistFile(const QString &file, QString &folder);

    bool itemsBuilt = false;
    QPoint pressPos;
    QTreeWidgetItem *newSearchItem = nullptr;
    QTreeWidgetItem *newCollectionItem = nullptr;
    QTreeWidgetItem *importPlaylistItem = nullptr;
    QTreeWidgetItem *addMusicItem = nullptr;
    QColor specialColor = Qt::white;
    QTreeWidgetItem *dropTarget = nullptr;
    QBrush savedBackground;

signals:
    void signal_mousePress(QMouseEvent *event);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildTopLevelItems();
    QTreeWidgetItem *addSpecialItem(QTreeWidgetItem *parent, const QFont &font);
    void expandOnly(Branch index);
};
