/*
 * Runs the commands that open and save the two playlists against real files in a temporary folder,
 * while the dialogs and the settings are replaced by in-memory doubles. A fixture test queues the
 * file picks in dialogs.files, calls a command, and then checks what it left behind: the status
 * text, the shown file name, the stored setting and the bytes on disk. Picks are used up in order,
 * and an empty queue acts as a cancelled dialog, so they must be queued before the command runs.
 * The later tests narrow file permissions and the process's file size limit to force write errors,
 * and cover the M3U format.
 */
#include "PlainUser.h"
#include "TempDir.h"
#include "platform/doubles/ManualClock.h"
#include "platform/doubles/MemorySettingsStore.h"
#include "platform/doubles/ScriptedDialogs.h"
#include "playlist/PlaylistFiles.h"
#include "playlist/Playlists.h"

#include <QDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace kiva;
using platform::MessageButtons;

namespace {

// Members are built in the order they stand here, so clock and status must come before lists, and
// lists, the text lines, dialogs and settings before files.
class PlaylistFilesTest : public ::testing::Test {
protected:
    test::TempDir dir;
    platform::ManualClock clock;
    TextLine status;
    TextLine fileName1;
    TextLine fileName2;
    Playlists lists{clock, status};
    platform::ScriptedDialogs dialogs;
    platform::MemorySettingsStore settings;
    // Counts how often list1Reordered is emitted; it has to be declared before the connection
    // whose lambda increments it.
    int historyResets = 0;
    QMetaObject::Connection counting =
        QObject::connect(&lists, &Playlists::list1Reordered, [this] { ++historyResets; });
    PlaylistFiles files{lists, {status, fileName1, fileName2}, dialogs, settings};

