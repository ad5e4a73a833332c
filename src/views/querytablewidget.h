#pragma once

#include "orderedtrackids.h"
#include "frame/querytype.h"

#include <QBrush>
#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QIcon>
#include <QMap>
#include <QPixmap>
#include <QPoint>
#include <QSize>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QTableWidget>
#include <QTimer>
#include <QVariant>

#include <array>
#include <functional>
#include <memory>

class GenreComboBox;
class NSpinBox;
class QAction;
class QDrag;
class QMenu;
class QScrollBar;
class QSqlDatabase;
class QSqlQuery;
class MusicInfoPayload;
class Mp3CheckThread;
struct Mp3RepairResult;

// The 18 values of one track as a track table shows it, in the order of
// TrackColumnTable; a library NULL is an invalid QVariant.
using TrackRow = std::array<QVariant, 18>;

// Flags and alignment of the items of each column of a track table, by
// TrackColumnTable row.
extern const std::array<Qt::ItemFlags, 20> TrackColumnFlags;
extern const std::array<Qt::Alignment, 20> TrackColumnAlignment;

// The table of tracks inside a view. It shows the result of one library
// query of any size through a fixed set of rows that fit its height: an
// outside paging bar (the dock's) picks the result row shown first, and only
// the rows shown are read. Its settings live under the group of the view
// that holds it. GUI thread only, on the library's default connection.
class QDockWidget;

class QueryTableWidget : public QTableWidget
{
    Q_OBJECT
    Q_PROPERTY(QString ctrlImages READ ctrlImagesText WRITE setCtrlImages)

public:
    // Every change the program makes to the items: while one lives, the
    // items' changes do not reach dataChanged (which would write them into
    // the library and the tags) and the table does not repaint. Guards nest.
    class ProgramChange
    {
    public:
        explicit ProgramChange(QueryTableWidget *table);
        ~ProgramChange();
        ProgramChange(const ProgramChange &) = delete;
        ProgramChange &operator=(const ProgramChange &) = delete;

    private:
        QueryTableWidget *table;
    };

    enum : int { ColumnCount = 18 };

    explicit QueryTableWidget(QWidget *parent = nullptr);
    ~QueryTableWidget() override;

    // Whether a track is in the player's queue or play line; the main window
    // hands in the player's answer. Without one, no track is.
    static void setQueueCheck(std::function<bool(int)> check);

    virtual void init(QSqlDatabase *db, const QString &group, const QString &sql, QScrollBar *pagingBar);
    // Makes this table, with a paging bar to its right, the dock's contents
    // ("dockWidgetContents", where the list's colours are kept). Returns the
    // paging bar.
    QScrollBar *placeInDock(QDockWidget *dock);
    // Runs a new query text of a QueryType; shows and selects `showId` when
    // it is in the result. False when the text did not run: the rows shown
    // and the paging stay as they were.
    bool setQuery(const QString &sql, int type, int showId);
    virtual void fillVisibleRows(int showId);
    virtual void setColors(QColor *bk1, QColor *bk2, QColor *textColour, bool showGrid, const QString &group);
    virtual void markPlayedRows();
    virtual void setInternalUpdateEnabled(bool on);
    virtual void fillCell(QTableWidgetItem *item, const TrackRow &row);
    virtual void renumberRows();
    // The 18 values of each of these tracks that the library still holds,
    // by id, and with `dirIndexes` their folder numbers.
    static QHash<int, TrackRow> readTrackRows(const QList<int> &ids, QHash<int, int> *dirIndexes = nullptr);

    void adjustRowCount();
    int visibleRowCount() const;
    int dataRowCount() const;
    void setVerticalHeaderWidth(int total);
    QTableWidgetItem *itemAtQueryRow(int queryRow, int column) const;
    int tableRowOfQueryRow(int queryRow) const;
    void scrollBy(int delta);

