/*
 * Turns presses, moves and drags on the track list into a selection, a drag or a queue request,
 * and walks the pre-listen player through the rows. The selection maps track id to result row,
 * apart from Qt's own selection model, so it outlives paging and can hold tracks that are not on
 * the screen. Dragging and queueing read the selected records in row order, let checkSelectedFiles
 * take out missing files and pack the rest with buildTrackPayload. Presses leave anchorRow,
 * clickCount and dragStartPos behind for the next press or move. Table rows and result rows differ
 * by firstRow and fixedTopRows.
 */
#include "querytablewidget.h"

#include "frame/globals.h"
#include "frame/musicinfopayload.h"
#include "frame/sqlidlist.h"
#include "frame/trackrecord.h"
#include "frame/widgetregistry.h"
#include "library/dbaccess.h"
#include "library/tags/trackpropertydlg.h"
#include "library/trackcolumntable.h"
#include "player/microplayer.h"

#include <QDockWidget>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>

namespace {

// A move of this many pixels or fewer is still a click.
constexpr int dragThreshold = 5;
// Titles a question about missing files names before it stops counting them.
constexpr int namedMissingTracks = 20;
const QString treeSourceName = QStringLiteral("treeWidget");
// The alias under which readSelection adds the id once more as its last column, so the result row
// can be looked up whatever columns the caller asked for.
const QString idField = QStringLiteral("selection_order_id");

Qt::DropAction execMoveDrag(QDrag *drag)
{
    return drag->exec(Qt::MoveAction);
}

} // namespace

QueryTableWidget::DragRunner QueryTableWidget::dragRunner = execMoveDrag;

void QueryTableWidget::setDragRunner(DragRunner runner)
{
    dragRunner = runner ? std::move(runner) : DragRunner(execMoveDrag);
}

// ---- Selection primitives ----------------------------------------------------------

void QueryTableWidget::toggleRowSelection(QTableWidgetItem *cell)
{
    setRowSelected(cell->row(), !isRowSelected(cell->row()));
}

// Adds result rows to the selection, on screen or not, without clearing it first. Going down,
// toRow is left out: (0, 50) selects rows 0 to 49 and (3, 8) rows 3 to 7. Going up, both ends are
// taken: (8, 3) selects 3 to 8. Equal ends select nothing, and -1 stands for no anchor.
void QueryTableWidget::selectRowRange(int fromRow, int toRow)
{
    if (fromRow == -1 || toRow == -1)
        return;
    const int first = std::min(fromRow, toRow);
    const int end = fromRow > toRow ? fromRow + 1 : toRow;
    orderedIds.read(end);
    for (int row = std::max(first, 0); row < std::min(end, orderedIds.knownCount()); ++row)
        selection.insert(orderedIds.idAt(row), row);
    fillVisibleRows(-1);
    repaintRowBackgrounds();
}

// The map's values are the result rows at the time of selecting, and they are the sort key: ids
// 17, 4 and 30 on rows 5, 9 and 2 come back as 30, 17, 4.
QList<int> QueryTableWidget::sortSelectionByRow() const
{
    QList<int> ids = selection.keys();
    std::stable_sort(ids.begin(), ids.end(), [this](int a, int b) { return selection[a] < selection[b]; });
    return ids;
}

// ---- Reading the selection ---------------------------------------------------------

// Read by an IN list: an ORDER BY with one term per track stops at 2,000
// terms, and a larger selection would read nothing.
QList<std::pair<int, QSqlRecord>> QueryTableWidget::readSelection(const QString &columns) const
{
    // Pairs each record with its result row but leaves the order to the caller. A track deleted
    // since has no pair, so the list can be shorter than the selection; a failing statement gives
    // an empty list, as an empty selection does.
    QList<std::pair<int, QSqlRecord>> read;
    if (selection.isEmpty())
        return read;
    QSqlQuery query(QSqlDatabase::database());
    query.setForwardOnly(true);
    const QString text = QStringLiteral("SELECT %1,id AS %2 FROM tracks WHERE id IN (%3)")
                             .arg(columns.isEmpty() ? TrackRecord::readColumns : columns, idField,
                                  sqlIdList(selection.keys()));
    if (!query.exec(text))
        return read;
    read.reserve(selection.size());
    while (query.next()) {
        QSqlRecord record = query.record();
        const int id = record.value(record.count() - 1).toInt();
        record.remove(record.count() - 1);
        read.append({selection.value(id), std::move(record)});
    }
    return read;
}

