#include "SongSort.h"

#include <utility>

namespace kiva {

// QString compares by UTF-16 code units, which is the order playlists are
// kept in.

void QuickSort(QStringList &list)
{
    QuickSortRange(0, int32_t(list.size()) - 1, list);
}

void QuickSortRange(int32_t lo, int32_t hi, QStringList &list)
{
    while (lo < hi) {
        if (hi - lo <= 12) {
            InsertSort(lo, hi, list);
            return;
        }
        const int32_t p = PartitionRange(list, lo, hi);
        if (p - lo > hi - p) {
            QuickSortRange(p + 1, hi, list);
            hi = p - 1;
        } else {
            QuickSortRange(lo, p - 1, list);
            lo = p + 1;
        }
    }
}

int32_t PartitionRange(QStringList &list, int32_t lo, int32_t hi)
{
    QString *a = list.data();
    const int32_t mid = middlePosition(lo, hi);
    QString pivot = std::move(a[mid]);
    a[mid] = a[lo];
    int32_t i = lo + 1;
    int32_t j = hi;
    for (;;) {
        while (i < j && a[i] < pivot)
            ++i;
        // Once j has passed i the scan stops; both ways out end the partition.
        while (i <= j && a[j] > pivot)
            --j;
        if (i >= j)
            break;
        a[i].swap(a[j]);
        ++i;
        --j;
    }
    a[lo] = std::move(a[j]);
    a[j] = std::move(pivot);
    return j;
}

void InsertSort(int32_t lo, int32_t hi, QStringList &list)
{
    QString *a = list.data();
    for (int32_t i = lo + 1; i <= hi; ++i) {
        QString t = std::move(a[i]);
        int32_t j = i - 1;
        while (j >= lo && a[j] > t) {
            a[j + 1] = std::move(a[j]);
            --j;
        }
        a[j + 1] = std::move(t);
    }
}

} // namespace kiva