    void loadImages(int size, bool parseCtrlImages);
    QString ctrlImagesText() const { return ctrlImages; }
    void setCtrlImages(const QString &images);
    // Back to the default control pictures, so a style sheet that names
    // none shows them.
    void loadControlImages();

    void restoreSettings(const QString &group);
    void saveSettings(const QString &group);
    const QString &settingsGroupName() const { return settingsGroup; }
    bool isGridShown() const { return gridShown; }

    void markRowNormal(int row);
    void markRowPlayed(int row);
    void markRowMissing(int row);
    void clearRows(int fromRow, int count);
    void applyRowBackgrounds();
    void paintRowBackground(int row);
    void repaintRowBackgrounds();
    void applyFont(const QFont &font);
    void fitFixedSections();

    // The track id a table row shows, -1 for a row past the result.
    int trackIdAtRow(int row) const;
    virtual bool isRowSelected(int row) const;
    virtual void setRowSelected(int row, bool on);
    void stopPreListen();

    // Dragging, drag-selecting or editing: the pre-listen player must not
    // take the keyboard then.
    bool isBusy() const;

    // Column 0 holds the pre-listen icons.
    void setIconColumnVisible(bool on);
    bool isIconColumnVisible() const { return !isColumnHidden(0); }

    void setEditable(bool on);
    bool isEditable() const { return editTriggers() != NoEditTriggers; }

    // The genre box and the gain box that every list lays over the cell being
    // edited. They move to the list that shows them and go back to another
    // list when that one is deleted, so they live as long as any list does.
    static GenreComboBox *genreEditor();
    static NSpinBox *gainEditor();
    // The genre box's names again, after the own-genres option changed.
    static void updateGenreEditor();
    // Takes what the open editors of this list hold into the library; they
    // stay open.
    void commitEdits();
    void closeSharedEditors();

    // Whether a table row shows a track of the result.
    bool rowShowsResult(int row) const;
    bool writeCell(int id, int column, const QString &text, bool reloadGenres);
    bool writeCellNumber(int id, int column, int value);
    // Deletes the tracks of the ids in column 1 of `rows`, from its first
    // row; the number of ids, 0 when the delete failed.
    int deleteQueryTracks(QSqlQuery &rows);
    int deleteTrackIds(const QList<int> &ids);
    void rateByClick(QTableWidgetItem *cell, const QPoint &viewportPos);
    void toggleDuplicateFlag(QTableWidgetItem *cell);

    // A click on the icon column: pre-listens the row or stops it, hands a
    // video to the video program, or asks about a missing file. 1 when it
    // acted, -1 otherwise.
    int togglePreListen(QTableWidgetItem *cell);
    // Whether the file of table row `row` is there; when it is not, asks the
    // DJ what to do. 1: the file exists; 0: the track was deleted from the
    // library; -1: it was marked missing; -2: cancelled; -4: the entry was
    // removed from its list.
    int askMissingTrack(const QString &title, const QString &path, int id, int row);
    void showPlayIcon(int resultRow);
    void showStopIcon(int resultRow);
    // The icon the row shows when it is not pre-listened, in place of a
    // stop icon.
    void showIdleIcon(int resultRow);
    // Where the pre-listen window opens for table row `row`, in the
    // coordinates of the main window.
    QPoint popupPosition(int row) const;

    // Writes the drag and queueing payload of library records (columns in
    // the order of table "tracks"); the label and the longest title of a
    // drag's picture when both are asked for. Returns the record count.
    int buildTrackPayload(const QList<QSqlRecord> &records, QByteArray *out, QString *label, QString *longest);

