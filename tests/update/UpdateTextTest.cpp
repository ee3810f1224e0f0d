/*
 * Checks the text helpers of the update: cutting a version out of a line, comparing versions, and
 * wording progress, dates and server text for display. The tests mostly run a table of inputs and
 * expected results through one helper and print the failing row's text or name. Nothing is shared
 * between them, so a row can be added or changed alone.
 */
#include "update/UpdateText.h"

#include <gtest/gtest.h>

using namespace kiva;

TEST(StrRight, TakesTheTextBehindTheLastHitOrFromTheKeyLength)
{
    // The key is 15 characters long. Without a hit the result begins at the 15th character, index
    // 14, so a shorter line such as "0.153" gives an empty string.
    const QString key = QStringLiteral("KivaMP3Player: ");
    const struct {
        const char *text;
        const char *expected;
    } cases[] = {
        {"KivaMP3Player: 0.153", "0.153"},
        {"KivaMP3Player: 0.153 ", "0.153 "},                 // trailing blank stays
        {"KivaMP3Player: KivaMP3Player: 0.2", "0.2"},         // last hit counts
        {"0.153", ""},                                        // no key, short line
        {"xxxxxxxxxxxxxx0.153", "0.153"},                     // no key: from position 15
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StrRight(QString::fromLatin1(c.text), key), QString::fromLatin1(c.expected))
            << c.text;
}

TEST(CompareVersions, ComparesCharacterByCharacter)
{
    // In "0.99" against "0.100" the third character decides: '9' is above '1', so 0.99 counts as
    // the newer one.
    const struct {
        const char *own;
        const char *other;
        int sign;
    } cases[] = {
        {"0.152", "0.153", -1},
        {"0.152", "0.152", 0},
        {"0.99", "0.100", 1},  // text, not numbers
        {"0.15", "0.152", -1}, // a beginning is smaller
        {"1", "", 1},
        {"1", "2", -1},
    };
    for (const auto &c : cases) {
        const int r = compareVersions(QString::fromLatin1(c.own), QString::fromLatin1(c.other));
        // Reduces the result to -1, 0 or 1, so compareVersions is held to the sign and not to a
        // certain number.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.own << " vs " << c.other;
    }
}

TEST(ProgressTexts, KilobytesRoundHalfToEven)
{
    // The percentage comes from the rounded kilobytes, not from the bytes: 1536 of 3584 is about
    // 43 %, but 2 kb of 4 kb gives 50 %. A maximum of 0 kb would mean dividing by zero, hence the
    // empty text.
    const struct {
        qint64 value, maximum;
        const char *info, *percent;
    } cases[] = {
        {120 * 1024, 1830 * 1024, "120 kb / 1830 kb", "7 %"},
        {512, 2560, "0 kb / 2 kb", "0 %"},      // 0.5 -> 0, 2.5 -> 2
        {1536, 3584, "2 kb / 4 kb", "50 %"},    // 1.5 -> 2, 3.5 -> 4
        {100, 400, "0 kb / 0 kb", ""},          // maximum rounds to 0: no percentage
        {3 * 1024, 8 * 1024, "3 kb / 8 kb", "38 %"}, // 37.5 -> 38
    };
    for (const auto &c : cases) {
        EXPECT_EQ(progressInfoText(c.value, c.maximum), QString::fromLatin1(c.info));
        EXPECT_EQ(progressPercentText(c.value, c.maximum), QString::fromLatin1(c.percent));
    }
}

TEST(DateTimeText, DateBlankTimeWithFullYear)
{
    const QDateTime when(QDate(2004, 11, 27), QTime(14, 35, 12));
    EXPECT_EQ(dateTimeText(when, QLocale(QLocale::German, QLocale::Germany)),
              QStringLiteral("27.11.2004 14:35:12"));
    // The order and separators of the US date are left open; only the four-digit year and the
    // 24-hour time are fixed.
    const QString us = dateTimeText(when, QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_TRUE(us.contains(QStringLiteral("2004"))) << us.toStdString();
    EXPECT_TRUE(us.endsWith(QStringLiteral(" 14:35:12"))) << us.toStdString();
}

// What the server sends ends up in a one-line label and in the settings
// file: no line break survives, and nothing longer than asked for.
TEST(OneShortLine, ControlCharactersBecomeBlanksAndLongTextIsCut)
{
    // The limit counts UTF-16 units and includes the ellipsis: 11 characters at a limit of 10
    // become 9 plus the ellipsis. In the surrogate row a cut after 9 units would split the pair,
    // so only the 8 digits stay.
    const QString tooLong = QStringLiteral("0123456789abc");
    const struct {
        const char *name;
        QString text;
        qsizetype max;
        QString expected;
    } cases[] = {
        {"short text as it is", QStringLiteral("Neue Player Version (0.153)"), 40,
         QStringLiteral("Neue Player Version (0.153)")},
        {"CR, LF and tab", QStringLiteral("a\rb\nc\td"), 40, QStringLiteral("a b c d")},
        {"escape and other C0/C1 controls", QStringLiteral("a\x1b[31mb") + QChar(0x85) + QStringLiteral("c"), 40,
         QStringLiteral("a [31mb c")},
        {"line and paragraph separators", QStringLiteral("a") + QChar(0x2028) + QStringLiteral("b") + QChar(0x2029),
         40, QStringLiteral("a b ")},
        {"exactly the limit", tooLong.left(10), 10, tooLong.left(10)},
        {"one above the limit", tooLong.left(11), 10, tooLong.left(9) + QChar(0x2026)},
        {"far above the limit", QString(5000, QLatin1Char('x')), 10, QString(9, QLatin1Char('x')) + QChar(0x2026)},
        // A character outside the basic plane is kept whole or dropped whole.
        {"cut inside a surrogate pair", QStringLiteral("12345678") + QString::fromUcs4(U"\U0001F3B5") + QStringLiteral("z"),
         10, QStringLiteral("12345678") + QChar(0x2026)},
        {"empty", QString(), 10, QString()},
    };
    for (const auto &c : cases) {
        const QString line = oneShortLine(c.text, c.max);
        EXPECT_EQ(line, c.expected) << c.name << ": " << line.toStdString();
        EXPECT_LE(line.size(), c.max) << c.name;
    }
}
