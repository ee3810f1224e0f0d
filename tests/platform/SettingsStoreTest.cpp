/*
 * Checks the INI-backed settings store against real files in temporary folders, and the typed
 * readers against an in-memory store. Tests write through one store and look at the result through
 * a second store, QSettings or the raw bytes, so that they judge what reached the disk. Failures
 * are provoked by blocking the folder, by malformed contents and by killing a separate writer
 * process. The typed readers share one rule throughout: an absent key gives the default, while a
 * present text that does not convert throws.
 */
#include "BlockedFolder.h"
#include "TempDir.h"
#include "platform/SettingsStore.h"
#include "platform/doubles/MemorySettingsStore.h"

#include <algorithm>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QThread>
#include <gtest/gtest.h>

using namespace kiva::platform;
using kiva::test::TempDir;

namespace {

TEST(SettingsStore, UserStoreLivesInTheConfigHome)
{
    TempDir home;
    // Must come before the store is created, which gets no file name here and has to find its
    // place under this folder.
    home.useAsConfigHome();
    IniSettingsStore store;
    EXPECT_EQ(store.fileName(), home.path() + "/KivaMP3Player/KivaMP3Player.ini");
    // Recovery copies of the playlists go beside it.
    EXPECT_EQ(store.folder(), home.path() + "/KivaMP3Player");
    // Nothing has been saved yet, so the given defaults come back.
    EXPECT_EQ(store.get("Settings", "WinampPath", "0"), "0");
    EXPECT_EQ(store.get("Settings", "DialogLastpath", "/home/x/"), "/home/x/");
    EXPECT_TRUE(store.save("Settings", "WinampPath", "/usr/bin/mpv"));
    // Written through at once: a second reader sees it.
    IniSettingsStore other;
    EXPECT_EQ(other.get("Settings", "WinampPath", "0"), "/usr/bin/mpv");
}

TEST(SettingsStore, TextsRoundTripUnchanged)
{
    TempDir dir;
    const QString file = dir.file("s.ini");
    // Commas, backslashes, semicolons, quotes, a leading @ and outer spaces have a meaning in
    // QSettings' INI format, so each has to be escaped on writing and restored on reading.
    const QStringList texts = {
        "/musik/eins\r\n/musik/zwei",     // directories separated by CR LF
        "/musik/a, /musik/b",             // and by ", "
        "C:\\Musik\\",
        "Grüße ☺ \"quoted\" ;semicolon #hash = equals",
        "@Variant(not really)",
        "  leading and trailing  ",
        "",
        "200 200 000",
    };
    {
        // The writing store is gone before the second one reads, so the texts can only come from
        // the file.
        IniSettingsStore store(file);
        for (int i = 0; i < texts.size(); ++i)
            ASSERT_TRUE(store.save("Settings", "Key" + QString::number(i), texts[i]));
    }
    IniSettingsStore store(file);
    // The default differs from each text, which tells a stored empty text from a key that was
    // lost.
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_EQ(store.get("Settings", "Key" + QString::number(i), "missing"), texts[i]);
}

TEST(SettingsStore, DeleteSectionRemovesOnlyThatSection)
{
    TempDir dir;
    IniSettingsStore store(dir.file("s.ini"));
    store.save("Preset3", "PresetName", "Nacht");
    store.save("Preset3", "Text", "000 000 000");
    store.save("Preset4", "PresetName", "Tag");
    EXPECT_TRUE(store.deleteSection("Preset3"));
    EXPECT_EQ(store.get("Preset3", "PresetName", ""), "");
    // The default differs from the stored "000 000 000", so getting it back proves that the key is
    // gone. Preset4 uses the same key name and must keep its value.
    EXPECT_EQ(store.get("Preset3", "Text", "128 128 128"), "128 128 128");
    EXPECT_EQ(store.get("Preset4", "PresetName", ""), "Tag");
    // Nothing to remove is no failure.
    EXPECT_TRUE(store.deleteSection("Preset9"));
}

// Gives each test a fresh store path in a subfolder, which can be blocked without touching the
// temporary folder itself. The members build on one another, so their order of declaration
// matters.
class SettingsWrites : public ::testing::Test {
protected:
    TempDir dir;
    QString folder = dir.path() + "/conf";
    QString file = folder + "/KivaMP3Player.ini";