    QString setting(const char *key) const
    {
        return settings.get("Settings", QString::fromLatin1(key), "<none>");
    }
};

// UTF-8, a byte that is no UTF-8 and a name with blanks.
const QByteArray kPlaylistBytes = "/musik/\xc3\x84rzte/S\xc3\xbc\xc3\x9f.mp3:3\r\n"
                                  "/musik/raw/caf\xe9.mp3:0\r\n"
                                  "/musik/a b/c d.ogg:5\r\n";

// Compares raw bytes, not decoded text: the lone \xe9 in the second song is invalid UTF-8 and
// would be lost if loading or saving replaced it with a substitute character.
TEST_F(PlaylistFilesTest, OpenAndSaveRoundTripByteForByte)
{
    for (int16_t nr : {int16_t(1), int16_t(2)}) {
        const QString source = dir.write("in/list.txt", kPlaylistBytes);
        const QString copy = dir.file("out " + QString::number(nr) + ".txt");
        dialogs.files.push_back(source);
        files.OpenPlaylist(nr);
        // Just the start is compared, since the text goes on after "geladen in ".
        EXPECT_TRUE(status.text().startsWith("Playliste " + QString::number(nr)
                                             + " aus Datei geladen in "))
            << status.text().toStdString();
        EXPECT_EQ(lists.songs(nr).size(), 3);

        EXPECT_EQ(files.FuncSavePlaylist(copy, nr),
                  "Playliste " + QString::number(nr) + " erfolgreich unter \"" + copy + "\" gespeichert!");
        EXPECT_EQ(test::readBytes(copy), kPlaylistBytes);
    }
    EXPECT_EQ(historyResets, 2); // opening either list clears the history
    EXPECT_FALSE(lists.PlaylistChanged);
}

TEST_F(PlaylistFilesTest, OpenRecordsTheFileAndTheFolder)
{
    const QString first = dir.write("Listen/eins.txt", "/musik/a/Lied.mp3:5\r\n");
    const QString second = dir.write("Andere/zwei.txt", "/musik/a/Lied.mp3:5\r\n");
    // The first dialog must start here unchanged; opening a file then moves DialogLastpath to that
    // file's folder, trailing slash included, which is where the second dialog starts.
    files.DialogLastpath = "/start/";
    dialogs.files = {first, second};
    files.OpenPlaylist(1);
    files.OpenPlaylist(2);

    // Stops the test before the indexed accesses below could run past the end.
    ASSERT_EQ(dialogs.fileRequests.size(), 2u);
    const platform::FileDialogRequest &r = dialogs.fileRequests[0];
    EXPECT_EQ(r.title, "Playliste öffnen");
    EXPECT_EQ(r.filter,
              "Playlisten (*.txt);;Alle Playlisten (*.txt *.m3u *.m3u8);;M3U-Playlisten (*.m3u *.m3u8)");
    EXPECT_EQ(r.defaultSuffix, "txt");
    EXPECT_EQ(r.startDirectory, "/start/");
    EXPECT_EQ(dialogs.fileRequests[1].startDirectory, dir.file("Listen/"));
    EXPECT_EQ(files.DialogLastpath, dir.file("Andere/"));

    EXPECT_EQ(fileName1.text(), first);
    EXPECT_EQ(fileName2.text(), second);
    // The keys are not symmetrical: playlist 1 uses "PlaylistFile" without a number, playlist 2
    // "PlaylistFile2".
    EXPECT_EQ(setting("PlaylistFile"), first);
    EXPECT_EQ(setting("PlaylistFile2"), second);
}

// The open dialog shows our own files first, and offers one choice under
// which every playlist the program reads shows at once.
TEST(PlaylistFilesFilter, OneOpenFilterShowsEveryPlaylistTheProgramReads)
{
    const QStringList filters = PlaylistFiles::kOpenFilter.split(QStringLiteral(";;"));
    // Takes the text after the last "(" and drops the final character, so a filter has to end in
    // ")". "M3U-Playlisten (*.m3u *.m3u8)" becomes "*.m3u *.m3u8)", then the two patterns *.m3u
    // and *.m3u8.
    const auto patterns = [](const QString &filter) {
        const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
        return filter.mid(open + 1).chopped(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    };
    ASSERT_FALSE(filters.isEmpty());
    EXPECT_EQ(patterns(filters.first()), QStringList{"*.txt"});
    const QStringList readable = {"eins.txt", "zwei.m3u", "drei.m3u8"};
    int showingAll = 0;
    // QDir::match is true when one of the patterns fits, so a filter counts when it accepts all
    // three names. The *.txt filter fails on zwei.m3u and the M3U filter on eins.txt, which leaves
    // the combined filter and a total of 1.
    for (const QString &filter : filters) {
        bool all = true;
        for (const QString &name : readable)
            all = all && QDir::match(patterns(filter), name);
        showingAll += all ? 1 : 0;
    }
    EXPECT_EQ(showingAll, 1) << PlaylistFiles::kOpenFilter.toStdString();
    // Nothing else slips in.
    for (const QString &filter : filters)
        EXPECT_FALSE(QDir::match(patterns(filter), QStringLiteral("lied.mp3"))) << filter.toStdString();
}

TEST_F(PlaylistFilesTest, OpenFailuresAndCancel)
{
    lists.SongList = {"/musik/keep.mp3:4"};
    lists.FuncDisplayPlaylist(true, 1);

    files.OpenPlaylist(1); // no scripted file: cancelled
    EXPECT_EQ(status.text(), "Abbruch durch User!");
    EXPECT_EQ(lists.SongList, QStringList{"/musik/keep.mp3:4"});
    // Still zero, so neither the display call above nor the cancelled open emitted list1Reordered.
    EXPECT_EQ(historyResets, 0);
    EXPECT_EQ(setting("PlaylistFile"), "<none>");

    // A file that does not read is still recorded as the playlist's file.
    const QString bad = dir.write("bad.txt", "kein Pfad\r\n");
    dialogs.files.push_back(bad);
    files.OpenPlaylist(1);
    EXPECT_TRUE(status.text().startsWith("Fehler beim Laden der Playliste 1")) << status.text().toStdString();
    EXPECT_EQ(fileName1.text(), bad);
    EXPECT_EQ(setting("PlaylistFile"), bad);
    // The failed load did emit the signal once: unlike cancelling, picking an unreadable file
    // clears the history.
    EXPECT_EQ(historyResets, 1);
}

TEST_F(PlaylistFilesTest, EmptyPlaylistSavesOneEmptyLine)
{
    const QString file = dir.file("empty.txt");
    EXPECT_TRUE(files.FuncSavePlaylist(file, 1).startsWith("Playliste 1 erfolgreich"));
    EXPECT_EQ(test::readBytes(file), QByteArray("\r\n"));
    EXPECT_TRUE(lists.FuncReadPlaylistAndDisplay(file, true, 1).endsWith("Fehler: Leerer String! in Zeile 0"));
}

TEST_F(PlaylistFilesTest, SaveAsRecordsTheNewFile)
{
    // Only playlist 2 is filled and saved, so the last check can show that playlist 1's setting
    // stays untouched.
    lists.SongList2 = {"/musik/x/Zwei.mp3:1"};
    const QString target = dir.file("neu.txt");
    dialogs.files.push_back(target);
    files.DialogLastpath = "/start/";
    EXPECT_EQ(files.FuncSavePlaylistAs(2), PlaylistFiles::SaveOutcome::Saved);

    const platform::FileDialogRequest &r = dialogs.fileRequests.at(0);
    EXPECT_EQ(r.title, "Playliste speichern unter");
    EXPECT_EQ(r.filter, "Playlisten (*.txt);;M3U8-Playlisten (*.m3u8)");
    EXPECT_EQ(r.defaultSuffix, "txt");
    EXPECT_EQ(r.startDirectory, "/start/");
    EXPECT_EQ(files.DialogLastpath, dir.path() + "/");
    EXPECT_EQ(test::readBytes(target), QByteArray("/musik/x/Zwei.mp3:1\r\n"));
    EXPECT_EQ(fileName2.text(), target);
    EXPECT_EQ(setting("PlaylistFile2"), target);
    EXPECT_EQ(status.text(), "Playliste 2 erfolgreich unter \"" + target + "\" gespeichert!");
    EXPECT_EQ(setting("PlaylistFile"), "<none>");
}

// The first pick is the file shown for playlist 2 and is refused with a message; the same call
// then opens the dialog again and takes the second pick.
TEST_F(PlaylistFilesTest, PlaylistOneMayNotOverwritePlaylistTwo)
{
    const QString other = dir.write("Zwei.txt", "/musik/x/Zwei.mp3:1\r\n");
    fileName2.setText(other);
    lists.SongList = {"/musik/x/Eins.mp3:5"};
    // Differs from Zwei.txt in case alone and must be accepted, so the comparison of the names is
    // case-sensitive. The test needs a file system that keeps the two names apart.
    const QString sameInOtherCase = dir.file("zwei.txt");
    dialogs.files = {other, sameInOtherCase};

    EXPECT_EQ(files.FuncSavePlaylistAs(1), PlaylistFiles::SaveOutcome::Saved);
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"Playliste 2 darf nicht überschrieben werden!"});
    EXPECT_EQ(dialogs.messages.at(0).buttons, MessageButtons::Ok);
    EXPECT_EQ(dialogs.messages.at(0).title, "KivaMP3Player");
    // Two dialogs for one save command: the refused pick and the accepted one.
    EXPECT_EQ(dialogs.fileRequests.size(), 2u);
    EXPECT_EQ(test::readBytes(other), QByteArray("/musik/x/Zwei.mp3:1\r\n"));
    EXPECT_EQ(test::readBytes(sameInOtherCase), QByteArray("/musik/x/Eins.mp3:5\r\n"));
    EXPECT_EQ(fileName1.text(), sameInOtherCase);
}

