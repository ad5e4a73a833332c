#pragma once

#include "undohandler.h"

#include "frame/trackitem.h"

#include <QColor>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QPointer>
#include <QStringList>
#include <QTableWidget>
#include <QVariantList>

#include <functional>

class QDropEvent;
class QMimeData;
class QScrollBar;
class QSqlQuery;
class QSqlRecord;
class QTimer;
class SkipSBox;
class WaitTimeDsBox;

// The table of the player's three lists: the queue, the play line and the
// history. Every track lives in the ten cells of its row; there is no model
// behind it, and the player reads tracks back out of the cells. The table
// scrolls through an outside scroll bar of the player's form; it works
// without a main window too. GUI thread only.
class NTableWidget : public QTableWidget
{
    Q_OBJECT
    Q_PROPERTY(QString ctrlImages READ ctrlImages WRITE setCtrlImages)

public:
    enum Column : int {
        IconColumn, TitleColumn, ArtistColumn, LengthColumn, GenreColumn, PathColumn, IdColumn,
        WaitColumn, SkipColumn, GainColumn, ColumnCount
    };
    enum Id : int { OutsideLibraryId = -1, StopMarkerId = -2 };
    static constexpr int videoMark = -3;  // user data of a video row's icon cell
    // User data of the icon cell of a track the library marks as unreadable
    // (a file that is not audio, or gone): the red "!" of the track lists.
    static constexpr int unreadableMark = -4;
    // Set on the path cell of a stored track whose file was missing.
    static constexpr int missingFileRole = Qt::UserRole + 1;

    explicit NTableWidget(QWidget *parent = nullptr);

    // Rows of the table. A subclass changes what they mean for it.
    virtual bool isEmpty() const;
    // Fills the row's missing cells from the track; cells already there stay.
    virtual void setRow(int row, const TrackItem *track);
    // Inserts the cells another table took out of a row, in column order.
    virtual void insertRowItems(int row, QList<QTableWidgetItem *> items);
    virtual void insertRow(int row);
    virtual void removeRow(int row);
    // The row's cells, taken out with the row, or copies with takeCopies.
    virtual QList<QTableWidgetItem *> takeRow(int row);
    virtual void renumberRows();
    // The queue kept over a restart: the id cells, joined by ",", as row 0
    // of the library's "currqueue"; the track of the stored head (the play
    // line, not played to its end) goes first.
    virtual void saveQueue();
    // Fills the table from the stored queue; a track gone from the library is
    // left out. A track whose file is missing (a drive not yet mounted) stays,
    // marked, until its file is back. Undo recording is on afterwards in any
    // case.
    void loadQueue();
    bool isFileMissingAt(int row) const;
    // Struck through with the path as its tip, and looked at every few
    // seconds until the file is back.
    void setFileMissing(int row, bool missing);
    // The first row the player can take: its file is there, or it is a stop
    // marker. The rows passed over are marked as missing; -1 when no row is
    // left.
    int firstPlayableRow();
    // Inserts from `row` on the tracks the query returns (in the track read
    // columns, values bound); a track whose file is gone ends the insert.
    // Returns the number of rows inserted.
    int insertQueryRows(const QString &sql, int row, const QVariantList &values = {});
    // A play of the track: play count, time of the play, length and (unless
    // gain is noGain) gain in the library, and a row in the day's history.
    // A file outside the library records nothing.
    void updatePlayCount(int id, int seconds, int gain);
    void storeReplayGain(int id, int gain);
    static constexpr int noGain = -1000;
    // Milliseconds since 1970-01-01 00:00 UTC for the time of a play.
    static qint64 (*playClock)();
    // Inserts the library tracks from `row` on, a stop marker for id -2; an
    // id not in the library is left out, and so is one whose file is gone
    // unless keepMissing, which marks it. Returns the number of rows inserted.
    int insertTracksById(const QList<int> &ids, int row, bool keepMissing = false);

