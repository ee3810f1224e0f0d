/*
 * Checks the sorting of song lists against std::sort with a comparison of its own. The tests go
 * from the inside out: the choice of the middle, one partition step on a range, the whole sort on
 * random and on awkward lists, and at last ranges within a list. Besides the order they check that
 * no string is lost or doubled and that elements outside a range stay put. Fixed seeds repeat the
 * same lists on each run.
 */
#include "playlist/SongSort.h"

#include <QRandomGenerator>
#include <algorithm>
#include <gtest/gtest.h>
#include <string_view>

using namespace kiva;

namespace {

// The oracle: plain UTF-16 code unit order, independent of QString.
bool codeUnitLess(const QString &a, const QString &b)
{
    const std::u16string_view x(reinterpret_cast<const char16_t *>(a.utf16()), size_t(a.size()));
    const std::u16string_view y(reinterpret_cast<const char16_t *>(b.utf16()), size_t(b.size()));
    return x < y;
}

QStringList oracleSorted(QStringList l)
{
    std::sort(l.begin(), l.end(), codeUnitLess);
    return l;
}

// Strings from a small alphabet, so that duplicates and shared prefixes are
// common; the alphabet includes upper and lower case, non-ASCII letters, a
// surrogate pair and U+FFFF, which sorts after the pair by code unit.
QStringList randomStrings(QRandomGenerator &rng, int count, int maxLength)
{
    // Picks are made by code unit, from 11 in all, so a half of the surrogate pair can also turn
    // up alone.
    static const QString alphabet = QStringLiteral("aAbB/:5ä") + QString::fromUcs4(U"\U0001F3B5")
                                    + QChar(0xFFFF);
    QStringList out;
    for (int i = 0; i < count; ++i) {
        QString s;
        const int n = int(rng.bounded(maxLength + 1));
        for (int k = 0; k < n; ++k)
            s += alphabet.at(rng.bounded(int(alphabet.size())));
        out << s;
    }
    return out;
}

TEST(SongSort, MiddleRoundsHalfToEven)
{
    struct Case {
        int32_t lo, hi, mid;
    };
    // 0 and 15 give 7.5 and so 8; 1 and 16 give 8.5 and also 8. The last sum, 64767, no longer
    // fits 16 bits with a sign: 32383.5 becomes 32384.
    for (const Case c : {Case{0, 15, 8}, Case{1, 16, 8}, Case{0, 14, 7}, Case{0, 13, 6},
                         Case{0, 17, 8}, Case{2, 17, 10}, Case{5, 16, 10}, Case{3, 3, 3},
                         Case{32000, 32767, 32384}}) {
        EXPECT_EQ(middlePosition(c.lo, c.hi), c.mid) << c.lo << ".." << c.hi;
    }
}

TEST(SongSort, PartitionPivotsOnTheMiddleElement)
{
    // Distinct values: the returned position is the rank of the value that
    // stood in the middle, and the range is split around it.
    QRandomGenerator rng(7);
    struct Range {
        int32_t lo, hi;
    };
    for (const Range r : {Range{0, 15}, Range{1, 16}, Range{0, 13}, Range{2, 17}, Range{4, 40}}) {
        for (int round = 0; round < 20; ++round) {
            QStringList list;
            // Padding to three digits makes the text order equal the number order, and the 45
            // strings are distinct.
            for (int i = 0; i < 45; ++i)
                list << QStringLiteral("/m/%1.mp3:5").arg(i, 3, 10, QLatin1Char('0'));
            std::shuffle(list.begin(), list.end(), rng);
            const QStringList before = list;
            const QString pivot = list[middlePosition(r.lo, r.hi)];
            const int32_t p = PartitionRange(list, r.lo, r.hi);

            const QStringList range = before.mid(r.lo, r.hi - r.lo + 1);
            const auto rank = std::count_if(range.begin(), range.end(),
                                            [&](const QString &s) { return s < pivot; });
            // With lo = 4 and ten smaller strings in the range, the pivot has to land on position
            // 14.
            ASSERT_EQ(p, r.lo + rank);
            EXPECT_EQ(list[p], pivot);
            for (int32_t i = r.lo; i < p; ++i)
                EXPECT_LT(list[i], pivot);
            for (int32_t i = p + 1; i <= r.hi; ++i)
                EXPECT_GT(list[i], pivot);
            QStringList after = list.mid(r.lo, r.hi - r.lo + 1);
            EXPECT_EQ(oracleSorted(after), oracleSorted(range)); // nothing lost or doubled
            EXPECT_EQ(list.mid(0, r.lo), before.mid(0, r.lo));
            EXPECT_EQ(list.mid(r.hi + 1), before.mid(r.hi + 1));
        }
    }
}

TEST(SongSort, PartitionHandlesEqualsAndExtremes)
{
    // Among equal values the final position is no longer fixed, so the checks allow equals on both
    // sides. In the last list the middle of 0 to 15 is position 8, the z: as the sole largest
    // value it has to end up at position 15.
    const QStringList shapes[] = {
        QStringList(20, QStringLiteral("x")),
        {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p"},
        {"p", "o", "n", "m", "l", "k", "j", "i", "h", "g", "f", "e", "d", "c", "b", "a"},
        {"b", "a", "a", "a", "a", "a", "a", "a", "z", "a", "a", "a", "a", "a", "a", "a"},
    };
    for (QStringList list : shapes) {
        const QStringList before = list;
        const QString pivot = list[middlePosition(0, int32_t(list.size()) - 1)];
        const int32_t p = PartitionRange(list, 0, int32_t(list.size()) - 1);
        ASSERT_GE(p, 0);
        ASSERT_LT(p, list.size());
        EXPECT_EQ(list[p], pivot);
        for (int32_t i = 0; i < p; ++i)
            EXPECT_LE(list[i], pivot);
        for (int32_t i = p + 1; i < list.size(); ++i)
            EXPECT_GE(list[i], pivot);
        EXPECT_EQ(oracleSorted(list), oracleSorted(before));
    }
}

TEST(SongSort, QuickSortMatchesCodeUnitOrderOnRandomData)
{
    QRandomGenerator rng(20240229);
    for (int size : {0, 1, 2, 3, 12, 13, 14, 15, 27, 100, 1000, 5000}) {
        // A length of at most 1 allows 12 different strings, the empty one included, so 5000 of
        // them are nearly all duplicates.
        for (int maxLength : {1, 3, 12}) {
            QStringList list = randomStrings(rng, size, maxLength);
            const QStringList expected = oracleSorted(list);
            QuickSort(list);
            ASSERT_EQ(list, expected) << "size " << size << ", length " << maxLength;
        }
    }
}

TEST(SongSort, QuickSortHandlesOrderedAndRepeatedInput)
{
    QStringList ascending;
    for (int i = 0; i < 20000; ++i)
        ascending << QStringLiteral("/musik/%1.mp3:5").arg(i, 6, 10, QLatin1Char('0'));
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());
    // Rises through the first 10000 strings and falls back through them, so each occurs twice and
    // the largest stand in the middle.
    QStringList organPipe = ascending.mid(0, 10000);
    for (int i = 9999; i >= 0; --i)
        organPipe << ascending[i];
    QStringList fewValues;
    for (int i = 0; i < 20000; ++i)
        fewValues << QString::number(i % 3);

    for (QStringList list : {ascending, descending, organPipe, fewValues, QStringList(5000, "same")}) {
        const QStringList expected = oracleSorted(list);
        QuickSort(list);
        EXPECT_EQ(list, expected);
    }
}

TEST(SongSort, OrderIsByCodeUnit)
{
    // B (0x42) comes before a (0x61), and a string before its own extension. U+1F3B5 lies beyond
    // U+FFFF, yet its first code unit is 0xD83C, and so it sorts before 0xFFFF.
    QStringList list = {"/m/a.mp3:5", "/m/B.mp3:5", "/m/a.mp3", "/m/ä.mp3:5",
                        "/m/" + QString(QChar(0xFFFF)) + ".mp3:5",
                        "/m/" + QString::fromUcs4(U"\U0001F3B5") + ".mp3:5", "/m/a.mp3:0"};
    QuickSort(list);
    EXPECT_EQ(list, QStringList({"/m/B.mp3:5", "/m/a.mp3", "/m/a.mp3:0", "/m/a.mp3:5", "/m/ä.mp3:5",
                                 "/m/" + QString::fromUcs4(U"\U0001F3B5") + ".mp3:5",
                                 "/m/" + QString(QChar(0xFFFF)) + ".mp3:5"}));
}

TEST(SongSort, RangesLeaveTheRestAlone)
{
    QRandomGenerator rng(99);
    for (int round = 0; round < 50; ++round) {
        QStringList list = randomStrings(rng, 60, 4);
        const QStringList before = list;
        const int32_t lo = int32_t(rng.bounded(30));
        // At most 29 + 29 = 58, inside the 60 strings; hi may equal lo, which makes a range of one
        // element. Both bounds are inclusive.
        const int32_t hi = lo + int32_t(rng.bounded(30));
        if (round % 2)
            QuickSortRange(lo, hi, list);
        else
            InsertSort(lo, hi, list);
        EXPECT_EQ(list.mid(lo, hi - lo + 1), oracleSorted(before.mid(lo, hi - lo + 1)));
        EXPECT_EQ(list.mid(0, lo), before.mid(0, lo));
        EXPECT_EQ(list.mid(hi + 1), before.mid(hi + 1));
    }
}

} // namespace
