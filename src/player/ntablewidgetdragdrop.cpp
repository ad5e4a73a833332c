// The queue table's drags and drops: rows dragged out, and rows, tracks, playlists and files dropped in.

#include "ntablewidget.h"

#include "microplayer.h"

#include "frame/globals.h"
#include "frame/musicinfopayload.h"
#include "frame/playlistreference.h"
#include "browser/dsavepls2.h"
#include "library/tags/id3access.h"

#include <QDrag>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>

namespace {

// Pixels the pointer must travel before a press becomes a drag. The distance is cut to an int
// first: a move of (4,4) is 5.66, so 5, and starts nothing, while (5,4) is 6.40, so 6, and does.
constexpr int dragThreshold = 6;
constexpr int indicatorHeight = 5;
constexpr int maxDragLabelLines = 6;
constexpr int firstScrollDelayMs = 200;
constexpr int scrollDelayMs = 100;

const QString uriListType = QStringLiteral("text/uri-list");

// Only the part after the last dot counts, in lower case: "Song.live.MP3" gives "mp3". Entries in
// the suffix lists must therefore be lower case themselves.
bool hasSuffix(const QString &name, const QStringList &suffixes)
{
    return suffixes.contains(QFileInfo(name).suffix().toLower());
}

const QStringList &audioSuffixes()
{
    static const QStringList suffixes{QStringLiteral("mp3"), QStringLiteral("flac"), QStringLiteral("wav"),
                                      QStringLiteral("ogg")};
    return suffixes;
}

// Videos are taken one by one, never out of a folder.
const QStringList &singleFileSuffixes()
{
    static const QStringList suffixes = audioSuffixes() + QStringList{QStringLiteral("mp4")};
    return suffixes;
}

// The width comes from the longest title and the height from the number of lines, capped at
// maxDragLabelLines: ten rows give a picture six lines high, and the rest of the text is cut off.
QPixmap dragPicture(const QString &text, const QString &longest, int lines, const QFont &font)
{
    QLabel label;
    label.setFont(font);
    label.setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label.setText(text);
    label.setStyleSheet(QStringLiteral("background-color: rgba(255,255,255,30%)"));
    const QFontMetrics metrics(font);
    label.resize(metrics.horizontalAdvance(longest) + 6, metrics.height() * std::min(lines, maxDragLabelLines));
    QPixmap picture(label.size());
    // A new pixmap has undefined contents, so it is cleared before the label is drawn into it.
    picture.fill(Qt::transparent);
    label.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    return picture;
}

// The count at the head of a payload, without reading its records.
qint32 payloadCount(const QByteArray &bytes)
{
    // Relies on the payload starting with a qint32 count. Bytes too short for one give 0, which
    // passes the size check in dragMoveEvent.
    QDataStream in(bytes);
    qint32 count = 0;
    in >> count;
    return count;
}

} // namespace

// One dragged row on its way through a drop. The identity stays as it was sent, while row is
// corrected after each insertion or removal that shifts it.
struct NTableWidget::DropRecord
{
    RowIdentity identity;  // its row: the row at drag start
    TrackItem track;
    int row = -1;          // the row that holds the track now; -1 when none does

    static bool leaveInPlace(const QList<DropRecord> &records, int dropRow);
};

int NTableWidget::dropRowAt(QPoint pos) const
{
    const QModelIndex index = indexAt(pos);
    // Empty space below the rows gives rowCount(), so a drop there appends.
    return index.isValid() ? index.row() : rowCount();
}

TrackItem NTableWidget::fileTrack(const QString &path)
{
    // The reader may replace the path by another name for the same file.
    QString readPath = path;
    TrackTags tags;
    Id3Access::readTags(readPath, tags);
    TrackItem track;
    track.filePath = path;
    track.title = tags.title;
    // Without a title tag the file's base name is shown; baseNameFromPath changes the string in
    // place, hence the copy of the path first.
    if (track.title.isEmpty()) {
        track.title = path;
        baseNameFromPath(track.title);
    }
    track.artist = tags.artist;
    track.genre = tags.genre;
    track.length = QString::number(tags.songLength);
    // Files from disk share this one id, so such rows can only be told apart by their path.
    track.trackId = OutsideLibraryId;
    return track;
}