    // Dragging rows out of the table. The payload of the rows (the drag's
    // label text, its longest title); 0 and no drag when a row has no path.
    int encodeRows(const QList<int> &rows, QByteArray &payload, QString &labelText, QString &longestTitle);
    int startRowDrag(QPoint point, const QList<int> &rows);
    // A drop at pos (x -1: after the last row): tracks, rows of the player's
    // tables, files, folders and playlists.
    void handleDrop(QDropEvent *event, QPoint pos);
    int insertDroppedUrls(const QMimeData *mime, int row);
    void insertFileRow(const QString &path, int row);
    // The library ids of a playlist's tracks whose files exist; tells the DJ
    // when some are missing.
    int readPlaylistIds(const QString &path, QList<int> &ids);
    // Copies of the row's cells for a copying drop; returns their number.
    int copyRowItems(int row, QList<QTableWidgetItem *> &items) const;
    // A track of a file outside the library, titled from its tags or its name.
    static TrackItem fileTrack(const QString &path);
    // The row a drop at that point goes to: the row count below the last row.
    virtual int dropRowAt(QPoint pos) const;

    // The rows of the items, each once; ascending (order 1), descending
    // (another order) or as found (0). Returns their number.
    int collectSelectedRows(const QList<QTableWidgetItem *> &items, QList<int> &rows, int order) const;
    // selectedRows from the selected cells, each row with its track's id and
    // path, so an operation later finds the rows even when they moved.
    void captureSelection();
    // The menus' operations, on the selected rows, or the row at pos when
    // none is selected.
    void addSelectionToLibrary(QPoint pos);
    // Writes the rows' files as a playlist chosen in the save dialog and
    // reports it (signal_playlistSaved). Returns the number of files.
    int saveSelectionAsPlaylist(QPoint pos);
    // Copies the rows' files with a playlist and a track list into a folder
    // the DJ chooses. Returns the number of files.
    int exportSelection(QPoint pos);
    // The library records (file path, folder, title) of the rows for the
    // quick collection; files not in the library are imported first.
    QList<QSqlRecord> quickCollectionRecords(QPoint pos);
    // The library records of the ids, read with `columns` (the track read
    // list when empty); ids not in the library are left out.
    int fetchTrackRecords(const QList<int> &ids, QList<QSqlRecord> &records, const QString &columns = QString()) const;
    // While the track popup is open, it shows the track of the item's row
    // at (x, y) on the screen.
    void showTrackProperties(QTableWidgetItem *item, int x, int y);

    void appendTrack(const TrackItem &track);
    virtual void setStopMarker(int row);
    void trackItemAt(int row, TrackItem &out) const;
    void setRowItems(int row, const QList<QTableWidgetItem *> &items);
    static void resetItemColors(const QList<QTableWidgetItem *> &items);

    QString filePathAt(int row) const;
    bool getFilePath(QString &out, int row) const;
    int trackIdAt(int row) const;
    int startSecondsAt(int row) const;
    void setStartSecondsAt(int row, int milliseconds);
    bool containsId(int id) const;
    bool isRowEmpty(int row) const;
    int totalSeconds() const;

    void setNumberingMode(int mode);
    void initTable(QScrollBar *bar);
    // -1: the font's height + 6. Returns the height applied.
    virtual int applyRowHeight(int height);
    void setTableFont(const QFont &font);
    void updateIconSize(int height);
    void showPreListenIcons(bool show);
    int loadStatusPixmaps(int height, bool reload);
    QString ctrlImages() const { return ctrlImagesText; }
    void setCtrlImages(const QString &images, int height = -1);
    void setDropLineColor(const QColor &color) { dropLineColor = color; }
    void applyGenreColour(int row);
    // After a track was edited in the library: title, artist, genre and
    // gain of every row that shows it, read again.
    void updateTrackRows(int id);

    // Undo. Entries recorded between beginUndoGroup and a group entry
    // (addUndoEntry with type 3, 4, 7 or 8) are taken back together;
    // endUndoGroup keeps them single when no group entry follows.
    void beginUndoGroup() { undoHandler.beginGroup(); }
    void endUndoGroup() { undoHandler.endGroup(); }
    // A track came into `row` without an undo entry (from the history or
    // the play line): every entry keeps naming its own tracks.
    void shiftUndoRowsFrom(int row) { undoHandler.rowInserted(row); }

    virtual void updateScrollBar();
    void scrollToEnd();

    // Ends pre-listening when that row is the one pre-listened.
    void stopPreListenAtRow(int row);
    // The row that holds the pre-listened file now: the pre-listened row
    // when it shows that file, else the nearest row to askedRow with that
    // track; -1 when none does. Rows move while a track is auditioned.
    int rowOfPreListenedTrack(int trackId, const QString &path, int askedRow) const;
    // A click on a row's icon: pre-listens the row, ends it when the row is
    // the one pre-listened, or starts the video program for a video row.
    void iconColumnClicked(QTableWidgetItem *iconCell);
    // Asks the pre-listen player for the row (only loaded when stopOnly).
    void startPreListen(QTableWidgetItem *iconCell, bool stopOnly);
    QPoint preListenPopupPos(const QTableWidgetItem *cell) const;
    bool isVideoRow(const QTableWidgetItem *iconCell) const;

