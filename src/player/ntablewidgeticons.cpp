// The queue table's status, pre-listen and video icons, and pre-listening from its rows.

#include "ntablewidget.h"

#include "microplayer.h"

#include "frame/globals.h"
#include "frame/trackrecord.h"
#include "frame/videolauncher.h"
#include "library/tags/trackpropertydlg.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

const QString defaultMovieImage = QStringLiteral(":/images/movie.png");
constexpr int minimumIconHeight = 12;
constexpr int defaultIconHeight = 16;

// An image that cannot be loaded gives an empty pixmap; otherwise the width follows the height in
// proportion.
QPixmap scaledImage(const QString &path, int height)
{
    const QPixmap image(path);
    return image.isNull() ? QPixmap() : image.scaledToHeight(height, Qt::SmoothTransformation);
}

} // namespace

// Returns the height in use, never below 12. Without reload that is all it does, and the icons
// stay as they are.
int NTableWidget::loadStatusPixmaps(int height, bool reload)
{
    if (height <= minimumIconHeight)
        height = minimumIconHeight;
    if (reload) {
        // The text is "play;stop" or "play;stop;movie". value() gives an empty path for a missing
        // part, and only a list of exactly three replaces the default movie image.
        const QStringList images = ctrlImagesText.split(QLatin1Char(';'));
        play = QIcon(scaledImage(images.value(0), height));
        stop = QIcon(scaledImage(images.value(1), height));
        movie = QIcon(scaledImage(images.size() == 3 ? images[2] : defaultMovieImage, height));
        unreadable = QIcon(scaledImage(QStringLiteral(":/images/Error_h.png"), height));
    }
    return height;
}

int NTableWidget::fontIconHeight() const
{
    return std::max(defaultIconHeight, fontMetrics().height());
}

void NTableWidget::setCtrlImages(const QString &images, int height)
{
    ctrlImagesText = images;
    loadStatusPixmaps(height == -1 ? fontIconHeight() : height, true);
    // Cells hold the icon they were given, so new images show only after they are set again.
    reIconRows();
}

void NTableWidget::updateIconSize(int height)
{
    ctrlImagesText = defaultCtrlImages;
    loadStatusPixmaps(height == -1 ? fontIconHeight() : height, true);
    reIconRows();
}

// The mark kept in the icon cell, from which the icon is chosen later. The suffix is tested first,
// so a video needs no query. A negative id has no library row, and a failed query counts as no
// mark.
int NTableWidget::iconMark(const TrackItem &track)
{
    if (QFileInfo(track.filePath).suffix().toLower() == QLatin1String("mp4"))
        return videoMark;
    if (track.trackId < 0)
        return 0;
    QSqlQuery playCount(databaseConnection);
    playCount.prepare(QStringLiteral("SELECT playcount FROM tracks WHERE id=?"));
    playCount.addBindValue(track.trackId);
    return playCount.exec() && playCount.next() && playCount.value(0).toInt() == -1 ? unreadableMark : 0;
}

// The row must have an icon cell. Marks come before pre-listening: a video or unreadable row keeps
// its icon even while pre-listening is on.
void NTableWidget::setStatusIcon(int row)
{
    QTableWidgetItem *cell = item(row, IconColumn);
    const int mark = cell->data(Qt::UserRole).toInt();
    if (mark == videoMark)
        cell->setIcon(movie);
    else if (mark == unreadableMark)
        cell->setIcon(unreadable);
    else if (preListenEnabled && !isStopMarkerRow(row))
        cell->setIcon(cell == preListenItem ? stop : play);
    else
        cell->setIcon(emptyIcon);
}

void NTableWidget::reIconRows()
{
    for (int row = 0; row < rowCount(); ++row) {
        const QTableWidgetItem *cell = item(row, IconColumn);
        // Cells without an icon are left without one.
        if (cell && !cell->icon().isNull())
            setStatusIcon(row);
    }
}

// Goes by the argument, not by preListenEnabled.
void NTableWidget::showPreListenIcons(bool show)
{
    for (int row = 0; row < rowCount(); ++row) {
        QTableWidgetItem *cell = item(row, IconColumn);
        if (!cell || cell->icon().isNull())
            continue;
        if (cell->data(Qt::UserRole).toInt() == videoMark)
            cell->setIcon(movie);
        else if (cell->data(Qt::UserRole).toInt() == unreadableMark)
            cell->setIcon(unreadable);
        else if (show && !isStopMarkerRow(row))
            cell->setIcon(play);
        else
            cell->setIcon(emptyIcon);
    }
}