void NTableWidget::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (!(event->buttons() & Qt::LeftButton) || dragStartPos.isNull() || selectedRows.isEmpty()
        || int(QLineF(pos, dragStartPos).length()) < dragThreshold) {
        QTableWidget::mouseMoveEvent(event);
        return;
    }
    // The rows are read before unselectAll() clears the selection they come from.
    const QList<int> rows = currentSelectedRows();
    unselectAll();
    startRowDrag(pos, rows);
    // startRowDrag() comes back only when the drag is over, so this clears the state afterwards:
    // without it the next move would start another drag from the old press point.
    dragStartPos = QPoint();
    setSelectionMode(QAbstractItemView::SingleSelection);
    dropIndicator = QRect();
    viewport()->update();
}

void NTableWidget::mouseReleaseEvent(QMouseEvent *event)
{
    dragStartPos = QPoint();
    QTableWidget::mouseReleaseEvent(event);
}

// Returns the number of rows packed, or 0 when any row has no path cell. One such row cancels the
// whole drag, and startRowDrag() then starts none.
int NTableWidget::encodeRows(const QList<int> &rows, QByteArray &payload, QString &labelText, QString &longestTitle)
{
    MusicInfoPayload tracks;
    // The receiving table finds this widget again through the payload, and decides by it whether
    // rows are moved within one table, taken from another or inserted as new.
    tracks.setSource(this);
    for (int row : rows) {
        if (!item(row, PathColumn))
            return 0;
        TrackItem track;
        trackItemAt(row, track);
        track.gain = 0;
        // An offset of -1 tells the receiver that the row had no skip cell, as distinct from a
        // skip of 0.
        if (!item(row, SkipColumn))
            track.startOffset = -1;
        // The row number travels with the track. It holds for the start of the drag only, so
        // dropTracks() looks the row up again.
        tracks.append(track, quint32(row));
    }
    payload = tracks.toBytes();
    longestTitle.clear();
    labelText = tracks.dragLabel(&longestTitle);
    return int(rows.size());
}

int NTableWidget::startRowDrag(QPoint point, const QList<int> &rows)
{
    QByteArray payload;
    QString label;
    QString longest;
    const int count = rows.isEmpty() ? 0 : encodeRows(rows, payload, label, longest);
    if (count == 0)
        return 0;
    // The trash label deletes what is dragged.
    pickRows(rows);
    // The drag takes ownership of the mime data, so it is not deleted here.
    auto *mime = new QMimeData;
    mime->setText(label);
    mime->setData(MusicInfoPayload::mimeType, payload);
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(dragPicture(label, longest, count, font()));
    const QTableWidgetItem *cell = itemAt(point);
    // The hot spot is measured from the corner of the cell under the pointer, so the picture hangs
    // where the row was gripped; without a cell its top left corner is used.
    drag->setHotSpot(cell ? point - visualItemRect(cell).topLeft() : QPoint());
    const bool copy = QGuiApplication::keyboardModifiers() & Qt::ControlModifier;
    // Both actions are offered and Ctrl only picks the default one. Whether a track drop copies is
    // decided in dropTracks(), by the keys held at the drop.
    drag->exec(Qt::CopyAction | Qt::MoveAction, copy ? Qt::CopyAction : Qt::MoveAction);
    unselectAll();
    return count;
}

int NTableWidget::rowHeightOrDefault() const
{
    // At least 1, so that the scroll zones and the shift of a drop below the last line never
    // shrink to nothing.
    return std::max(1, verticalHeader()->defaultSectionSize());
}

