#pragma once

#include "frame/trackitem.h"

#include <QList>

// One entry of a queue table's undo stack.
//   1 a track was set into `row`          5 a row moved from `row` to row `count`
//   2 the track of `row` was removed      6 a row was copied to `row`
//   3 several tracks came from outside    7 several rows moved inside the table
//   4 several selected rows were deleted  8 several rows were copied inside the table
// A group (3, 4, 7, 8) holds the entries it took back together as `members`,
// oldest first, and `count` is their number: undoing it never reaches an
// entry that is not its own.
struct UndoItem
{
    enum Type : int {
        TrackSet = 1, RowRemoved, OutsideDrop, RowsDeleted, RowMoved, RowCopied, RowsMoved, RowsCopied
    };

    int type = 0;
    int row = 0;
    TrackItem track;
    int count = 0;
    QList<UndoItem> members;

    static bool isGroupType(int type);
    bool isGroup() const { return isGroupType(type); }
};
