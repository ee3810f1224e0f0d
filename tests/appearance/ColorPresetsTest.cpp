/*
 * Checks how colour presets are split into numbers, loaded, edited, saved and deleted, and what
 * the user is told meanwhile. All tests but the first and the last put values straight into a
 * settings store in memory, call ColorPresets, and then compare the store, the dialog texts and
 * the recorded signals. The last one goes through an ini file instead, with a second object
 * reading what the first one saved. Answers to a question must be queued before the call that asks
 * it, and the preset list must be filled before an entry is addressed by its row.
 */
#include "TempDir.h"
#include "appearance/ColorPresets.h"
#include "platform/SettingsStore.h"
#include "platform/doubles/MemorySettingsStore.h"
#include "platform/doubles/ScriptedDialogs.h"

#include <gtest/gtest.h>

using namespace kiva;
using Component = ColorPresets::Component;

namespace {

TEST(ColorModel, StoredColourTextsAndColourValues)
{
    // The components stay texts, so "000" comes back as "000" and not as "0". Extra spaces are
    // skipped, but there must be exactly three parts; "200200000" has no gaps and is refused.
    const struct {
        const char *text;
        std::optional<ColorComponents> components;
    } texts[] = {
        {"200 200 000", ColorComponents{"200", "200", "000"}},
        {"7 12 255", ColorComponents{"7", "12", "255"}},
        {" 1  2 3 ", ColorComponents{"1", "2", "3"}},
        {"200200000", std::nullopt},
        {"rot grün blau", std::nullopt},
        {"200 200", std::nullopt},
        {"200 200 000 1", std::nullopt},
        {"1000 0 0", std::nullopt},
        {"-1 0 0", std::nullopt},
        {"", std::nullopt},
    };
    // The table holds an umlaut, so the texts are decoded as UTF-8.
    for (const auto &t : texts)
        EXPECT_EQ(splitPresetColor(QString::fromUtf8(t.text)), t.components) << t.text;

    // Short components are padded to three digits but not limited: "999" stays, while colorValue
    // below cuts it to 255.
    EXPECT_EQ(PresetColor({"7", "200", "0"}), "007 200 000");
    EXPECT_EQ(PresetColor({"255", "038", "999"}), "255 038 999");
    // Red is the lowest byte, green the next, blue the third: green 255 gives 255 * 256 = 65280,
    // and (1, 2, 3) gives 1 + 512 + 196608 = 197121.
    EXPECT_EQ(colorValue(255, 0, 0), 255);
    EXPECT_EQ(colorValue(0, 255, 0), 65280);
    EXPECT_EQ(colorValue(1, 2, 3), 1 + 2 * 256 + 3 * 65536);
    // A component above 255 counts as 255.
    EXPECT_EQ(colorValue(999, 300, 256), colorValue(255, 255, 255));
}

// The presets on a store of their own, with everything they announce.
struct Presets {
    platform::MemorySettingsStore store;
    platform::ScriptedDialogs dialogs;
    // Declared after the store and the dialogs because it is built on both; members are created in
    // this order and destroyed in reverse.
    ColorPresets presets{store, dialogs};
    QStringList status;
    QStringList names; // what the name box was given
    // One entry per colorsChanged signal, holding the roles it named, so a test sees both how
    // often and for what colours were applied.
    std::vector<ColorRoleSet> applied;
    std::vector<std::array<int, 3>> sliders;
    int valueLists = 0;

    // Connected once presets exists, so signals sent from its own constructor are not recorded.
    // The lambdas keep this, which ties them to the address of the struct.
    Presets()
    {
        QObject::connect(&presets, &ColorPresets::statusShown, [this](const QString &t) { status << t; });
        QObject::connect(&presets, &ColorPresets::activePresetShown, [this](const QString &n) { names << n; });
        QObject::connect(&presets, &ColorPresets::colorsChanged,
                         [this](const PresetColors &, ColorRoleSet roles) { applied.push_back(roles); });
        QObject::connect(&presets, &ColorPresets::slidersSet,
                         [this](int r, int g, int b) { sliders.push_back({r, g, b}); });
        QObject::connect(&presets, &ColorPresets::colorValuesShown, [this] { ++valueLists; });
    }