void NTableWidget::dragEnterEvent(QDragEnterEvent *event)
{
    if (!acceptDrops()) {
        event->ignore();
        return;
    }
    // Ends the scrolling of an earlier drag: a timer still pending finds the flag cleared and does
    // nothing.
    autoScrolling = false;
    if (const QTableWidgetItem *cell = itemAt(event->position().toPoint())) {
        dropIndicator = QRect(0, visualItemRect(cell).top(), viewport()->width(), indicatorHeight);
        viewport()->update();
    }
    const QMimeData *mime = event->mimeData();
    if (mime->hasFormat(MusicInfoPayload::mimeType) || mime->hasFormat(uriListType)
        || mime->hasFormat(PlaylistReference::mimeType)) {
        event->acceptProposedAction();
        return;
    }
    event->ignore();
    // A width of 0 makes the rectangle empty, and paintEvent() then draws no line for a drag that
    // is refused.
    dropIndicator.setWidth(0);
}

// Moves the scroll bar one step when the pointer is within one row height of an edge. With a
// viewport of 300 and rows of 20, above 280 scrolls down and below 20 scrolls up. False means
// nothing moved, also at the end of the bar, and dragMoveEvent() then places the indicator itself.
bool NTableWidget::autoScrollStep(int pointerY)
{
    if (!scrollBar)
        return false;
    const int rowHeight = rowHeightOrDefault();
    const int value = scrollBar->value();
    if (pointerY > viewport()->height() - rowHeight && value < scrollBar->maximum()) {
        scrollBar->setValue(value + 1);
        return true;
    }
    if (pointerY < rowHeight && value > 0) {
        scrollBar->setValue(value - 1);
        return true;
    }
    return false;
}

// Puts the indicator on the cell, or on the bottom line when the pointer is in the lowest half
// row. With a viewport of 300 and rows of 20, a pointer at 295 is past 290: the line goes to 295
// and dropBelow is set. It is never cleared here, so callers reset it first.
void NTableWidget::placeIndicator(const QTableWidgetItem *cell, int pointerY)
{
    dropIndicator = visualItemRect(cell);
    if (pointerY > viewport()->height() - rowHeightOrDefault() / 2) {
        dropIndicator.moveTop(viewport()->height() - indicatorHeight);
        dropBelow = true;
    }
}

void NTableWidget::dragMoveEvent(QDragMoveEvent *event)
{
    if (!acceptDrops()) {
        event->ignore();
        return;
    }
    dropBelow = false;
    const QPoint pos = event->position().toPoint();
    const QTableWidgetItem *cell = itemAt(pos);
    const QMimeData *mime = event->mimeData();
    const bool tracks = mime->hasFormat(MusicInfoPayload::mimeType);
    // Only the count is read, as this runs on every move. A limit of -1 means none; dropTracks()
    // checks again against the entries really unpacked.
    if (tracks && maxEntries != -1 && payloadCount(mime->data(MusicInfoPayload::mimeType)) > maxEntries) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (cell && tracks) {
        // The first step is taken at once, the next after 200 ms and then one every 100 ms. While
        // that runs, the timer places the indicator and this handler leaves it alone.
        if (!autoScrolling && autoScrollStep(pos.y())) {
            autoScrolling = true;
            QTimer::singleShot(firstScrollDelayMs, this, &NTableWidget::scrollTimerUpdate);
        }
        if (!autoScrolling)
            placeIndicator(cell, pos.y());
    } else if (cell) {
        dropIndicator = visualItemRect(cell);
    } else {
        // Below the last row the line goes just under it, and in an empty table, where item(-1) is
        // null, to the top.
        const QTableWidgetItem *last = item(rowCount() - 1, IconColumn);
        dropIndicator.moveTop(last ? visualItemRect(last).bottom() + 1 : 0);
    }
    // setLeft() keeps the right edge and so changes the width; the width has to be set after it.
    dropIndicator.setLeft(0);
    dropIndicator.setWidth(viewport()->width());
    dropIndicator.setHeight(indicatorHeight);
    viewport()->update();
}

void NTableWidget::scrollTimerUpdate()
{
    if (!autoScrolling)
        return;
    // A timer has no event to take a position from, and the pointer may be at rest, so the cursor
    // is asked directly.
    const QPoint pos = viewport()->mapFromGlobal(QCursor::pos());
    if (!itemAt(pos)) {
        autoScrolling = false;
        return;
    }
    // Armed again even when the bar can go no further. The chain ends when the pointer is over no
    // cell, or when a drop, a leave or a new enter clears autoScrolling.
    QTimer::singleShot(scrollDelayMs, this, &NTableWidget::scrollTimerUpdate);
    autoScrollStep(pos.y());
    dropBelow = false;
    // Looked up again because the step may have moved another row under the pointer.
    if (const QTableWidgetItem *cell = itemAt(pos))
        placeIndicator(cell, pos.y());
    dropIndicator.setLeft(0);
    dropIndicator.setWidth(viewport()->width());
    dropIndicator.setHeight(indicatorHeight);
    viewport()->update();
}

