// The tag window of the built program in a real X session: a song with a
// tag of another tool, under a name that is no UTF-8, saved once as it is
// and once with a new title, is compared byte for byte.
#include "TagFiles.h"
#include "XSession.h"

#include <QFile>

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kiva::e2e;
using namespace kiva::test;

namespace {

const QString kTagWindow = QStringLiteral("^Kiva MP3 Player! ID3$");

ino_t inodeOf(const QByteArray &path)
{
    struct stat st {};
    ::stat(path.constData(), &st);
    return st.st_ino;
}

// The ID3 command on the only song: clicked in the list, then Alt+Enter.
std::optional<WindowId> openTagWindow(const XSession &x, const Jukebox &app, WindowId main)
{
    const QString entry = QStringLiteral("1. Lied");
    if (!x.activate(main) || !waitUntil([&] { return x.textAt(main, entry).has_value(); }, kUiMs)
        || !x.clickText(main, entry) || !x.key(QStringLiteral("alt+Return")))
        return std::nullopt;
    return x.waitForWindowOf(app.pid(), kTagWindow, kUiMs);
}

bool saveAndWaitUntilClosed(const XSession &x, const Jukebox &app, WindowId window)
{
    const QString save = QStringLiteral("Speichern und Schliessen");
    return waitUntil([&] { return x.textAt(window, save).has_value(); }, kUiMs) && x.clickText(window, save)
           && waitUntil([&] { return x.windowsOf(app.pid(), kTagWindow, true).empty(); }, kUiMs);
}

TEST(TagWindow, SavingAsShownWritesNothingAndANewTitleChangesOnlyItsFrame)
{
    XSession x(false);
    ASSERT_EQ(str(x.error()), "");
    JukeboxHome home(x, 0, 0);
    const QList<TagFrame> frames{
        {"TIT2", latin1Text("Alter Titel")},
        {"TPE1", utf16Text(QStringLiteral("Künstlerin"))},
        {"RVAD", QByteArray("\x03\x10\x01\x00\x02\x00\x00\x00\x00\x00", 10), 0x2000},
        {"TRDA", latin1Text("1.-3. Mai 1999"), 0x8000},
        {"TCON", latin1Text("(17)(13)")},
        {"COMM", comment(0, "eng", QStringLiteral("iTunNORM"), QStringLiteral(" 0000"))},
    };
    const QByteArray tag = id3v2(3, frames, 300);
    const QByteArray audio = silentMp3(5.0);
    const QByteArray before = tag + audio + id3v1("Alter Titel", "Kuenstlerin", "", "1999", "", 3, 17);
    // A name in Latin-1 bytes, beside the file that a detour through UTF-8
    // would make of it.
    const QByteArray song = QFile::encodeName(home.musicDir) + "/Lied \xE4.mp3";
    const QByteArray decoy = QFile::encodeName(home.musicDir) + "/Lied \xEF\xBF\xBD.mp3";
    const RemoveAtEnd remove{{song, decoy}};
    ASSERT_TRUE(writeRawName(song, before));
    ASSERT_TRUE(writeRawName(decoy, before));
    QFile list(home.playlistFile);
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write(song + ":5\r\n");
    list.close();

    Jukebox app(x, home, {});
    ASSERT_TRUE(app.started());
    const std::optional<WindowId> main = app.waitForMainWindow(kStartMs);
    ASSERT_TRUE(main.has_value()) << "the main window did not show";

    // As shown: the window closes and the file is the same file, untouched.
    const ino_t inode = inodeOf(song);
    std::optional<WindowId> window = openTagWindow(x, app, *main);
    ASSERT_TRUE(window.has_value()) << "Alt+Enter opened no tag window";
    ASSERT_TRUE(waitUntil([&] { return x.textAt(*window, QStringLiteral("Alter Titel")).has_value(); }, kUiMs))
        << "the window does not show the title";
    ASSERT_TRUE(saveAndWaitUntilClosed(x, app, *window));
    EXPECT_TRUE(readRawName(song) == before);
    EXPECT_EQ(inodeOf(song), inode);

    // A new title: its frame and the ID3v1 title change, nothing else.
    window = openTagWindow(x, app, *main);
    ASSERT_TRUE(window.has_value()) << "Alt+Enter opened no tag window the second time";
    ASSERT_TRUE(waitUntil([&] { return x.textAt(*window, QStringLiteral("Alter Titel")).has_value(); }, kUiMs));
    ASSERT_TRUE(x.clickText(*window, QStringLiteral("Alter Titel")));
    ASSERT_TRUE(x.key(QStringLiteral("ctrl+a")));
    ASSERT_TRUE(x.xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
                           QStringLiteral("Neuer Titel")})
                    .ok());
    ASSERT_TRUE(saveAndWaitUntilClosed(x, app, *window));
    QList<TagFrame> changed = frames;
    changed[0] = {"TIT2", latin1Text("Neuer Titel")};
    // A title of the same length: the same padding.
    const QByteArray expected = id3v2(3, changed, 300) + audio
                                + id3v1("Neuer Titel", "Kuenstlerin", "", "1999", "", 3, 17);
    const QByteArray after = readRawName(song);
    EXPECT_TRUE(after == expected) << "written:  " << after.left(200).toHex().constData()
                                   << "\nexpected: " << expected.left(200).toHex().constData();
    EXPECT_TRUE(readRawName(decoy) == before) << "the tag went into the other file";
}

} // namespace
