#pragma once

#include <QStringList>
#include <cstdint>

namespace kiva {

// Ascending in-place sort of song entries by their UTF-16 code units,
// case-sensitive, the whole entry (priority suffix included) as the key.
// A quicksort with a middle pivot that recurses only into the smaller part
// and hands ranges of at most 13 elements to an insertion sort; not stable.
void QuickSort(QStringList &list);
void QuickSortRange(int32_t lo, int32_t hi, QStringList &list);
// Partitions lo..hi around the element in the middle and returns its final
// position.
int32_t PartitionRange(QStringList &list, int32_t lo, int32_t hi);
// Sorts lo..hi, both included; equal elements keep their order.
void InsertSort(int32_t lo, int32_t hi, QStringList &list);

// The middle of lo..hi, rounded half to even: (0, 15) gives 8, (1, 16) gives 8.
constexpr int32_t middlePosition(int32_t lo, int32_t hi)
{
    const int64_t sum = int64_t(lo) + hi;
    const int64_t down = sum >= 0 ? sum / 2 : (sum - 1) / 2;
    if (sum % 2 == 0)
        return int32_t(down);
    return int32_t(down % 2 == 0 ? down : down + 1);
}

} // namespace kiva