    // The icons a row can show; one object each, so a cell's icon can be
    // compared with them.
    const QIcon &playIcon() const { return play; }
    const QIcon &stopIcon() const { return stop; }
    const QIcon &movieIcon() const { return movie; }
    const QIcon &unreadableIcon() const { return unreadable; }
    const QIcon &blankIcon() const { return emptyIcon; }

    // The labels of the columns a list's header names and its menu shows.
    static QList<std::pair<int, QString>> headerLabels();

    static QString lengthText(int seconds);
    // "m:ss" as seconds; false when the text does not read so.
    static bool readLength(const QString &text, int &seconds);

    bool takeCopies = false;
    bool colouring = true;
    bool fillToHeight = false;
    int maxEntries = -1;
    // The table whose row is stored before this one's rows; a restart brings
    // it back as the first queued track.
    const NTableWidget *storedHead = nullptr;
    int *pauseTenths = nullptr;
    UndoHandler undoHandler;
    int numberingMode = 1;
    QList<int> selectedRows;
    QTableWidgetItem *preListenItem = nullptr;
    QColor bkColor1 = Qt::transparent;
    QColor bkColor2 = Qt::transparent;
    QColor textColor = Qt::transparent;
    QColor dropLineColor;
    QPointer<WaitTimeDsBox> waitEditor;
    QPointer<SkipSBox> skipEditor;
    QTableWidgetItem *editedItem = nullptr;
    bool cellEditing = true;
    QPoint dragStartPos;
    bool dropBelow = false;
    bool autoScrolling = false;
    QRect dropIndicator;
    // Set by the player: its key control is taken back after a drop.
    const bool *keysEnabled = nullptr;
    // Playlists are taken only when dragged from inside this widget.
    QPointer<QWidget> playlistSource;
    static constexpr int restoreKeysEventType = 1010;

public slots:
    // Removes the selected rows when the sender is this table.
    virtual void deleteSelectedItems(QWidget *sender);
    void unselectAll();
    void waitDsbFocusOut();
    void skipSbFocusOut();
    // Keys the player forwards while another widget has the focus.
    void extkeyPressed(int key);
    // The current cell moved: an open editor is committed.
    void itemChanged(QTableWidgetItem *current, QTableWidgetItem *previous);
    void Undo();
    void addUndoEntry(int type, int row, int count);
    // A queue row (the first unless named) left for the play line.
    void shiftUndoRows(int takenRow = 0);
    void updateColors(QColor *bk1 = nullptr, QColor *bk2 = nullptr, QColor *text = nullptr);
    virtual void vScrollValueChanged(int value);
    void scrollTimerUpdate();
    // The pre-listen player's reports while this table asked it last.
    void notifyStatus(int code);
    // Selects the first row of the track; a track outside the library only
    // clears the selection.
    void showInList(int trackId, int row);
    // Clears the marks of the rows whose files are back; runs every few
    // seconds while a row is marked.
    void checkMissingFiles();

signals:
    void signal_showAndPlay(const QString &path, QWidget *list, uint row, QPoint pos);
    void signal_showAndStop(const QString &path, QWidget *list, uint row, QPoint pos);
    void signal_hideAndStop();
    void signal_unSelectAll();
    void signal_queueChanged();
    void signal_playTabChanged();
    void signal_prescanNextTrack();
    // Tracks from outside the player's tables (a list, the navigator, the
    // cortinas, files) went into the table while it was empty.
    void signal_filledFromOutside();
    // A playlist file was written from rows of this table.
    void signal_playlistSaved(const QString &name, const QString &file, const QString &folder);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // The widget a drag came from; null from another program.
    virtual QObject *dragSource(const QDropEvent *event) const;

