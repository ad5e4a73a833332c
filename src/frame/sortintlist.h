#pragma once

#include <QList>

#include <algorithm>
#include <functional>

// Sorts row numbers in place: ascending for order 1, descending for any
// other order. Equal values keep no particular order.
inline void sortIntList(QList<int> &list, int order)
{
    if (order == 1)
        std::sort(list.begin(), list.end());
    else
        std::sort(list.begin(), list.end(), std::greater<int>());
}