// An indicator on the bottom line stays: a drop there appends.
void NTableWidget::dragLeaveEvent(QDragLeaveEvent *event)
{
    autoScrolling = false;
    // With a viewport of 300 the bottom line is at 295: an indicator at 295 is kept, one at 280 is
    // removed.
    if (dropIndicator.top() < viewport()->height() - indicatorHeight) {
        dropIndicator = QRect();
        viewport()->update();
    }
    QTableWidget::dragLeaveEvent(event);
}

void NTableWidget::paintEvent(QPaintEvent *event)
{
    // The rows are painted first, so that the line lies on top of them.
    QTableWidget::paintEvent(event);
    if (dropIndicator.isEmpty())
        return;
    QPainter painter(viewport());
    painter.setPen(QPen(dropLineColor.isValid() ? dropLineColor : palette().color(QPalette::Highlight), 3));
    painter.drawLine(dropIndicator.topLeft(), dropIndicator.topRight());
}

// The widget the drag came from, or null when it started in another program. dropPlaylist() goes
// by it, while dropTracks() uses the source named in the payload.
QObject *NTableWidget::dragSource(const QDropEvent *event) const
{
    return event->source();
}

void NTableWidget::dropEvent(QDropEvent *event)
{
    autoScrolling = false;
    QPoint pos = event->position().toPoint();
    // The line was shown at the bottom edge, so the drop means the place after the row under the
    // pointer. One row height further down, dropRowAt() finds the next row, or none and appends.
    if (dropBelow)
        pos.ry() += rowHeightOrDefault();
    handleDrop(event, pos);
    // Posted, not sent, so it is handled after this drop has returned; the event queue takes
    // ownership of the event.
    if (editEnabled && keysEnabled && *keysEnabled)
        QCoreApplication::postEvent(this, new QEvent(QEvent::Type(restoreKeysEventType)));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

// The common path of every drop: find the target row, let one handler insert by format, then
// announce, renumber and save. A handler reports refusal by ignoring the event, and success by
// accepting it.
void NTableWidget::handleDrop(QDropEvent *event, QPoint pos)
{
    if (!acceptDrops()) {
        event->ignore();
        return;
    }
    // An x of -1 is the caller's sign for "append", whatever y says.
    const bool atEnd = pos.x() == -1;
    if (atEnd && scrollBar)
        scrollBar->setSliderPosition(scrollBar->maximum());
    // Open editors are written back before the drop shifts any rows.
    commitWaitEditor();
    commitSkipEditor();
    dropIndicator = QRect();
    viewport()->update();
    const int dropRow = atEnd ? rowCount() : dropRowAt(pos);
    // The player prepares the first track of the queue: it hears of every
    // drop that changed it, also one that moved the first track away.
    const auto firstTrack = [this] { return std::pair(cellText(0, IdColumn), filePathAt(0)); };
    // Both id and path are compared, because files outside the library have the same id. An equal
    // track arriving at the top gives no signal.
    const auto firstBefore = firstTrack();
    const QMimeData *mime = event->mimeData();
    // Tracks first: a list's drag may offer its files as URLs as well.
    bool stored = true;
    int firstChanged = dropRow;
    if (mime->hasFormat(MusicInfoPayload::mimeType)) {
        firstChanged = dropTracks(event, dropRow);
    } else if (mime->hasFormat(PlaylistReference::mimeType)) {
        dropPlaylist(event, dropRow);
    } else if (mime->hasUrls()) {
        insertDroppedUrls(mime, dropRow);
        event->acceptProposedAction();
        // Files outside the library are not stored.
        stored = false;
    } else {
        event->ignore();
    }
    if (firstTrack() != firstBefore)
        emit signal_prescanNextTrack();
    // A refused drop ends here, with no renumbering and no saving.
    if (!event->isAccepted())
        return;
    // The rows above the first one changed keep their numbers and colours,
    // except where rows are counted from the bottom.
    refreshRows(numberingMode == 2 ? 0 : firstChanged);
    if (atEnd)
        scrollToLastRow();
    if (stored)
        saveQueue();
}

void NTableWidget::scrollToLastRow()
{
    if (QTableWidgetItem *last = item(rowCount() - 1, IconColumn))
        scrollToItem(last, QAbstractItemView::PositionAtTop);
    if (scrollBar)
        scrollBar->setSliderPosition(scrollBar->maximum());
}

// Returns the lowest row whose contents may have changed, from which handleDrop() refreshes. A
// refused payload leaves the event ignored and returns dropRow.
int NTableWidget::dropTracks(QDropEvent *event, int dropRow)
{
    const MusicInfoPayload payload = MusicInfoPayload::fromBytes(event->mimeData()->data(MusicInfoPayload::mimeType));
    if (maxEntries != -1 && payload.entries.size() > maxEntries) {
        event->ignore();
        return dropRow;
    }
    QList<DropRecord> records;
    for (const MusicInfoPayload::Entry &entry : payload.entries) {
        const RowIdentity identity{int(entry.sourceRow), QString::number(entry.track.trackId), entry.track.filePath};
        records.append({identity, entry.track, -1});
    }
    QWidget *source = payload.source();
    // Null when the source is gone or is not a queue table; the tracks are then inserted as new
    // rows.
    auto *table = qobject_cast<NTableWidget *>(source);
    // Rows are named by their numbers at drag start; the player may have
    // taken a track meanwhile, so each is looked up where it stands now.
    if (table) {
        // Rows already matched are passed along, so that two dragged entries of the same track do
        // not both claim one row. A record that is not found keeps -1 and is skipped later.
        QList<int> taken;
        for (DropRecord &record : records) {
            record.row = table->findRow(record.identity, taken);
            taken.append(record.row);
        }
    }
    const bool copy = event->modifiers() & Qt::ControlModifier;
    int firstChanged = dropRow;
    if (table == this) {
        for (const DropRecord &record : std::as_const(records)) {
            // A move downwards also changes the rows it leaves: row 2 dropped at 7 needs a refresh
            // from 2, not from 7.
            if (record.row >= 0)
                firstChanged = std::min(firstChanged, record.row);
        }
        beginUndoGroup();
        {
            // The block ends the bulk edit before the undo group is closed below.
            const BulkEdit bulk(this);
            if (copy)
                copyRecords(records, dropRow);
            else
                moveRecords(records, dropRow);
        }
        // Several rows get a closing entry with the drop row and their number; a single one stands
        // by its own entry, so the group is just ended.
        if (records.size() > 1)
            addUndoEntry(copy ? UndoItem::RowsCopied : UndoItem::RowsMoved, dropRow, int(records.size()));
        else
            endUndoGroup();
    } else if (table) {
        takeRecords(table, records, dropRow, copy);
    } else {
        insertOutsideRecords(records, dropRow);
    }
    // The source can be any widget, so the slot is looked for by name before it is called.
    if (source && source->metaObject()->indexOfSlot("unselectAll()") >= 0)
        QMetaObject::invokeMethod(source, "unselectAll");
    event->acceptProposedAction();
    return firstChanged;
}

// Rows in a run, dropped onto a row of the run or just below it, stay as
// they are: such a drag changes nothing, and records nothing for undo.
bool NTableWidget::DropRecord::leaveInPlace(const QList<DropRecord> &records, int dropRow)
{
    // Records whose row is gone are left out. If none is left, there is nothing to move.
    QList<int> rows;
    for (const DropRecord &record : records) {
        if (record.row >= 0)
            rows.append(record.row);
    }
    if (rows.isEmpty())
        return true;
    for (qsizetype i = 1; i < rows.size(); ++i) {
        if (rows[i] != rows[i - 1] + 1)
            return false;
    }
    // For rows 3, 4 and 5 a drop at 3, 4, 5 or 6 changes nothing, and one at 7 moves them. Rows 3
    // and 5 are no run and are always moved, to close the gap.
    return dropRow >= rows.first() && dropRow <= rows.last() + 1;
}

// Each record goes just before the track the drop pointed at, in the order
// of the records; the rows of the records still to come follow every move.
void NTableWidget::moveRecords(QList<DropRecord> &records, int dropRow)
{
    if (DropRecord::leaveInPlace(records, dropRow))
        return;
    // With A B C D E, dragging A and C onto E (row 4): A goes from 0 to 3, which makes C row 1 and
    // the target 4; C then goes from 1 to 3, giving B D A C E.
    int target = dropRow;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const int from = records[i].row;
        if (from < 0)
            continue;
        // Taking out a row above the target pulls the target up by one.
        const int to = from < target ? target - 1 : target;
        if (from != to) {
            insertRowItems(to, takeRow(from));
            for (qsizetype later = i + 1; later < records.size(); ++later) {
                // Two corrections in the order of the two steps: removal first, then insertion. In
                // reverse order, rows next to the target would end up one off.
                int &row = records[later].row;
                if (row > from)
                    --row;
                if (row >= to)
                    ++row;
            }
        }
        // Recorded even when the row was already in place.
        addUndoEntry(UndoItem::RowMoved, from, to);
        target = to + 1;
    }
}

