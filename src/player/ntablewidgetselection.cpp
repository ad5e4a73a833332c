// The queue table's selection, keys, the wait and start editors, and what the menu does with the selected rows.

#include "ntablewidget.h"

#include "skipsbox.h"
#include "waittimedsbox.h"

#include "frame/globals.h"
#include "frame/sortintlist.h"
#include "browser/dexportmusic.h"
#include "browser/dsavepls2.h"
#include "library/dbaccess.h"

#include <QDropEvent>

// Reduces cells to distinct rows, since a fully selected row hands in one item per column. Cells
// in rows 4, 4, 2 give 4, 2 with order 0, which keeps the order of the items; any other order is
// passed on to sortIntList. What rows held before is dropped.
int NTableWidget::collectSelectedRows(const QList<QTableWidgetItem *> &items, QList<int> &rows, int order) const
{
    rows.clear();
    QSet<int> seen;
    for (const QTableWidgetItem *cell : items) {
        if (!seen.contains(cell->row())) {
            seen.insert(cell->row());
            rows.append(cell->row());
        }
    }
    if (order != 0)
        sortIntList(rows, order);
    return int(rows.size());
}

QList<int> NTableWidget::selectionRows() const
{
    QList<int> rows;
    collectSelectedRows(selectedItems(), rows, 1);
    return rows;
}

void NTableWidget::captureSelection()
{
    pickRows(selectionRows());
}

// Remembers each row by number, id text and path, because the number alone goes stale once rows
// are inserted, moved or removed. currentSelectedRows uses the identities to find the same tracks
// again.
void NTableWidget::pickRows(const QList<int> &rows)
{
    selectedRows = rows;
    selectedIdentities.clear();
    for (int row : rows)
        selectedIdentities.append({row, cellText(row, IdColumn), filePathAt(row)});
}

bool NTableWidget::holds(int row, const RowIdentity &identity) const
{
    // The range is tested first because findRow also probes rows above the first and below the
    // last. Id and path must both match: tracks outside the library share one id, so for them the
    // path tells the difference.
    return row >= 0 && row < rowCount() && item(row, IdColumn) && cellText(row, IdColumn) == identity.id
           && filePathAt(row) == identity.path;
}

// Searches outwards from the remembered row and returns the nearest match. From row 5 it tries 5,
// then 4 and 6, then 3 and 7, so of two equally distant matches the upper one wins.
int NTableWidget::findRow(const RowIdentity &identity, const QList<int> &taken) const
{
    for (int distance = 0; distance < rowCount(); ++distance) {
        for (int row : {identity.row - distance, identity.row + distance}) {
            // The same track can be queued twice with equal id and path. Skipping the rows already
            // taken keeps two picks from ending on one row.
            if (!taken.contains(row) && holds(row, identity))
                return row;
        }
    }
    return -1;
}

// The picked rows where they stand now, in the order they were picked. A pick whose track is no
// longer found is left out, so the result can be shorter than the pick and need not be sorted.
QList<int> NTableWidget::currentSelectedRows() const
{
    QList<int> rows;
    for (const RowIdentity &identity : selectedIdentities) {
        const int found = findRow(identity, rows);
        if (found >= 0)
            rows.append(found);
    }
    return rows;
}

// Nothing selected, nothing picked: a Delete or a drag after it takes no
// rows the DJ no longer sees selected.
void NTableWidget::unselectAll()
{
    commitWaitEditor();
    clearSelection();
    selectedRows.clear();
    selectedIdentities.clear();
    viewport()->update();
}

void NTableWidget::toggleRowSelection(int row)
{
    // The icon cell decides for the whole row, so a partly selected row becomes uniform. A row
    // without an icon cell counts as unselected.
    const bool select = !item(row, IconColumn) || !item(row, IconColumn)->isSelected();
    for (int column = IconColumn; column <= SkipColumn; ++column) {
        if (QTableWidgetItem *cell = item(row, column))
            cell->setSelected(select);
    }
}