TEST_F(PlaylistFilesTest, PlaylistTwoShowsPlaylistOnesFileAndMayNotOverwriteIt)
{
    const QString one = dir.write("Eins.txt", "/musik/x/Eins.mp3:5\r\n");
    fileName1.setText(one);
    lists.SongList2 = {"/musik/x/Zwei.mp3:1"};
    const QString two = dir.file("Zwei.txt");
    dialogs.files = {one, two};

    EXPECT_EQ(files.FuncSavePlaylistAs(2), PlaylistFiles::SaveOutcome::Saved);
    // Playlist 1's file name is shown once per pass, so the refused first pick makes it appear
    // twice, with the refusal in between.
    EXPECT_EQ(dialogs.messageTexts(),
              QStringList({one, "Playliste 1 darf nicht überschrieben werden!", one}));
    EXPECT_EQ(test::readBytes(one), QByteArray("/musik/x/Eins.mp3:5\r\n"));
    EXPECT_EQ(test::readBytes(two), QByteArray("/musik/x/Zwei.mp3:1\r\n"));
    EXPECT_EQ(fileName2.text(), two);
    EXPECT_EQ(setting("PlaylistFile2"), two);
    EXPECT_EQ(fileName1.text(), one);
    EXPECT_EQ(setting("PlaylistFile"), "<none>");
}

