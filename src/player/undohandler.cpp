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

void shiftItem(UndoItem &item, int delta, int fromRow)
{
    if (item.row >= fromRow)
        item.row += delta;
    if (item.type == UndoItem::RowMoved && item.count >= fromRow) {
        item.count += delta;
        if (item.count < 0)
            item.row = -1;
    }
}

// Shifts the entries and removes those left before row 0; a group keeps the
// members that remain, whatever its own row.
void shiftList(QList<UndoItem> &items, int delta, int fromRow)
{
    for (UndoItem &item : items) {
        if (item.isGroup()) {
            shiftList(item.members, delta, fromRow);
            item.count = int(item.members.size());
            if (item.row >= fromRow)
                item.row = std::max(0, item.row + delta);
        } else {
            shiftItem(item, delta, fromRow);
        }
    }
    items.removeIf([](const UndoItem &item) { return item.isGroup() ? item.members.isEmpty() : item.row < 0; });
}

// An entry's rows count in the table as the entry left it, that is, once
// every newer entry is taken back. The track taken out stands at `row` there;
// the entry is fitted to its going, and the row it had before the entry is
// returned: -1 when the entry brought it in, and the entry is marked to go.
int followTakenRow(UndoItem &item, int row)
{
    if (item.isGroup()) {
        const int taken = row;
        for (qsizetype i = item.members.size() - 1; i >= 0 && row >= 0; --i)
            row = followTakenRow(item.members[i], row);
        item.members.removeIf([](const UndoItem &member) { return member.row < 0; });
        item.count = int(item.members.size());
        if (item.row > taken)
            --item.row;
        return row;
    }
    switch (item.type) {
    case UndoItem::RowRemoved: {
        // Taken back, the track comes in at item.row.
        const int before = row >= item.row ? row + 1 : row;
        if (item.row > row)
            --item.row;
        return before;
    }
    case UndoItem::RowMoved: {
        // Taken back, the track at item.count goes to item.row.
        if (item.count == row) {
            const int before = item.row;
            item.row = -1;
            return before;
        }
        const int withoutMoved = row > item.count ? row - 1 : row;
        const int before = withoutMoved >= item.row ? withoutMoved + 1 : withoutMoved;
        if (item.count > row)
            --item.count;
        if (item.row > withoutMoved)
            --item.row;
        return before;
    }
    default:
        // A track set or copied into item.row.
        if (item.row == row) {
            item.row = -1;
            return -1;
        }
        if (item.row > row) {
            --item.row;
            return row;
        }
        return row - 1;
    }
}

} // namespace

void UndoHandler::shiftRows(int delta, int fromRow)
{
    shiftList(entries, delta, fromRow);
    emit s_undoAvailable(!entries.isEmpty());
}

void UndoHandler::rowTaken(int row)
{
    for (qsizetype i = entries.size() - 1; i >= 0 && row >= 0; --i)
        row = followTakenRow(entries[i], row);
    entries.removeIf([](const UndoItem &item) { return item.isGroup() ? item.members.isEmpty() : item.row < 0; });
    emit s_undoAvailable(!entries.isEmpty());
}