// Copies go in one after another from dropRow. With A B C D, copying B and D to row 2 inserts B
// there, which pushes D from 3 to 4, and then D at 3: A B B D C D.
void NTableWidget::copyRecords(QList<DropRecord> &records, int dropRow)
{
    int target = dropRow;
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (records[i].row < 0)
            continue;
        QList<QTableWidgetItem *> items;
        copyRowItems(records[i].row, items);
        insertRowItems(target, items);
        addUndoEntry(UndoItem::RowCopied, target, 0);
        for (qsizetype later = i + 1; later < records.size(); ++later) {
            if (records[later].row >= target)
                ++records[later].row;
        }
        ++target;
    }
}

// Rows of another of the player's tables: taken over (the history gives
// copies) or, with Ctrl, copied. Nothing is recorded for undo, so the older
// entries follow their tracks.
void NTableWidget::takeRecords(NTableWidget *source, QList<DropRecord> &records, int dropRow, bool copy)
{
    int target = dropRow;
    {
        const BulkEdit bulk(this);
        // Both tables are edited in bulk, as each step may change the two of them.
        const BulkEdit sourceBulk(source);
        for (qsizetype i = 0; i < records.size(); ++i) {
            const int from = records[i].row;
            if (from < 0)
                continue;
            QList<QTableWidgetItem *> items;
            if (copy) {
                source->copyRowItems(from, items);
            } else {
                items = source->takeRow(from);
                // A source with takeCopies keeps its row, so its numbers do not shift; otherwise
                // the records still to come and its undo entries must follow the removal.
                if (!source->takeCopies) {
                    source->shiftUndoRows(from);
                    for (qsizetype later = i + 1; later < records.size(); ++later) {
                        if (records[later].row > from)
                            --records[later].row;
                    }
                }
            }
            insertRowItems(target, items);
            shiftUndoRowsFrom(target);
            ++target;
        }
    }
    // Only the source is renumbered here. This table is refreshed by handleDrop().
    source->renumberRows();
}