TEST_F(PlaylistFilesTest, SaveCommandUsesTheOwnFileOrAsksForOne)
{
    lists.SongList = {"/musik/x/Eins.mp3:5"};

    // No file yet and a cancelled dialog: nothing written, and the list
    // still counts as changed, so that closing asks about it.
    lists.PlaylistChanged = true;
    // fileName1 is empty, so the plain save falls back to the dialog, and nothing is queued to
    // answer it.
    EXPECT_EQ(files.SavePlaylist(1), PlaylistFiles::SaveOutcome::Cancelled);
    EXPECT_EQ(status.text(), "Abbruch durch User!");
    EXPECT_TRUE(lists.PlaylistChanged);

    const QString target = dir.file("eins.txt");
    dialogs.files.push_back(target);
    lists.PlaylistChanged = true;
    EXPECT_EQ(files.SavePlaylist(1), PlaylistFiles::SaveOutcome::Saved);
    EXPECT_EQ(fileName1.text(), target);
    EXPECT_FALSE(lists.PlaylistChanged);

    // Now the own file is written without a dialog.
    lists.SongList << "/musik/x/Zwei.mp3:2";
    // The song was added straight to SongList, so the test sets the changed flag itself.
    lists.PlaylistChanged = true;
    EXPECT_EQ(files.SavePlaylist(1), PlaylistFiles::SaveOutcome::Saved);
    // The cancelled dialog and the one that returned eins.txt; the save just made added none.
    EXPECT_EQ(dialogs.fileRequests.size(), 2u);
    EXPECT_EQ(test::readBytes(target), QByteArray("/musik/x/Eins.mp3:5\r\n/musik/x/Zwei.mp3:2\r\n"));
    EXPECT_EQ(status.text(), "Playliste 1 erfolgreich unter \"" + target + "\" gespeichert!");
    EXPECT_FALSE(lists.PlaylistChanged);

    lists.PlaylistChanged = true;
    dialogs.files.push_back(dir.file("anders.txt"));
    EXPECT_EQ(files.SavePlaylistAs(1), PlaylistFiles::SaveOutcome::Saved);
    EXPECT_EQ(fileName1.text(), dir.file("anders.txt"));
    EXPECT_FALSE(lists.PlaylistChanged);
}