void NTableWidget::mousePressEvent(QMouseEvent *event)
{
    // A right press leaves the selection and the picked rows as they are.
    if (event->button() == Qt::RightButton)
        return;
    if (event->button() == Qt::LeftButton)
        dragStartPos = event->position().toPoint();
    QTableWidgetItem *cell = itemAt(event->position().toPoint());
    if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) {
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        // With Shift or Ctrl held, a press on the empty area does not reach the base class, so it
        // leaves the selection standing.
        if (cell)
            QTableWidget::mousePressEvent(event);
        captureSelection();
        return;
    }
    if (event->button() == Qt::MiddleButton) {
        if (cell) {
            toggleRowSelection(cell->row());
            captureSelection();
        }
        return;
    }
    if (!cell) {
        unselectAll();
        return;
    }
    // Every press picks the rows it leaves selected, whatever its column.
    switch (cell->column()) {
    case WaitColumn:
        // The editor opens before the base class handles the press. By then editedItem is this
        // cell, so itemChanged, told that the cell has become current, does not close the editor
        // again.
        openWaitEditor(cell);
        QTableWidget::mousePressEvent(event);
        captureSelection();
        break;
    case SkipColumn:
        openSkipEditor(cell);
        QTableWidget::mousePressEvent(event);
        captureSelection();
        break;
    case IconColumn:
        iconColumnClicked(cell);
        QTableWidget::mousePressEvent(event);
        captureSelection();
        break;
    default: {
        const QPoint global = event->globalPosition().toPoint();
        showTrackProperties(cell, global.x(), global.y());
        // Taken before the base class changes the selection, to tell a second press from a first.
        // With row 3 alone selected, pressing it again finds 3 both before and after, and the row
        // is unselected.
        const QList<int> before = selectionRows();
        QTableWidget::mousePressEvent(event);
        captureSelection();
        if (before.contains(cell->row()) && selectedRows.size() == 1)
            unselectAll();
        break;
    }
    }
}

// A double click anywhere on a row pre-listens it, as its icon does.
void NTableWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (const QTableWidgetItem *cell = itemAt(event->position().toPoint()))
        iconColumnClicked(item(cell->row(), IconColumn));
}

void NTableWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Undo)) {
        Undo();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        // The base class has to select the rows first; capturing earlier would pick the old
        // selection.
        QTableWidget::keyPressEvent(event);
        captureSelection();
        return;
    }
    if (event->key() == Qt::Key_Shift || event->key() == Qt::Key_Control)
        setSelectionMode(QAbstractItemView::ExtendedSelection);
    if (event->key() == Qt::Key_Delete && !takeCopies) {
        // Keys can change the selection without a mouse press, so the rows are picked afresh
        // before they are deleted.
        captureSelection();
        deleteSelectedItems(this);
    }
    QTableWidget::keyPressEvent(event);
}

// As Delete pressed on the table: the rows selected now go.
void NTableWidget::extkeyPressed(int key)
{
    if (key != Qt::Key_Delete || takeCopies)
        return;
    captureSelection();
    deleteSelectedItems(this);
}

// Removes the picked rows, not whatever is selected at this moment, so callers capture the
// selection first. A call for another sender, or on a table with takeCopies set, changes nothing.
void NTableWidget::deleteSelectedItems(QWidget *sender)
{
    if (sender != this || takeCopies)
        return;
    QList<int> rows = currentSelectedRows();
    // currentSelectedRows returns pick order, while removeRowsDescending needs the highest row
    // first: taking row 5 before row 2 leaves 2 valid, the other way round 5 would have become 4.
    sortIntList(rows, 2);
    // Every row removed from a selection walks all its ranges: with the
    // selection kept, a long delete would cost more per row the longer it is.
    clearSelection();
    beginUndoGroup();
    {
        const BulkEdit bulk(this);
        removeRowsDescending(rows);
    }
    addUndoEntry(UndoItem::RowsDeleted, 0, int(rows.size()));
    renumberRows();
    unselectAll();
    emit signal_queueChanged();
    saveQueue();
}

// Only one editor is open at a time: they share the edited cell.
void NTableWidget::openWaitEditor(QTableWidgetItem *cell)
{
    if (!cellEditing || waitEditor)
        return;
    // An open skip editor has to write its value while editedItem still points to its own cell;
    // below, editedItem is taken over by the wait cell.
    commitSkipEditor();
    auto *editor = new WaitTimeDsBox;
    connect(editor, &WaitTimeDsBox::signal_focusOut, this, &NTableWidget::waitDsbFocusOut);
    editor->setButtonSymbols(QAbstractSpinBox::PlusMinus);
    // A typed value beyond the maximum is pulled to the nearest allowed one, so 7.3 becomes 5.0.
    editor->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    editor->setDecimals(1);
    editor->setMaximum(5.0);
    editor->setSingleStep(0.5);
    editor->setValue(cell->text().toDouble());
    waitEditor = editor;
    editedItem = cell;
    // The table takes ownership of the editor, so nothing here deletes it.
    setCellWidget(cell->row(), WaitColumn, editor);
}