void NTableWidget::showTrackProperties(QTableWidgetItem *item, int x, int y)
{
    TrackPropertyDlg *popup = TrackPropertyDlg::programPopup();
    // Only updates a window that is already open; it never opens one.
    if (item && popup && popup->isVisible())
        popup->showTrackById(trackIdAt(item->row()), QPoint(x, y));
}

void NTableWidget::stopPreListenAtRow(int row)
{
    if (!preListenItem || preListenItem != item(row, IconColumn))
        return;
    emit signal_hideAndStop();
    // The cell may leave for another table: it goes with the play icon.
    if (preListenItem)
        preListenItem->setIcon(play);
    preListenItem = nullptr;
}

int NTableWidget::rowOfPreListenedTrack(int trackId, const QString &path, int askedRow) const
{
    // The marked row wins if its path still fits, which matters when a track stands in the queue
    // twice. Otherwise the row is searched for, starting from askedRow or 0 if that is negative.
    const int marked = preListenRow();
    if (marked >= 0 && filePathAt(marked) == path)
        return marked;
    return findRow({std::max(askedRow, 0), QString::number(trackId), path}, {});
}

bool NTableWidget::isVideoRow(const QTableWidgetItem *iconCell) const
{
    return iconCell && iconCell->data(Qt::UserRole).toInt() == videoMark;
}

// Compared by address only: a table cleared while it pre-listened has
// deleted the cell, which must not be touched.
int NTableWidget::preListenRow() const
{
    if (!preListenItem)
        return -1;
    for (int row = 0; row < rowCount(); ++row)
        if (item(row, IconColumn) == preListenItem)
            return row;
    return -1;
}

// Beside the row, in the coordinates of the pre-listen player's window,
// also while this table floats in a dock of its own.
QPoint NTableWidget::preListenPopupPos(const QTableWidgetItem *cell) const
{
    const QRect rect = visualItemRect(cell).translated(verticalHeader()->width() + 30, visualItemRect(cell).height());
    const QPoint global = viewport()->mapToGlobal(rect.topLeft());
    const microplayer *preListen = microplayer::programPlayer();
    const QWidget *frame = preListen && preListen->parentWidget() ? preListen->parentWidget() : window();
    return frame->mapFromGlobal(global);
}

// The library's path of the row's track, which also goes into the row; the
// row's own path for a file outside the library.
QString NTableWidget::preListenPath(int row)
{
    QSqlRecord record;
    bool isNumber = false;
    const int id = cellText(row, IdColumn).toInt(&isNumber);
    // An empty or non-numeric id cell fails here, as do the negative ids, and the row's own path
    // is used.
    if (isNumber && id >= 0 && TrackRecord::readById(id, record)) {
        const QString libraryPath = record.value(TrackRecord::FilePath).toString();
        if (!libraryPath.isEmpty()) {
            if (QTableWidgetItem *pathCell = item(row, PathColumn))
                pathCell->setText(libraryPath);
            return libraryPath;
        }
    }
    return cellText(row, PathColumn);
}

void NTableWidget::iconColumnClicked(QTableWidgetItem *iconCell)
{
    if (!preListenEnabled || !iconCell)
        return;
    const int row = iconCell->row();
    if (isVideoRow(iconCell)) {
        // Videos go to an outside program, if one is set, and never become the pre-listened row.
        if (!videoApp.isEmpty())
            VideoLauncher::start(preListenPath(row), this);
        return;
    }
    if (iconCell == preListenItem) {
        emit signal_hideAndStop();
        // The cell passed in is used, as preListenItem may have been cleared while the signal was
        // handled.
        iconCell->setIcon(play);
        preListenItem = nullptr;
        return;
    }
    // preListenRow() makes sure that the old cell still exists in this table before its icon is
    // touched.
    if (preListenRow() >= 0)
        preListenItem->setIcon(play);
    if (cellText(row, PathColumn).isEmpty())
        return;
    // Set before the signal goes out, because notifyStatus() drops reports while no row is marked.
    preListenItem = iconCell;
    iconCell->setIcon(stop);
    const QString path = preListenPath(row);
    emit signal_showAndPlay(path, this, uint(row), preListenPopupPos(iconCell));
}

