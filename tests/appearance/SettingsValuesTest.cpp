/*
 * Checks the conversions between stored settings and what the settings dialog shows, and the
 * listing of presets. Most are plain functions from one value to another, tested by tables and,
 * where both directions exist, by going there and back. Only the preset listing reads a store,
 * which is filled directly in memory.
 */
#include "appearance/PresetList.h"
#include "appearance/SettingsValues.h"
#include "platform/doubles/MemorySettingsStore.h"

#include <gtest/gtest.h>

using namespace kiva;

namespace {

struct IntervalCase {
    const char *text;
    int16_t value;
};

// The order counts as well as the pairs: it is the order in which the texts must be listed.
constexpr IntervalCase kMinuteTable[] = {
    {"1 Minute", 1},    {"5 Minuten", 5},   {"10 Minuten", 10}, {"20 Minuten", 20},
    {"30 Minuten", 30}, {"40 Minuten", 40}, {"50 Minuten", 50}, {"1 Stunde", 60},
    {"2 Stunden", 120}, {"3 Stunden", 180}, {"4 Stunden", 240}, {"5 Stunden", 300},
};

constexpr IntervalCase kDayTable[] = {
    {"2 Tage", 2},    {"4 Tage", 4},    {"7 Tage", 7},    {"10 Tage", 10}, {"2 Wochen", 14},
    {"3 Wochen", 21}, {"4 Wochen", 28}, {"6 Wochen", 42}, {"8 Wochen", 56},
};

TEST(IntervalTables, MinutesBothWaysAndTheListInTableOrder)
{
    // Collects the texts in table order, so the final comparison finds missing, extra and
    // misplaced entries.
    QStringList listed;
    for (const IntervalCase &c : kMinuteTable) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IntervalText(c.value), QString::fromUtf8(c.text));
        EXPECT_EQ(IntervalMinutes(QString::fromUtf8(c.text)), c.value);
        listed << QString::fromUtf8(c.text);
    }
    EXPECT_EQ(IntervalTexts(), listed);
}

TEST(IntervalTables, DaysBothWaysAndTheListInTableOrder)
{
    QStringList listed;
    for (const IntervalCase &c : kDayTable) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RemindText(c.value), QString::fromUtf8(c.text));
        EXPECT_EQ(RemindDays(QString::fromUtf8(c.text)), c.value);
        listed << QString::fromUtf8(c.text);
    }
    EXPECT_EQ(RemindTexts(), listed);
}

// The inverse is not symmetrical: a number without a text shows "Fehler", and that text, like any
// other unknown one, saves as 0.
TEST(IntervalTables, StoredValuesWithoutTextShowFehler)
{
    // 14 and 60 belong to the other table only.
    for (qint64 v : {0, -1, 2, 14, 61, 301, 32767}) {
        SCOPED_TRACE(v);
        EXPECT_EQ(IntervalText(v), "Fehler");
    }
    for (qint64 v : {0, -2, 1, 5, 60, 57, 300}) {
        SCOPED_TRACE(v);
        EXPECT_EQ(RemindText(v), "Fehler");
    }
}

TEST(IntervalTables, OtherTextsSaveAsZero)
{
    // Exact and case-sensitive: near misses count as unknown.
    for (const char *t : {"", "Fehler", "1 minute", "1 Minuten", " 1 Minute", "1 Minute ", "60", "2 Tage"}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(IntervalMinutes(QString::fromUtf8(t)), 0);
    }
    for (const char *t : {"", "Fehler", "2 tage", "2 Woche", "14", "1 Minute", "8 Wochen."}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(RemindDays(QString::fromUtf8(t)), 0);
    }
}

