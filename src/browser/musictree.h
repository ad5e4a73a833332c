#pragma once

#include "frame/querytype.h"

#include <QByteArray>
#include <QColor>
#include <QDate>
#include <QDockWidget>
#include <QHash>
#include <QList>
#include <QPersistentModelIndex>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;
class QMenu;
class QMouseEvent;
class QProgressBar;
class QSqlError;
class QSqlQuery;
class QSqlRecord;
class QTreeWidgetItem;
class QXmlStreamReader;
class TreeWidget;

namespace Ui {
class MusicTree;
}

// The navigator: the tree of searches, collections, genres, playlists,
// histories, imports and folders, with the library's lock. It shows no
// tracks itself: an entry opens in a view through one of the query signals,
// which the main window routes. What the navigator switches elsewhere in the
// window (the lock of every view, the refresh after an import) it announces
// by signals the window relays.
class MusicTree : public QDockWidget
{
    Q_OBJECT

public:
    explicit MusicTree(QWidget *parent);
    ~MusicTree() override;

    TreeWidget *tree() const;

    // Start-up, once the window has connected the query signals.
    void initTree();
    void saveState();
    void loadSettings();
    void saveSettings();
    void setTreeFont(const QFont &font);
    bool keyPressed(QKeyEvent *event);
    void setEditable(bool on);
    void setFileSystemShown(bool show);
    void setImportsShown(bool show);
    void setHistoryShown(bool show);

    // The branches.
    void loadGenres();
    void updateGenreCount(const QString &oldGenre, const QString &newGenre);
    void loadPlaylists();
    void reloadPlaylists();
    QTreeWidgetItem *findOrCreateFolderItem(const QString &name, QTreeWidgetItem *parent, int type);
    void sortPlaylistBranch();
    void sortPlaylistItems(QTreeWidgetItem *item);
    static bool playlistItemLessThan(const QTreeWidgetItem *left, const QTreeWidgetItem *right);
    QTreeWidgetItem *findPlaylistItem(QTreeWidgetItem *parent, int id) const;
    void loadSearches();
    void loadCollections();
    void loadHistory();
    void loadImports();
    void loadFileSystem();
    // Deletes the import's directory rows without tracks (its root stays);
    // true when the import has no tracks left.
    bool removeEmptyImportDirs(const QString &importTable);

    // Makes the entries of an ".m3u" absolute against `baseDir` and imports
    // the audio files it names that the library lacks; a ".wpl" or ".nml" is
    // converted, `file` then naming the new ".m3u".
    void normalizePlaylistFile(QString &file, const QString &baseDir, bool synchronous);

    // ---- Playlist import (musictreeimport.cpp) ----
    // "Import Playlist": the dialog, then importPlaylistPaths. Nothing when
    // the dialog was cancelled.
    std::optional<int> importPlaylists();
    // Imports chosen playlists, collections and folders of playlists; the id
    // of the last playlist registered from a chosen file, -1 when none was.
    int importPlaylistPaths(const QStringList &paths);
    // Converts into "playlists/<subFolder>/<name>.m3u". False, with `file`
    // unchanged and nothing written, when the playlist cannot be read or is
    // malformed.
    bool convertNmlFile(QString &file, const QString &subFolder, bool synchronous);
    bool convertWplFile(QString &file, const QString &subFolder, bool synchronous);
    // Writes each playlist of an ".nml" collection into the playlists
    // folder, appending the files written.
    void importNmlCollection(const QString &file, QStringList &playlists);
    // One playlist of a collection, `name` (a file name) becoming the path
    // written; false when it has no tracks, breaks off or cannot be written.
    bool readNmlPlaylist(QXmlStreamReader &reader, QString &name);
    // Every playlist below the folder, mirrored below the playlists folder.
    void importPlaylistFolder(const QString &directory);
    // A collection's playlist name as a file name of the playlists folder.
    static QString playlistFileName(const QString &name);

    // Selects the folder in the Filesystem branch and lists it in "Query1".
    void showFolder(const QString &path, int showId);
    // The same for the folder of a track of the library.
    void showTrackInTree(int trackId);
    // A search for "Query2" when that view is shown, else for "Query1".
    void openSearch(const QString &title, const QString &sql, int kind);
    // The child holding this folder path (not its text: the root shows "/"
    // for the path ""), expanded; null when there is none.
    QTreeWidgetItem *findChildItem(QTreeWidgetItem *parent, const QString &path);