    QTimer headerSaveTimer;
    bool sliderHeld = false;
    bool internalUpdate = true;
    QMap<int, int> selection;  // track id to result row
    QPoint pressPos;
    QPoint dragStartPos;
    QMenu *headerMenu = nullptr;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    int sortColumn = 1;
    QString storedSql;
    QString lastSql;
    int firstRow = 0;
    int totalRows = 0;
    int anchorRow = -1;
    int preListenRow = -1;
    QScrollBar *pagingBar = nullptr;
    QColor selectionColour{129, 192, 255};
    QColor background1 = Qt::transparent;
    QColor background2 = Qt::transparent;
    QBrush textBrush{Qt::transparent};
    QBrush missingBrush{Qt::lightGray};
    QBrush playedBrush{Qt::darkGray};
    QSize headerItemSize;
    int digitWidth = 0;
    int queryType = QueryType::None;
    int clickCount = 0;
    int fixedTopRows = 0;
    int rowShift = 0;

public slots:
    void unselectAll();
    virtual void requery(bool bSort, bool bCalcCount);
    void requery(bool bSort);
    void requery();
    // A header layout chosen in another view; this table's own is ignored.
    virtual void setHeaderLayout(const QByteArray &state, QObject *sender);
    void updateColorSettings(QColor *bk1, QColor *bk2, QColor *tc, bool bShowGrid);
    void on_sectionHeaderClicked(int logicalIndex);
    virtual void on_vSectionHeaderClicked(int row);
    virtual void dataChanged(QTableWidgetItem *item);
    virtual void vScrollValueChanged(int y);
    void vScrollPressed();
    void vScrollReleased();
    void cornerButtonClicked();
    void itemChanged(QTableWidgetItem *current, QTableWidgetItem *previous);
    void hScrollValueChanged(int x);
    void headerContextMenuRequested(const QPoint &p);
    void headerMenuTriggered(QAction *action);
    void on_vSectionMoved(int logicalIndex, int oldVisualIndex, int newVisualIndex);
    void on_vSectionResized(int logicalIndex, int oldSize, int newSize);
    void timerExpired();

signals:
    void signal_showAndPlay(QString filename, QWidget *sender, uint fileindex, QPoint p);
    void signal_showAndStop(QString filename, QWidget *sender, uint fileindex, QPoint p);
    void signal_hideAndStop();
    void signal_queueTrack(QByteArray rdl);
    void signal_dataInDBchanged();
    // Tracks left the library: even a locked list must drop their rows.
    void signal_tracksDeleted();
    void signal_unSelectAll();
    void signal_setHeaderLayout(QByteArray arr, QObject *sender);
    // The corner button asks the main window to show or hide the quick search.
    void signal_toggleQuickSearch();
    // A track's values changed in the library: the player's rows of it are
    // read again.
    void signal_trackEdited(int trackId);
    // One track moved from one genre the library knows to another.
    void signal_genreCountMoved(QString oldGenre, QString newGenre);
    // "Show in Filesystem": the navigator shows the folder of the track.
    void signal_showTrackInTree(int trackId);
    // For the navigator: the tracks (filepath, diridx, title) for its
    // Quick Collection; a playlist file saved from the list, to register;
    // repaired files that leave its "Defect MP3".
    void signal_addToQuickCollection(const QList<QSqlRecord> &records);
    void signal_playlistSaved(const QString &name, const QString &file, const QString &folder);
    void signal_mp3FilesRepaired(const QStringList &paths);
    // A search for the navigator to show in a query view ("Search Similar").
    void signal_openSearch(QString name, QString sql, int type);

protected:
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void initViewItemOption(QStyleOptionViewItem *option) const override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Removes the entry of table row `row` from the list this table shows;
    // false when that row shows no entry (a query's result has none).
    virtual bool removeListEntry(int row);
    // The navigator's genre counts after one track moved from `oldGenre` to
    // `newGenre` in the library: the one place that keeps them.
    void recordGenreChange(const QString &oldGenre, const QString &newGenre);
    // Writes an edited cell of the track `id` into the library and the tags;
    // false when the column is not written.
    bool writeEditedCell(QTableWidgetItem *cell, int id);
    // Tells the other lists and the player after an edit, once the event
    // loop runs again: a refill inside a fill would read a half-shown window.
    void announceChange(int id);
    void storeHeaderState();
    bool isStretchedColumn(int logicalIndex) const;
    bool isDjResize(int logicalIndex) const;
    void buildHeaderMenu();
    // Shared editors over rows that a fill or a scroll moved: they follow
    // their tracks, or close when these are no longer shown.
    void followEditors();

