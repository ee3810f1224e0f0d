/*
 * Checks the settings window as a user meets it: what it shows for given stored values, what its
 * buttons do, and what it stores and hands to the rest of the program. A fixture joins the window
 * to a recording in-memory store, scripted dialogs and a session whose signals are noted as text
 * lines. A typical test fills the store, opens the window, works its controls, then compares
 * widgets, recorded writes and recorded calls. Closing only posts a deletion, so pending deletions
 * must be run before a test asks whether the window is gone.
 */
#include "BlockedFolder.h"
#include "EnvScope.h"
#include "TempDir.h"
#include "appearance/ColorPresets.h"
#include "appearance/KivaMP3Settings.h"
#include "appearance/KivaMp3Tree.h"
#include "platform/SettingsStore.h"
#include "platform/doubles/MemorySettingsStore.h"
#include "platform/doubles/ScriptedDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace kiva;

namespace {

// Compared as a whole string, so a change to this status text in the window has to be made here as
// well.
const QString kFirstOpening =
    QStringLiteral("Einstellungen werden zu ersten Mal aufgerufen. Es werden Default Werte vorgeschlagen!");

// Keeps the values in memory and records every write in order.
class RecordingStore final : public platform::SettingsStore {
public:
    // Holds the stored values. Tests fill and read it directly, which leaves no trace in writes.
    platform::MemorySettingsStore memory;
    QStringList writes; // "section/key=text"

    QString get(const QString &section, const QString &key, const QString &defaultText) const override
    {
        return memory.get(section, key, defaultText);
    }
    bool save(const QString &section, const QString &key, const QString &text) override
    {
        // Noted before the memory store answers, so an attempt that fails is listed too.
        writes << section + "/" + key + "=" + text;
        return memory.save(section, key, text);
    }
    bool saveAll(const QList<platform::SettingsValue> &values) override
    {
        // Uses the same form as a single save, so tests compare keys and their order without
        // depending on which of the two calls the window made.
        for (const platform::SettingsValue &v : values)
            writes << v.section + "/" + v.key + "=" + v.text;
        return memory.saveAll(values);
    }
    bool deleteSection(const QString &section) override
    {
        writes << "delete " + section;
        return memory.deleteSection(section);
    }
};

class SettingsWindowTest : public ::testing::Test {
protected:
    // Must stay the first member: configHome is initialised from its path, and since members are
    // destroyed in reverse order the folder outlives everything that uses it.
    test::TempDir dir;
    RecordingStore store;
    platform::ScriptedDialogs dialogs;
    QStringList calls; // what reached the main window, in order
    // Turns null by itself once the window is deleted. Tests read this as proof that a close went
    // through, and deleting it again then does nothing.
    QPointer<KivaMP3Settings> window;

    ~SettingsWindowTest() override
    {
        // The window was built on the store, dialogs, session and presets, so it has to go here,
        // before those members are destroyed.
        delete window.data();
    }

    // Goes past save(), so preparing a test leaves writes empty and any entry found later comes
    // from the window or the presets.
    void set(const QString &key, const QString &value) { store.memory.values[{"Settings", key}] = value; }

    SettingsSession session;
    // Takes the store and the dialogs, so it must stay declared after them. It belongs to the
    // fixture and not to a window, which is why loaded colours and the active preset survive
    // closing and reopening.
    ColorPresets presets{store, dialogs};

    // What the window hands over, recorded as it arrives.
    void listen(SettingsSession &to)
    {
        // Connected without a context object, so the connection lasts as long as the session. The
        // fixture's own session is declared after calls and therefore destroyed before it.
        QObject::connect(&to, &SettingsSession::backgroundImageChosen,
                         [this](const QString &p) { calls << "LoadBGImage " + p; });
        QObject::connect(&to, &SettingsSession::saved, [this](const SavedSettings &v) {
            // The three strings go in through one arg() call, so a "%2" inside the player path is
            // not mistaken for the marker of the picture.
            calls << QString("Saved %1 | %2 | %3 | %4 %5 %6")
                         .arg(v.playerPath, v.backgroundImage, v.musicDirectories)
                         .arg(v.schedule.UpdateMode)
                         .arg(v.schedule.UpdateInterval)
                         .arg(v.schedule.UpdateIntervalRemind);
        });
    }

    SettingsWindowTest() { listen(session); }

    bool handedOver() const
    {
        // Looks only for "Saved " lines, because choosing a picture also adds to calls without any
        // settings being handed over.
        for (const QString &c : calls)
            if (c.startsWith("Saved "))
                return true;
        return false;
    }

    // Replaces the current window, so the fixture holds at most one at a time. The returned
    // reference dies with that window: after another open(), or after a close followed by
    // settle(), only the QPointer may still be asked.
    KivaMP3Settings &open(SettingsSession &with, platform::SettingsStore &from)
    {
        delete window.data();
        window = new KivaMP3Settings(from, dialogs, with, presets);
        window->present();
        return *window;
    }
    KivaMP3Settings &open(SettingsSession &with) { return open(with, store); }
    KivaMP3Settings &open() { return open(session, store); }

    // Runs the deletions that closing a window leaves behind.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // A home of the test's own, without a list of the user's folders: the
    // music folder proposed is the plain one below it.
    test::EnvScope home{"HOME", "/home/hanna"};
    test::EnvScope configHome{"XDG_CONFIG_HOME", QFile::encodeName(dir.path())};