    // The window menu, built but not run.
    QMenu *buildWindowMenu();

    // A track as a collection table keeps it: its file, its import directory
    // and its title when it was added.
    struct CollectionRow
    {
        QString filePath;
        int directoryId = 0;
        QString title;
    };

    // Library maintenance, for the options' Database and Misc pages.
    // Queues the import tables without tracks for dropping, advancing `bar`
    // (may be null) per import looked at; the number queued.
    int removeEmptyImports(QProgressBar *bar);
    // Drops the History entries but today's and the one this run records
    // into (an evening that went past midnight).
    void removeHistoryItemsExceptToday(const QDate &today = QDate::currentDate());
    // "Defect MP3" holds exactly these rows, the result of the last search;
    // a collection view that shows it shows them.
    void setDefectMp3Collection(const QList<CollectionRow> &rows);

    // ---- Collections and playlist files -------------------------------------------
    // Collection tables enter statements only quoted.
    // The rows of records whose fields 0, 1 and 2 are filepath, diridx, title.
    static QList<CollectionRow> collectionRowsOf(const QList<QSqlRecord> &records);
    // False, after telling the DJ, when the library refused the rows.
    bool addToQuickCollection(const QList<CollectionRow> &rows);
    // The repaired files leave "Defect MP3"; paths, not a query, since a
    // forward-only query cannot be read again from its first row.
    void removeFromDefectMp3(const QStringList &repairedPaths);
    void newCollectionFromFolder(const QString &name, const QString &path);
    bool copyCollection(const QString &table);
    bool insertIntoCollection(const QString &table, const QList<CollectionRow> &rows);
    // The library's tracks of these ids, in this order, appended; ids
    // without a track are left out.
    bool insertTracksIntoCollection(const QString &table, const QList<int> &trackIds);
    static bool collectionExists(const QString &table);
    // Re-opens the collection views that show this list.
    void refreshCollectionViews(const QString &table);

    // Writers into the playlists folder; the file is not registered.
    // False when the file could not be written or replacing a registered
    // playlist was declined.
    bool saveCollectionAsPlaylist(const QString &table);
    bool saveHistoryAsPlaylist(const QString &table);
    bool saveFolderAsPlaylist(const QString &name, const QString &path);
    // The tracks of a playlist entry, as the queue takes them; the count.
    int queuePlaylist(QTreeWidgetItem *item, QByteArray &out);
    // "Export Music+Playlist" of a collection (Collection) or a history day
    // (History): the table's files with a playlist and a track list.
    void exportMusic(int kind, const QString &table);
    // "Edit Playlist": the playlist editor; true when the playlist was saved
    // (the list panel showing it then reloads it).
    bool editPlaylist(int playlistId);
    // The style's decoration colour, for the playlist editor's search hits.
    QColor decorationColor;

    // The parent of the entry pressed last; a persistent index, because the
    // branches are rebuilt under it.
    QPersistentModelIndex pressedParent;
    QString lastQueryName;
    int lastQueryType = QueryType::None;
    QString lastActiveIndex;
    int treeFlags = 7;
    bool importsLoaded = false;
    bool historyLoaded = false;
    bool fileSystemLoaded = false;
    // The kind of list the view "Collection1" shows, asked by the window menu.
    std::function<int()> collection1ListType;

    // ---- Context menus and item operations (musictreemenu.cpp) ----
    // The action codes the menus' entries carry as their data.
    enum MenuCode {
        QueueTracks = 1,
        DeleteEntry = 2,
        DeleteFromLibrary = 3,
        SavePlaylist = 6,
        EditSearch = 10,
        ShowSeparately = 11,
        RemapImport = 14,
        ExportMusic = 16,
        EditPlaylist = 17,
        CollectionFromFolder = 19,
        CopyCollection = 21,
        ReplacePathGlobally = 22,
        CreateFolder = 23,
        CutOrInsert = 24
    };
    // The entry's context menu, not yet run; null when the entry has none.
    QMenu *buildContextMenu(QTreeWidgetItem *item);
    void runMenuCode(QTreeWidgetItem *item, int code);

