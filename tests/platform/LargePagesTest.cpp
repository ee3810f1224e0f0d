/*
 * Checks the two large-page helpers, a raw buffer and a reservation for string lists, with sizes
 * on both sides of kLargePageBytes. The buffer test looks at the alignment and writes the whole
 * range. The list test fills a reserved list, checks that its storage has not moved, and then
 * edits it next to a copy.
 */
#include "platform/LargePages.h"

#include <QStringList>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>

using namespace kiva::platform;

namespace {

TEST(LargePages, BigBuffersStartOnALargePageAndAllOfThemIsUsable)
{
    // The last size is no multiple of the page size, so its final byte lies in a fourth page that
    // is hardly used.
    for (const std::size_t bytes : {std::size_t(1), std::size_t(4096), 3 * kLargePageBytes + 5}) {
        LargePageBuffer buffer(bytes);
        ASSERT_NE(buffer.data(), nullptr) << bytes;
        if (bytes >= kLargePageBytes) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.data()) % kLargePageBytes, 0u) << bytes;
        }
        std::memset(buffer.data(), 0x5a, bytes);
        EXPECT_EQ(buffer.data()[bytes - 1], 0x5a);
    }
}

// The room is filled without moving, and the list stays an ordinary list.
TEST(LargePages, ReservedListsFillInPlace)
{
    for (const qsizetype n : {qsizetype(10), qsizetype(200000)}) {
        QStringList list;
        reserveOnLargePages(list, n);
        EXPECT_TRUE(list.isEmpty());
        EXPECT_GE(list.capacity(), n);
        list.append(QStringLiteral("0"));
        const QString *first = list.constData();
        if (std::size_t(n) * sizeof(QString) >= kLargePageBytes) {
            // Qt keeps a header in front of the elements, so the first one may lie slightly past
            // the page start.
            EXPECT_LT(reinterpret_cast<std::uintptr_t>(first) % kLargePageBytes, sizeof(QString)) << n;
        }
        for (qsizetype i = 1; i < n; ++i)
            list.append(QString::number(i));
        EXPECT_EQ(list.constData(), first) << n;
        EXPECT_EQ(list.size(), n);
        EXPECT_EQ(list.last(), QString::number(n - 1));

        // The copy shares the storage until one side changes, so neither edit may show in the
        // other list.
        QStringList copy = list;
        copy.prepend(QStringLiteral("vorn"));
        copy.removeLast();
        list.append(QStringLiteral("hinten"));
        EXPECT_EQ(copy.size(), n);
        EXPECT_EQ(copy.first(), "vorn");
        EXPECT_EQ(copy.at(1), "0");
        EXPECT_EQ(list.size(), n + 1);
        EXPECT_EQ(list.first(), "0");
        EXPECT_EQ(list.last(), "hinten");
    }
}

} // namespace