// Put in row order here, not by the statement.
int QueryTableWidget::querySelectionColumns(QList<QSqlRecord> *records, const QString &columns, bool)
{
    // Appends to what the list already holds, and the returned number counts those records too.
    // Pairs on rows 7, 2 and 5 are appended as 2, 5, 7.
    QList<std::pair<int, QSqlRecord>> read = readSelection(columns);
    std::stable_sort(read.begin(), read.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    records->reserve(records->size() + read.size());
    for (auto &entry : read)
        records->append(std::move(entry.second));
    return int(records->size());
}

int QueryTableWidget::querySelectionUnsorted(QList<QSqlRecord> *records)
{
    QList<std::pair<int, QSqlRecord>> read = readSelection(QString());
    records->reserve(records->size() + read.size());
    for (auto &entry : read)
        records->append(std::move(entry.second));
    return int(records->size());
}

int QueryTableWidget::querySelection(QList<QSqlRecord> *records)
{
    return querySelectionColumns(records);
}

// ---- Missing files -----------------------------------------------------------------

int QueryTableWidget::checkSelectedFiles(const QList<QSqlRecord> &selected, QList<QSqlRecord> *existing)
{
    // Parts the records by whether their file exists: the existing ones go to the caller's list,
    // the missing ones are marked and may be deleted. A record with an empty path goes to neither
    // side. The returned number counts the existing list, whatever the answer to the question.
    QStringList missingPaths;
    QStringList missingTitles;
    QList<int> missingIds;
    for (const QSqlRecord &record : selected) {
        const QString path = record.value(QStringLiteral("filepath")).toString();
        if (QFileInfo::exists(path)) {
            existing->append(record);
        } else if (!path.isEmpty()) {
            missingPaths << path;
            missingTitles << record.value(QStringLiteral("title")).toString();
            missingIds << record.value(QStringLiteral("id")).toInt();
        }
    }
    if (missingPaths.isEmpty())
        return int(existing->size());

    // Marked before the question, so a No still leaves the tracks shown as missing.
    markTracksMissing(missingPaths);
    emit signal_dataInDBchanged();
    // The question comes first in the condition, so nothing is deleted here without a Yes, and the
    // list is read again only when a track went.
    if (askToDeleteMissing(missingTitles) && deleteTrackIds(missingIds) > 0) {
        {
            requery(true, false);
            fillVisibleRows(-1);
            if (dbAccess)
                dbAccess->loadGenres();
            emit signal_dataInDBchanged();
        }
    }
    return int(existing->size());
}

// Paths compare exactly; the case-insensitive compare lets the index narrow.
void QueryTableWidget::markTracksMissing(const QStringList &paths)
{
    QSqlDatabase db = QSqlDatabase::database();
    // One transaction spares a commit per path. When one is already open, transaction() fails and
    // the commit is left to whoever opened it.
    const bool ownTransaction = db.transaction();
    QSqlQuery mark(db);
    mark.prepare(QStringLiteral("UPDATE tracks SET playcount=-1 WHERE filepath = ? COLLATE NOCASE AND filepath = ?"));
    for (const QString &path : paths) {
        mark.bindValue(0, path);
        mark.bindValue(1, path);
        mark.exec();
    }
    if (ownTransaction)
        db.commit();
}

// A vanished drive makes thousands of tracks missing at once: the question
// names the first ones, so its buttons stay on the screen.
bool QueryTableWidget::askToDeleteMissing(const QStringList &titles)
{
    // Up to 20 titles are named: 3 titles give three lines, 23 give twenty lines and one with
    // dots. Enter takes Yes, the default; Escape counts as No.
    QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::No, window());
    if (titles.size() == 1) {
        box.setText(tr("The track: '%1' does not exist!").arg(titles.first()));
        box.setInformativeText(tr("Do you want to remove it from the database?"));
    } else {
        QString text = tr("The tracks: \n");
        for (qsizetype i = 0; i < titles.size() && i < namedMissingTracks; ++i)
            text += QStringLiteral("  '") + titles[i] + QStringLiteral("'\n");
        if (titles.size() > namedMissingTracks)
            text += QStringLiteral("  ...\n");
        box.setText(text + tr("do not exist!"));
        box.setInformativeText(tr("Do you want to remove them from the database?"));
    }
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

// ---- Dragging and queueing ---------------------------------------------------------

int QueryTableWidget::startTrackDrag(const QPoint &pos)
{
    // Needs a cell under the mouse but drags the whole selection, not that cell. Returns the
    // number of tracks dragged, or 0 when nothing is selected or no selected file exists. The
    // check may first open the question about missing files.
    if (!itemAt(pos))
        return 0;
    QList<QSqlRecord> selected;
    querySelection(&selected);
    QList<QSqlRecord> existing;
    if (checkSelectedFiles(selected, &existing) == 0)
        return 0;
    return runTrackDrag(existing);
}

int QueryTableWidget::runTrackDrag(const QList<QSqlRecord> &existing)
{
    QByteArray payload;
    QString label;
    QString longest;
    const int count = buildTrackPayload(existing, &payload, &label, &longest);
    if (count == 0)
        return 0;

    auto *mime = new QMimeData;
    mime->setData(MusicInfoPayload::mimeType, payload);
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    const QPixmap picture = dragPicture(label, longest, count);
    drag->setPixmap(picture);
    drag->setHotSpot(QPoint(picture.width() / 3, picture.height() / 3));
    dragRunner(drag);
    // A replaced runner may not start the drag at all, so it is released here in either case, once
    // control is back in the event loop.
    drag->deleteLater();
    return count;
}

// As wide as the longest line plus 6 pixels and as high as one line per track, up to six: with
// 17-pixel lines, 3 tracks give 51 pixels and 10 give 102.
QPixmap QueryTableWidget::dragPicture(const QString &label, const QString &longest, int count) const
{
    QLabel picture;
    picture.setFont(font());
    picture.setAlignment(Qt::AlignHCenter);
    QRect rect = QFontMetrics(font()).boundingRect(longest);
    rect.setWidth(rect.width() + 6);
    rect.setHeight(rect.height() * std::min(count, 6));
    picture.setText(label);
    picture.setStyleSheet(QStringLiteral("background-color: rgba(255,255,255,30%)"));
    picture.resize(rect.size());
    QPixmap pixmap(rect.size());
    pixmap.fill(Qt::transparent);
    picture.render(&pixmap, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return pixmap;
}

// Without a selection only the clicked row's file is looked at; nothing is
// queued.
void QueryTableWidget::queueSelection(QTableWidgetItem *clicked)
{
    // The signal goes out in each case; its payload stays empty when nothing is selected or no
    // selected file exists.
    QList<QSqlRecord> selected;
    QByteArray payload;
    if (querySelection(&selected) > 0) {
        QList<QSqlRecord> existing;
        checkSelectedFiles(selected, &existing);
        buildTrackPayload(existing, &payload, nullptr, nullptr);
    } else if (clicked && rowShowsResult(clicked->row())) {
        const int row = clicked->row();
        askMissingTrack(item(row, TrackField::Title)->text(), item(row, TrackField::FilePath)->text(),
                        trackIdAtRow(row), row);
    }
    emit signal_queueTrack(payload);
}

// Updates the popup only while it is open and does not open it. No cell empties it, and a row
// without a track id leaves it as it is.
void QueryTableWidget::showTrackProperties(QTableWidgetItem *cell, const QPoint &globalPos)
{
    TrackPropertyDlg *popup = TrackPropertyDlg::programPopup();
    if (!popup || !popup->isVisible())
        return;
    if (!cell) {
        popup->showTrack(QSqlRecord(), globalPos);
        return;
    }
    const int id = trackIdAtRow(cell->row());
    if (id != -1)
        popup->showTrackById(id, globalPos);
}

// ---- Mouse and drops -----------------------------------------------------------------

void QueryTableWidget::mousePressEvent(QMouseEvent *event)
{
    if (microplayer *preListen = microplayer::programPlayer())
        preListen->releaseKeyboardFocus();
    const QPoint pos = event->position().toPoint();
    pressPos = pos;
    // A right press only places the menu: as a press of the item view it
    // would make the cell current, and on the genre or gain column in edit
    // mode open its editor and drop the selection the menu acts on.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTableWidgetItem *cell = itemAt(pos);
    if (!cell || cell->row() < fixedTopRows) {
        QTableWidget::mousePressEvent(event);
        return;
    }
    // A blank row below the last result was pressed. With 3 results, result row 3 is the first
    // such row.
    if (resultRowOf(cell->row()) >= totalRows) {
        closeSharedEditors();
        showTrackProperties(nullptr, mapToGlobal(pos));
        unselectAll();
        return;
    }
    if (event->button() == Qt::LeftButton)
        dragStartPos = pos;
    if (pressSelects(cell->column())) {
        closeSharedEditors();
        selectByPress(event, cell);
    } else if (isEditable() && (cell->column() == TrackField::Genre || cell->column() == TrackField::ReplayGain)) {
        // The genre and gain boxes open over the cell that becomes current.
        QTableWidget::mousePressEvent(event);
        return;
    }
    if (runCellPress(cell, pos))
        return;

    const QModelIndex index = indexFromItem(cell);
    if (selectionModel() && selectionModel()->isSelected(index)) {
        dragStartPos = QPoint();
        startTrackDrag(pos);
        return;
    }
    QTableWidget::mousePressEvent(event);
}

// The icon column pre-listens; in edit mode the genre, rating and gain
// columns edit their cell.
bool QueryTableWidget::pressSelects(int column) const
{
    if (column == TrackField::Dummy)
        return false;
    return !isEditable()
           || (column != TrackField::Genre && column != TrackField::Rating && column != TrackField::ReplayGain);
}

// clickCount tells repeated presses on a selected row apart. The first press selects and sets it
// to 1, the second raises it to 2 and keeps the selection, so a double click does not deselect.
// The third deselects a single row, unless it is being pre-listened; with that row or several
// selected it leaves the pressed row alone selected.
void QueryTableWidget::selectByPress(QMouseEvent *event, QTableWidgetItem *cell)
{
    const int row = cell->row();
    const int resultRow = resultRowOf(row);
    if (event->modifiers() & Qt::ControlModifier
        || (event->button() == Qt::MiddleButton && pressRules.middleButtonToggles)) {
        toggleRowSelection(cell);
        anchorRow = resultRow;
        return;
    }
    if (event->modifiers() & Qt::ShiftModifier) {
        // Anchor 3 and a press on 8 add rows 3 to 8. The anchor then moves to 8, so the next Shift
        // press goes on from there; without an anchor the first one merely sets it.
        selectRowRange(resultRow, anchorRow);
        anchorRow = resultRow;
        return;
    }
    if (!isRowSelected(row)) {
        // unselectAll resets anchorRow and clickCount, so both are set after it.
        unselectAll();
        setRowSelected(row, true);
        anchorRow = resultRow;
        showTrackProperties(cell, mapToGlobal(pressPos));
        ++clickCount;
    } else if (selection.size() == 1 && resultRow != preListenRow && clickCount != 1) {
        setRowSelected(row, false);
        anchorRow = -1;
        clickCount = 0;
    } else if (clickCount == 2) {
        const int anchorBefore = anchorRow;
        unselectAll();
        setRowSelected(row, true);
        anchorRow = pressRules.thirdPressAnchors ? resultRow : anchorBefore;
    } else {
        ++clickCount;
    }
}

void QueryTableWidget::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if ((event->buttons() & Qt::LeftButton) && !dragStartPos.isNull()) {
        const QPoint moved = pos - dragStartPos;
        // The distance is cut to whole pixels before it is compared: 4 across and 4 down is 5.66,
        // becomes 5 and is still a click; 6 across starts the drag.
        const int distance = int(std::sqrt(double(moved.x() * moved.x() + moved.y() * moved.y())));
        if (distance > dragThreshold) {
            closeSharedEditors();
            startTrackDrag(pos);
            // Cleared to keep the next move from dragging again. Single selection then stays until
            // keyPressEvent sees Shift or Control.
            dragStartPos = QPoint();
            setCurrentItem(nullptr);
            setSelectionMode(SingleSelection);
            return;
        }
    }
    QTableWidget::mouseMoveEvent(event);
}

void QueryTableWidget::mouseReleaseEvent(QMouseEvent *event)
{
    dragStartPos = QPoint();
    QTableWidget::mouseReleaseEvent(event);
}

// Tracks come only from this table or from the navigator, and only while
// the widget that wrote them lives: another program's drag of the same type
// is not ours to read.
bool QueryTableWidget::acceptsDrag(QDropEvent *event) const
{
    const QMimeData *mime = event->mimeData();
    if (!mime || !mime->hasFormat(MusicInfoPayload::mimeType))
        return false;
    const QObject *source = event->source();
    if (source != this && (!source || source->objectName() != treeSourceName))
        return false;
    return MusicInfoPayload::fromBytes(mime->data(MusicInfoPayload::mimeType)).source() != nullptr;
}

void QueryTableWidget::dragEnterEvent(QDragEnterEvent *event)
{
    if (!acceptsDrag(event)) {
        event->ignore();
        return;
    }
    if (event->source() == this) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->acceptProposedAction();
    }
}