TEST_F(PlaylistFilesTest, WriteFailuresAreReportedAndKeepTheOldFile)
{
    lists.SongList = {"/musik/x/Neu.mp3:5"};
    const QByteArray old = "/musik/x/Alt.mp3:4\r\n";
    const QString readOnly = dir.write("readonly.txt", old);
    // Renaming a temporary file over the target needs write access to the folder, not to the file,
    // and would succeed in spite of mode 0444. This case makes sure that a read-only playlist is
    // refused all the same.
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0444), 0);
    const QString folder = dir.file("folder.txt");
    QDir().mkpath(folder);

    struct Case {
        QString file;
        QString reason;
    };
    // Three different causes, each with its own number and text: a file without write permission,
    // a missing parent folder, and a folder standing where the file should go.
    const std::vector<Case> cases = {
        {readOnly, " -> #70 Zugriff verweigert"},
        {dir.file("no/such/dir/list.txt"), " -> #76 Pfad nicht gefunden"},
        {folder, " -> #75 Fehler beim Zugriff auf Pfad/Datei"},
    };
    for (const Case &c : cases) {
        // The direct call supplies the full message, which both commands below must then put into
        // the status line unchanged.
        const QString text = files.FuncSavePlaylist(c.file, 1);
        EXPECT_TRUE(text.startsWith("Fehler beim Speichern der Playliste 1 unter \"" + c.file + "\"" + c.reason))
            << text.toStdString();

        // Through the commands: reported, not recorded, still unsaved.
        fileName1.setText(c.file);
        lists.PlaylistChanged = true;
        EXPECT_EQ(files.SavePlaylist(1), PlaylistFiles::SaveOutcome::Failed);
        EXPECT_EQ(status.text(), text);
        EXPECT_TRUE(lists.PlaylistChanged);

        // With the name cleared, SavePlaylistAs would give itself away if it recorded the file
        // before the write had succeeded.
        fileName1.setText({});
        dialogs.files.push_back(c.file);
        EXPECT_EQ(files.SavePlaylistAs(1), PlaylistFiles::SaveOutcome::Failed);
        EXPECT_EQ(status.text(), text);
        EXPECT_EQ(fileName1.text(), QString());
        EXPECT_EQ(setting("PlaylistFile"), "<none>");
        EXPECT_TRUE(lists.PlaylistChanged);
    }
    EXPECT_EQ(test::readBytes(readOnly), old);
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

// A playlist the user may write in a folder the user may not write: no
// temporary file can be made there, so the file is written in place.
TEST_F(PlaylistFilesTest, AWritablePlaylistInALockedFolderIsWrittenInPlace)
{
    lists.SongList = {"/musik/x/Neu.mp3:5"};
    const QString target = dir.write("gesperrt/list.txt", "/musik/x/Alt.mp3:4\r\n");
    // Other users need search permission on the outer folder to reach the playlist at all.
    ASSERT_TRUE(test::setMode(dir.path(), 0755));
    ASSERT_TRUE(test::setMode(target, 0666));
    // Without write permission on the folder no entry can be created or renamed in it, while the
    // file itself stays writable through its mode 0666.
    ASSERT_TRUE(test::setMode(dir.file("gesperrt"), 0555));
    QString text;
    {
        // Lives only for this block, so the save runs under it and the mode change below does not;
        // text is declared outside to outlast it.
        test::PlainUser user;
        ASSERT_TRUE(user.ok());
        text = files.FuncSavePlaylist(target, 1);
    }
    // Entries can be removed from a folder only with write permission on it, so the mode is put
    // back for the cleanup.
    ASSERT_TRUE(test::setMode(dir.file("gesperrt"), 0755));
    EXPECT_EQ(text, "Playliste 1 erfolgreich unter \"" + target + "\" gespeichert!");
    EXPECT_EQ(test::readBytes(target), QByteArray("/musik/x/Neu.mp3:5\r\n"));
    // The playlist is the sole file, so the attempt left nothing beside it.
    EXPECT_EQ(QDir(dir.file("gesperrt")).entryList(QDir::Files), QStringList{"list.txt"});
}

// A write that stops half-way (here: the file size limit, as a full disk
// would) leaves the previous file as it was.
TEST_F(PlaylistFilesTest, FailedWriteLeavesThePreviousFileIntact)
{
    const QByteArray old = "/musik/x/Alt.mp3:4\r\n";
    const QString target = dir.write("list.txt", old);
    // A line takes at least 43 bytes with its line end, so the list comes to more than 86,000
    // bytes, far beyond the limit of 4096 set below.
    for (int i = 0; i < 2000; ++i)
        lists.SongList << QStringLiteral("/musik/ein langer Ordnername/Lied %1.mp3:5").arg(i);

    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. When it is ignored, the write past the limit fails with
    // an error that the save can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered, as a process without privileges could not raise the hard
    // limit again.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is checked after the limit and the handler are restored, because both apply to
    // the whole process, the test framework's own output included.
    const QString text = files.FuncSavePlaylist(target, 1);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    // Ends at "#", leaving open which error number the failed write gives.
    EXPECT_TRUE(text.startsWith("Fehler beim Speichern der Playliste 1 unter \"" + target + "\" -> #"))
        << text.toStdString();
    EXPECT_EQ(test::readBytes(target), old);
    // No temporary file is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"list.txt"});
}