    void editQuery(QTreeWidgetItem *item);
    void deleteQuery(QTreeWidgetItem *item);
    void removePlaylist(QTreeWidgetItem *item);
    void removePlaylistFolder(QTreeWidgetItem *item);
    void deleteHistory(QTreeWidgetItem *item);
    void deleteCollection(QTreeWidgetItem *item);
    void deleteImport(QTreeWidgetItem *item, const QString &importTable);
    bool deleteImportDirectory(QTreeWidgetItem *item, const QString &importTable);
    // False when refused (the file-system root) or when the library failed.
    bool deleteFolderFromDatabase(QTreeWidgetItem *item);
    void markMissingTracks(const QString &path);
    void updateFolderPaths(QTreeWidgetItem *item, const QString &path);

    // The playlist marked by "Cut": a persistent index, so that it goes
    // invalid with its entry and with a rebuilt branch.
    QPersistentModelIndex cutPlaylistItem;

public slots:
    void dbchanged();
    void deleteSelectedItems();
    QTreeWidgetItem *addPlayList(const QString &name, const QString &file, const QString &folder,
                                 const QString &source);
    void on_pbAddMusic_clicked();
    void treeItemActivated(QTreeWidgetItem *item, int column);
    void reloadImports();
    void reloadFileSystem();
    void styleSheetLoaded(const QColor &darkBackground, const QColor &lightBackground, const QColor &defaultText);
    void on_pushButton_2_clicked(bool locked);
    void on_pbWinMenu_clicked();
    void on_pbQuickSearch_clicked();
    // A press on an entry, heard before the tree's own press handling.
    void treeMousePress(QMouseEvent *event);
    void on_treeWidget_customContextMenuRequested(const QPoint &point);
    // A changed text in column 0 is a rename of a collection, playlist or
    // playlist folder.
    void treeItemChanged(QTreeWidgetItem *item, int column);

signals:
    void changeGenreQuery(const QString &name, const QString &sql, int type, int id);
    void changeQuery(const QString &name, const QString &sql, int type, int id);
    void openCollectionList(const QString &name, int type, int id);
    void openHistoryCollectionList(const QString &name, int type, int id);
    void openUserCollectionList(const QString &name, int type, int id);
    void changeUserQuery(const QString &name, const QString &sql, int type);
    void changeImportQuery(const QString &name, const QString &sql, int type, int id);
    void signal_queueTrack(const QByteArray &payload);
    // The lock button changed the lock: for the cortina panel and the player.
    void signal_lockChanged(bool editEnabled);
    // Every view and the player follow the lock (at start and on each change).
    void signal_editEnabledChanged(bool editEnabled);
    // An import added music: the archive and "Query1" list it.
    void signal_musicAdded();
    // A double click: the pre-listen player gives up the keyboard.
    void signal_itemActivated();
    // A dialog that takes typing opens: the pre-listen player gives up the
    // keyboard as well.
    void signal_typingDialogOpens();
    // Playlists were imported: every view lists what changed.
    void signal_updateAllViews();
    // Tracks left the library: even a locked list must drop their rows.
    void signal_tracksDeleted();
    // Asked of the main window by the context menus.
    void signal_showExtraCollection(const QString &name, int type, int id);
    void signal_showHistoryView();
    void signal_showImportsView();
    // Stored paths were remapped: the cortina buttons reload their tracks.
    void signal_pathsRemapped();

protected:
    void changeEvent(QEvent *event) override;

private:
    // ---- Presses on entries (musictreepress.cpp) ----
    // What a press on an entry opens, by the entry's branch and kind.
    void dispatchPress(QTreeWidgetItem *entry, bool nearLeftEdge);
    void collapseBranch(int branch);
    bool isPanelVisible(const QString &objectName) const;
    // A modal action runs after the press handler has returned: it may
    // rebuild the branch that holds the pressed entry.
    void runAfterPress(std::function<void()> action);
    // The search editor on a new search; an accepted one joins Searches and is listed.
    void newSearch();
    void openGenre(const QTreeWidgetItem *entry);
    void openSavedSearch(const QTreeWidgetItem *entry);
    void openHistoryDay(const QTreeWidgetItem *entry);
    void openCollection(QTreeWidgetItem *entry);
    QTreeWidgetItem *newCollection();
    void openPlaylist(const QTreeWidgetItem *entry);
    void importFromPress(int pressedPlaylistId);
    void openImportFolder(const QTreeWidgetItem *entry);
    void openFolder(const QTreeWidgetItem *entry);
    // Shows a playlist or collection in "Collection2" or "Collection1".
    void openListInView(const QString &name, int kind, int id);
    // Whether the collection view of this object name shows the list, as
    // the view itself tells: after a restart it shows its last list again
    // before the DJ opens anything.
    bool viewShowsList(const QString &viewName, const QString &name, int kind) const;
    void showRenamedList(const QString &oldName, const QString &newName, int kind, int id);
    bool viewShowsNoList(const QString &viewName) const;
    void remember(int kind, const QString &name, const QString &activeIndex);
    void setLockButtonStyle(const QString &unlocked, const QString &locked);
    void setBranchShown(int branch, bool show, bool &loaded, void (MusicTree::*load)());
    QTreeWidgetItem *playlistFolderFor(const QString &folder);
    void deleteMissingPlaylistRows(const QStringList &files);
    QDockWidget *panel(const QString &objectName) const;
    bool createCollectionTable(const QString &table);
    // Inserts the rows, values bound, up to the first the library refuses;
    // the caller decides on a transaction. The refusal, invalid when none.
    QSqlError appendCollectionRows(const QString &table, const QList<CollectionRow> &rows);
    // Inserts all the rows or none; false, after telling the DJ, when the
    // library refused them.
    bool storeCollectionRows(const QString &table, const QList<CollectionRow> &rows);
    // Quick Collection and Defect MP3: made on first use as child 1 of
    // Collections, right after "New Collection".
    void insertFixedCollectionItem(const QString &text, const QString &table, Qt::ItemFlags flags);
    static QString folderQuery(const QString &path);
    QString importFolderQuery(const QTreeWidgetItem *entry) const;
    static std::optional<QHash<int, int>> directoryTrackCounts(const QString &importTable);
    bool removeEmptyImportDirs(const QString &importTable, const QHash<int, int> &trackCounts);