    QTableWidgetItem *newCell(const QString &text = QString()) const;
    QString cellText(int row, int column) const;
    bool isStopMarkerRow(int row) const;
    // Numbers and colours the rows from `first` to the end.
    void refreshRows(int first);
    // Redoes the row layout through the base class, so no row operation of
    // this class runs.
    void refreshRowLayout();
    // Puts a track into a new row: a stop marker for id -2.
    void insertTrack(int row, const TrackItem &track);
    // Row operations inside it renumber once, when it ends.
    class BulkEdit
    {
    public:
        explicit BulkEdit(NTableWidget *table)
            : table(table)
            , outer(std::exchange(table->bulkEdit, true))
        {
        }
        ~BulkEdit() { table->bulkEdit = outer; }

    private:
        NTableWidget *table;
        bool outer;
    };
    bool bulkEdit = false;
    int visibleRowCount(int tableHeight) const;
    void commitWaitEditor();
    void commitSkipEditor();
    // Range, page and visibility of the outside scroll bar for that many
    // visible rows.
    void fitScrollBar(int visibleRows);

    QScrollBar *scrollBar = nullptr;

private:
    int insertResultRows(QSqlQuery &query, int row, bool keepMissing = false);
    void announceArrivals(bool wasEmpty);
    // Returns the first row the drop changed.
    int dropTracks(QDropEvent *event, int dropRow);
    void dropPlaylist(QDropEvent *event, int dropRow);
    // One record of a drop: where its track stands now.
    struct DropRecord;
    void moveRecords(QList<DropRecord> &records, int dropRow);
    void copyRecords(QList<DropRecord> &records, int dropRow);
    void takeRecords(NTableWidget *source, QList<DropRecord> &records, int dropRow, bool copy);
    int insertOutsideRecords(const QList<DropRecord> &records, int dropRow);
    void scrollToLastRow();
    // Moves the indicator to the cell, or to the bottom line (dropBelow)
    // when the pointer is in the lower half of the last visible row.
    void placeIndicator(const QTableWidgetItem *cell, int pointerY);
    // One auto-scroll step near the top or bottom edge; true when it scrolled.
    bool autoScrollStep(int pointerY);
    int rowHeightOrDefault() const;

    struct RowIdentity
    {
        int row;
        QString id;
        QString path;
    };
    bool holds(int row, const RowIdentity &identity) const;
    // The row nearest to identity.row that holds the track and is not taken;
    // -1 when none does.
    int findRow(const RowIdentity &identity, const QList<int> &taken) const;
    // The rows of the captured selection as they stand now: a row whose
    // track moved is found again near its old place; a track gone is left out.
    QList<int> currentSelectedRows() const;
    QList<int> rowsOrRowAt(QPoint pos) const;
    QStringList pathsOfRowsOrRowAt(QPoint pos) const;
    QList<int> selectionRows() const;
    void pickRows(const QList<int> &rows);
    void openWaitEditor(QTableWidgetItem *cell);
    void openSkipEditor(QTableWidgetItem *cell);
    void closeEditorsOfRow(int row);
    void toggleRowSelection(int row);
    void reverse(const UndoItem &entry);
    void reinsertRows(const QList<UndoItem> &members, qsizetype newest, qsizetype oldest);
    // Ends what the row holds (pre-listening, an editor) and records its
    // removal for undo.
    void releaseRow(int row);
    void removeRowsDescending(const QList<int> &rows);
    void fillRow(int row, const TrackItem &track);
    void reverseMove(const UndoItem &move);
    void numberRow(int row);
    void colourRow(int row);
    // Changes the cell while it is out of the table (see refreshRows).
    void changeCell(int row, int column, const std::function<void(QTableWidgetItem *)> &change);
    void setRowBackground(int row, const QBrush &brush);
    QColor genreColour(const QString &genre) const;
    void reIconRows();
    int preListenRow() const;
    QString preListenPath(int row);
    void reloadPreListenedRow(QTableWidgetItem *iconCell);
    void preListenRowAt(int row, bool stopOnly);
    void preListenPrevious(int row);
    void preListenNext(int row);
    void setStatusIcon(int row);
    // The icon cell's user data for a new row of this track.
    static int iconMark(const TrackItem &track);
    int fontIconHeight() const;

    QList<RowIdentity> selectedIdentities;
    QTimer *missingFileCheck = nullptr;
    static inline const QString defaultCtrlImages =
        QStringLiteral(":/images/player-play.png;:/images/player-stop.png;:/images/movie.png");
    QString ctrlImagesText;
    QIcon play;
    QIcon stop;
    QIcon movie;
    QIcon unreadable;
    QIcon emptyIcon;
};