void NTableWidget::startPreListen(QTableWidgetItem *iconCell, bool stopOnly)
{
    if (!preListenEnabled || !iconCell)
        return;
    // Asking for the row that is already marked is a toggle: it ends the pre-listening.
    if (iconCell == preListenItem) {
        preListenItem = nullptr;
        emit signal_hideAndStop();
        return;
    }
    if (preListenRow() >= 0)
        preListenItem->setIcon(play);
    preListenItem = iconCell;
    iconCell->setIcon(stop);
    const int row = iconCell->row();
    if (!item(row, PathColumn))
        return;
    const QString path = cellText(row, PathColumn);
    if (stopOnly)
        emit signal_showAndStop(path, this, uint(row), preListenPopupPos(iconCell));
    else
        emit signal_showAndPlay(path, this, uint(row), preListenPopupPos(iconCell));
}

// The row shown again, loaded but not playing.
void NTableWidget::reloadPreListenedRow(QTableWidgetItem *iconCell)
{
    iconCell->setIcon(play);
    // Must be cleared first: startPreListen() would take the same cell for a toggle and stop it
    // instead of loading it.
    preListenItem = nullptr;
    startPreListen(iconCell, true);
}

void NTableWidget::preListenRowAt(int row, bool stopOnly)
{
    QTableWidgetItem *iconCell = item(row, IconColumn);
    if (!iconCell)
        return;
    scrollToItem(iconCell);
    startPreListen(iconCell, stopOnly);
    unselectAll();
    selectRow(row);
    captureSelection();
}

void NTableWidget::notifyStatus(int code)
{
    const int row = preListenRow();
    // Looks for the cell before anything uses it. If the table was cleared meanwhile, only the
    // stale pointer is reset.
    if (row < 0) {
        preListenItem = nullptr;
        return;
    }
    QTableWidgetItem *iconCell = preListenItem;
    switch (code) {
    case microplayer::StatusStopped:
        iconCell->setIcon(play);
        // Remembered for preListenNext(), which tells by it whether to play or only load after a
        // stop marker.
        preListenWasStopped = true;
        break;
    // In these cases the player no longer serves this row, so the mark is given up as well as the
    // icon.
    case microplayer::StatusNotRequester:
    case microplayer::StatusClosed:
    case microplayer::StatusFileMissing:
        iconCell->setIcon(play);
        preListenItem = nullptr;
        break;
    case microplayer::StatusPrevious:
        preListenPrevious(row);
        break;
    case microplayer::StatusNext:
        preListenNext(row);
        break;
    case microplayer::StatusPlaying:
        iconCell->setIcon(stop);
        break;
    default:
        break;
    }
}

void NTableWidget::preListenPrevious(int row)
{
    if (row == 0) {
        reloadPreListenedRow(preListenItem);
        return;
    }
    int above = row - 1;
    // Stop markers are skipped. If nothing but markers lies above, the current row stays as it is;
    // from row 0 the track itself is loaded again.
    while (above >= 0 && isStopMarkerRow(above))
        --above;
    if (above >= 0)
        preListenRowAt(above, false);
}

// A stop marker passed over after the track ended by itself stops the
// pre-listening as well: the row after it is loaded, not played.
void NTableWidget::preListenNext(int row)
{
    int below = row + 1;
    while (below < rowCount() && isStopMarkerRow(below))
        ++below;
    // No track is left below, so the current one is loaded again instead.
    if (below >= rowCount()) {
        reloadPreListenedRow(preListenItem);
        preListenWasStopped = false;
        return;
    }
    preListenItem->setIcon(play);
    // From row 3 with markers in 4 and 5, below is 6, more than 4, so a marker was passed. Row 6
    // is then only loaded if playback had stopped, and played otherwise.
    const bool markerPassed = below > row + 1;
    preListenRowAt(below, markerPassed && preListenWasStopped);
    // Cleared after the new row has started, so that a stop reported during the change does not
    // count for the next one.
    preListenWasStopped = false;
}

void NTableWidget::showInList(int trackId, int)
{
    unselectAll();
    // Many rows can share these two ids, so they name no particular track. The selection is
    // cleared all the same.
    if (trackId == OutsideLibraryId || trackId == StopMarkerId)
        return;
    const QString id = QString::number(trackId);
    for (int row = 0; row < rowCount(); ++row) {
        if (cellText(row, IdColumn) != id)
            continue;
        // Only the first row with this id is shown and selected, even if the track is queued more
        // than once.
        if (QTableWidgetItem *cell = item(row, IconColumn))
            scrollToItem(cell);
        selectRow(row);
        captureSelection();
        return;
    }
}