// From a list, the navigator or the cortinas: an id of -1 is a stop marker.
int NTableWidget::insertOutsideRecords(const QList<DropRecord> &records, int dropRow)
{
    const bool wasEmpty = isEmpty();
    beginUndoGroup();
    {
        const BulkEdit bulk(this);
        for (qsizetype i = 0; i < records.size(); ++i) {
            const TrackItem &track = records[i].track;
            // No row is skipped in this loop, so record i always lands at dropRow + i and the
            // order of the drag is kept.
            insertTrack(dropRow + int(i),
                        track.trackId == OutsideLibraryId ? TrackItem::stopMarker(StopMarkerId) : track);
        }
    }
    if (records.size() > 1)
        addUndoEntry(UndoItem::OutsideDrop, dropRow, int(records.size()));
    else
        endUndoGroup();
    announceArrivals(wasEmpty);
    emit signal_queueChanged();
    return int(records.size());
}

void NTableWidget::dropPlaylist(QDropEvent *event, int dropRow)
{
    const auto *source = qobject_cast<const QWidget *>(dragSource(event));
    // Playlists are taken only from widgets inside playlistSource. A drag from another program has
    // no source widget and is refused.
    if (!playlistSource || !source || !playlistSource->isAncestorOf(source)) {
        event->ignore();
        return;
    }
    QList<int> ids;
    readPlaylistIds(PlaylistReference::fromBytes(event->mimeData()->data(PlaylistReference::mimeType)), ids);
    const bool wasEmpty = isEmpty();
    beginUndoGroup();
    // The count of rows really inserted, not of ids, decides how the undo group is closed.
    const int inserted = insertTracksById(ids, dropRow);
    if (inserted > 1)
        addUndoEntry(UndoItem::OutsideDrop, dropRow, inserted);
    else
        endUndoGroup();
    announceArrivals(wasEmpty);
    emit signal_queueChanged();
    event->acceptProposedAction();
}