void NTableWidget::openSkipEditor(QTableWidgetItem *cell)
{
    if (skipEditor)
        return;
    commitWaitEditor();
    auto *editor = new SkipSBox;
    connect(editor, &SkipSBox::signal_focusOutSb, this, &NTableWidget::skipSbFocusOut);
    editor->setButtonSymbols(QAbstractSpinBox::PlusMinus);
    int length = 0;
    // The skip cannot go past the end of the track. A length that cannot be read gives a maximum
    // of 0.
    editor->setMaximum(readLength(cellText(cell->row(), LengthColumn), length) ? length : 0);
    editor->setValue(cell->text().toInt());
    skipEditor = editor;
    editedItem = cell;
    setCellWidget(cell->row(), SkipColumn, editor);
}

void NTableWidget::commitWaitEditor()
{
    if (!cellEditing || !waitEditor || !editedItem)
        return;
    // Hiding the editor takes its focus, which commits again: the members
    // are cleared first.
    WaitTimeDsBox *editor = std::exchange(waitEditor, nullptr);
    QTableWidgetItem *cell = std::exchange(editedItem, nullptr);
    // Takes over text still being typed, which the spin box may not have turned into its value
    // yet.
    editor->interpretText();
    cell->setText(QString::asprintf("%.1f", editor->value()));
    editor->hide();
    removeCellWidget(cell->row(), WaitColumn);
}

void NTableWidget::commitSkipEditor()
{
    if (!skipEditor || !editedItem)
        return;
    SkipSBox *editor = std::exchange(skipEditor, nullptr);
    QTableWidgetItem *cell = std::exchange(editedItem, nullptr);
    editor->interpretText();
    cell->setText(QString::asprintf("%d", editor->value()));
    editor->hide();
    removeCellWidget(cell->row(), SkipColumn);
}

// An editor whose row goes goes with it, uncommitted.
void NTableWidget::closeEditorsOfRow(int row)
{
    if (!editedItem || editedItem->row() != row)
        return;
    // Either column may hold the editor; removing a widget from a cell that has none does nothing.
    removeCellWidget(row, WaitColumn);
    removeCellWidget(row, SkipColumn);
    waitEditor = nullptr;
    skipEditor = nullptr;
    // Once the row is gone its item is gone too, and a later commit through this pointer would
    // write to a deleted cell.
    editedItem = nullptr;
}

void NTableWidget::waitDsbFocusOut()
{
    commitWaitEditor();
}

void NTableWidget::skipSbFocusOut()
{
    commitSkipEditor();
}

void NTableWidget::itemChanged(QTableWidgetItem *current, QTableWidgetItem *)
{
    if (editedItem && current != editedItem) {
        // At most one of the two calls does anything: the one without an open editor returns at
        // once.
        commitWaitEditor();
        commitSkipEditor();
    }
}

// The selection comes first, and the row under pos counts only when nothing is selected. Over the
// empty area with no selection the list is empty.
QList<int> NTableWidget::rowsOrRowAt(QPoint pos) const
{
    QList<int> rows = selectionRows();
    if (rows.isEmpty() && indexAt(pos).isValid())
        rows.append(indexAt(pos).row());
    return rows;
}

// A stop marker has no file and is left out.
QStringList NTableWidget::pathsOfRowsOrRowAt(QPoint pos) const
{
    QStringList paths;
    for (int row : rowsOrRowAt(pos)) {
        if (!filePathAt(row).isEmpty())
            paths.append(filePathAt(row));
    }
    return paths;
}

void NTableWidget::addSelectionToLibrary(QPoint pos)
{
    const QStringList paths = pathsOfRowsOrRowAt(pos);
    if (!paths.isEmpty() && dbAccess)
        dbAccess->importPaths(paths, false);
}

// Returns the number of files offered, even if the dialog is cancelled; 0 means there was no file
// to save and no dialog was shown.
int NTableWidget::saveSelectionAsPlaylist(QPoint pos)
{
    const QStringList paths = pathsOfRowsOrRowAt(pos);
    if (paths.isEmpty())
        return 0;
    DSavePls2 dialog(this, false);
    // The dialog gets a pointer to the local list, which therefore has to live until exec returns.
    dialog.trackList = &paths;
    if (dialog.exec() == QDialog::Accepted)
        emit signal_playlistSaved(dialog.playlistName, dialog.playlistFile, dialog.playlistFolder);
    return int(paths.size());
}

int NTableWidget::exportSelection(QPoint pos)
{
    const QStringList paths = pathsOfRowsOrRowAt(pos);
    if (paths.isEmpty())
        return 0;
    DExportMusic::exportTracks(this, paths);
    return int(paths.size());
}