TEST(CheckTimeText, SplitsAtTheFirstBlank)
{
    // The blank stays with the first part and " / " follows, hence two blanks before the slash.
    // Without a blank everything lands behind the slash, even a date. Only the exact text "---" is
    // passed through; "--- " is split like any other.
    const struct {
        const char *stored;
        const char *shown;
    } cases[] = {
        {"27.11.2004 14:35:12", "27.11.2004  / 14:35:12 Uhr"},
        {"27.11.2004", " / 27.11.2004 Uhr"},
        {"Mo 27.11.2004 14:35", "Mo  / 27.11.2004 14:35 Uhr"},
        {"27.11.2004 ", "27.11.2004  /  Uhr"},
        {" 14:35", "  / 14:35 Uhr"},
        {"", " /  Uhr"},
        {"---", "---"},
        {"--- ", "---  /  Uhr"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(FormatCheckTime(QString::fromUtf8(c.stored)), QString::fromUtf8(c.shown));
    }
}

TEST(UpdateMode, StoredModeSelectsAnOption)
{
    // Only 1 and 2 select their own option; everything else, including 0 and negative numbers,
    // selects 3.
    const std::pair<qint64, int> cases[] = {{0, 3}, {1, 1}, {2, 2}, {3, 3}, {4, 3}, {255, 3}, {-1, 3}};
    for (const auto &[stored, option] : cases) {
        SCOPED_TRACE(stored);
        EXPECT_EQ(UpdateOptionForMode(stored), option);
    }
}

TEST(UpdateMode, ChosenOptionGivesTheMode)
{
    EXPECT_EQ(UpdateModeFromOptions(true, false, false), 1);
    EXPECT_EQ(UpdateModeFromOptions(false, true, false), 2);
    EXPECT_EQ(UpdateModeFromOptions(false, false, true), 3);
    // With nothing chosen the mode is 0, which would show as option 3 when read back.
    EXPECT_EQ(UpdateModeFromOptions(false, false, false), 0);
}

TEST(DirectoryText, BoxShowsLinesAndGivesBackTheStoredText)
{
    // The round trip must also keep a line break at the end, an empty text and a comma-separated
    // list, which stays one line.
    for (const char *stored : {"/musik/a\r\n/musik/b", "/musik/a, /musik/b", "/musik/a\r\n", "", "/ein"}) {
        SCOPED_TRACE(stored);
        const QString text = QString::fromUtf8(stored);
        EXPECT_FALSE(DirectoryBoxText(text).contains(QLatin1Char('\r')));
        EXPECT_EQ(DirectoryStoredText(DirectoryBoxText(text)), text);
    }
    EXPECT_EQ(DirectoryBoxText("/a\r\n/b"), "/a\n/b");
}

TEST(DirectoryText, ChosenDirectoryBecomesANewLine)
{
    // A break is added only where one is needed: none before the first directory, and no second
    // one after a text that already ends with one. A comma-separated list counts as a single line.
    const struct {
        const char *before;
        const char *after;
    } cases[] = {
        {"", "/neu"},
        {"/a", "/a\r\n/neu"},
        {"/a\r\n/b", "/a\r\n/b\r\n/neu"},
        {"/a\r\n", "/a\r\n/neu"},
        {"/a, /b", "/a, /b\r\n/neu"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.before);
        EXPECT_EQ(AppendDirectoryLine(QString::fromUtf8(c.before), "/neu"), QString::fromUtf8(c.after));
    }
}

TEST(PresetListing, ListsNamedPresetsInNumberOrderAndSelectsTheActiveOne)
{
    platform::MemorySettingsStore store;
    store.values[{"Preset1", "PresetName"}] = "Nacht";
    store.values[{"Preset3", "PresetName"}] = "Tag";
    store.values[{"Preset4", "PresetName"}] = ""; // an empty name frees the number
    // Preset2 has a colour but no name, so it is not listed.
    store.values[{"Preset2", "Text"}] = "001 002 003";

    // The row is a position in the list, not the preset number: "3" is at row 2 because Preset2 is
    // missing. Numbers up to 99 without a name fall back to the nearest listed entry below them,
    // while "100" and an empty text select nothing.
    const struct {
        const char *active;
        int row;
    } cases[] = {
        {"0", 0}, {"1", 1}, {"3", 2},
        {"2", 1},  // no name: the entry listed last before it
        {"4", 2},
        {"99", 2},
        {"100", -1},
        {"", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.active);
        const PresetListing l = FillPresetList(store, QString::fromUtf8(c.active));
        EXPECT_EQ(l.items, QStringList({"- Default Preset -", "Nacht", "Tag"}));
        EXPECT_EQ(l.PresetListEntries, QStringList({"0. - Default Preset -", "1. Nacht", "3. Tag"}));
        // This list starts with Preset1 at index 0 and keeps an empty text for each unnamed
        // number, unlike items, which starts with the default and has no gaps.
        EXPECT_EQ(l.PresetNames[0], "Nacht");
        EXPECT_EQ(l.PresetNames[1], "");
        EXPECT_EQ(l.PresetNames[2], "Tag");
        EXPECT_EQ(l.PresetNames[3], "");
        EXPECT_EQ(l.selectedRow, c.row);
    }
}

} // namespace
