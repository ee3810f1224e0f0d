/*
 * Checks a small bar chart of MP3 bitrates: where its lines end for given frame counts, which
 * colours are painted, and what it tells accessibility tools. Counts go in through SetMiniDiagram,
 * one per bitrate index. The tests then read the result as line ends in twips, as pixels of a
 * grabbed image, or as the accessible description.
 */
#include "reports/KivaxMiniDiagram.h"

#include <QAccessible>
#include <QImage>

#include <gtest/gtest.h>

#include <map>

using kiva::KivaxMiniDiagram;

namespace {

using Counts = std::array<std::int32_t, 16>;

// Indexes not named stay 0. An index must lie within 0 to 15, as the array access is unchecked.
Counts counts(std::map<int, std::int32_t> frames)
{
    Counts c{};
    for (auto [index, n] : frames)
        c[std::size_t(index)] = n;
    return c;
}

// Leaves out lines that end at the stub, so comparing the whole map also proves that every line
// not listed is a stub.
std::map<int, int> endsOffStub(const KivaxMiniDiagram &d)
{
    std::map<int, int> out;
    for (int b = 1; b <= KivaxMiniDiagram::kLines; ++b) {
        if (d.lineEnd(b) != KivaxMiniDiagram::kStubEndTwips)
            out[b] = d.lineEnd(b);
    }
    return out;
}

struct ScaleCase {
    const char *name;
    std::map<int, std::int32_t> frames;
    std::map<int, int> ends; // lines not ending at the stub
};

// A line ends at 380 + 940 * count / largest count, so the largest reaches 1320 and half of it 380
// + 470 = 850. The largest is sought among the drawn indexes only; otherwise the 1000 frames at 0
// and 15 would shrink the line for 12.
TEST(KivaxMiniDiagram, LinesFollowTheCounts)
{
    const ScaleCase cases[] = {
        {"constant 128k", {{9, 250}}, {{9, 1320}}},
        {"equal 128k and 192k", {{9, 40}, {11, 40}}, {{9, 1320}, {11, 1320}}},
        // 940 * 3 / 8 = 352.5 and 940 / 8 = 117.5: halves go to the even side.
        {"halves to even", {{9, 8}, {1, 3}, {2, 1}}, {{9, 1320}, {1, 380 + 352}, {2, 380 + 118}}},
        {"lowest and highest bitrate", {{1, 1}, {14, 2}}, {{1, 850}, {14, 1320}}},
        {"indexes 0 and 15 are not drawn", {{0, 1000}, {15, 1000}, {12, 5}}, {{12, 1320}}},
        {"a count below zero is a stub", {{9, 10}, {10, -10}}, {{9, 1320}}},
    };
    for (const ScaleCase &c : cases) {
        KivaxMiniDiagram d;
        d.SetMiniDiagram(counts(c.frames));
        EXPECT_EQ(endsOffStub(d), c.ends) << c.name;
    }
}

// Another song's lines would pass for this song's.
TEST(KivaxMiniDiagram, NoFrameEmptiesTheChartAndSaysSo)
{
    // Three ways to have nothing to draw: all counts zero, frames only at undrawn indexes, and a
    // count below zero.
    for (const Counts &none : {Counts{}, counts({{0, 7}, {15, 7}}), counts({{9, -3}})}) {
        KivaxMiniDiagram d;
        d.SetMiniDiagram(counts({{9, 10}, {11, 5}}));
        ASSERT_EQ(endsOffStub(d), (std::map<int, int>{{9, 1320}, {11, 850}}));
        d.SetMiniDiagram(none);
        EXPECT_EQ(endsOffStub(d), (std::map<int, int>{}));
        EXPECT_EQ(d.accessibleDescription(), QStringLiteral("Keine MP3-Frames"));
        // A new count after the empty state must scale afresh: 4 is now the largest and gets the
        // full length.
        d.SetMiniDiagram(counts({{1, 4}}));
        EXPECT_EQ(endsOffStub(d), (std::map<int, int>{{1, 1320}}));
    }
}

// The colour of the drawn chart at a point given in twips.
QColor pixelAt(const QImage &image, int xTwips, int yTwips)
{
    // Scales by the size of the image itself, so the points hold at any device pixel ratio.
    const int x = int(xTwips * image.width() / double(KivaxMiniDiagram::kWidthTwips));
    const int y = int(yTwips * image.height() / double(KivaxMiniDiagram::kHeightTwips));
    return image.pixelColor(x, y);
}

TEST(KivaxMiniDiagram, DrawsLinesInTheirColourOnTheBackground)
{
    KivaxMiniDiagram d;
    d.resize(d.sizeHint());
    d.SetMiniDiagram(counts({{9, 100}, {1, 50}}));
    const QColor yellow(255, 255, 128);
    const QColor black(0, 0, 0);

    QImage image = d.grab().toImage();
    EXPECT_EQ(pixelAt(image, 1300, KivaxMiniDiagram::lineY(9)), yellow); // full line
    EXPECT_EQ(pixelAt(image, 800, KivaxMiniDiagram::lineY(1)), yellow);  // half line
    EXPECT_EQ(pixelAt(image, 900, KivaxMiniDiagram::lineY(1)), black);   // past its end
    EXPECT_EQ(pixelAt(image, 370, KivaxMiniDiagram::lineY(5)), yellow);  // stub
    EXPECT_EQ(pixelAt(image, 600, KivaxMiniDiagram::lineY(5)), black);

    // Text colour takes the bars with it; colour numbers are red + 256 * green + 65536 * blue.
    d.SetTextColor(0x0000FF);
    // 0x80 in the blue byte is 128, hence the (0, 0, 128) expected below.
    d.SetBackgroundColor(0x800000);
    image = d.grab().toImage();
    EXPECT_EQ(pixelAt(image, 1300, KivaxMiniDiagram::lineY(9)), QColor(255, 0, 0));
    EXPECT_EQ(pixelAt(image, 900, KivaxMiniDiagram::lineY(1)), QColor(0, 0, 128));
    EXPECT_EQ(d.textColor(), QColor(255, 0, 0));
    EXPECT_EQ(d.backgroundColor(), QColor(0, 0, 128));
}

TEST(KivaxMiniDiagram, IsAChartToAccessibilityAndTakesNoKeys)
{
    KivaxMiniDiagram d;
    EXPECT_EQ(d.focusPolicy(), Qt::NoFocus);
    // Qt owns the returned interface, so it is not deleted here.
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(&d);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Chart);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Bitratenverteilung"));
    // Set after the interface was fetched, so the description must follow the current counts.
    // Index 9, with 3 frames against 2, is the 128 kbit/s line.
    d.SetMiniDiagram(counts({{9, 3}, {11, 2}}));
    EXPECT_EQ(a->text(QAccessible::Description), QStringLiteral("Häufigste Bitrate: 128 kbit/s"));
}

} // namespace