    // The context menus (musictreemenu.cpp).
    enum class MenuKind { None, Search, PlaylistFolder, Playlist, HistoryDay, Collection, ImportsRoot, Import, Folder };
    MenuKind menuKindFor(const QTreeWidgetItem *item) const;
    void addSearchEntries(QMenu *menu);
    void addPlaylistFolderEntries(QMenu *menu, const QTreeWidgetItem *item);
    void addPlaylistEntries(QMenu *menu);
    void addHistoryEntries(QMenu *menu, const QTreeWidgetItem *item);
    void addCollectionEntries(QMenu *menu, const QTreeWidgetItem *item);
    void addImportEntries(QMenu *menu, const QTreeWidgetItem *item);
    void addFolderEntries(QMenu *menu, const QTreeWidgetItem *item);
    void queueEntryTracks(QTreeWidgetItem *item, MenuKind kind);
    void saveEntryAsPlaylist(QTreeWidgetItem *item, MenuKind kind);
    void showSeparately(QTreeWidgetItem *item, MenuKind kind);
    void deleteEntry(QTreeWidgetItem *item, MenuKind kind);
    void deleteFolderAsked(QTreeWidgetItem *item);
    void createPlaylistFolder(QTreeWidgetItem *item);
    void createEmptyPlaylist(QTreeWidgetItem *item);
    void insertCutPlaylist(QTreeWidgetItem *folder);
    void remapImport(const QTreeWidgetItem *item);
    void replacePathGlobally();
    void afterPathsRemapped();
    // Empties the view that shows this list, if one does.
    void closeListInViews(const QString &name, int kind);
    void renameCollection(QTreeWidgetItem *item);
    void renamePlaylist(QTreeWidgetItem *item);
    void renamePlaylistFolder(QTreeWidgetItem *item);
    void putTextBack(QTreeWidgetItem *item, const QString &text);
    // Why `name` cannot name a file or folder (ending in `suffix`) in
    // `folder`; empty when it can.
    static QString fileNameRefusal(const QString &name, const QString &folder, const QString &suffix);
    void tellRenameRefused(const QString &name, const QString &reason);

    // ---- Collections and playlist files -------------------------------------------
    // A collection entry at the end of Collections, not taken for a rename.
    void appendCollectionItem(const QString &text, const QString &table);
    bool writeQueryAsPlaylist(const QString &name, QSqlQuery &query);

    std::unique_ptr<Ui::MusicTree> ui;
};