    // Goes past the store's own writing, so it does not count in store.writes; tests can prepare
    // presets and still expect 0 writes afterwards.
    void name(int n, const QString &name) { store.values[{QStringLiteral("Preset%1").arg(n), "PresetName"}] = name; }
    void color(int n, const char *key, const QString &text)
    {
        store.values[{QStringLiteral("Preset%1").arg(n), key}] = text;
    }
    QString stored(const QString &section, const QString &key) const
    {
        return store.values.value({section, key}, "<none>");
    }
    int32_t value(ColorRole role) const { return presets.colors()[role]; }
};

TEST(ColorPresets, LoadingTakesStoredValuesFallbacksAndTheBuiltInPreset)
{
    const struct {
        const char *preset;
        std::function<void(Presets &)> stored;
        const char *name;
        const char *status;
        int32_t text, background;
    } cases[] = {
        {"0", [](Presets &) {}, "- Default Preset -",
         "Preset \"- Default Preset -\" (Preset0) wurde geladen", colorValue(200, 200, 0), colorValue(38, 38, 38)},
        {"3",
         [](Presets &p) {
             p.name(3, "Nacht");
             p.color(3, "Text", "010 020 030");
             p.color(3, "Background", "001 002 003");
         },
         "Nacht", "Preset \"Nacht\" (Preset3) wurde geladen", colorValue(10, 20, 30), colorValue(1, 2, 3)},
        // A deleted or never saved number: its name reads "-", its colours
        // are the fallbacks.
        {"5", [](Presets &) {}, "-", "Preset \"-\" (Preset5) wurde geladen", colorValue(0, 0, 0),
         colorValue(128, 128, 128)},
        {"4",
         [](Presets &p) {
             // Only the text colour is stored. The background takes the fallback 128 128 128, and
             // the status still reads as a normal load, since a missing value is not an error.
             p.name(4, "Halb");
             p.color(4, "Text", "100 100 100");
         },
         "Halb", "Preset \"Halb\" (Preset4) wurde geladen", colorValue(100, 100, 100), colorValue(128, 128, 128)},
        // Edited by hand: what can be read is taken, the rest falls back.
        {"6",
         [](Presets &p) {
             // Unlike a missing value, one that cannot be read is named in the status. "12 34 56"
             // is accepted without leading zeros, so the background is not drawn into the
             // fallback.
             p.name(6, "Bunt");
             p.color(6, "Text", "rot");
             p.color(6, "Background", "12 34 56");
         },
         "Bunt",
         "Fehler: Preset \"Bunt\" (Preset6) enthält ungültige Farbwerte (Text); dafür gelten Ersatzwerte.",
         colorValue(0, 0, 0), colorValue(12, 34, 56)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.preset);
        Presets p;
        c.stored(p);
        // A number no case loads, so a load that stored its own number as the active one would
        // show up in the last check.
        p.store.values[{"Settings", "ActivePreset"}] = "9";
        p.presets.LoadPreset(c.preset, "PlayerMainSetColorAll");
        EXPECT_EQ(p.presets.ActivePresetNumber, c.preset);
        EXPECT_EQ(p.presets.ActivePresetName, c.name);
        // Compares the whole list, so a name announced twice fails as well as a wrong one.
        EXPECT_EQ(p.names, QStringList{c.name});
        EXPECT_EQ(p.status, QStringList{c.status});
        EXPECT_EQ(p.value(ColorRole::Text), c.text);
        EXPECT_EQ(p.value(ColorRole::Background), c.background);
        // All nine roles applied at once, the sliders and the value list shown.
        EXPECT_EQ(p.applied, std::vector<ColorRoleSet>{kAllColorRoles});
        EXPECT_EQ(p.sliders.size(), 1u);
        EXPECT_EQ(p.valueLists, 1);
        EXPECT_TRUE(p.presets.applied());
        // Loading stores nothing: the next start applies the preset saved last.
        EXPECT_EQ(p.store.writes, 0);
        EXPECT_EQ(p.stored("Settings", "ActivePreset"), "9");
    }
}

TEST(ColorPresets, DeletingFreesTheNumberAndAppliesTheDefault)
{
    Presets p;
    p.name(1, "Eins");
    p.name(2, "Zwei");
    p.name(3, "Drei");
    p.color(3, "Text", "003 003 003");
    // The preset deleted below is both the one in use and the one stored for the next start; both
    // must go back to 0.
    p.store.values[{"Settings", "ActivePreset"}] = "2";
    p.presets.LoadPreset("2", "PlayerMainSetColorAll");
    p.presets.FillPresetList();
    EXPECT_EQ(p.presets.presetListItems, QStringList({"- Default Preset -", "Eins", "Zwei", "Drei"}));
    EXPECT_EQ(p.presets.selectedEntry, 2);

    // The scripted answer has to be waiting before deleteEntry asks.
    p.dialogs.answers.push_back(platform::MessageAnswer::Yes);
    p.presets.deleteEntry(2);
    ASSERT_EQ(p.dialogs.messages.size(), 1u);
    EXPECT_EQ(p.dialogs.messages[0].text, "Möchten Sie das Preset \"Zwei\" wirklich löschen?");
    EXPECT_EQ(p.dialogs.messages[0].title, "Achtung!");
    EXPECT_EQ(p.dialogs.messages[0].buttons, platform::MessageButtons::YesNoCancel);
    EXPECT_EQ(p.dialogs.messages[0].defaultButton, platform::MessageAnswer::Cancel);
    EXPECT_EQ(p.stored("Preset2", "PresetName"), "<none>");
    EXPECT_EQ(p.presets.presetListItems, QStringList({"- Default Preset -", "Eins", "Drei"}));
    // These entries carry the preset number, which the row no longer gives: after the deletion row
    // 2 holds preset 3.
    EXPECT_EQ(p.presets.PresetListEntries, QStringList({"0. - Default Preset -", "1. Eins", "3. Drei"}));
    EXPECT_EQ(p.presets.ActivePresetName, "- Default Preset -");
    EXPECT_EQ(p.presets.ActivePresetNumber, "0");
    EXPECT_EQ(p.value(ColorRole::Text), colorValue(200, 200, 0));
    // The stored active preset was the deleted one: the next start loads the
    // default instead of stand-in colours.
    EXPECT_EQ(p.stored("Settings", "ActivePreset"), "0");

    // The argument is a row of the list, not a preset number, so 2 loads Preset3 here.
    p.presets.loadEntry(2, "LoadPresetClick");
    EXPECT_EQ(p.status.last(), "Preset \"Drei\" (Preset3) wurde geladen");
    EXPECT_EQ(p.value(ColorRole::Text), colorValue(3, 3, 3));

    // The freed number is the next one Save As takes, listed in its place.
    ASSERT_TRUE(p.presets.saveAs("Neu"));
    EXPECT_EQ(p.stored("Preset2", "PresetName"), "Neu");
    // Save As stores the colours in use, and those came from Preset3 just before.
    EXPECT_EQ(p.stored("Preset2", "Text"), "003 003 003");
    EXPECT_EQ(p.stored("Settings", "ActivePreset"), "2");
    EXPECT_EQ(p.presets.presetListItems, QStringList({"- Default Preset -", "Eins", "Neu", "Drei"}));
    EXPECT_EQ(p.presets.selectedEntry, 2);
}

TEST(ColorPresets, LoadAndDeleteThatDoNothing)
{
    const struct {
        const char *what;
        std::function<void(ColorPresets &)> act;
        // Left empty where no question may be asked; the message is then a plain notice.
        std::optional<platform::MessageAnswer> answer;
        const char *message;
    } cases[] = {
        {"delete the default", [](ColorPresets &c) { c.deleteEntry(0); }, std::nullopt,
         "Das Default Preset kann nicht gelöscht werden!"},
        {"delete, nothing selected", [](ColorPresets &c) { c.deleteEntry(-1); }, std::nullopt,
         "Bitte wählen Sie zuerst ein Preset aus der Liste aus!"},
        {"delete, answered no", [](ColorPresets &c) { c.deleteEntry(1); }, platform::MessageAnswer::No,
         "Möchten Sie das Preset \"Eins\" wirklich löschen?"},
        {"delete, cancelled", [](ColorPresets &c) { c.deleteEntry(1); }, platform::MessageAnswer::Cancel,
         "Möchten Sie das Preset \"Eins\" wirklich löschen?"},
        {"load, nothing selected", [](ColorPresets &c) { c.loadEntry(-1, "LoadPresetClick"); }, std::nullopt,
         "Bitte wählen Sie zuerst ein Preset aus der Liste aus!"},
        {"load past the list", [](ColorPresets &c) { c.loadEntry(2, "ListDblClick"); }, std::nullopt,
         "Bitte wählen Sie zuerst ein Preset aus der Liste aus!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Presets p;
        p.name(1, "Eins");
        // The list gets two rows, the default at 0 and "Eins" at 1, so row 2 in the last case is
        // the first one past its end.
        p.presets.FillPresetList();
        if (c.answer)
            p.dialogs.answers.push_back(*c.answer);
        c.act(p.presets);
        // Exactly one message per case; a notice followed by a question would fail.
        EXPECT_EQ(p.dialogs.messageTexts(), QStringList{c.message});
        EXPECT_EQ(p.stored("Preset1", "PresetName"), "Eins");
        EXPECT_EQ(p.store.writes, 0);
        EXPECT_TRUE(p.status.isEmpty());
        EXPECT_TRUE(p.applied.empty());
    }
}

TEST(ColorPresets, ASliderEditsOneRoleAndIsSavedAsThreeDigits)
{
    Presets p;
    p.presets.LoadPreset("0", "PlayerMainSetColorAll");
    // Drops the entry of the load, so what follows is the slider's doing alone.
    p.applied.clear();
    p.presets.ColorChangeValue("Text", Component::Red, 7);
    EXPECT_EQ(p.applied, std::vector<ColorRoleSet>{roleBit(ColorRole::Text)});
    // Green and blue keep the 200 and 000 of the default preset; only red is replaced.
    EXPECT_EQ(p.value(ColorRole::Text), colorValue(7, 200, 0));
    const QStringList lines = p.presets.colorValueLines();
    // Nine roles with three components each make 27 lines, and an empty line between neighbouring
    // roles adds 8.
    ASSERT_EQ(lines.size(), 27 + 8);
    // The edited component is listed as the plain number 7, while loaded ones keep their stored
    // digits, as in 000 and 038. The padding to 007 shows in the stored text below.
    EXPECT_EQ(lines.mid(0, 5), QStringList({"TextRed = 7", "TextGreen = 200", "TextBlue = 000", "",
                                            "BackgroundRed = 038"}));
    EXPECT_EQ(lines.last(), "DisplayBackgroundBlue = 000");
    // One from the load and one from the slider.
    EXPECT_EQ(p.valueLists, 2);

    ASSERT_TRUE(p.presets.saveAs("Mein"));
    EXPECT_EQ(p.stored("Preset1", "PresetName"), "Mein");
    EXPECT_EQ(p.stored("Preset1", "Text"), "007 200 000");
    // Roles that were not edited are saved too, here with the colour of the default preset.
    EXPECT_EQ(p.stored("Preset1", "DisplayTextDark"), "000 064 000");
    EXPECT_EQ(p.stored("Settings", "ActivePreset"), "1");
    EXPECT_EQ(p.status.last(), "Preset \"Mein\" wurde auf Preset1 gespeichert");
    EXPECT_EQ(p.names.last(), "Mein");
    // One write: the preset is stored whole or not at all.
    EXPECT_EQ(p.store.writes, 1);

    // The role is given by its German name, while the store keeps it under the key "Background".
    p.presets.ColorChangeValue("Hintergrund", Component::Blue, 255);
    p.presets.saveActive("Mein");
    EXPECT_EQ(p.stored("Preset1", "Background"), "038 038 255");
    // saveActive writes over the preset in use and takes no new number, so the list still has one
    // saved entry.
    EXPECT_EQ(p.presets.ActivePresetNumber, "1");
    EXPECT_EQ(p.presets.presetListItems, QStringList({"- Default Preset -", "Mein"}));
}

TEST(ColorPresets, SavingThatWouldLoseAPresetIsRefused)
{
    const auto nothing = [](Presets &) {};
    const struct {
        const char *what;
        std::function<void(Presets &)> before; // the presets as the user has them
        std::function<void(Presets &)> act;
        const char *message;
    } cases[] = {
        {"Save As without a name", nothing, [](Presets &p) { p.presets.saveAs(""); },
         "Bitte geben Sie einen Presetnamen ein!"},
        {"Save As with all 99 in use",
         [](Presets &p) {
             // Fills 1 to 99, every number Save As could give out.
             for (int n = 1; n <= 99; ++n)
                 p.name(n, QStringLiteral("P%1").arg(n));
         },
         [](Presets &p) { p.presets.saveAs("Hundert"); },
         "Es sind bereits 99 Presets gespeichert! Bitte löschen Sie zuerst ein Preset."},
        {"save the default", nothing, [](Presets &p) { p.presets.saveActive("- Default Preset -"); },
         "Dieses Preset kann nicht überschrieben werden! Bitte verwenden Sie \"Preset speichern unter...\"."},
        {"save a number no list shows", [](Presets &p) { p.presets.LoadPreset("07", "LoadPresetClick"); },
         [](Presets &p) { p.presets.saveActive("-"); },
         "Dieses Preset kann nicht überschrieben werden! Bitte verwenden Sie \"Preset speichern unter...\"."},
        {"save with an empty name box",
         [](Presets &p) {
             // Preset 1 is in use, so a save would go over it. An empty name would also make its
             // number count as free, and a later Save As could take it.
             p.name(1, "Eins");
             p.color(1, "Background", "001 002 003");
             p.presets.LoadPreset("1", "LoadPresetClick");
         },
         [](Presets &p) { p.presets.saveActive(""); },
         "Das Preset hat keinen Namen! Bitte verwenden Sie \"Preset speichern unter...\"."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Presets p;
        c.before(p);
        // Copied after the preparation, so that only what act does counts as a change.
        const auto before = p.store.values;
        c.act(p);
        EXPECT_EQ(p.dialogs.messageTexts(), QStringList{c.message});
        EXPECT_EQ(p.store.writes, 0);
        // Not a value of the store changed, and none went missing.
        QStringList changed;
        // Walks the copy, which finds changed and missing keys; added ones are caught by comparing
        // the sizes below.
        for (auto it = before.begin(); it != before.end(); ++it)
            if (p.store.values.value(it.key(), "<gone>") != it.value())
                changed << it.key().first + "/" + it.key().second;
        EXPECT_TRUE(changed.isEmpty()) << changed.join(", ").toStdString();
        EXPECT_EQ(p.store.values.size(), before.size());
        EXPECT_EQ(p.stored("Settings", "ActivePreset"), "<none>");
    }
}

TEST(ColorPresets, AStoreThatCannotBeWrittenIsNotReportedAsSaved)
{
    Presets p;
    p.name(1, "Eins");
    // Loaded before the writes start to fail, so this name is the one entry that names should hold
    // at the end.
    p.presets.LoadPreset("1", "LoadPresetClick");
    p.store.failWrites = true;
    EXPECT_FALSE(p.presets.saveAs("Zwei"));
    EXPECT_EQ(p.status.last(), "Fehler: Das Preset \"Zwei\" konnte nicht gespeichert werden!");
    p.presets.saveActive("Eins");
    EXPECT_EQ(p.status.last(), "Fehler: Das Preset \"Eins\" konnte nicht gespeichert werden!");
    // deleteEntry(1) needs a filled list, or it would stop at the notice that nothing is selected.
    p.presets.FillPresetList();
    p.dialogs.answers.push_back(platform::MessageAnswer::Yes);
    p.presets.deleteEntry(1);
    EXPECT_EQ(p.status.last(), "Fehler: Das Preset \"Eins\" konnte nicht gelöscht werden!");
    // A deletion that failed must not switch to the default: the preset still exists and stays in
    // use.
    EXPECT_EQ(p.presets.ActivePresetNumber, "1");
    EXPECT_EQ(p.names, QStringList{"Eins"});
}

TEST(ColorPresets, SaveAsTakesTheLowestFreeNumberAndAnEmptyNameIsFree)
{
    Presets p;
    for (int n = 1; n <= 99; ++n)
        if (n != 50)
            p.name(n, QStringLiteral("P%1").arg(n));
    // Replaces the name set in the loop. Number 50 has no name at all and 17 an empty one; both
    // count as free, and the lower goes first.
    p.name(17, "");
    ASSERT_TRUE(p.presets.saveAs("Siebzehn"));
    EXPECT_EQ(p.stored("Preset17", "PresetName"), "Siebzehn");
    // With 1 to 16 all in use the row equals the number. The same holds for 50 once 17 is taken
    // again.
    EXPECT_EQ(p.presets.presetListItems.value(17), "Siebzehn");
    ASSERT_TRUE(p.presets.saveAs("Fünfzig"));
    EXPECT_EQ(p.stored("Preset50", "PresetName"), "Fünfzig");
    // Listed at the place of its number, not at the end.
    EXPECT_EQ(p.presets.presetListItems.value(50), "Fünfzig");
    // The default preset and all 99 numbers.
    EXPECT_EQ(p.presets.presetListItems.size(), 100);
}

TEST(ColorPresets, ARoleTextThatNamesNoRole)
{
    Presets p;
    p.presets.ColorChangeValue("Farbe", Component::Red, 9);
    EXPECT_EQ(p.dialogs.messageTexts(), QStringList{"Mist programmiert in Funktion ColorChangeValue..."});
    EXPECT_TRUE(p.applied.empty());
    // The value list is shown again even though the role was unknown and no colour was applied.
    EXPECT_EQ(p.valueLists, 1);
    // Role texts are compared with their case: "Text" is a role, "text" is not.
    p.presets.ActualizeSliders("text");
    EXPECT_EQ(p.dialogs.messageTexts().last(), "Mist programmiert in Funktion ActualizeSliders...");
    EXPECT_TRUE(p.sliders.empty());

    // No preset was loaded in this test, so the sliders show the colours the object starts with.
    p.presets.ActualizeSliders("Feld Hintergrund");
    EXPECT_EQ(p.sliders, (std::vector<std::array<int, 3>>{{106, 125, 192}}));
}

TEST(ColorPresets, ASavedPresetComesBackAfterARestart)
{
    test::TempDir dir;
    const QString file = dir.file("KivaMP3Player.ini");
    // Declared outside the block because it has to outlive the first object for the comparison at
    // the end.
    PresetColors saved;
    {
        // The block ends the first store and its presets before the file is opened again, so the
        // second object knows just what reached the file.
        platform::IniSettingsStore store(file);
        platform::ScriptedDialogs dialogs;
        ColorPresets presets(store, dialogs);
        presets.LoadPreset(store.get(keys::ActivePreset), "PlayerMainSetColorAll");
        presets.ColorChangeValue("Hintergrund", Component::Red, 250);
        presets.ColorChangeValue("Display Hintergrund", Component::Blue, 90);
        ASSERT_TRUE(presets.saveAs("Abend"));
        saved = presets.colors();
    }
    platform::IniSettingsStore store(file);
    platform::ScriptedDialogs dialogs;
    ColorPresets presets(store, dialogs);
    // The number to load comes from the file, where saveAs put it; no test code passes it on.
    presets.LoadPreset(store.get(keys::ActivePreset), "PlayerMainSetColorAll");
    EXPECT_EQ(presets.ActivePresetName, "Abend");
    EXPECT_EQ(presets.colors(), saved);
    // A fixed value beside the comparison: red 250 was edited, and 38 and 38 are left from the
    // default preset.
    EXPECT_EQ(presets.colors()[ColorRole::Background], colorValue(250, 38, 38));
}

} // namespace