    // A configured user whose player and picture exist.
    QString player, picture;
    // Leaves the update, loudness and preset values unset, so a test that needs them sets them
    // itself and the others see the defaults.
    void configured()
    {
        player = dir.write("bin/player", "#!/bin/sh\n");
        picture = dir.file("bild.png");
        // A real 4 x 3 picture, because saving refuses one that cannot be decoded.
        QImage small(4, 3, QImage::Format_RGB32);
        small.fill(Qt::darkBlue);
        small.save(picture);
        set("WinampPath", player);
        set("BGImagePath", picture);
        set("UserMP3Directory", "/musik/a\r\n/musik/b");
    }
};

// With nothing stored, the window proposes a player and a music folder, selects update mode 3 and
// shows "Fehler" in both interval boxes, as there is no stored number to match an entry.
TEST_F(SettingsWindowTest, FirstOpeningOnAFreshStoreProposesDefaults)
{
    KivaMP3Settings &w = open();
    EXPECT_EQ(w.objectName(), "KivaMP3Settings");
    EXPECT_EQ(w.windowTitle(), "Kiva MP3 Player! - Einstellungen");
    EXPECT_TRUE(w.isWindow());
    EXPECT_EQ(w.windowModality(), Qt::NonModal);
    EXPECT_EQ(w.FWinampPath->text(), "/usr/bin/mpv");
    EXPECT_EQ(w.FUserMP3Directory->toPlainText(), "/home/hanna/Music");
    EXPECT_EQ(w.FBGImagePath->text(), "");
    EXPECT_EQ(w.FStatus->text(), kFirstOpening);
    EXPECT_EQ(w.FUpdateInterval->currentText(), "Fehler");
    EXPECT_EQ(w.FUpdateIntervalRemind->currentText(), "Fehler");
    EXPECT_FALSE(w.RUpdateMode[1]->isChecked());
    EXPECT_FALSE(w.RUpdateMode[2]->isChecked());
    EXPECT_TRUE(w.RUpdateMode[3]->isChecked());
    EXPECT_EQ(w.FLastUpdateCheck->text(), "---");
    EXPECT_EQ(w.FLastUpdateCheckStatus->text(), "---");
    EXPECT_EQ(w.FNextUpdateCheck->text(), "---");
    EXPECT_EQ(w.FPresetList->count(), 1);
    EXPECT_EQ(w.FPresetList->currentRow(), 0);
    // The proposals are only displayed. Opening alone must not turn them into stored settings or
    // announce anything.
    EXPECT_TRUE(store.writes.isEmpty());
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(SettingsWindowTest, EitherMissingPathCountsAsAFirstOpening)
{
    set("WinampPath", "/opt/player");
    EXPECT_EQ(open().FStatus->text(), kFirstOpening);
    EXPECT_EQ(window->FWinampPath->text(), "/opt/player");

    // Starts over, so that now only the music folder is stored and the player is the missing half.
    store.memory.values.clear();
    set("UserMP3Directory", "/musik");
    EXPECT_EQ(open().FStatus->text(), kFirstOpening);
    EXPECT_EQ(window->FUserMP3Directory->toPlainText(), "/musik");
    EXPECT_EQ(window->FWinampPath->text(), "/usr/bin/mpv");

    set("WinampPath", "/opt/player");
    // The folder from the step above is still stored, so both paths are present and the
    // first-opening text must be gone.
    EXPECT_EQ(open().FStatus->text(), "");
}

// The stored status quotes the update server; it is shown as written.
TEST_F(SettingsWindowTest, StoredUpdateStatusIsNotMarkup)
{
    configured();
    const QString status = "Neue Player Version (<b>0.153</b><br><img src=x>) verfügbar";
    set("LastUpdateCheckStatus", status);
    KivaMP3Settings &w = open();
    // QLabel::text() returns the source string whichever way it is drawn, so this check would pass
    // for rendered markup too. The size comparison below is what tells the two apart.
    EXPECT_EQ(w.FLastUpdateCheckStatus->text(), status);
    // As wide as the same text shown plain: markup would have been dropped.
    QLabel plain;
    plain.setTextFormat(Qt::PlainText);
    // The size hint depends on the font, so both labels need the same one for a fair comparison.
    plain.setFont(w.FLastUpdateCheckStatus->font());
    plain.setText(status);
    EXPECT_EQ(w.FLastUpdateCheckStatus->sizeHint(), plain.sizeHint());
}

TEST_F(SettingsWindowTest, ShowsTheStoredSettings)
{
    configured();
    set("UpdateMode", "1");
    set("UpdateInterval", "60");
    set("UpdateIntervalRemind", "14");
    set("LastUpdateCheck", "27.11.2004 14:35:12");
    set("LastUpdateCheckStatus", "Keine neue Version");
    set("NextUpdateCheck", "28.11.2004");
    set("ActivePreset", "2");
    store.memory.values[{"Preset2", "PresetName"}] = "Nacht";
    // As the start-up does.
    presets.LoadPreset("2", "PlayerMainSetColorAll");

    KivaMP3Settings &w = open();
    EXPECT_EQ(w.FWinampPath->text(), player);
    EXPECT_EQ(w.FBGImagePath->text(), picture);
    // The stored "\r\n" counts as one line break, which gives two blocks. Reading the text back
    // must restore "\r\n", not a bare "\n".
    EXPECT_EQ(w.FUserMP3Directory->document()->blockCount(), 2);
    EXPECT_EQ(w.userMP3DirectoryText(), "/musik/a\r\n/musik/b");
    EXPECT_EQ(w.FStatus->text(), "");
    EXPECT_TRUE(w.RUpdateMode[1]->isChecked());
    // The first interval counts minutes and the second days, so 60 shows as one hour and 14 as two
    // weeks.
    EXPECT_EQ(w.FUpdateInterval->currentText(), "1 Stunde");
    EXPECT_EQ(w.FUpdateIntervalRemind->currentText(), "2 Wochen");
    // The stored value is split at its space into date and time. A value without a time, like the
    // next check below, ends up whole behind the slash.
    EXPECT_EQ(w.FLastUpdateCheck->text(), "27.11.2004  / 14:35:12 Uhr");
    EXPECT_EQ(w.FLastUpdateCheckStatus->text(), "Keine neue Version");
    EXPECT_EQ(w.FNextUpdateCheck->text(), " / 28.11.2004 Uhr");
    EXPECT_EQ(w.UpdateMode, 1);
    EXPECT_EQ(w.UpdateInterval, 60);
    EXPECT_EQ(w.UpdateIntervalRemind, 14);
    EXPECT_EQ(w.FActivePreset->text(), "Nacht");
    EXPECT_EQ(w.FPresetList->currentItem()->text(), "Nacht");
    // Loading the preset and showing all these values must not write anything back.
    EXPECT_TRUE(store.writes.isEmpty());
}

TEST_F(SettingsWindowTest, StoredUpdateValuesWithoutTextOrNumber)
{
    // The first row holds numbers that have no entry in the boxes, the second has texts that are
    // not numbers. Both boxes then show "Fehler", while a mode outside 1 to 3 falls back to option
    // 3.
    const struct {
        const char *mode, *interval, *remind;
        int option;
    } cases[] = {
        {"2", "7", "3", 2},
        {"4", "abc", "", 3},
        {"300", "70000", "1.5e3", 3}, // out of range for the reader's type
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        set("UpdateMode", c.mode);
        set("UpdateInterval", c.interval);
        set("UpdateIntervalRemind", c.remind);
        KivaMP3Settings &w = open();
        // The options count from 1, so the expected number serves directly as the index.
        EXPECT_TRUE(w.RUpdateMode[size_t(c.option)]->isChecked());
        EXPECT_EQ(w.FUpdateInterval->currentText(), "Fehler");
        EXPECT_EQ(w.FUpdateIntervalRemind->currentText(), "Fehler");
    }
}

TEST_F(SettingsWindowTest, ControlsCarryTheirNamesAndCaptions)
{
    KivaMP3Settings &w = open();
    // text() returns captions with their markers: a single & picks the shortcut letter and && is
    // drawn as one &, so both appear in the expected strings.
    const std::pair<const char *, const char *> buttons[] = {
        {"BSaveAndClose", "&Speichern && Schliessen"},
        {"BCancel", "&Abbrechen"},
        {"BBrowseWinamp", "Durchsuchen..."},
        {"BBrowseBGImage", "Durchsuchen..."},
        {"BAddDir", "hinzufügen..."},
        {"BDelDir", "entfernen..."},
        {"BResetPreset", "Preset zurücksetzen"},
        {"BPresetLoad", "Preset laden"},
        {"BPresetSave", "Preset speichern"},
        {"BPresetSaveAs", "Preset speichern unter..."},
        {"BPresetDelete", "Preset löschen"},
        {"RUpdateMode(1)",
         "Automatisches Prüfen auf neue Version, wenn online (max. eine erfolgreiche Prüfung täglich)"},
        {"RUpdateMode(2)", "Aufforderung zum Update alle"},
        {"RUpdateMode(3)", "keine Auforderung zum Update"},
        {"LinkSliders", "Link Sliders"},
        {"FSpaceSkin", "Space Skin"},
        {"chkTelnetOn", "Enable Telnet Control"},
    };
    for (const auto &[name, caption] : buttons) {
        SCOPED_TRACE(name);
        auto *b = w.findChild<QAbstractButton *>(QString::fromUtf8(name));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text(), QString::fromUtf8(caption));
    }
    const std::pair<const char *, const char *> labels[] = {
        {"Label1", "Vollständiger Pfad zu \"Winamp.exe\":"},
        {"Label12", "Player Hintergrundbild:"},
        {"Label14", "(Optimale Größe 680 x 536 Pixel)"},
        {"Label2", "Standard MP3 Verzeichnisse:"},
        {"Label16", "(mehrere Pfade in Zeilen trennen)"},
        {"Label11", "Update Verhalten:"},
        {"Label13", "Automatischer Verbindungsversuch alle"},
        {"Label3", "Letzte erfolgreiche Überprüfung auf neue Version:"},
        {"Label15", "Letzter Status:"},
        {"Label4", "Nächste geplante Überprüfung auf neue Version:"},
        // The values of the role in the colour-type box, "Text".
        {"LRed", "200"},
        {"LGreen", "200"},
        {"LBlue", "0"},
    };
    for (const auto &[name, caption] : labels) {
        SCOPED_TRACE(name);
        auto *l = w.findChild<QLabel *>(QString::fromUtf8(name));
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->text(), QString::fromUtf8(caption));
    }
    // These labels are searched for by caption among all labels, so the check does not depend on
    // their object names.
    for (const char *caption : {"Einstellungen für:", "Rot:", "Grün:", "Blau:", "Aktives Preset:",
                                "Vorhandene Presets:"}) {
        SCOPED_TRACE(caption);
        bool found = false;
        for (const QLabel *l : w.findChildren<QLabel *>())
            found = found || l->text() == QString::fromUtf8(caption);
        EXPECT_TRUE(found);
    }
    for (const char *name : {"tbOptions", "FStatus", "FTest", "FWinampPath", "FBGImagePath", "FUserMP3Directory",
                             "LColorType", "SliderRed", "SliderGreen", "SliderBlue", "FPresetList",
                             "FActivePreset", "FPresetSaveAs", "FUpdateInterval", "FUpdateIntervalRemind",
                             "FLastUpdateCheck", "FLastUpdateCheckStatus", "FNextUpdateCheck"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(w.findChild<QWidget *>(QString::fromUtf8(name)), nullptr);
    }

    ASSERT_EQ(w.tbOptions->count(), 3);
    EXPECT_EQ(w.tbOptions->tabText(0), " General Settings");
    EXPECT_EQ(w.tbOptions->tabText(1), "&Programm Oberfläche");
    EXPECT_EQ(w.tbOptions->tabText(2), "Update Options");
    EXPECT_EQ(w.FUpdateInterval->count(), 12);
    EXPECT_EQ(w.FUpdateIntervalRemind->count(), 9);
    EXPECT_TRUE(w.FUpdateInterval->isEditable());
    EXPECT_TRUE(w.FUpdateIntervalRemind->isEditable());
    // isVisible() is true only if every parent is shown as well, so a control on a tab page that
    // is not in front also counts as not visible.
    EXPECT_FALSE(w.chkTelnetOn->isVisible());
    EXPECT_FALSE(w.FTest->isVisible());
    EXPECT_TRUE(w.FStatus->isVisible());
}

// The player is checked before the picture: the row where both are missing expects only the
// player's message. A folder does not pass as a file, and an empty player path is refused like a
// missing one.
TEST_F(SettingsWindowTest, SaveIsRefusedForAMissingFile)
{
    const QString folder = dir.path();
    const QString existing = dir.write("bin/player", "x");
    const struct {
        QString player, picture, message;
    } cases[] = {
        {dir.file("fehlt"), "", "Winamp.exe konnte nicht gefunden werden!!!"},
        {"", "", "Winamp.exe konnte nicht gefunden werden!!!"},
        {folder, "", "Winamp.exe konnte nicht gefunden werden!!!"},
        {dir.file("fehlt"), dir.file("auch-fehlt.png"), "Winamp.exe konnte nicht gefunden werden!!!"},
        {existing, dir.file("fehlt.png"), "Hintergrundbild konnte nicht gefunden werden!"},
        {existing, folder, "Hintergrundbild konnte nicht gefunden werden!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(qPrintable(c.player + " | " + c.picture));
        // The dialogs live as long as the fixture, so the message of the previous row has to go
        // before exactly one is expected.
        dialogs.messages.clear();
        KivaMP3Settings &w = open();
        w.FWinampPath->setText(c.player);
        w.FBGImagePath->setText(c.picture);
        w.BSaveAndClose->click();
        // Had the window closed by mistake, its posted deletion would run here and the pointer
        // check below would fail.
        settle();
        ASSERT_EQ(dialogs.messageTexts(), QStringList{c.message});
        EXPECT_EQ(dialogs.messages[0].buttons, platform::MessageButtons::Ok);
        EXPECT_EQ(dialogs.messages[0].title, "KivaMP3Player");
        EXPECT_TRUE(store.writes.isEmpty());
        EXPECT_TRUE(calls.isEmpty());
        ASSERT_TRUE(window);
        EXPECT_TRUE(window->isVisible());
    }
}

// A PNG file that claims a picture of width x height pixels, without them.
QByteArray pngHeader(uint32_t width, uint32_t height)
{
    // The CRC-32 that PNG asks for, taken bit by bit. The term 0u - (crc & 1u) is all ones when
    // the lowest bit is set and zero otherwise, so the constant is mixed in only for a set bit.
    // Without valid checksums a reader could reject the file before it gets to the claimed size.
    const auto crc32 = [](const QByteArray &bytes) {
        uint32_t crc = 0xffffffffu;
        for (char byte : bytes) {
            crc ^= uint8_t(byte);
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    };
    // PNG numbers are stored with the highest byte first: 40000 is 0x9c40 and becomes 00 00 9c 40.
    const auto big = [](uint32_t v) {
        QByteArray b(4, '\0');
        for (int i = 0; i < 4; ++i)
            b[i] = char((v >> (24 - 8 * i)) & 0xff);
        return b;
    };
    // A chunk is length, type, data and checksum. The length counts the data alone, while the
    // checksum covers type and data.
    const auto chunk = [&](const QByteArray &type, const QByteArray &data) {
        return big(uint32_t(data.size())) + type + data + big(crc32(type + data));
    };
    // 8 bits, RGB, no interlace.
    const QByteArray header = big(width) + big(height) + QByteArray("\x08\x02\x00\x00\x00", 5);
    // The IDAT chunk is empty, so the size can be read but decoding finds no pixels. The file has
    // 8 + 25 + 12 + 12 = 57 bytes whatever size it claims, so even the 40000 x 40000 case costs
    // nothing to write.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", {}) + chunk("IEND", {});
}

// A picture that would not show is refused with the reason, in the window,
// which stays open; nothing is stored or handed over.
TEST_F(SettingsWindowTest, SaveIsRefusedForAPictureThatCannotShow)
{
    // Supplies a player that exists. Otherwise the save would stop at the player and never look at
    // the picture.
    configured();
    const struct {
        const char *name;
        QString picture;
        QString reason;
    } cases[] = {
        {"text under a picture's name", dir.write("text.png", "not really a picture"),
         "kein Bild, das das Programm lesen kann"},
        {"a picture cut off", dir.write("halb.png", pngHeader(4, 3)), "Die Bilddaten sind beschädigt"},
        {"no picture at all", dir.write("text.xyz", "plain words"), "kein Bild, das das Programm lesen kann"},
        {"too large to decode", dir.write("riesig.png", pngHeader(40000, 40000)), "zu groß (40000 x 40000 Pixel)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.messages.clear();
        store.writes.clear();
        KivaMP3Settings &w = open();
        w.FBGImagePath->setText(c.picture);
        w.BSaveAndClose->click();
        settle();
        ASSERT_TRUE(window);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(w.FStatus->text().startsWith("Hintergrundbild kann nicht angezeigt werden: "))
            << w.FStatus->text().toStdString();
        EXPECT_TRUE(w.FStatus->text().contains(c.reason)) << w.FStatus->text().toStdString();
        // The box repeats the status line word for word, so the reason appears in both places.
        EXPECT_EQ(dialogs.messageTexts(), QStringList{w.FStatus->text()});
        EXPECT_TRUE(store.writes.isEmpty());
        // Asks for "Saved " lines rather than an empty list, because the browse clicks of earlier
        // rows can leave picture lines in calls.
        EXPECT_FALSE(handedOver());

        // Chosen with the browse button, the window says the same at once.
        w.FStatus->clear();
        // The status was emptied just before, so the reason found below comes from browsing and is
        // not left over from the refused save.
        dialogs.files = {c.picture};
        w.BBrowseBGImage->click();
        EXPECT_TRUE(w.FStatus->text().contains(c.reason)) << w.FStatus->text().toStdString();
    }
    // A picture that shows is taken.
    KivaMP3Settings &w = open();
    // The picture made by configured(), which can be decoded. It shows that the checks above do
    // not refuse every file.
    dialogs.files = {picture};
    w.BBrowseBGImage->click();
    EXPECT_EQ(w.FStatus->text(), "");
    w.BSaveAndClose->click();
    EXPECT_TRUE(handedOver());
}

// The chosen texts are stored as plain numbers, "2 Stunden" as 120 minutes and "6 Wochen" as 42
// days, and the line breaks of the folder list become "\r\n".
TEST_F(SettingsWindowTest, SaveStoresDecimalTextInOrderAndHandsOver)
{
    configured();
    KivaMP3Settings &w = open();
    w.RUpdateMode[2]->setChecked(true);
    w.FUpdateInterval->setCurrentText("2 Stunden");
    w.FUpdateIntervalRemind->setCurrentText("6 Wochen");
    w.FUserMP3Directory->setPlainText("/musik/a\n/musik/c");
    w.BSaveAndClose->click();

    EXPECT_TRUE(dialogs.messages.empty());
    // Compares the whole list, so an extra, missing or reordered write fails. The player path is
    // absent here although it is handed over below.
    EXPECT_EQ(store.writes, QStringList({
                                "Settings/BGImagePath=" + picture,
                                "Settings/UserMP3Directory=/musik/a\r\n/musik/c",
                                "Settings/UpdateMode=2",
                                "Settings/UpdateInterval=120",
                                "Settings/UpdateIntervalRemind=42",
                                "Settings/LevelLoudness=0",
                                "Settings/LevelUntaggedSongs=False",
                            }));
    // The picture is announced before the settings are handed over, and the player path travels
    // only in the second line.
    EXPECT_EQ(calls, QStringList({
                         "LoadBGImage " + picture,
                         "Saved " + player + " | " + picture + " | /musik/a\r\n/musik/c | 2 120 42",
                     }));
    // The window deletes itself later, not inside the click, so the pointer turns null only after
    // this.
    settle();
    EXPECT_TRUE(window.isNull());
}

TEST_F(SettingsWindowTest, AStoreThatCannotBeWrittenIsNotReportedAsSaved)
{
    configured();
    {
        KivaMP3Settings &w = open();
        // Set after opening, so only the save meets the failure.
        store.memory.failWrites = true;
        w.BSaveAndClose->click();
        settle();
        // Stops the test if the window is gone, since w would then refer to a deleted object.
        ASSERT_FALSE(window.isNull()); // stays open
        EXPECT_TRUE(w.FStatus->text().startsWith("Fehler")) << w.FStatus->text().toStdString();
        EXPECT_FALSE(handedOver());
    }
    {
        // The real settings file, whose folder has become a plain file: no
        // write can succeed, not even as root.
        const QString folder = dir.file("config");
        ASSERT_TRUE(QDir().mkpath(folder));
        platform::IniSettingsStore ini(folder + "/KivaMP3Player.ini");
        ASSERT_TRUE(ini.saveAll({{"Settings", "WinampPath", player},
                                 {"Settings", "BGImagePath", picture},
                                 {"Settings", "UserMP3Directory", "/musik/a"}}));
        // Opened while the folder is still intact, so the window reads its settings normally and
        // only the later save runs into the block.
        KivaMP3Settings &w = open(session, ini);
        w.FUserMP3Directory->setPlainText("/musik/neu");
        // Declared after the store and the window's opening, so it is undone before the store is
        // destroyed.
        test::BlockedFolder blocked(folder);
        EXPECT_TRUE(blocked.ok());
        w.BSaveAndClose->click();
        settle();
        ASSERT_FALSE(window.isNull());
        EXPECT_TRUE(w.FStatus->text().startsWith("Fehler")) << w.FStatus->text().toStdString();
        EXPECT_FALSE(handedOver());
        delete window.data(); // before the store goes
    }
}

// A number without an entry shows as "Fehler", and saving that text stores 0. The stored 13 is
// therefore replaced even though the user never touched the box, and 0 shows as "Fehler" again at
// the next opening.
TEST_F(SettingsWindowTest, UnknownIntervalTextsSaveAsZeroAndShowFehlerAgain)
{
    configured();
    set("UpdateMode", "1");
    set("UpdateInterval", "5");
    set("UpdateIntervalRemind", "13");
    KivaMP3Settings &w = open();
    EXPECT_EQ(w.FUpdateInterval->currentText(), "5 Minuten");
    EXPECT_EQ(w.FUpdateIntervalRemind->currentText(), "Fehler");
    // Entries are matched exactly, so this typed text counts as unknown and saves as 0 instead of
    // 5.
    w.FUpdateInterval->setCurrentText("5 minuten"); // typed, wrong case
    w.BSaveAndClose->click();
    settle();
    EXPECT_EQ(store.memory.get("Settings", "UpdateMode", {}), "1");
    EXPECT_EQ(store.memory.get("Settings", "UpdateInterval", {}), "0");
    EXPECT_EQ(store.memory.get("Settings", "UpdateIntervalRemind", {}), "0");
    ASSERT_TRUE(handedOver());
    EXPECT_TRUE(calls.last().endsWith("| 1 0 0")) << calls.last().toStdString();

    KivaMP3Settings &again = open();
    EXPECT_EQ(again.FUpdateInterval->currentText(), "Fehler");
    EXPECT_EQ(again.FUpdateIntervalRemind->currentText(), "Fehler");
    EXPECT_TRUE(again.RUpdateMode[1]->isChecked());
}

TEST_F(SettingsWindowTest, FirstRunSaveStoresTheProposalsAndHandsThePlayerOver)
{
    // The proposed player must exist for the save to pass; a user without
    // mpv browses to another player first.
    player = dir.write("mpv", "x");
    // The proposal /usr/bin/mpv may not exist where the tests run, so the field is pointed at a
    // file that does. The other proposals stay as they are.
    KivaMP3Settings &w = open();
    w.FWinampPath->setText(player);
    w.BSaveAndClose->click();
    settle();
    // The player path is stored by the program once the player answered.
    EXPECT_EQ(store.memory.get("Settings", "WinampPath", "0"), "0");
    EXPECT_EQ(store.memory.get("Settings", "UserMP3Directory", "0"), "/home/hanna/Music");
    // The default "x" would come back if nothing were stored, so an empty result proves that the
    // empty path was written.
    EXPECT_EQ(store.memory.get("Settings", "BGImagePath", "x"), "");
    EXPECT_EQ(store.memory.get("Settings", "UpdateMode", {}), "3");
    // QStringList::contains() compares whole entries, so this matches only an announcement with an
    // empty path.
    EXPECT_TRUE(calls.contains("LoadBGImage "));
    EXPECT_TRUE(calls.last().startsWith("Saved " + player + " | "));
}

TEST_F(SettingsWindowTest, EmptyPicturePathRemovesThePicture)
{
    configured();
    set("BGImagePath", "");
    // An empty picture path passes the file checks, unlike an empty player path, and is announced
    // as it is so that listeners learn there is no picture.
    open().BSaveAndClose->click();
    settle();
    EXPECT_EQ(calls.first(), "LoadBGImage ");
}

TEST_F(SettingsWindowTest, LoudnessLevellingShowsWhatIsStoredAndSavesWhatIsChosen)
{
    configured();
    struct Case {
        const char *storedMode; // nullptr: never stored
        const char *storedUntagged;
        const char *shown;
        bool untaggedShown;
    };
    // Stored modes 1 and 2 show as "Titel" and "Album"; a missing, unknown or non-numeric mode
    // shows as "Aus". For the untagged box both "True" and "1" count as set, while "ja" does not.
    // The two values are read independently, as the last row shows.
    for (const Case &c : {Case{nullptr, nullptr, "Aus", false}, Case{"1", "False", "Titel", false},
                          Case{"2", "True", "Album", true}, Case{"7", "ja", "Aus", false},
                          Case{"Album", "1", "Aus", true}}) {
        SCOPED_TRACE(c.storedMode ? c.storedMode : "(none)");
        // The store lasts through the loop, so both keys are removed first. Otherwise the values
        // of an earlier row would stand in for ones that are missing.
        store.memory.values.remove({"Settings", "LevelLoudness"});
        store.memory.values.remove({"Settings", "LevelUntaggedSongs"});
        if (c.storedMode) {
            set("LevelLoudness", c.storedMode);
            set("LevelUntaggedSongs", c.storedUntagged);
        }
        KivaMP3Settings &w = open();
        EXPECT_EQ(w.FLoudness->currentText(), c.shown);
        EXPECT_EQ(w.FLevelUntagged->isChecked(), c.untaggedShown);
        EXPECT_EQ(w.FLoudness->count(), 3);
    }

    platform::Loudness handed;
    // A second listener beside the one from the fixture, because the recorded "Saved" line leaves
    // the loudness out.
    QObject::connect(&session, &SettingsSession::saved, [&](const SavedSettings &v) { handed = v.loudness; });
    KivaMP3Settings &w = open();
    w.FLoudness->setCurrentText("Titel");
    w.FLevelUntagged->setChecked(true);
    store.writes.clear();
    w.BSaveAndClose->click();
    EXPECT_TRUE(store.writes.contains("Settings/LevelLoudness=1"));
    EXPECT_TRUE(store.writes.contains("Settings/LevelUntaggedSongs=True"));
    EXPECT_EQ(handed, (platform::Loudness{platform::LoudnessMode::Track, true}));
}

TEST_F(SettingsWindowTest, WorksWithNobodyListening)
{
    configured();
    SettingsSession alone;
    // This session has no listeners. A hand-over that nobody refuses counts as accepted, so the
    // window still closes.
    open(alone).BSaveAndClose->click();
    settle();
    EXPECT_TRUE(window.isNull());
    // The seven keys a save writes, the same ones that the test for their order lists.
    EXPECT_EQ(store.writes.size(), 7);
}

TEST_F(SettingsWindowTest, CancelAndTheTitleBarCloseStoreNothing)
{
    configured();
    // Both ways must end alike, so each runs against a fresh window in which three controls were
    // changed beforehand. Without those changes a stray save would be harder to notice.
    const std::function<void(KivaMP3Settings &)> ways[] = {
        [](KivaMP3Settings &w) { w.BCancel->click(); },
        [](KivaMP3Settings &w) { w.close(); },
    };
    for (const auto &closeIt : ways) {
        KivaMP3Settings &w = open();
        w.FWinampPath->setText("/anders");
        w.FUpdateInterval->setCurrentText("1 Minute");
        w.RUpdateMode[1]->setChecked(true);
        closeIt(w);
        settle();
        EXPECT_TRUE(window.isNull());
        EXPECT_TRUE(store.writes.isEmpty());
        EXPECT_TRUE(calls.isEmpty());
        EXPECT_TRUE(dialogs.messages.empty());
    }
}

TEST_F(SettingsWindowTest, BrowseButtonsTakeTheChosenFile)
{
    configured();
    KivaMP3Settings &w = open();

    // Answers are used up in order: the first request gets a file, and the empty second one stands
    // for a cancelled dialog.
    dialogs.files = {QString("/opt/anderer/player"), std::nullopt};
    w.BBrowseWinamp->click();
    EXPECT_EQ(w.FWinampPath->text(), "/opt/anderer/player");
    w.BBrowseWinamp->click();
    EXPECT_EQ(w.FWinampPath->text(), "/opt/anderer/player");
    ASSERT_EQ(dialogs.fileRequests.size(), 2u);
    EXPECT_EQ(dialogs.fileRequests[0].initialFile, player);
    // The second request starts from the path now in the field, not from the stored one.
    EXPECT_EQ(dialogs.fileRequests[1].initialFile, "/opt/anderer/player");

    dialogs.files = {QString("/bilder/neu.png"), std::nullopt};
    w.BBrowseBGImage->click();
    EXPECT_EQ(w.FBGImagePath->text(), "/bilder/neu.png");
    // Cancelled: the path stays, yet it is announced once more, which gives the second picture
    // line below. The test never creates this file, so the announcement does not wait for the
    // picture to load.
    w.BBrowseBGImage->click();
    EXPECT_EQ(w.FBGImagePath->text(), "/bilder/neu.png");
    // The requests are counted over the whole test, so index 2 is the first one for a picture,
    // after two for the player.
    EXPECT_EQ(dialogs.fileRequests[2].initialFile, picture);
    // The picture shows at once, before saving, and nothing is stored.
    EXPECT_EQ(calls, QStringList({"LoadBGImage /bilder/neu.png", "LoadBGImage /bilder/neu.png"}));
    EXPECT_TRUE(store.writes.isEmpty());
}

TEST_F(SettingsWindowTest, AddDirOpensTheChooserWhoseOkAddsALine)
{
    configured();
    const QString rock = dir.path() + "/Musik/Rock";
    ASSERT_TRUE(QDir().mkpath(rock));
    KivaMP3Settings &w = open();

    w.BAddDir->click();
    // The chooser deletes itself after OK, so it is watched through a QPointer that shows when it
    // is gone.
    QPointer<KivaMp3Tree> tree = w.tree();
    ASSERT_TRUE(tree);
    EXPECT_TRUE(tree->isVisible());
    EXPECT_TRUE(tree->isWindow());
    EXPECT_EQ(tree->windowModality(), Qt::NonModal);
    EXPECT_EQ(tree->windowTitle(), "Kiva MP3 Player!");
    EXPECT_EQ(tree->BOK->text(), "OK");
    EXPECT_EQ(tree->objectName(), "KivaMp3Tree");
    EXPECT_GT(tree->Drive1->count(), 0);
    // QDir::homePath() follows HOME, so this is the home set by the fixture and not the one of the
    // person running the tests.
    EXPECT_EQ(tree->Drive1->itemText(0), QDir::homePath());
    // While a chooser is open, a second click must bring back the same object instead of creating
    // another.
    w.BAddDir->click();
    EXPECT_EQ(w.tree(), tree.data()); // one chooser at a time

    // Moves the chooser into the test's folder, so that the selection below does not depend on the
    // machine's real directories.
    tree->showPlace(dir.path());
    EXPECT_EQ(tree->Drive1->currentText(), dir.path());
    auto *model = qobject_cast<QFileSystemModel *>(tree->Dir1->model());
    ASSERT_NE(model, nullptr);
    tree->Dir1->setCurrentIndex(model->index(rock));
    EXPECT_EQ(tree->chosenDirectory(), rock);
    tree->BOK->click();
    settle();
    EXPECT_TRUE(tree.isNull());
    // The chosen folder is added as a new last line. The existing lines keep their text and order.
    EXPECT_EQ(w.userMP3DirectoryText(), "/musik/a\r\n/musik/b\r\n" + rock);
    EXPECT_EQ(w.FUserMP3Directory->document()->blockCount(), 3);

    // Without a selection the place itself is taken.
    w.BAddDir->click();
    // The earlier chooser is gone, so the click above created a new one without any selection.
    w.tree()->showPlace(dir.path());
    w.tree()->BOK->click();
    settle();
    EXPECT_EQ(w.userMP3DirectoryText(), "/musik/a\r\n/musik/b\r\n" + rock + "\r\n" + dir.path());
    // The folders were added to the edit field only. They reach the store when the user saves.
    EXPECT_TRUE(store.writes.isEmpty());
}

TEST_F(SettingsWindowTest, ControlsWithoutBehaviourChangeNothing)
{
    configured();
    KivaMP3Settings &w = open();
    const QString before = w.userMP3DirectoryText();
    // The casts give the list a single element type. The pointers have different classes, from
    // which the loop could not deduce one.
    for (QAbstractButton *b : {static_cast<QAbstractButton *>(w.BDelDir), static_cast<QAbstractButton *>(w.BResetPreset),
                               static_cast<QAbstractButton *>(w.LinkSliders), static_cast<QAbstractButton *>(w.FSpaceSkin)}) {
        SCOPED_TRACE(qPrintable(b->objectName()));
        EXPECT_TRUE(b->isEnabled());
        b->click();
    }
    EXPECT_EQ(w.userMP3DirectoryText(), before);
    EXPECT_TRUE(store.writes.isEmpty());
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(window);
}

} // namespace

namespace {

// QTextDocument::toPlainText() turns a no-break space into an ordinary one and a line separator
// into a line break. Text read that way would store a changed folder name and split the second one
// in two.
TEST_F(SettingsWindowTest, FolderNamesAreStoredExactlyAsTyped)
{
    configured();
    KivaMP3Settings &w = open();
    // A no-break space and a line separator inside a folder's name.
    w.FUserMP3Directory->setPlainText(QString::fromUtf8("/musik/A\u00A0B\n/musik/C\u2028D"));
    w.BSaveAndClose->click();
    settle();
    EXPECT_EQ(store.memory.get("Settings", "UserMP3Directory", {}),
              QString::fromUtf8("/musik/A\u00A0B\r\n/musik/C\u2028D"));
}

TEST_F(SettingsWindowTest, RefusedValuesKeepTheWindowOpenWithTheReason)
{
    configured();
    // The refusal arrives while the saved signal is still being delivered, so the window has to
    // notice it before deciding to close.
    QObject::connect(&session, &SettingsSession::saved, [this] { session.refuse("Fehler: kein Player"); });
    KivaMP3Settings &w = open();
    w.BSaveAndClose->click();
    settle();
    ASSERT_FALSE(window.isNull());
    // After a refusal the user must be able to correct the values and save again.
    EXPECT_TRUE(w.isEnabled());
    EXPECT_EQ(w.FStatus->text(), "Fehler: kein Player");
    // The player path is the program's to store, once a player answered.
    EXPECT_FALSE(store.writes.join('|').contains("WinampPath"));
}

} // namespace

namespace {

TEST_F(SettingsWindowTest, TheColourTabIsAViewOfThePresets)
{
    configured();
    // As the start-up does.
    presets.LoadPreset("0", "PlayerMainSetColorAll");
    // A pointer and not a reference, because the window is opened a second time further down and w
    // has to follow it.
    KivaMP3Settings *w = &open();
    EXPECT_EQ(w->LColorType->currentText(), "Text");
    EXPECT_EQ(w->FActivePreset->text(), "- Default Preset -");
    EXPECT_EQ(w->FTest->count(), 35);
    EXPECT_EQ(w->FTest->item(0)->text(), "TextRed = 200");

    w->SliderRed->setValue(7);
    EXPECT_EQ(w->LRed->text(), "7");
    EXPECT_EQ(w->FTest->item(0)->text(), "TextRed = 7");
    // The slider writes straight into the shared presets, and only its own part: green and blue
    // keep 200 and 0.
    EXPECT_EQ(presets.colors()[ColorRole::Text], colorValue(7, 200, 0));

    // Choosing a role shows its values without changing any.
    QTest::keyClick(w->LColorType, Qt::Key_Down);
    EXPECT_EQ(w->LColorType->currentText(), "Hintergrund");
    EXPECT_EQ(w->SliderGreen->value(), 38);
    EXPECT_EQ(w->LGreen->text(), "38");
    EXPECT_EQ(w->FTest->item(4)->text(), "BackgroundRed = 038");

    w->FPresetSaveAs->setText("Mein");
    w->BPresetSaveAs->click();
    EXPECT_EQ(w->FPresetSaveAs->text(), "");
    EXPECT_EQ(w->FActivePreset->text(), "Mein");
    // The only preset so far is the default one, so the new one gets number 1.
    EXPECT_EQ(w->FStatus->text(), "Preset \"Mein\" wurde auf Preset1 gespeichert");
    ASSERT_EQ(w->FPresetList->count(), 2);
    EXPECT_EQ(w->FPresetList->currentItem()->text(), "Mein");
    // Stored as three decimal numbers padded to three digits, red, green, blue: 7, 200, 0 becomes
    // "007 200 000".
    EXPECT_EQ(store.memory.get("Preset1", "Text", {}), "007 200 000");

    // Opened again, the name box shows the active preset, so that
    // "Preset speichern" keeps its name.
    w->BCancel->click();
    settle();
    // The presets outlive the first window, so the new one starts with "Mein" active and its
    // colours loaded, again at the role "Text".
    w = &open();
    EXPECT_EQ(w->FActivePreset->text(), "Mein");
    EXPECT_EQ(w->FPresetList->currentItem()->text(), "Mein");
    EXPECT_EQ(w->SliderRed->value(), 7);
    w->SliderBlue->setValue(9);
    w->BPresetSave->click();
    // Saving also writes the name, taken from the name box. If the box came up empty after
    // reopening, the preset would lose its name here.
    EXPECT_EQ(store.memory.get("Preset1", "PresetName", {}), "Mein");
    EXPECT_EQ(store.memory.get("Preset1", "Text", {}), "007 200 009");

    // A single click chooses, a double click loads.
    const QRect first = w->FPresetList->visualItemRect(w->FPresetList->item(0));
    // Item rectangles are given in the coordinates of the viewport, so the mouse events go there
    // and not to the list itself.
    QTest::mouseClick(w->FPresetList->viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_EQ(w->FActivePreset->text(), "Mein");
    QTest::mouseDClick(w->FPresetList->viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_EQ(w->FActivePreset->text(), "- Default Preset -");
    // Loading replaces the working colours, so the blue of 9 saved under "Mein" gives way to the
    // default 0.
    EXPECT_EQ(w->SliderBlue->value(), 0);

    w->FPresetList->setCurrentRow(1);
    // Deleting asks first; this is the scripted reply, and it has to be in place before the click.
    dialogs.answers.push_back(platform::MessageAnswer::Yes);
    w->BPresetDelete->click();
    EXPECT_EQ(w->FPresetList->count(), 1);
    EXPECT_EQ(w->FPresetList->currentRow(), 0);
    // The default text comes back, which shows that the name is gone from the store and not just
    // emptied.
    EXPECT_EQ(store.memory.get("Preset1", "PresetName", "<none>"), "<none>");
}

} // namespace
