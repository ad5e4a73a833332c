// The queue table's undo record: entries, and how each kind of change is reversed.

#include "ntablewidget.h"

void NTableWidget::addUndoEntry(int type, int row, int count)
{
    undoHandler.addEntry(type, row, count);
}

void NTableWidget::shiftUndoRows(int takenRow)
{
    undoHandler.rowTaken(takenRow);
}

void NTableWidget::Undo()
{
    UndoItem entry;
    if (!undoHandler.takeLast(entry))
        return;
    const bool recording = undoHandler.isEnabled();
    undoHandler.setEnabled(false);
    {
        const BulkEdit bulk(this);
        reverse(entry);
    }
    renumberRows();
    emit signal_queueChanged();
    undoHandler.setEnabled(recording);
    // A crash right after must not bring back what was undone.
    saveQueue();
}

// A group is taken back newest member first, so every member finds the rows
// as they were when it was recorded.
void NTableWidget::reverse(const UndoItem &entry)
{
    if (entry.isGroup()) {
        const QList<UndoItem> &members = entry.members;
        for (qsizetype newest = members.size() - 1; newest >= 0;) {
            qsizetype oldest = newest;
            while (oldest > 0 && members[oldest].type == UndoItem::RowRemoved
                   && members[oldest - 1].type == UndoItem::RowRemoved
                   && members[oldest - 1].row == members[oldest].row + 1)
                --oldest;
            if (oldest < newest)
                reinsertRows(members, newest, oldest);
            else
                reverse(members[newest]);
            newest = oldest - 1;
        }
        return;
    }
    switch (entry.type) {
    case UndoItem::RowRemoved:
        // A row beyond the table now: the track comes back at the end.
        insertTrack(std::min(entry.row, rowCount()), entry.track);
        break;
    case UndoItem::RowMoved:
        reverseMove(entry);
        break;
    default:
        removeRow(entry.row);
        break;
    }
}

// Removed rows, each right below the one removed after it, come back in one
// insertion (see removeRowsDescending); a row beyond the table now comes back
// at the end.
void NTableWidget::reinsertRows(const QList<UndoItem> &members, qsizetype newest, qsizetype oldest)
{
    const int at = std::min(members[newest].row, rowCount());
    const int count = int(newest - oldest + 1);
    model()->insertRows(at, count);
    for (int i = 0; i < count; ++i)
        fillRow(at + i, members[newest - i].track);
}

// The row goes back with its own cells, so a stop marker stays one and an
// edited wait or skip is kept.
void NTableWidget::reverseMove(const UndoItem &move)
{
    if (move.count < 0 || move.count >= rowCount())
        return;
    QList<QTableWidgetItem *> items = takeRow(move.count);
    insertRowItems(std::min(move.row, rowCount()), items);
}