    void SetUp() override { ASSERT_TRUE(QDir().mkpath(folder)); }
    // Reads the bytes past the store, so values it merely holds in memory do not count.
    QByteArray onDisk() const { return kiva::test::readBytes(file); }
};

TEST_F(SettingsWrites, MalformedLinesDoNotFailLaterWrites)
{
    // The cases are a line without an equals sign, an unclosed section header and an entry without
    // a key.
    for (const QByteArray &contents : {QByteArray("[Settings]\n# a note\nVolume=200\n"),
                                       QByteArray("[broken\nVolume=200\n"),
                                       QByteArray("[Settings]\n=\n")}) {
        SCOPED_TRACE(contents.toStdString());
        dir.write("conf/KivaMP3Player.ini", contents);
        IniSettingsStore store(file);
        EXPECT_TRUE(store.save("Settings", "WinampPath", "/usr/bin/mpv"));
        EXPECT_TRUE(store.saveAll({{"Settings", "Volume", "120"}, {"Screen", "FormPositionTop", "5"}}));
        // Repeats an unchanged value on the same store object: the malformed line must not make a
        // later call report failure either.
        EXPECT_TRUE(store.save("Settings", "WinampPath", "/usr/bin/mpv"));
        EXPECT_TRUE(onDisk().contains("WinampPath=/usr/bin/mpv")) << onDisk().toStdString();
        EXPECT_TRUE(onDisk().contains("FormPositionTop=5")) << onDisk().toStdString();
    }
}

TEST_F(SettingsWrites, FailedWriteIsReportedAndDoesNotFailTheNextOnes)
{
    IniSettingsStore store(file);
    ASSERT_TRUE(store.save("Settings", "Volume", "100"));
    {
        // The folder is blocked only within this scope. The same store object goes on afterwards,
        // so an error it kept from the blocked writes would show in the next save.
        kiva::test::BlockedFolder blocked(folder);
        // Without this check, a block that did not take hold would look like a store that fails to
        // report errors.
        ASSERT_TRUE(blocked.ok());
        EXPECT_FALSE(store.save("Settings", "Volume", "150"));
        EXPECT_FALSE(store.saveAll({{"Settings", "Volume", "160"}}));
        EXPECT_FALSE(store.deleteSection("Settings"));
    }
    EXPECT_TRUE(store.save("Settings", "Volume", "180"));
    EXPECT_TRUE(onDisk().contains("Volume=180")) << onDisk().toStdString();
}

TEST_F(SettingsWrites, SaveAllWritesEveryValueOrNone)
{
    IniSettingsStore store(file);
    ASSERT_TRUE(store.save("PreviousSongs", "Prev01", "7"));
    QList<SettingsValue> values{SettingsValue::of(kiva::keys::PlaylistFile, "/m/liste.txt"),
                                SettingsValue::of(kiva::keys::Volume, "90")};
    // Each slot gets its own number, 101 for the first, so values that land under the wrong key
    // are noticed.
    for (int slot = 1; slot <= kiva::keys::kPrevSlots; ++slot)
        values.append({"PreviousSongs", kiva::keys::prevKey(slot), QString::number(100 + slot)});

    {
        kiva::test::BlockedFolder blocked(folder);
        ASSERT_TRUE(blocked.ok());
        EXPECT_FALSE(store.saveAll(values));
    }
    // PlaylistFile is the first value of the batch, so its absence shows that the failed call did
    // not leave a partial write; the older Prev01 has to survive as well.
    EXPECT_FALSE(onDisk().contains("PlaylistFile")) << onDisk().toStdString();
    EXPECT_TRUE(onDisk().contains("Prev01=7")) << onDisk().toStdString();

    // Repeats the same batch with the folder writable again, so the earlier failure is down to the
    // block and not to the values.
    ASSERT_TRUE(store.saveAll(values));
    QSettings reader(file, QSettings::IniFormat);
    for (const SettingsValue &v : values)
        EXPECT_EQ(reader.value(v.section + "/" + v.key).toString(), v.text) << v.key.toStdString();
}

TEST(SettingsConversions, FlagsAndNumbers)
{
    MemorySettingsStore s;
    const auto put = [&](const QString &text) { s.values[{"S", "K"}] = text; };

    struct FlagCase {
        QString text;
        bool value;
    };
    for (const FlagCase &c : std::vector<FlagCase>{{"True", true}, {"False", false}, {"true", true},
                                                   {"FALSE", false}, {"1", true}, {"0", false},
                                                   {"-1", true}, {" 2 ", true}}) {
        put(c.text);
        // The default is the opposite of the expected value, so falling back to it cannot pass for
        // a conversion. Numbers other than 0 count as true, as "-1" and " 2 " show.
        EXPECT_EQ(s.getFlag("S", "K", !c.value), c.value) << c.text.toStdString();
    }
    s.values.clear();
    EXPECT_TRUE(s.getFlag("S", "K", true));
    EXPECT_FALSE(s.getFlag("S", "K", false));

    struct NumberCase {
        QString text;
        int32_t value;
    };
    // Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4. The last case is the
    // largest value that fits.
    for (const NumberCase &c : std::vector<NumberCase>{{"0", 0}, {"200", 200}, {"-5", -5},
                                                       {" 42 ", 42}, {"+7", 7}, {"2.5", 2},
                                                       {"3.5", 4}, {"2147483647", 2147483647}}) {
        put(c.text);
        EXPECT_EQ(s.getInt32("S", "K", -99), c.value) << c.text.toStdString();
    }
    s.values.clear();
    EXPECT_EQ(s.getInt32("S", "K", 17), 17);
    EXPECT_EQ(s.getInt16("S", "K", -3), -3);
    EXPECT_EQ(s.getByte("S", "K", 255), 255);
}

TEST(SettingsConversions, TextsThatDoNotConvertFailTheReader)
{
    MemorySettingsStore s;
    const auto put = [&](const QString &text) { s.values[{"S", "K"}] = text; };
    // These keys exist, so the default must not hide the bad text, not even an empty one.
    // Exponents, hexadecimal forms, decimal commas and digits of other scripts are refused too.
    for (const QString &bad : QStringList{"", "abc", "12abc", "1e3", "&H10", "0x10", "1,5", "--1", "Wahr", "١٢"}) {
        put(bad);
        EXPECT_THROW(s.getInt32("S", "K", 0), SettingsError) << bad.toStdString();
        EXPECT_THROW(s.getFlag("S", "K", false), SettingsError) << bad.toStdString();
    }
    // Out of the reader's range.
    put("2147483648");
    EXPECT_THROW(s.getInt32("S", "K", 0), SettingsError);
    // Too large even for 64 bits, so an overflow while parsing must throw as well and not wrap
    // round into the range.
    put("99999999999999999999999");
    EXPECT_THROW(s.getInt32("S", "K", 0), SettingsError);
    put("32768");
    EXPECT_THROW(s.getInt16("S", "K", 0), SettingsError);
    // The same text is valid for the wider reader: 32768 is one above the 16-bit maximum, so the
    // limit belongs to the reader and not to the text.
    EXPECT_EQ(s.getInt32("S", "K", 0), 32768);
    put("256");
    EXPECT_THROW(s.getByte("S", "K", 0), SettingsError);
    put("-1");
    EXPECT_THROW(s.getByte("S", "K", 0), SettingsError);
}

TEST(SettingsStore, HandEditedFileReadsWithoutCrashing)
{
    TempDir dir;
    const QString file = dir.write("s.ini",
                                   "[Settings]\nUserMP3Directory=/a, /b\nVolume=lots\n"
                                   "CurrentPlaylistPosition=123456789012345\n[broken\n=\n");
    IniSettingsStore store(file);
    // The unquoted comma must not turn the value into a list; the text comes back whole.
    EXPECT_EQ(store.get("Settings", "UserMP3Directory", "0"), "/a, /b");
    EXPECT_THROW(store.getInt32("Settings", "Volume", 200), SettingsError);
    // 123456789012345 is a proper number but lies above the 32-bit maximum of 2147483647.
    EXPECT_THROW(store.getInt32("Settings", "CurrentPlaylistPosition", 0), SettingsError);
}

TEST(SettingsStore, KillDuringWritesNeverLeavesATruncatedStore)
{
    TempDir dir;
    const QString file = dir.file("KivaMP3Player.ini");
    // Has to equal what the writer program stores. At 32 characters times 200 it is 6400 long, so
    // a cut-off value would differ from it.
    const QString payload = QStringLiteral("/musik/eins\r\n/musik/zwei, drei\r\n").repeated(200);
    // The fixed seed repeats the same series of delays on each run, though the exact point of the
    // kill still depends on timing.
    QRandomGenerator rng(99);
    qint64 mostWrites = -1;
    for (int round = 0; round < 30; ++round) {
        // Each round starts without a store, so that what is found after the
        // kill was written by this round's writer.
        QFile::remove(file);
        QProcess writer;
        writer.start(QStringLiteral(SETTINGS_WRITER), {file});
        ASSERT_TRUE(writer.waitForStarted(10000));
        // Once it writes, let it go on for a moment, then kill it in the
        // middle of whatever it does.
        const auto wroteBoth = [&] {
            // Opens a new store on each poll to see the current file. The counter serves as the
            // sign that the writer has begun.
            return QFile::exists(file) && !IniSettingsStore(file).get("PreviousSongs", "Prev01", {}).isEmpty();
        };
        // The first write may wait long for the disk (sync after a build):
        // killing before it would find no store at all, which says nothing.
        QDeadlineTimer firstWrite(60000);
        while (!wroteBoth() && !firstWrite.hasExpired())
            QThread::msleep(10);
        ASSERT_TRUE(wroteBoth()) << "round " << round << ": the writer never wrote";
        // Waits 5 to 64 ms, so the kills fall at different points of the writer's work.
        QThread::msleep(5 + rng.bounded(60));
        writer.kill();
        // The file is read only after the writer has ended, so nothing changes it during the
        // checks.
        ASSERT_TRUE(writer.waitForFinished(10000));

        IniSettingsStore store(file);
        EXPECT_EQ(store.get("Settings", "UserMP3Directory", "missing"), payload) << "round " << round;
        // A damaged number would throw and a missing one gives -1, which the next check rejects.
        const qint64 counter = store.getInt32("PreviousSongs", "Prev01", -1);
        EXPECT_GE(counter, 0) << "round " << round;
        // Keeps the highest counter of the 30 rounds; a single round that got past 0 is enough for
        // the final check.
        mostWrites = std::max(mostWrites, counter);
    }
    // The writers got far enough to be killed between later writes too.
    EXPECT_GT(mostWrites, 0);
}

} // namespace
