/*
 * Keeps a track list as table cells: a row's title, path, id, length and so on are stored as cell
 * text, which setRow writes and trackItemAt reads back. Removing a row first releases it
 * (pre-listening stopped, editors closed, content recorded for undo), while takeRow hands its
 * cells to the caller. refreshRows then puts numbers and colours right and fits the outside scroll
 * bar; with bulkEdit set, removeRow and takeRow leave that step to the caller. Stop markers are
 * rows of their own kind, known by their track id.
 */
#include "ntablewidget.h"

#include "microplayer.h"
#include "waittimedsbox.h"

#include "frame/globals.h"
#include "browser/dsavepls2.h"
#include "library/dbaccess.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QScrollBar>

namespace {

constexpr int iconColumnWidth = 50;
constexpr int narrowColumnWidth = 40;

// Takes tenths of a second, 15 giving "1.5"; a null pointer gives an empty text.
QString waitText(const int *pauseTenths)
{
    return pauseTenths ? QString::asprintf("%.1f", *pauseTenths / 10.0) : QString();
}

} // namespace

NTableWidget::NTableWidget(QWidget *parent)
    : QTableWidget(parent)
{
    setColumnCount(ColumnCount);
    setDragEnabled(false);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setAlternatingRowColors(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    ctrlImagesText = defaultCtrlImages;
    const int height = loadStatusPixmaps(fontMetrics().height(), true);
    // A see-through icon of the status pictures' height, which setStopMarker gives to its rows in
    // place of a status picture.
    QPixmap transparent(height, height);
    transparent.fill(Qt::transparent);
    emptyIcon = QIcon(transparent);
    QPalette colours = palette();
    colours.setColor(QPalette::Highlight, QColor(129, 192, 255));
    setPalette(colours);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

// ---- Rows ------------------------------------------------------------------------

bool NTableWidget::isEmpty() const
{
    return rowCount() == 0;
}

// The flags leave out editing and dragging. The cell has no owner until setItem puts it into a
// table.
QTableWidgetItem *NTableWidget::newCell(const QString &text) const
{
    auto *cell = new QTableWidgetItem(text);
    cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return cell;
}

// A missing cell and an empty one read the same here; callers that must tell them apart ask item()
// themselves.
QString NTableWidget::cellText(int row, int column) const
{
    const QTableWidgetItem *cell = item(row, column);
    return cell ? cell->text() : QString();
}

QList<std::pair<int, QString>> NTableWidget::headerLabels()
{
    return {{TitleColumn, tr("Title")}, {ArtistColumn, tr("Artist")}, {LengthColumn, tr("Length")},
            {GenreColumn, tr("Genre")}, {WaitColumn, tr("Wait")},     {SkipColumn, tr("Skip")}};
}

// 245 gives "4:05"; a negative length is shown as "0:00".
QString NTableWidget::lengthText(int seconds)
{
    seconds = std::max(seconds, 0);
    return QString::asprintf("%d:%.2d", seconds / 60, seconds % 60);
}

// The reverse of lengthText: "4:05" gives 245. Text without exactly one colon, such as "1:02:03",
// or with a part that is no number is refused, and `seconds` is then left untouched.
bool NTableWidget::readLength(const QString &text, int &seconds)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return false;
    bool minutesRead = false;
    bool secondsRead = false;
    const int minutes = parts[0].toInt(&minutesRead);
    const int rest = parts[1].toInt(&secondsRead);
    if (!minutesRead || !secondsRead)
        return false;
    seconds = minutes * 60 + rest;
    return true;
}

// Fills only the cells that are missing, so a cell already in the row keeps its text. The track
// must not be null, and an undo entry is added on each call.
void NTableWidget::setRow(int row, const TrackItem *track)
{
    const auto fill = [this, row](int column, const QString &text) {
        if (!item(row, column))
            setItem(row, column, newCell(text));
    };
    if (!item(row, IconColumn)) {
        QTableWidgetItem *icon = newCell(QString::number(row));
        // The mark goes into the cell before setStatusIcon runs, and the cell into the table,
        // since that call is told only the row.
        icon->setData(Qt::UserRole, iconMark(*track));
        setItem(row, IconColumn, icon);
        setStatusIcon(row);
    }
    fill(TitleColumn, track->title);
    fill(ArtistColumn, track->artist);
    fill(LengthColumn, lengthText(track->length.toInt()));
    fill(GenreColumn, track->genre);
    fill(PathColumn, track->filePath);
    fill(IdColumn, QString::number(track->trackId));
    fill(WaitColumn, waitText(pauseTenths));
    fill(SkipColumn, QString::number(track->startOffset));
    fill(GainColumn, QString::number(track->gain));
    undoHandler.addEntry(UndoItem::TrackSet, row, *track);
}

// Takes ownership of the cells, which must belong to no table. An empty list still inserts a blank
// row. The new row is not numbered here.
void NTableWidget::insertRowItems(int row, QList<QTableWidgetItem *> items)
{
    // A full table gives up its last row first. With a limit of 100 and 100 rows, inserting at 100
    // leaves 99 rows, and the clamp below turns the position into 99, again the end. A limit of -1
    // means none.
    if (maxEntries != -1 && rowCount() == maxEntries)
        removeRow(rowCount() - 1);
    row = std::clamp(row, 0, rowCount());
    insertRow(row);
    if (items.isEmpty())
        return;
    // The first cell carries the row number from where it came, which does not hold here.
    items.first()->setText(QString());
    for (int column = 0; column < items.size() && column < ColumnCount; ++column) {
        items[column]->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        setItem(row, column, items[column]);
    }
    // Cells beyond the table's columns have no place; they are not kept.
    qDeleteAll(items.mid(ColumnCount));
    // Only an empty wait cell gets the default pause; a value that came along with the row stays.
    QTableWidgetItem *wait = item(row, WaitColumn);
    if (separateWaitDuration && cellEditing && wait && wait->text().isEmpty())
        wait->setText(waitText(pauseTenths));
    if (colouring)
        applyGenreColour(row);
}

void NTableWidget::insertRow(int row)
{
    QTableWidget::insertRow(row);
}

// Does nothing while takeCopies is set: takeRow then hands out copies and the rows stay in place.
void NTableWidget::removeRow(int row)
{
    if (takeCopies || row < 0 || row >= rowCount())
        return;
    releaseRow(row);
    QTableWidget::removeRow(row);
    if (!bulkEdit)
        renumberRows();
}

// Must run while the row still exists, because the undo entry is read from its cells.
void NTableWidget::releaseRow(int row)
{
    stopPreListenAtRow(row);
    closeEditorsOfRow(row);
    TrackItem track;
    trackItemAt(row, track);
    undoHandler.addEntry(UndoItem::RowRemoved, row, track);
}

// Each removal or insertion of rows walks the table's index bookkeeping once
// (and that grows with every selection the table ever held): a run of
// neighbouring rows goes in one step.
void NTableWidget::removeRowsDescending(const QList<int> &rows)
{
    // The rows must come in descending order. For 9, 8, 7, 3 the first pass removes three rows
    // from 7 on and the second removes row 3, whose number still holds because only rows below it
    // on screen have gone.
    for (qsizetype first = 0; first < rows.size();) {
        qsizetype last = first;
        while (last + 1 < rows.size() && rows[last + 1] == rows[last] - 1)
            ++last;
        for (qsizetype i = first; i <= last; ++i)
            releaseRow(rows[i]);
        model()->removeRows(rows[last], int(last - first + 1));
        first = last + 1;
    }
}

// The cells belong to the caller afterwards. A row outside the table gives an empty list. Unlike
// removeRow, this adds no undo entry itself.
QList<QTableWidgetItem *> NTableWidget::takeRow(int row)
{
    QList<QTableWidgetItem *> items;
    if (row < 0 || row >= rowCount())
        return items;
    if (takeCopies) {
        copyRowItems(row, items);
        return items;
    }
    // The cell leaves for another table, which may delete it: this table
    // must not keep pointing at it.
    stopPreListenAtRow(row);
    // An open wait editor is closed whichever row it is in, not just in the row being taken.
    if (waitEditor && editedItem) {
        removeCellWidget(editedItem->row(), WaitColumn);
        waitEditor = nullptr;
        editedItem = nullptr;
    }
    closeEditorsOfRow(row);
    for (int column = 0; column < ColumnCount; ++column) {
        QTableWidgetItem *cell = QTableWidget::takeItem(row, column);
        // A missing cell becomes an empty one, so the cells after it keep
        // their columns in the table that receives them.
        items.append(cell ? cell : newCell());
    }
    QTableWidget::removeRow(row);
    if (!bulkEdit)
        renumberRows();
    return items;
}

void NTableWidget::renumberRows()
{
    refreshRows(0);
}

// QTableWidget finds a changed cell through the position it was set at;
// once rows above it came or went, each change to it searches the whole
// table. So a cell whose number or colour changes is taken out, changed and
// set back at its new place, with the model quiet, and the view is repainted
// once: a long queue costs the same per row as a short one.
void NTableWidget::refreshRows(int first)
{
    {
        // The inner scope ends the silence before the repaint and the scroll bar update.
        const QSignalBlocker quiet(model());
        for (int row = std::max(first, 0); row < rowCount(); ++row) {
            numberRow(row);
            colourRow(row);
        }
    }
    viewport()->update();
    updateScrollBar();
}

// The cell must exist, since `change` gets the pointer unchecked; the callers here look it up
// first.
void NTableWidget::changeCell(int row, int column, const std::function<void(QTableWidgetItem *)> &change)
{
    QTableWidgetItem *cell = QTableWidget::takeItem(row, column);
    change(cell);
    setItem(row, column, cell);
}

// Mode 1 counts from 1 downwards. Mode 2 counts up from the bottom in negative numbers: of 5 rows
// the first shows -5 and the last -1. Rows without a title, and all rows in other modes, get an
// empty number.
void NTableWidget::numberRow(int row)
{
    QString number;
    if (numberingMode == 1 && item(row, TitleColumn))
        number = QString::number(row + 1);
    else if (numberingMode == 2 && !cellText(row, TitleColumn).isEmpty())
        number = QString::number(row - rowCount());
    const QTableWidgetItem *icon = item(row, IconColumn);
    if (!icon)
        setItem(row, IconColumn, newCell(number));
    else if (icon->text() != number)
        changeCell(row, IconColumn, [&number](QTableWidgetItem *cell) { cell->setText(number); });
}

// ---- The stored queue and the record of plays ------------------------------------

qint64 (*NTableWidget::playClock)() = &QDateTime::currentMSecsSinceEpoch;

// A new last row moves the others in mode 2, the old -1 becoming -2, so there the whole table is
// gone over.
void NTableWidget::appendTrack(const TrackItem &track)
{
    const int row = rowCount();
    insertRow(row);
    if (track.trackId == StopMarkerId)
        setStopMarker(row);
    else
        setRow(row, &track);
    // The rows before an appended one keep their numbers and colours, except
    // when rows are counted from the bottom.
    if (numberingMode == 2)
        renumberRows();
    else
        refreshRows(row);
}

// Leaves the row numbers to the caller, unlike appendTrack.
void NTableWidget::insertTrack(int row, const TrackItem &track)
{
    insertRow(row);
    fillRow(row, track);
}

void NTableWidget::fillRow(int row, const TrackItem &track)
{
    if (track.trackId == StopMarkerId)
        setStopMarker(row);
    else
        setRow(row, &track);
    applyGenreColour(row);
}

// Like setRow, fills only missing cells, so the row should be a fresh one.
void NTableWidget::setStopMarker(int row)
{
    const auto fill = [this, row](int column, const QString &text) {
        if (!item(row, column))
            setItem(row, column, newCell(text));
    };
    if (!item(row, IconColumn)) {
        QTableWidgetItem *icon = newCell(QString::number(row));
        icon->setIcon(emptyIcon);
        icon->setData(Qt::UserRole, 0);
        setItem(row, IconColumn, icon);
    }
    fill(TitleColumn, stopMarkerTitle());
    fill(ArtistColumn, stopMarkerTitle());
    fill(LengthColumn, QString());
    fill(GenreColumn, QString());
    fill(PathColumn, QString());
    fill(IdColumn, QString::number(StopMarkerId));
    fill(WaitColumn, QString());
    fill(SkipColumn, QString());
    fill(GainColumn, QString());
    // Each column named here was filled above, so item() gives a cell for all of them.
    for (int column : {IconColumn, TitleColumn, ArtistColumn, LengthColumn, GenreColumn, WaitColumn, SkipColumn,
                       GainColumn})
        item(row, column)->setBackground(Qt::red);
    // A marker is taken back like any track set into a row.
    undoHandler.addEntry(UndoItem::TrackSet, row, TrackItem::stopMarker(StopMarkerId));
}

bool NTableWidget::isStopMarkerRow(int row) const
{
    return trackIdAt(row) == StopMarkerId;
}

// A missing cell leaves its field in `out` as it was, and a number that does not parse becomes 0.
// The length is the exception: it is always overwritten, "4:05" as "245" and unreadable text as an
// empty string.
void NTableWidget::trackItemAt(int row, TrackItem &out) const
{
    const auto readText = [this, row](int column, QString &field) {
        if (const QTableWidgetItem *cell = item(row, column))
            field = cell->text();
    };
    const auto readNumber = [this, row](int column, qint32 &field) {
        if (const QTableWidgetItem *cell = item(row, column))
            field = cell->text().toInt();
    };
    readText(TitleColumn, out.title);
    readText(ArtistColumn, out.artist);
    readText(PathColumn, out.filePath);
    readText(GenreColumn, out.genre);
    readNumber(IdColumn, out.trackId);
    readNumber(GainColumn, out.gain);
    readNumber(SkipColumn, out.startOffset);
    int seconds = 0;
    out.length = readLength(cellText(row, LengthColumn), seconds) ? QString::number(seconds) : QString();
}

// Cells already in these places are replaced and deleted by the table. Items beyond its columns
// are not taken over and stay with the caller.
void NTableWidget::setRowItems(int row, const QList<QTableWidgetItem *> &items)
{
    for (int column = 0; column < items.size() && column < ColumnCount; ++column)
        setItem(row, column, items[column]);
}

// Empty values, unlike a transparent brush, let the view fall back to its palette and alternating
// rows.
void NTableWidget::resetItemColors(const QList<QTableWidgetItem *> &items)
{
    for (QTableWidgetItem *cell : items) {
        cell->setData(Qt::BackgroundRole, QVariant());
        cell->setData(Qt::ForegroundRole, QVariant());
    }
}

// ---- Accessors -------------------------------------------------------------------

QString NTableWidget::filePathAt(int row) const
{
    return cellText(row, PathColumn);
}

// False means that there is no cell, and `out` keeps its value; an empty path still gives true.
bool NTableWidget::getFilePath(QString &out, int row) const
{
    const QTableWidgetItem *cell = item(row, PathColumn);
    if (!cell)
        return false;
    out = cell->text();
    return true;
}

// A row without an id cell counts as a track outside the library.
int NTableWidget::trackIdAt(int row) const
{
    const QTableWidgetItem *cell = item(row, IdColumn);
    return cell ? cell->text().toInt() : OutsideLibraryId;
}

int NTableWidget::startSecondsAt(int row) const
{
    const QTableWidgetItem *cell = item(row, SkipColumn);
    return cell ? cell->text().toInt() : 0;
}

// Takes milliseconds but stores whole seconds, cutting off the rest: 12700 is written as 12. A row
// without the cell is left alone.
void NTableWidget::setStartSecondsAt(int row, int milliseconds)
{
    if (QTableWidgetItem *cell = item(row, SkipColumn))
        cell->setText(QString::number(milliseconds / 1000));
}

bool NTableWidget::containsId(int id) const
{
    const QString text = QString::number(id);
    for (int row = 0; row < rowCount(); ++row) {
        if (cellText(row, IdColumn) == text && item(row, IdColumn))
            return true;
    }
    return false;
}

// Looks for cells, not text: a row of blank cells is not empty.
bool NTableWidget::isRowEmpty(int row) const
{
    for (int column = 0; column < ColumnCount; ++column) {
        if (item(row, column))
            return false;
    }
    return true;
}

// Adds minutes and seconds straight from the text. "4:05" adds 245, a text without a colon counts
// as minutes, so "3" adds 180, and the empty length of a stop marker adds 0.
int NTableWidget::totalSeconds() const
{
    int total = 0;
    for (int row = 0; row < rowCount(); ++row) {
        const QTableWidgetItem *cell = item(row, LengthColumn);
        if (!cell)
            continue;
        const QString text = cell->text();
        const qsizetype colon = text.indexOf(QLatin1Char(':'));
        total += text.left(colon < 0 ? text.size() : colon).toInt() * 60;
        if (colon >= 0)
            total += text.mid(colon + 1).toInt();
    }
    return total;
}

// ---- Colours -------------------------------------------------------------------

QColor NTableWidget::genreColour(const QString &genre) const
{
    // Transparent stands for "no colour" throughout the colouring code, both for an unknown genre
    // and without a database.
    if (!dbAccess)
        return Qt::transparent;
    return dbAccess->genreColors.value(genre, QColor(Qt::transparent));
}

void NTableWidget::setRowBackground(int row, const QBrush &brush)
{
    for (int column = 0; column < ColumnCount; ++column) {
        if (QTableWidgetItem *cell = item(row, column))
            cell->setBackground(brush);
    }
}

// Leaves the row's background alone when the genre has no colour. It does not look at `colouring`;
// that is up to the caller.
void NTableWidget::applyGenreColour(int row)
{
    const QColor colour = genreColour(cellText(row, GenreColumn));
    if (colour != QColor(Qt::transparent))
        setRowBackground(row, colour);
}

// A null pointer keeps the colour in use, so a call without colours just applies the present ones
// again.
void NTableWidget::updateColors(QColor *bk1, QColor *bk2, QColor *text)
{
    if (bk1)
        bkColor1 = *bk1;
    if (bk2)
        bkColor2 = *bk2;
    if (text)
        textColor = *text;
    if (colouring)
        refreshRows(0);
}

void NTableWidget::colourRow(int row)
{
    if (!colouring)
        return;
    // Rows without a genre keep what they have, which is how stop markers stay red when the table
    // is refreshed.
    const QString genre = cellText(row, GenreColumn);
    if (genre.isEmpty())
        return;
    const QColor transparent(Qt::transparent);
    const QColor colour = genreColour(genre);
    const QColor &alternate = row % 2 ? bkColor1 : bkColor2;
    // The genre's colour wins over the alternating one, and an empty value clears the cell back to
    // the view's own look. Row 0 takes bkColor2, row 1 bkColor1.
    const QVariant background = colour != transparent ? QVariant(QBrush(colour))
                                : alternate != transparent ? QVariant(QBrush(alternate))
                                                           : QVariant();
    const QVariant foreground = textColor != transparent ? QVariant(QBrush(textColor)) : QVariant();
    for (int column = 0; column < ColumnCount; ++column) {
        const QTableWidgetItem *cell = item(row, column);
        // Cells that already look right are skipped, which saves taking them out and setting them
        // back.
        if (cell && (cell->data(Qt::BackgroundRole) != background || cell->data(Qt::ForegroundRole) != foreground)) {
            changeCell(row, column, [&](QTableWidgetItem *changed) {
                changed->setData(Qt::BackgroundRole, background);
                changed->setData(Qt::ForegroundRole, foreground);
            });
        }
    }
}

// ---- Icons, font and row height ----------------------------------------------------

int NTableWidget::applyRowHeight(int height)
{
    // -1 asks for a height that suits the font: a font 16 pixels high gives rows of 22. The fixed
    // mode below keeps the rows at one height, on which visibleRowCount relies.
    if (height == -1)
        height = fontMetrics().height() + 6;
    verticalHeader()->setDefaultSectionSize(height);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    return height;
}

// The font is set first because the row height and the status pictures are both measured from it.
void NTableWidget::setTableFont(const QFont &font)
{
    setFont(font);
    applyRowHeight(-1);
    loadStatusPixmaps(fontMetrics().height(), true);
    verticalHeader()->setFont(font);
}

void NTableWidget::setNumberingMode(int mode)
{
    numberingMode = mode;
    renumberRows();
}

// ---- Set-up and the outside scroll bar -------------------------------------------------

void NTableWidget::initTable(QScrollBar *bar)
{
    // With an outside bar the table's own auto-scroll is turned off, so that vScrollValueChanged
    // decides which row is on top.
    if (bar) {
        scrollBar = bar;
        bar->setMinimum(0);
        bar->hide();
        connect(bar, &QScrollBar::valueChanged, this, &NTableWidget::vScrollValueChanged);
        setAutoScroll(false);
        bar->setSingleStep(1);
    }
    setDragEnabled(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setColumnHidden(GenreColumn, false);
    for (int column : {PathColumn, IdColumn, GainColumn})
        setColumnHidden(column, true);
    setColumnHidden(WaitColumn, !separateWaitDuration);
    QHeaderView *header = horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->resizeSection(IconColumn, iconColumnWidth);
    header->resizeSection(WaitColumn, narrowColumnWidth);
    header->resizeSection(SkipColumn, narrowColumnWidth);
    header->setStretchLastSection(true);
    // The list is connected only if the pre-listen player exists by now.
    if (microplayer *preListen = microplayer::programPlayer())
        preListen->serveList(this);
    updateColors();
}

// Counts whole rows: 205 pixels with rows of 20 give 10, or 9 while the horizontal scroll bar
// takes up space. The lower bound on the row height prevents a division by zero.
int NTableWidget::visibleRowCount(int tableHeight) const
{
    const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
    int rows = tableHeight / rowHeight;
    if (horizontalScrollBar()->isVisible())
        --rows;
    return rows;
}

void NTableWidget::updateScrollBar()
{
    if (scrollBar)
        fitScrollBar(visibleRowCount(height()));
}

// The bar's value is the number of the top row, so 50 rows with 10 visible give a maximum of 40.
// Needs the outside bar to be set.
void NTableWidget::fitScrollBar(int visibleRows)
{
    if (rowCount() > visibleRows) {
        scrollBar->setMinimum(0);
        scrollBar->setMaximum(rowCount() - visibleRows);
        scrollBar->setPageStep(visibleRows);
        scrollBar->show();
        scrollBar->update();
    } else {
        scrollBar->hide();
    }
}

void NTableWidget::scrollToEnd()
{
    if (scrollBar)
        scrollBar->setValue(scrollBar->maximum());
}

void NTableWidget::vScrollValueChanged(int value)
{
    // The icon cell serves as the anchor for scrolling; numberRow makes one where it is missing.
    if (QTableWidgetItem *cell = item(value, IconColumn))
        scrollToItem(cell, QAbstractItemView::PositionAtTop);
}

void NTableWidget::wheelEvent(QWheelEvent *event)
{
    if (!scrollBar)
        return;
    // Qt reports 120 units for one notch of a common wheel, so 240 moves the bar by two rows.
    // setSliderPosition holds a step that overshoots within the bar's range.
    const int steps = event->angleDelta().y() / 120;
    const int position = scrollBar->sliderPosition();
    if ((steps > 0 && position < scrollBar->maximum()) || (steps < 0 && position > 0))
        scrollBar->setSliderPosition(position + steps);
    event->accept();
}

// Adds a row at the end and takes it away again, so the view works out its row layout anew. The
// existing rows and their cells are untouched, and no undo entry or renumbering comes of it here.
void NTableWidget::refreshRowLayout()
{
    const int rows = rowCount();
    QTableWidget::setRowCount(rows + 1);
    QTableWidget::setRowCount(rows);
}

void NTableWidget::resizeEvent(QResizeEvent *event)
{
    QTableWidget::resizeEvent(event);
    // A change of width alone leaves the number of visible rows to the layout pass; only a new
    // height needs the scroll bar fitted again.
    if (event->size().height() == event->oldSize().height()) {
        scheduleDelayedItemsLayout();
        return;
    }
    // Uses the height the event brings, the one the table is being given.
    if (scrollBar)
        fitScrollBar(visibleRowCount(event->size().height()));
    refreshRowLayout();
}
