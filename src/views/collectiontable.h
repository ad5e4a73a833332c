#pragma once

#include "querytablewidget.h"
#include "library/trackcolumntable.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

class MusicInfoPayload;

// The track table of a collection view: a stored list (a playlist file, a
// collection table "coll_<name>" or one day's play history) held in memory
// entry by entry, in list order. A track may stand in it several times and
// a playlist may name files the library lacks, so entries are addressed by
// their row: the selection is keyed by absolute row, never by track id.
// Changes made here (drops, moves, removals) are written back at once.
class CollectionTable : public QueryTableWidget
{
    Q_OBJECT

public:
    // One entry: the 18 values a track table shows and the track's folder
    // number, which a collection table stores beside the path.
    struct Record
    {
        TrackRow values;
        int dirIndex = 0;

        int id() const { return values[TrackField::Id].toInt(); }
        QString filePath() const { return values[TrackField::FilePath].toString(); }
    };

    explicit CollectionTable(QWidget *parent = nullptr);

    // Loads the entries of `ids` in order (-1: the next of `missing`, a file
    // not in the library; skipped without `missing`); ids the library no
    // longer holds are skipped. True when at least one entry was loaded.
    bool loadList(QList<int> ids, int kind, int listId, const QString &name, const QStringList *missing);
    // Loads a collection; under the name already shown it keeps playing
    // what it pre-listens.
    bool loadListByName(const QList<int> &ids, int kind, const QString &name);
    int listId() const { return shownListId; }
    const QString &listName() const { return shownListName; }
    const QList<Record> &records() const { return entries; }

    // Readers of the stored lists. The playlist's ids and its entries that
    // the library lacks (into missingPaths); the number found. With `tell`,
    // a file that cannot be read or holds no known track is reported.
    int readPlaylistFile(int playlistId, QList<int> &ids, bool tell = true);
    // One id per path, -1 for a path the library lacks; the number found.
    int idsForPaths(const QStringList &paths, QList<int> &ids) const;
    // The path of a playlist of table "playlists", empty when it has none.
    static QString playlistPath(int playlistId);

    // Writers: the shown list back into its file or table. False, with the
    // stored list unchanged, when it could not be written.
    bool writePlaylistFile();
    bool saveCollectionTable();

    void fillVisibleRows(int showId) override;
    void markPlayedRows() override;
    bool isRowSelected(int row) const override;
    void setRowSelected(int row, bool on) override;
    void selectRowRange(int fromRow, int toRow) override;
    int querySelectionColumns(QList<QSqlRecord> *records, const QString &columns = QString(),
                              bool keepDuplicates = false) override;
    int querySelectionUnsorted(QList<QSqlRecord> *records) override;
    int startTrackDrag(const QPoint &pos) override;
    void queueSelection(QTableWidgetItem *clicked) override;
    QList<MenuEntry> menuEntries(int answer, const QPoint &pos) const override;

    virtual void fillCellFromRecord(QTableWidgetItem *item, const Record &record);
    // The missing-file check of the selected entries before a drag or a
    // queueing; the number of selected entries whose file exists.
    virtual int verifyFiles();
    // The selected entries as library records, one per entry in row order
    // (duplicates kept); remembers the rows for a move by drag.
    virtual void collectSelectedRecords(QList<QSqlRecord> *records);

    // The kind of list shown: playlists and collections are written back,
    // histories never change here.
    bool acceptsChanges() const;

    QList<int> trackIds;
    QStringList missingPaths;
    QList<int> draggedRows;
    // The upper edge of the row a drop would insert before; empty when none.
    QRect dropIndicator;

public slots:
    void requery(bool bSort, bool bCalcCount) override;
    void setHeaderLayout(const QByteArray &state, QObject *sender) override;
    void dataChanged(QTableWidgetItem *item) override;

signals:
    // A changed list could not be written back: the view shows what is
    // stored again.
    void signal_listWriteFailed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool removeListEntry(int row) override;
    void removeSelectedRows() override;
    // The widget that started a drag; a drop from another program has none.
    virtual QObject *dragSource(const QDropEvent *event) const;

private:
    int absoluteRow(int tableRow) const { return firstRow + tableRow - fixedTopRows; }
    QList<int> selectedRows() const;
    QList<QSqlRecord> selectedRecords(const QString &columns, bool keepDuplicates) const;
    void removeRows(QList<int> rows);
    void followRemovedRows(const QList<int> &removed);
    // The check of verifyFiles; the ids of the tracks it deleted from the
    // library into `deletedIds` (may be null).
    int checkSelectedEntries(QList<int> *deletedIds);
    // The check, then `records` without the tracks it deleted; the number
    // of selected entries whose file exists.
    int checkCollectedRecords(QList<QSqlRecord> *records);
    void moveRows(int target);
    void insertTracks(const MusicInfoPayload &payload, int target);
    int dropTarget(const QPoint &pos) const;
    QTableWidgetItem *indicatorItem(const QPoint &pos) const;
    void placeIndicator(const QTableWidgetItem *cell);
    void clearIndicator();
    void clearSourceSelection(QObject *source, const MusicInfoPayload &payload);
    // After the records changed: the row total, the paging bar and the
    // shown rows follow them; ids are derived from them again.
    void showChangedList();
    void rebuildIdList();
    // Writes the list back by its kind and reports a failure.
    void writeBack();
    void removeEntriesOfPaths(const QStringList &paths);

    QList<Record> entries;
    QString shownListName;
    int shownListId = -1;
};