    QString orderTerm(bool withDirection) const;
    // The count of `sql`; false when it does not count.
    bool countRows(const QString &sql, int &count) const;
    // Range and visibility of the paging bar after a new count.
    void applyCount(int count, int shownRows);
    void fitPagingBar();
    bool runOrderedIds(const QString &sql, bool bSort);
    void releaseIdsLater();
    void fillRows(int startRow);
    QString lastPlayedText(const TrackRow &row, int tableRow, bool colourOnly);
    QBrush rowBackground(int row) const;
    void readSortIndicator();
    void setRowHeight(int height);
    void setPagingBarVisible(bool on);
    void cutItemChanges(bool cut);

private:
    // The track a shared editor stands over and the text its cell showed.
    struct EditTarget
    {
        int trackId = -1;
        QString shownText;
    };

    // Runs the query in its new order and shows it from the first row.
    void requeryFromTop();
    void commitItemEditors();
    void commitGenreEditor();
    void commitGainEditor();
    void writeGenre(int id, const QString &genre);
    void writeGain(int id, int gain);
    void writeTextCell(int id, int column, const QString &text);
    void placeEditor(QWidget *editor, QTableWidgetItem *cell);
    void placeGenreEditor(QTableWidgetItem *cell);
    void placeGainEditor(QTableWidgetItem *cell);
    void closeGenreEditor();
    void closeGainEditor();
    bool ownsEditor(const QWidget *editor) const;
    void releaseEditors();
    QTableWidgetItem *cellOfTrack(int id, int column) const;
    void showCellText(int id, int column, const QString &text);
    void announceChanges();
    void adjustPreListenForGenreChange(int id);
    void shareEditors();
    static std::function<bool(int)> queueCheck;

    QSqlDatabase *database = nullptr;
    OrderedTrackIds orderedIds;
    QString settingsGroup;
    QString ctrlImages;
    bool gridShown = true;
    int programChanges = 0;
    bool updatesWereEnabled = true;
    bool filling = false;
    EditTarget genreTarget;
    EditTarget gainTarget;
    QList<int> editedIds;
    QTimer announceTimer;
    int wheelRemainder = 0;
    QPixmap playPixmap, stopPixmap, moviePixmap, missingPixmap, videoPixmap;
    std::array<QPixmap, 6> starPixmaps;
    QPixmap duplicateYesPixmap, duplicateNoPixmap;
    QIcon playIcon, stopIcon, missingIcon, videoIcon, duplicateYesIcon, duplicateNoIcon;
    std::array<QIcon, 6> starIcons;

    // ---- Selecting, dragging and queueing ----------------------------------
    // The selection is kept by track id, not by the item view: it spans the
    // whole result, far beyond the rows that exist.
public:
    // Runs a drag to its end; the program's runner is QDrag::exec with the
    // move action, tests hand in their own.
    using DragRunner = std::function<Qt::DropAction(QDrag *)>;
    static void setDragRunner(DragRunner runner);