void QueryTableWidget::dragMoveEvent(QDragMoveEvent *event)
{
    event->accept();
}

void QueryTableWidget::dropEvent(QDropEvent *event)
{
    // Qt's own drop handling is left out, so a drop on the table changes no cell.
    event->ignore();
}

// ---- The pre-listen player's reports -------------------------------------------------

void QueryTableWidget::showInList(int, int listIndex)
{
    // Fits the nesting placeInDock makes: the table sits in a contents widget and that in the
    // dock. Elsewhere the cast gives null and the step is skipped.
    if (auto *dock = qobject_cast<QDockWidget *>(parentWidget() ? parentWidget()->parentWidget() : nullptr)) {
        dock->show();
        dock->raise();
    }
    unselectAll();
    // The bar's signal sets firstRow and fills the rows. Near the end the bar stops at its
    // maximum, and the row shows further down the page.
    if (pagingBar && (listIndex < firstRow || listIndex > firstRow + visibleRowCount()))
        pagingBar->setValue(std::min(listIndex, pagingBar->maximum()));
    selectRowRange(listIndex, listIndex + 1);
    microplayer *preListen = microplayer::programPlayer();
    if (preListen && preListen->isVisible())
        preListen->raise();
}

void QueryTableWidget::notifyStatus(int status)
{
    switch (status) {
    case microplayer::StatusPlaying:
        showStopIcon(preListenRow);
        break;
    case microplayer::StatusStopped:
        showPlayIcon(preListenRow);
        preListenWasStopped = true;
        break;
    case microplayer::StatusNotRequester:
    case microplayer::StatusClosed:
        // The icon goes back while preListenRow still names its row; after -1 it could no longer
        // be found.
        showPlayIcon(preListenRow);
        preListenRow = -1;
        unselectAll();
        break;
    case microplayer::StatusPrevious:
        preListenPrevious();
        break;
    case microplayer::StatusNext:
        preListenNext();
        break;
    default:
        break;
    }
}

