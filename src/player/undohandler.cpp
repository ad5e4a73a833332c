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

} // namespace

void UndoHandler::shiftRows(int delta, int fromRow)
{
    shiftList(entries, delta, fromRow);
    emit s_undoAvailable(!entries.isEmpty());
}