int NTableWidget::insertDroppedUrls(const QMimeData *mime, int row)
{
    QList<QUrl> urls = mime->urls();
    if (maxEntries != -1)
        urls = urls.mid(0, maxEntries);
    const bool wasEmpty = isEmpty();
    beginUndoGroup();
    int inserted = 0;
    {
        const BulkEdit bulk(this);
        for (const QUrl &url : std::as_const(urls)) {
            // Web addresses and other remote URLs are passed over.
            if (!url.isLocalFile())
                continue;
            const QString path = url.toLocalFile();
            const QFileInfo info(path);
            if (info.isDir()) {
                const QDir folder(path);
                // Only files directly in the folder, not in its subfolders, sorted by name without
                // regard to case.
                for (const QString &name : folder.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase)) {
                    // The counter gives both the position and the total: with row 4, three files
                    // go to 4, 5 and 6. Files passed over leave no gap.
                    if (hasSuffix(name, audioSuffixes()))
                        insertFileRow(folder.filePath(name), row + inserted++);
                }
            } else if (info.isFile() && hasSuffix(path, singleFileSuffixes())) {
                insertFileRow(path, row + inserted++);
            }
        }
    }
    if (inserted > 1)
        addUndoEntry(UndoItem::OutsideDrop, row, inserted);
    else
        endUndoGroup();
    announceArrivals(wasEmpty);
    return inserted;
}

void NTableWidget::announceArrivals(bool wasEmpty)
{
    // Signals only the step from empty to filled, so callers must note isEmpty() before they
    // insert.
    if (wasEmpty && !isEmpty())
        emit signal_filledFromOutside();
}

void NTableWidget::insertFileRow(const QString &path, int row)
{
    insertTrack(row, fileTrack(path));
}

// A copy is a new row: a video keeps its mark, a stop marker stays one,
// and no copy is the row being pre-listened.
int NTableWidget::copyRowItems(int row, QList<QTableWidgetItem *> &items) const
{
    // The list starts with the icon cell, followed by the cells from TitleColumn on; missing cells
    // are replaced by new ones, so the length is the same for any row. The cells are clones, owned
    // by no table until they are inserted.
    items.clear();
    const QTableWidgetItem *iconCell = item(row, IconColumn);
    QTableWidgetItem *icon = iconCell ? iconCell->clone() : newCell();
    if (isStopMarkerRow(row)) {
        icon->setBackground(Qt::red);
        icon->setIcon(emptyIcon);
    } else if (icon->data(Qt::UserRole).toInt() != videoMark) {
        icon->setIcon(preListenEnabled ? play : emptyIcon);
    }
    items.append(icon);
    for (int column = TitleColumn; column < ColumnCount; ++column) {
        const QTableWidgetItem *cell = item(row, column);
        items.append(cell ? cell->clone() : newCell());
    }
    return int(items.size());
}