    void toggleRowSelection(QTableWidgetItem *cell);
    // Selects the result rows between `fromRow` and `toRow`: both ends when
    // `fromRow` is the larger, without `toRow` when it is the smaller.
    virtual void selectRowRange(int fromRow, int toRow);
    bool isIdSelected(int id) const { return selection.contains(id); }
    // The selected ids in the order of their result rows.
    QList<int> sortSelectionByRow() const;
    // The selected tracks read from the library in the order of their rows,
    // with `columns` (the 18 columns of a track table when empty); deleted
    // tracks are left out. A list that holds a track in several rows gives
    // it once for each with `keepDuplicates`. Returns the number of records.
    virtual int querySelectionColumns(QList<QSqlRecord> *records, const QString &columns = QString(),
                                      bool keepDuplicates = false);
    int querySelection(QList<QSqlRecord> *records);
    // The selected tracks with the 18 columns, in no particular order.
    virtual int querySelectionUnsorted(QList<QSqlRecord> *records);
    // Puts the records whose file exists into `existing`. The tracks of
    // missing files are marked missing, and one question offers to delete
    // them from the library. Returns the number of records kept.
    virtual int checkSelectedFiles(const QList<QSqlRecord> &selection, QList<QSqlRecord> *existing);
    // Drags the selected tracks whose files exist; the number dragged.
    virtual int startTrackDrag(const QPoint &pos);
    // Drags these tracks; the number dragged.
    int runTrackDrag(const QList<QSqlRecord> &records);
    // "Queue into Player": the selected tracks whose files exist go to the
    // player, in the order of their rows.
    virtual void queueSelection(QTableWidgetItem *clicked);
    // The track-properties popup follows the clicked track while it is open.
    void showTrackProperties(QTableWidgetItem *cell, const QPoint &globalPos);

    // How a left or middle press on a track row acts; the quick search's
    // list keeps its own.
    struct PressRules
    {
        // The middle button toggles a row as a Ctrl press does.
        bool middleButtonToggles = true;
        // The third press on a selected row makes it the Shift press's anchor.
        bool thirdPressAnchors = true;
    };
    PressRules pressRules;

public slots:
    // The pre-listen player's reports on the track it plays for this table.
    void notifyStatus(int status);
    // The pre-listen player asks to show its track: result row `listIndex`.
    void showInList(int songDbId, int listIndex);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Gives every track of these files the play count of a missing file.
    void markTracksMissing(const QStringList &paths);
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    // Takes nothing: Qt's own drop would shuffle the items of the fixed rows.
    void dropEvent(QDropEvent *event) override;

private:
    void selectByPress(QMouseEvent *event, QTableWidgetItem *cell);
    bool runCellPress(QTableWidgetItem *cell, const QPoint &pos);
    void preListenPrevious();
    void preListenNext();
    void preListenResultRow(int resultRow);
    void requestPreListenAgain(bool play);
    bool pressSelects(int column) const;
    bool acceptsDrag(QDropEvent *event) const;
    int resultRowOf(int tableRow) const { return firstRow + tableRow - fixedTopRows; }
    // The selected tracks read with `columns`, each with its result row.
    QList<std::pair<int, QSqlRecord>> readSelection(const QString &columns) const;
    bool askToDeleteMissing(const QStringList &titles);
    QPixmap dragPicture(const QString &label, const QString &longest, int count) const;
    static DragRunner dragRunner;

    // ---- The track context menu ----------------------------------------------------------
    // Every entry carries its command's id as its data: the dispatcher knows
    // the ids, not the texts. A derived table offers its own entries.
public:
    enum MenuCommand : int {
        QueueCommand = 1,
        DeleteFromDatabaseCommand = 2,
        DeleteFromFilesystemCommand = 3,
        EditTagsCommand = 4,
        ReloadTagsCommand = 5,
        SaveToPlaylistCommand = 6,
        ExportMusicCommand = 16,
        PropertiesCommand = 9,
        RemoveFromListCommand = 12,
        SettingsCommand = 13,
        RemapCommand = 14,
        ShowInFilesystemCommand = 15,
        AddToQuickCollectionCommand = 18,
        FixMp3Command = 20,
        SearchSimilarCommand = 25,
    };
    struct MenuEntry
    {
        int id = 0;
        bool enabled = true;
        friend bool operator==(const MenuEntry &, const MenuEntry &) = default;
    };
    // Runs a menu modally at a screen position and returns the chosen entry;
    // the program's runner is QMenu::exec, tests choose their own.
    using MenuRunner = std::function<QAction *(QMenu *, const QPoint &)>;
    static void setMenuRunner(MenuRunner runner);

