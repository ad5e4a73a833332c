#pragma once

#include "frame/querytype.h"

#include <QBrush>
#include <QColor>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QTreeWidget>

#include <functional>

class QDrag;
class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QKeyEvent;
class QMimeData;
class QMouseEvent;
class QPixmap;
class QSqlError;

// The tree inside the navigator: seven fixed branches, four special entries
// that start an action, their colours, the expanded entries kept between
// runs, and the navigator's keys. The dock fills the branches and answers
// the presses, which it hears before the tree's own press handling.
// Playlists, leaf folders and collections are dragged from it; playlists
// dropped on a playlist folder move there, tracks dropped on a collection
// join it.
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
    // moved, when the folder is the one that holds it, when a file of that
    // name is already there, when the file cannot be moved or when the
    // library refuses the row's new path; the red box over `parent`'s window
    // tells each but the first.
    static bool movePlaylistFile(const QString &file, QString &folder, QWidget *parent = nullptr);
    // Gives a playlist file or folder the path `to` (no trailing '/'), never
    // over anything already there. Empty when done, otherwise why not.
    static QString renameOnDisk(const QString &from, const QString &to);
    // Why a playlist's row could not change, for the red box.
    static QString libraryRefusal(const QSqlError &error);

    // Stores the tracks (by library id, in payload order) dropped on an
    // existing collection table; false when the library refused them.
    std::function<bool(const QString &table, const QList<int> &trackIds)> storeDroppedTracks;

    // Runs a drag to its end; the program's runner is QDrag::exec with the
    // copy action, tests hand in their own.
    using DragRunner = std::function<void(QDrag *)>;
    static void setDragRunner(DragRunner runner);
    // The current playlist entry as a playlist reference.
    void startPlaylistDrag(const QPoint &position);
    // The tracks of a collection (kind Collection) or a leaf folder (kind
    // Folder) whose files exist, with a label naming the list.
    void startTrackDrag(const QPoint &position, const QTreeWidgetItem *item, int kind);
    // The background of an entry that takes the drag under the pointer:
    // 808080 minus the style's text colour, as one 24-bit number.
    static QColor highlightColor(const QColor &textColor);

    bool itemsBuilt = false;
    QPoint pressPos;
    QTreeWidgetItem *newSearchItem = nullptr;
    QTreeWidgetItem *newCollectionItem = nullptr;
    QTreeWidgetItem *importPlaylistItem = nullptr;
    QTreeWidgetItem *addMusicItem = nullptr;
    QColor specialColor = Qt::white;
    // The style's default text colour; an invalid one reads as black.
    QColor textColor;
    // The highlighted entry of a drag over the tree; persistent, since a
    // branch can be rebuilt while the drag runs.
    QPersistentModelIndex dropTarget;
    QBrush savedBackground;

signals:
    void signal_mousePress(QMouseEvent *event);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildTopLevelItems();
    QTreeWidgetItem *addSpecialItem(QTreeWidgetItem *parent, const QFont &font);
    void expandOnly(Branch index);
    // Gives the highlighted entry its background back and forgets it.
    void clearDropTarget();
    bool takesDrop(const QTreeWidgetItem *item, const QMimeData *mime) const;
    bool isOwnPlaylistDrag(const QMimeData *mime) const;
    bool dropPlaylist(QTreeWidgetItem *folder, const QString &file);
    bool dropTracks(QTreeWidgetItem *collection, const QByteArray &payload);
    QPixmap dragPicture(const QString &text) const;

    static DragRunner dragRunner;
    // The playlist entry and file of the drag this tree runs: only that
    // reference is taken, never one from elsewhere naming any file.
    QPersistentModelIndex draggedPlaylist;
    QString draggedPlaylistFile;
};
