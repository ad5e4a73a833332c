/*
 * Keeps a table in two zones, empty placeholder rows on top and played tracks below, with
 * playedCount counting just the tracks. addRow() trades a placeholder for a track while there is
 * room; fitToHeight() adds or removes placeholders when the height or the row height changes. The
 * scroll bar works on played tracks, not on table rows, so its range has to be updated before the
 * view is moved to the newest track.
 */
#include "historytable.h"

#include "frame/globals.h"

#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>

HistoryTable::HistoryTable(QWidget *parent)
    : NTableWidget(parent)
{
    cellEditing = false;
}

int HistoryTable::rowsThatFit() const
{
    // height() includes the header, and one row is taken off the result: 480 pixels with rows of
    // 40 give 11. A very low table gives -1, which is why users of visibleRows guard against
    // values below 1.
    return height() / std::max(1, verticalHeader()->defaultSectionSize()) - 1;
}

void HistoryTable::initTable(QScrollBar *bar)
{
    scrollBar = bar;
    bar->setMinimum(0);
    bar->hide();
    connect(bar, &QScrollBar::valueChanged, this, &HistoryTable::vScrollValueChanged);
    setAutoScroll(false);
    NTableWidget::initTable(nullptr);
    visibleRows = rowsThatFit();
    bar->hide();
    bar->setSingleStep(1);
    bar->setPageStep(std::max(visibleRows, 1));
    QHeaderView *header = horizontalHeader();
    header->show();
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    header->setHighlightSections(false);
    connect(header, &QHeaderView::customContextMenuRequested, this, &HistoryTable::headerContextMenuRequested);
}

bool HistoryTable::isEmpty() const
{
    // rowCount() would count the placeholders too.
    return playedCount == 0;
}

bool HistoryTable::isPlaceholderRow(int row) const
{
    const QTableWidgetItem *cell = item(row, IconColumn);
    // The flags tell the rows apart: addRow() makes the icon cell of a track selectable, while a
    // placeholder's cells have no flags at all.
    return !cell || cell->flags() == Qt::NoItemFlags;
}

void HistoryTable::insertPlaceholderRow()
{
    // Inserting at the top leaves the tracks' distance from the bottom, and so their numbering,
    // unchanged.
    QTableWidget::insertRow(0);
    for (int column = 0; column < ColumnCount; ++column) {
        auto *cell = new QTableWidgetItem;
        cell->setFlags(Qt::NoItemFlags);
        setItem(0, column, cell);
    }
}

void HistoryTable::addRow(QList<QTableWidgetItem *> items)
{
    ++playedCount;
    visibleRows = rowsThatFit();
    // Only a placeholder makes room: a played track stays.
    if (playedCount <= visibleRows && rowCount() > 0 && isPlaceholderRow(0))
        QTableWidget::removeRow(0);
    // With 11 rows fitting, the first track replaces one of 11 placeholders and the table stays at
    // 11 rows; the twelfth track makes it grow.
    const int row = rowCount();
    QTableWidget::insertRow(row);
    for (int column = 0; column < items.size() && column < ColumnCount; ++column) {
        QTableWidgetItem *cell = items[column];
        if (column == PathColumn || column == IdColumn || column == GainColumn)
            cell->setFlags(Qt::NoItemFlags);
        else
            cell->setFlags(cell->flags() | Qt::ItemIsSelectable);
        setItem(row, column, cell);
    }
    // setItem() hands the cells to the table; those beyond the last column have no owner and are
    // deleted here.
    qDeleteAll(items.mid(ColumnCount));
    // The maximum must grow first, or the bar would clamp the new value to the old end.
    updateScrollBar();
    scrollToNewest();
    unselectAll();
    renumberRows();
}

void HistoryTable::scrollToNewest()
{
    if (scrollBar)
        scrollBar->setValue(playedCount - visibleRows);
    // Needed besides setValue(), which emits no signal when the value stays the same.
    scrollToBottom();
}

void HistoryTable::updateScrollBar()
{
    updateScrollBar(playedCount > visibleRows && visibleRows > 0);
}

void HistoryTable::updateScrollBar(bool visible)
{
    if (!scrollBar)
        return;
    scrollBar->setMinimum(0);
    scrollBar->setMaximum(std::max(0, playedCount - visibleRows));
    scrollBar->setPageStep(std::max(visibleRows, 1));
    scrollBar->setVisible(visible);
    if (visible)
        scrollBar->update();
}

void HistoryTable::vScrollValueChanged(int value)
{
    // The last bar position means the newest track: with 20 played and 11 fitting that is 9. Going
    // to the bottom there keeps the last row fully in view.
    if (value == playedCount - visibleRows)
        scrollToBottom();
    else
        NTableWidget::vScrollValueChanged(value);
}

int HistoryTable::applyRowHeight(int height)
{
    const int applied = NTableWidget::applyRowHeight(height);
    fitToHeight();
    return applied;
}

void HistoryTable::fitToHeight()
{
    if (!fillToHeight)
        return;
    visibleRows = rowsThatFit();
    if (rowCount() < visibleRows) {
        while (rowCount() < visibleRows)
            insertPlaceholderRow();
        setColumnHidden(GenreColumn, false);
        setColumnHidden(PathColumn, true);
        setColumnHidden(IdColumn, true);
        setColumnHidden(WaitColumn, !separateWaitDuration);
    } else {
        // Tracks are kept even when they no longer fit. With 3 played and room shrinking from 11
        // to 8, three placeholders go and five stay; with 12 played, all placeholders may go.
        const int keep = std::max(playedCount, visibleRows);
        while (rowCount() > keep && isPlaceholderRow(0))
            QTableWidget::removeRow(0);
    }
    refreshRowLayout();
    updateScrollBar();
    scrollToNewest();
    viewport()->update();
}

void HistoryTable::resizeEvent(QResizeEvent *event)
{
    // A change of width alone leaves the number of fitting rows as it was, so a new layout is
    // enough.
    if (event->size().height() == event->oldSize().height()) {
        QTableWidget::resizeEvent(event);
        scheduleDelayedItemsLayout();
        return;
    }
    QTableWidget::resizeEvent(event);
    fitToHeight();
}

void HistoryTable::mousePressEvent(QMouseEvent *event)
{
    const QTableWidgetItem *cell = itemAt(event->position().toPoint());
    // A press in this column goes straight to Qt's handling, past that of NTableWidget.
    if (cell && cell->column() == SkipColumn)
        QTableWidget::mousePressEvent(event);
    else
        NTableWidget::mousePressEvent(event);
}

void HistoryTable::headerContextMenuRequested(QPoint pos)
{
    QMenu menu(this);
    for (const auto &[column, label] : headerLabels()) {
        QAction *action = menu.addAction(label);
        action->setCheckable(true);
        action->setChecked(!isColumnHidden(column));
        action->setData(column);
    }
    // exec() gives null when the menu is dismissed. Choosing an entry has already toggled its
    // check mark, so isChecked() is the visibility wanted; the column itself is not changed here.
    if (QAction *chosen = menu.exec(horizontalHeader()->mapToGlobal(pos)))
        emit signal_columnVisibilityChanged(chosen->data().toInt(), chosen->isChecked());
}
