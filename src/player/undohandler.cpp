#include "undohandler.h"

#include <algorithm>

bool UndoItem::isGroupType(int type)
{
    return type == OutsideDrop || type == RowsDeleted || type == RowsMoved || type == RowsCopied;
}

void UndoHandler::addEntry(int type, int row, const TrackItem &track)
{
    if (!enabled)
        return;
    UndoItem item;
    item.type = type;
    item.row = row;
    item.track = track;
    item.count = 1;
    push(item);
}

void UndoHandler::addEntry(int type, int row, int count)
{
    if (!enabled)
        return;
    if (UndoItem::isGroupType(type)) {
        closeGroup(type, row);
        return;
    }
    if (type == UndoItem::RowMoved && row == count)
        return;
    UndoItem item;
    item.type = type;
    item.row = row;
    item.count = count;
    push(item);
}

void UndoHandler::beginGroup()
{
    endGroup();
    groupOpen = true;
}

void UndoHandler::endGroup()
{
    if (!groupOpen)
        return;
    groupOpen = false;
    const QList<UndoItem> members = std::exchange(openMembers, {});
    for (const UndoItem &member : members)
        push(member);
}

void UndoHandler::closeGroup(int type, int row)
{
    if (!groupOpen)
        return;
    groupOpen = false;
    QList<UndoItem> members = std::exchange(openMembers, {});
    if (members.isEmpty())
        return;
    if (members.size() == 1) {
        push(members.first());
        return;
    }
    UndoItem group;
    group.type = type;
    group.row = row;
    group.count = int(members.size());
    group.members = std::move(members);
    push(group);
}

void UndoHandler::push(const UndoItem &item)
{
    if (groupOpen) {
        openMembers.append(item);
        return;
    }
    entries.append(item);
    if (entries.size() >= capacity)
        entries.removeFirst();
    emit s_undoAvailable(true);
}

bool UndoHandler::takeLast(UndoItem &out)
{
    if (entries.isEmpty())
        return false;
    out = entries.takeLast();
    emit s_undoAvailable(!entries.isEmpty());
    return true;
}

namespace {

// Rows of the table with the changed track at `at` and without it. A row
// holds a track; a gap is the place an undo inserts one, and a gap at the
// changed track's own place lies before it.
int rowWith(int row, int at) { return row >= at ? row + 1 : row; }
int rowWithout(int row, int at) { return row > at ? row - 1 : row; }
int gapWith(int gap, int at) { return gap > at ? gap + 1 : gap; }

bool isGone(const UndoItem &item)
{
    return item.isGroup() ? item.members.isEmpty() : item.row < 0;
}

// Fits the entry to the track inserted (or taken) at `row` of the table as
// the entry left it, and returns the track's row in the table as the entry
// found it: -1 when the entry brought the taken track in, and the entry is
// marked to go.
int followChange(UndoItem &item, int row, bool taken)
{
    if (item.isGroup()) {
        for (qsizetype i = item.members.size() - 1; i >= 0 && row >= 0; --i)
            row = followChange(item.members[i], row, taken);
        item.members.removeIf(isGone);
        item.count = int(item.members.size());
        return row;
    }
    // The entry's rows in the table with the changed track, and back.
    const auto with = [&](int entryRow, bool gap) {
        return taken ? entryRow : gap ? gapWith(entryRow, row) : rowWith(entryRow, row);
    };
    const auto store = [&](int &entryRow, int rowWithTrack, int at) {
        entryRow = taken ? rowWithout(rowWithTrack, at) : rowWithTrack;
    };
    switch (item.type) {
    case UndoItem::RowRemoved: {
        // Taken back, the track comes in at the gap item.row.
        const int gap = with(item.row, true);
        store(item.row, gap, row);
        return row >= gap ? row + 1 : row;
    }
    case UndoItem::RowMoved: {
        // Taken back, the track at item.count goes to the gap item.row.
        const int moved = with(item.count, false);
        if (taken && moved == row) {
            const int before = item.row;
            item.row = -1;
            return before;
        }
        const int withoutMoved = rowWithout(row, moved);
        const int gap = taken ? item.row : gapWith(item.row, withoutMoved);
        store(item.count, moved, row);
        store(item.row, gap, withoutMoved);
        return withoutMoved >= gap ? withoutMoved + 1 : withoutMoved;
    }
    default: {
        // A track set or copied into item.row.
        const int set = with(item.row, false);
        if (taken && set == row) {
            item.row = -1;
            return -1;
        }
        store(item.row, set, row);
        return rowWithout(row, set);
    }
    }
}

} // namespace

void UndoHandler::rowInserted(int row)
{
    follow(row, false);
}

void UndoHandler::rowTaken(int row)
{
    follow(row, true);
}

// An entry's rows count in the table as the entry left it, that is, once
// every newer entry is taken back; so a change no entry recorded is followed
// from the newest entry to the oldest, each fitted in its own table's terms.
void UndoHandler::follow(int row, bool taken)
{
    for (qsizetype i = entries.size() - 1; i >= 0 && row >= 0; --i)
        row = followChange(entries[i], row, taken);
    entries.removeIf(isGone);
    emit s_undoAvailable(!entries.isEmpty());
}
