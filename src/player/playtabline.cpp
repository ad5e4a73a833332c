#include "playtabline.h"

#include "microplayer.h"
#include "playstate.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

#include <cmath>

namespace {

constexpr Qt::Alignment leftCentred = Qt::AlignLeft | Qt::AlignVCenter;

} // namespace

PlayTabLine::PlayTabLine(QWidget *parent)
    : NTableWidget(parent)
{
    maxEntries = 1;
    colouring = false;
    cellEditing = false;
    numberingMode = 0;
    connect(this, &QTableWidget::itemChanged, this, &PlayTabLine::dataChanged);
}

void PlayTabLine::init()
{
    setDragEnabled(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    for (int column : {GenreColumn, WaitColumn, SkipColumn})
        setColumnHidden(column, false);
    for (int column : {PathColumn, IdColumn, GainColumn})
        setColumnHidden(column, true);
    setTableFont(font());
    setAcceptDrops(true);
    numberingMode = 0;
    applyRowHeight(height());
    colouring = false;
    maxEntries = 1;
    ensureRow();
    // The line's own icon pre-listens its track as a queue row's does.
    if (microplayer *preListen = microplayer::programPlayer())
        preListen->serveList(this);
}

void PlayTabLine::ensureRow()
{
    if (rowCount() == 0)
        setRowCount(1);
}

// ---- Row operations: always row 0 -----------------------------------------------

bool PlayTabLine::isEmpty() const
{
    return !item(0, IconColumn);
}

void PlayTabLine::setRow(int, const TrackItem *track)
{
    ensureRow();
    // Without a track the cells are still made, empty: the line never reads
    // through a missing track.
    const TrackItem none;
    const TrackItem &source = track ? *track : none;
    const auto fill = [this](int column, const QString &text, Qt::Alignment alignment = {}) {
        if (item(0, column))
            return;
        QTableWidgetItem *cell = newCell(text);
        if (alignment)
            cell->setTextAlignment(alignment);
        setItem(0, column, cell);
    };
    if (!item(0, IconColumn)) {
        QTableWidgetItem *icon = newCell();
        icon->setFlags(Qt::ItemIsDragEnabled | Qt::ItemIsEnabled);
        icon->setTextAlignment(leftCentred);
        icon->setIcon(playIcon());
        setItem(0, IconColumn, icon);
    }
    fill(TitleColumn, source.title, leftCentred);
    fill(ArtistColumn, source.artist, leftCentred);
    fill(GenreColumn, source.genre, leftCentred);
    fill(PathColumn, source.filePath, leftCentred);
    fill(LengthColumn, lengthText(source.length.toInt()), Qt::AlignVCenter);
    fill(IdColumn, QString::number(source.trackId));
    if (!item(0, WaitColumn)) {
        QTableWidgetItem *wait = newCell();
        wait->setFlags(Qt::ItemIsEditable | Qt::ItemIsEnabled);
        setItem(0, WaitColumn, wait);
    }
    fill(GainColumn, track ? QString::number(source.gain) : QString());
    fill(SkipColumn, QString::number(source.startOffset));
    emit signal_playitemadded();
}

void PlayTabLine::setStopMarker(int)
{
    ensureRow();
    NTableWidget::setStopMarker(0);
    emit signal_playitemadded();
}

// A row dropped onto a line that still holds a track (stopped, its sound
// still loaded) replaces it: the player hears of the old track leaving before
// the new cells go in, so it drops the old sound instead of playing it under
// the new title. Into an empty line or not, the player hears of the arrival.
void PlayTabLine::insertRowItems(int, QList<QTableWidgetItem *> items)
{
    if (items.isEmpty())
        return;
    if (!isEmpty())
        emit signal_playitemremoved();
    putItems(items);
    emit signal_playitemadded();
}

void PlayTabLine::setLineItems(const QList<QTableWidgetItem *> &items)
{
    for (QTableWidgetItem *cell : items) {
        if (cell)
            cell->setFlags(Qt::ItemIsDragEnabled | Qt::ItemIsEnabled);
    }
    putItems(items);
}

// Cell i goes to column i and replaces the cell there; an empty entry leaves
// its column alone. The icon cell shows no number; a pre-listening of the
// icon cell it replaces ends.
void PlayTabLine::putItems(const QList<QTableWidgetItem *> &items)
{
    ensureRow();
    if (!items.isEmpty() && items.first()) {
        stopPreListenAtRow(0);
        items.first()->setText(QString());
    }
    for (int column = 0; column < items.size(); ++column) {
        QTableWidgetItem *cell = items[column];
        if (!cell)
            continue;
        if (column >= ColumnCount) {
            delete cell;
            continue;
        }
        const int horizontal = cell->textAlignment() & Qt::AlignHorizontal_Mask;
        cell->setTextAlignment(Qt::Alignment(horizontal) | Qt::AlignVCenter);
        setItem(0, column, cell);
    }
}

void PlayTabLine::insertRow(int)
{
}

void PlayTabLine::removeRow(int)
{
    stopPreListenAtRow(0);
    clearContents();
    playingItem = nullptr;
    emit signal_playitemremoved();
    emit signal_queueChanged();
}

QList<QTableWidgetItem *> PlayTabLine::takeRow(int)
{
    QList<QTableWidgetItem *> items;
    if (!isRowEmpty(0)) {
        stopPreListenAtRow(0);
        for (int column = 0; column < ColumnCount; ++column) {
            QTableWidgetItem *cell = QTableWidget::takeItem(0, column);
            // A missing cell becomes an empty one, so the cells after it keep
            // their columns in the table that receives them.
            items.append(cell ? cell : newCell());
        }
    }
    emit signal_playitemremoved();
    return items;
}

void PlayTabLine::renumberRows()
{
}

void PlayTabLine::saveQueue()
{
    if (storedQueue)
        storedQueue->saveQueue();
}

void PlayTabLine::setStoredQueue(NTableWidget *queue)
{
    storedQueue = queue;
    queue->storedHead = this;
}

int PlayTabLine::dropRowAt(QPoint) const
{
    return 0;
}

void PlayTabLine::deleteSelectedItems(QWidget *sender)
{
    if (sender != this)
        return;
    releaseLine();
    clearContents();
    playingItem = nullptr;
    emit signal_playitemremoved();
}

// ---- State ----------------------------------------------------------------------------

void PlayTabLine::setState(int state)
{
    switch (state) {
    case STATE_EMPTY:
    case STATE_STOPPED:
    case STATE_ERROR:
        playingItem = nullptr;
        setInteractive(true);
        break;
    case STATE_PLAYING:
        playingItem = item(0, IconColumn);
        setInteractive(false);
        break;
    case STATE_WAITING:
        // The track in the line is the one the pause leads to: a drop would
        // put it out of the line with no place to go.
        playingItem = nullptr;
        setInteractive(false);
        break;
    default:
        break;
    }
}

void PlayTabLine::setInteractive(bool on)
{
    setDragEnabled(on);
    setAcceptDrops(on);
    const Qt::ItemFlags flags =
        on ? Qt::ItemIsSelectable | Qt::ItemIsDropEnabled | Qt::ItemIsEnabled : Qt::ItemFlags(Qt::NoItemFlags);
    for (int column = TitleColumn; column < ColumnCount; ++column) {
        if (QTableWidgetItem *cell = item(0, column))
            cell->setFlags(flags);
    }
    if (QTableWidgetItem *icon = item(0, IconColumn))
        icon->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
}

void PlayTabLine::releaseLine()
{
    stopPreListenAtRow(0);
    if (playingItem)
        emit signal_stopAndRemove();
}

// ---- Accessors ------------------------------------------------------------------------

bool PlayTabLine::titleText(QString &out) const
{
    const QTableWidgetItem *cell = item(0, TitleColumn);
    if (cell)
        out = cell->text();
    return cell;
}

bool PlayTabLine::pathText(QString &out) const
{
    return getFilePath(out, 0);
}

QString PlayTabLine::pathText() const
{
    return filePathAt(0);
}

float PlayTabLine::gainFactor(int *dB) const
{
    *dB = 0;
    const QTableWidgetItem *cell = item(0, GainColumn);
    if (!cell)
        return 1.0f;
    *dB = cell->text().toInt();
    return *dB == 0 ? 1.0f : std::pow(10.0f, float(*dB) / 20.0f);
}

void PlayTabLine::setGainText(int dB)
{
    if (QTableWidgetItem *cell = item(0, GainColumn))
        cell->setText(QString::number(dB));
}

void PlayTabLine::dataChanged(QTableWidgetItem *changed)
{
    if (changed && changed->column() == WaitColumn && !changed->text().isEmpty())
        changed->setText(QString());
}

// ---- Keys and mouse -------------------------------------------------------------------

void PlayTabLine::keyPressEvent(QKeyEvent *event)
{
    if (preListenItem || playingItem)
        return;
    if (event->key() == Qt::Key_Delete && !takeCopies) {
        emit signal_resetVisualisation();
        removeRow(0);
        QTableWidget::keyPressEvent(event);
        return;
    }
    NTableWidget::keyPressEvent(event);
}

// The wait and skip cells get no editor here.
void PlayTabLine::mousePressEvent(QMouseEvent *event)
{
    const QTableWidgetItem *cell = itemAt(event->position().toPoint());
    if (cell && (cell->column() == WaitColumn || cell->column() == SkipColumn)) {
        QTableWidget::mousePressEvent(event);
        return;
    }
    NTableWidget::mousePressEvent(event);
}

void PlayTabLine::resizeEvent(QResizeEvent *event)
{
    QTableWidget::resizeEvent(event);
}

// One row has no place between rows: no drop line.
void PlayTabLine::paintEvent(QPaintEvent *event)
{
    QTableWidget::paintEvent(event);
}