TEST_F(PlaylistFilesTest, M3uOpeningResolvesAgainstTheFilesFolderAndKeepsMissingSongs)
{
    // The upper-case ending checks that the format is recognised whatever the case. Neither song
    // exists on disk, and the second has no #EXTINF line.
    const QString file = dir.write("Listen/Party.M3U8", "#EXTM3U\r\n#EXTINF:-1,Eins\r\n../Musik/Eins.mp3\r\n"
                                                       "/nirgends/Zwei.mp3\r\n");
    dialogs.files.push_back(file);
    files.OpenPlaylist(1);

    EXPECT_TRUE(status.text().endsWith(" 2 Songs")) << status.text().toStdString();
    // "../Musik/Eins.mp3" is resolved from the folder Listen to Musik beside it, with the ".."
    // removed. M3U carries no priority, so both songs get 5.
    EXPECT_EQ(lists.SongList, QStringList({dir.path() + "/Musik/Eins.mp3:5", "/nirgends/Zwei.mp3:5"}));
    // "Zwei" can only come from the file name, as no #EXTINF line precedes that song.
    EXPECT_EQ(lists.TitleList, QStringList({"Eins", "Zwei"}));
    EXPECT_EQ(fileName1.text(), file);
    ASSERT_FALSE(dialogs.fileRequests.empty());
    EXPECT_TRUE(dialogs.fileRequests[0].filter.contains("(*.m3u *.m3u8)"));
}

// Lines are counted from zero and comment lines count too: #EXTM3U is 0, #EXTINF is 1 and the song
// is 2, although it is the first song. The message shows the path with the ":5" already appended.
TEST_F(PlaylistFilesTest, M3uABadSongReportsItsLineInTheFile)
{
    const QString file = dir.write("kurz.m3u", "#EXTM3U\n#EXTINF:-1,x\n/ab.mp3\n");
    const QString result = lists.FuncReadPlaylistAndDisplay(file, true, 1);
    EXPECT_TRUE(result.endsWith("Fehler: Pfad zu kurz! --> /ab.mp3:5 in Zeile 2")) << result.toStdString();
    EXPECT_TRUE(lists.isEmpty(1));
}

TEST_F(PlaylistFilesTest, M3uSavingUnderAnM3u8NameWritesM3u8AndSaysPrioritiesStayOnlyInOurFormat)
{
    lists.SongList = {"/musik/x/Eins.mp3:2"};
    const QString target = dir.file("fuer andere.m3u8");
    dialogs.files.push_back(target);
    EXPECT_EQ(files.SavePlaylistAs(1), PlaylistFiles::SaveOutcome::Saved);

    // Unlike the .txt format, lines end in a bare \n here, and the ":2" is dropped from the path.
    EXPECT_EQ(test::readBytes(target), QByteArray("#EXTM3U\n#EXTINF:-1,Eins\n/musik/x/Eins.mp3\n"));
    EXPECT_EQ(status.text(), "Playliste 1 erfolgreich unter \"" + target
                                 + "\" gespeichert! Die Liedprioritäten bleiben nur im eigenen Format (.txt) erhalten.");
    EXPECT_TRUE(dialogs.fileRequests.at(0).filter.contains("*.m3u8"));

    // Opened again, it is the same list, every song at priority 5.
    EXPECT_TRUE(lists.FuncReadPlaylistAndDisplay(target, true, 1).endsWith(" 1 Songs"));
    // The song was saved with priority 2 and comes back with 5, which is the loss the status text
    // announces.
    EXPECT_EQ(lists.SongList, QStringList{"/musik/x/Eins.mp3:5"});
}

} // namespace