// The track the pre-listen player asks for again, shown and maybe played.
void QueryTableWidget::requestPreListenAgain(bool play)
{
    QTableWidgetItem *icon = itemAtQueryRow(preListenRow, TrackField::Dummy);
    if (!icon)
        return;
    setCurrentItem(icon);
    const int row = icon->row();
    const QString path = item(row, TrackField::FilePath)->text();
    if (path.isEmpty())
        return;
    if (play) {
        emit signal_showAndPlay(path, this, uint(preListenRow), popupPosition(row));
        showStopIcon(preListenRow);
    } else {
        emit signal_showAndStop(path, this, uint(preListenRow), popupPosition(row));
        showPlayIcon(preListenRow);
    }
}

// Clears the old selection even when the row turns out not to be on the screen, so callers scroll
// first. The anchor is set after unselectAll, which resets it.
void QueryTableWidget::preListenResultRow(int resultRow)
{
    closeSharedEditors();
    unselectAll();
    QTableWidgetItem *icon = itemAtQueryRow(resultRow, TrackField::Dummy);
    if (!icon)
        return;
    setRowSelected(icon->row(), true);
    anchorRow = resultRow;
    setCurrentItem(icon);
    togglePreListen(icon);
}

void QueryTableWidget::preListenPrevious()
{
    if (preListenRow <= 0) {
        requestPreListenAgain(true);
        return;
    }
    const int previous = preListenRow - 1;
    if (previous < firstRow) {
        scrollBy(-1);
        rowShift = -1;
    }
    preListenResultRow(previous);
}

// On the last row the track is offered again: played, or only shown after
// the DJ stopped the pre-listening.
void QueryTableWidget::preListenNext()
{
    if (preListenRow == -1)
        return;
    if (preListenRow >= totalRows - 1) {
        const bool play = !preListenWasStopped;
        // Reset here, so a stop holds back the playing once; the next request plays again.
        preListenWasStopped = false;
        requestPreListenAgain(play);
        return;
    }
    int next = preListenRow + 1;
    // With firstRow 10 and 20 visible rows the window ends at 29; going on to 30 scrolls by one.
    if (next >= firstRow + visibleRowCount()) {
        scrollBy(1);
        rowShift = 1;
    }
    // The DJ may have paged down since: from row 12 with firstRow 50 the pre-listening goes on at
    // 50, not at 13.
    if (next < firstRow)
        next = firstRow;
    preListenResultRow(next);
}