    // The menu of a right click at `pressPos`, and the command chosen in it.
    void onContextMenu();
    // Fills `menu` for a click at `pos` (viewport coordinates), runs it and
    // returns the chosen entry, or null when none was chosen or none opened.
    virtual QAction *execContextMenu(QMenu *menu, const QPoint &pos);
    // The entries after the row check answered `answer` (1: the file is
    // there), in their order.
    virtual QList<MenuEntry> menuEntries(int answer, const QPoint &pos) const;
    static QString menuEntryText(int id);

    // Chooses the new file of a remap, starting in `folder`; empty when
    // cancelled. The program's chooser is Qt's own file dialog.
    using FileChooser = std::function<QString(QWidget *parent, const QString &title, const QString &folder)>;
    static void setRemapChooser(FileChooser chooser);

    // Reads the tags of each record's file into its track (11 columns); a
    // file whose tags cannot be read is skipped. Returns the tracks updated.
    int reloadTags(const QList<QSqlRecord> &records);
    // Points the track of the cell's row at a file the DJ chooses; its play
    // count starts again and its tags are read from the new file.
    bool remapTrackFile(QTableWidgetItem *cell);
    // The 18 values of a table row as a record named after the columns.
    QSqlRecord recordFromRow(int row) const;
    // "Search Similar" on a cell of the title, artist, comment or performer
    // column: the DJ edits the cell's text into search terms, and the tracks
    // whose value in that column matches them, the clicked one left out, go
    // to a query view as a user query. False when nothing was searched.
    bool searchSimilar(const QTableWidgetItem *cell);
    // The column's name in the dialog's title; empty for a column that has
    // no "Search Similar".
    static QString similarColumnLabel(int column);

public slots:
    void contextMenuRequested(const QPoint &pos);

protected:
    // The row check of a right click: asks about the clicked row's missing
    // file, and puts the row into an empty selection so the commands act on
    // it. 1 when the file is there or no single row is concerned, otherwise
    // the answer of askMissingTrack.
    int checkClickedRow(const QPoint &pos);
    QAction *runEntries(QMenu *menu, const QList<MenuEntry> &entries, const QPoint &pos);
    void runMenuCommand(int id);
    // The selection with the 18 columns, else the clicked row's record.
    // `clickedRow` becomes the table row of that record, -1 when the records
    // are the selection's.
    bool selectionOrClickedRow(QList<QSqlRecord> *records, int *clickedRow = nullptr, bool keepDuplicates = false);
    void addSelectionToQuickCollection();
    void saveSelectionToPlaylist();
    // "Export Music+Playlist": the files of the selection, or of the clicked
    // row, with a playlist; the number of files handed to the export.
    int exportSelection();
    // The files of the selection, or of the clicked row, that are there, a
    // track in several rows once for each; missing ones are asked about one
    // by one and Cancel ends the list.
    QStringList presentSelectionFiles();
    // The collection table's removal of the selected entries; a query's
    // result has none.
    virtual void removeSelectedRows();
    // "Remove from list": the selected entries leave the list; a pre-listened
    // one stops playing.
    void removeFromList();

private:
    void editSelectedTags();
    void reloadSelectedTags();
    void fixSelectedMp3Files();
    void showMp3Repair(const Mp3RepairResult &result, int totalBefore);
    // Reads the result again after tags changed; pre-listening stops when
    // tracks left it.
    void refreshAfterTagChange(int totalBefore);
    // "Delete from Database", and with `withFiles` "Delete from Filesystem".
    void deleteSelectedTracks(bool withFiles);
    bool confirmFileDeletion(int count);
    void removeTrackFiles(const QList<QSqlRecord> &records);

    static MenuRunner menuRunner;
    static FileChooser remapChooser;

    // "Check && Fix MP3" while it runs.
    std::unique_ptr<Mp3CheckThread> mp3Check;
};
