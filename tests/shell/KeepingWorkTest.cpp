// Nothing the user made is lost:
// - both playlists are asked about before they are closed or replaced;
// - a priority goes onto the entries the user sees selected;
// - a refused power-off says so;
// - the end of the session keeps changed playlists in recovery copies;
// - a colour preset that cannot be read is named at start.
#include "ShellFixture.h"
#include "search/KivaMP3Playlist2.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTest>

using namespace kiva;
using Answer = kiva::platform::MessageAnswer;
using Call = kiva::platform::FakePlayerWindow::Call;

namespace {

const QString kAskText = QStringLiteral("Möchten Sie die Änderungen in der Playliste \"%1\" speichern?");

QByteArray lines(const QStringList &entries)
{
    QByteArray out;
    for (const QString &e : entries)
        out += e.toUtf8() + "\r\n";
    return out;
}

QStringList songs(const QString &folder, int count, char priority = '5')
{
    QStringList out;
    for (int i = 1; i <= count; ++i)
        out << QStringLiteral("/%1/Lied %2.mp3:%3").arg(folder).arg(i, 2, 10, QLatin1Char('0')).arg(priority);
    return out;
}

// Deletes entry row of list nr as the Delete key in its view does.
void deleteRow(KivaCore &core, int16_t nr, int row)
{
    core.playlists.SelectSong(row, nr);
    core.priorities.DeleteSelectedSongs(nr);
}

// The program on the doubles with playlist 1 and 2 read from files.
class KeepingWorkTest : public test::ShellTest {
protected:
    QString file1;
    QString file2;
    bool ended = false;

    KivaMP3PlayerMain *startWith(const QStringList &one, const QStringList &two)
    {
        configured();
        file1 = dir.write("listen/eins.txt", lines(one));
        file2 = dir.write("listen/zwei.txt", lines(two));
        set("PlaylistFile", file1);
        set("PlaylistFile2", two.isEmpty() ? QStringLiteral("0") : file2);
        settings.folderPath = dir.file("config/KivaMP3Player");
        playerWindow.running = true;
        playerWindow.calls.clear();
        auto *w = start();
        QObject::connect(&w->core(), &KivaCore::endRequested, [this] { ended = true; });
        return w;
    }

    bool closeCommandSent() const
    {
        for (const Call &c : playerWindow.callsOf(Call::Post))
            if (c.wParam == 40001)
                return true;
        return false;
    }
};

// Whatever made the program select an entry, Shift with an arrow key or a
// click extends the selection from that entry, not from the row the user
// clicked last; the priority then goes onto exactly what is shown selected.
TEST_F(KeepingWorkTest, TheProgramsSelectionIsWhereShiftExtendsFrom)
{
    struct Case {
        const char *name;
        std::function<void(KivaMP3PlayerMain &)> select; // selects row 3
    };
    const Case cases[] = {
        {"quick search hit",
         [](KivaMP3PlayerMain &w) { w.core().search.PrcQuickSearch("Lied 04", QuickSearch::kIndex, false); }},
        {"song start", [](KivaMP3PlayerMain &w) { w.core().transport.PlaySong(3, 1); }},
        {"history",
         [](KivaMP3PlayerMain &w) {
             // Row 3 behind the song that played last.
             w.core().transport.PlaySong(3, 1);
             w.core().transport.PlaySong(9, 1);
             w.core().transport.previousMenuChosen(2);
         }},
        {"right click",
         [](KivaMP3PlayerMain &w) {
             const QRect row = w.FPlaylist->visualRect(w.FPlaylist->model()->index(3, 0));
             QTest::mouseClick(w.FPlaylist->viewport(), Qt::RightButton, {}, row.center());
             w.MenuPlaylist->close();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto *w = startWith(songs("m", 20), {});
        Playlists &lists = w->core().playlists;
        const auto rowCentre = [&](int row) { return w->FPlaylist->visualRect(lists.view(1).index(row)).center(); };
        QTest::mouseClick(w->FPlaylist->viewport(), Qt::LeftButton, {}, rowCentre(12));
        ASSERT_EQ(lists.selectedRows(1), QList<int>{12});

        c.select(*w);
        ASSERT_EQ(lists.selectedRows(1), QList<int>{3});
        QTest::keyClick(w->FPlaylist, Qt::Key_Down, Qt::ShiftModifier);
        EXPECT_EQ(lists.selectedRows(1), QList<int>({3, 4}));
        EXPECT_EQ(lists.selection(1).currentIndex().row(), 4);

        w->FPrio[2]->click();
        EXPECT_EQ(w->FStatus->text(), "Priorität 2 bei allen markierten Einträgen (2) gesetzt!");
        for (int row = 0; row < 20; ++row)
            EXPECT_EQ(lists.SongList[row].back(), QChar(row == 3 || row == 4 ? u'2' : u'5')) << row;

        // A Shift click extends from the same entry.
        c.select(*w);
        QTest::mouseClick(w->FPlaylist->viewport(), Qt::LeftButton, Qt::ShiftModifier, rowCentre(6));
        EXPECT_EQ(lists.selectedRows(1), QList<int>({3, 4, 5, 6}));
        lists.PlaylistChanged = false;
    }
}

// The second window's list follows a song of list 2 that starts in the same way.
TEST_F(KeepingWorkTest, ListTwosViewExtendsFromTheSongThatStarted)
{
    auto *w = startWith(songs("m", 3), songs("z", 10));
    w->BPlaylist2->click();
    KivaMP3Playlist2 *two = w->windows().playlist2();
    Playlists &lists = w->core().playlists;
    const QRect eight = two->FPlaylist->visualRect(lists.view(2).index(8));
    QTest::mouseClick(two->FPlaylist->viewport(), Qt::LeftButton, {}, eight.center());
    w->core().transport.PlaySong(2, 2);
    QTest::keyClick(two->FPlaylist, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(lists.selectedRows(2), QList<int>({1, 2}));
}

// Closing asks about each changed list with its own file; a cancelled
// question or a cancelled dialog keeps the program open with nothing lost.
TEST_F(KeepingWorkTest, ClosingAsksForBothListsAndCancelKeepsTheProgramOpen)
{
    struct Case {
        const char *name;
        bool changed1;
        bool changed2;
        bool file2;                        // list 2 has a file of its own
        std::deque<Answer> answers;
        std::deque<std::optional<QString>> dialogFiles; // names below the test folder
        bool closes;
        QStringList questions; // %1 and %2: the files of list 1 and 2
        bool wrote1;
        bool wrote2;
        QString saveAs2; // where list 2 ended up under a new name
    };
    const Case cases[] = {
        {"nothing changed", false, false, true, {}, {}, true, {}, false, false, {}},
        {"list 2 changed, yes", false, true, true, {Answer::Yes}, {}, true, {"%2"}, false, true, {}},
        {"list 2 changed, no", false, true, true, {Answer::No}, {}, true, {"%2"}, false, false, {}},
        {"list 2 changed, cancel", false, true, true, {Answer::Cancel}, {}, false, {"%2"}, false, false, {}},
        {"list 2 without a file, yes, saved as", false, true, false, {Answer::Yes}, {"neu.txt"}, true, {""},
         false, false, "neu.txt"},
        {"list 2 without a file, yes, dialog cancelled", false, true, false, {Answer::Yes}, {std::nullopt}, false,
         {""}, false, false, {}},
        {"both changed, both saved", true, true, true, {Answer::Yes, Answer::Yes}, {}, true, {"%1", "%2"}, true,
         true, {}},
        {"both changed, no, then cancel", true, true, true, {Answer::No, Answer::Cancel}, {}, false, {"%1", "%2"},
         false, false, {}},
        {"list 1 cancelled: list 2 is not asked", true, true, true, {Answer::Cancel}, {}, false, {"%1"}, false,
         false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ended = false;
        dialogs.messages.clear();
        auto *w = startWith(songs("m", 3), songs("z", 3));
        KivaCore &core = w->core();
        const QByteArray before1 = test::readBytes(file1);
        const QByteArray before2 = test::readBytes(file2);
        if (!c.file2)
            core.fileName2.setText(QString());
        // Entries deleted, the user's way.
        if (c.changed1)
            deleteRow(core, 1, 0);
        if (c.changed2)
            deleteRow(core, 2, 0);
        ASSERT_EQ(core.playlists.PlaylistChanged, c.changed1);
        ASSERT_EQ(core.playlists.PlaylistChanged2, c.changed2);
        dialogs.answers = c.answers;
        dialogs.files.clear();
        for (const std::optional<QString> &f : c.dialogFiles)
            dialogs.files.push_back(f ? std::optional<QString>(dir.file(*f)) : std::nullopt);

        EXPECT_EQ(w->close(), c.closes);
        EXPECT_EQ(ended, c.closes);
        EXPECT_EQ(closeCommandSent(), c.closes);
        EXPECT_EQ(tray.present(), !c.closes);
        QStringList asked;
        for (const auto &m : dialogs.messages)
            if (m.buttons == platform::MessageButtons::YesNoCancel) {
                asked << m.text;
                EXPECT_EQ(m.title, "Kiva MP3Player");
            }
        QStringList expected;
        for (const QString &q : c.questions)
            expected << kAskText.arg(QString(q).replace("%1", file1).replace("%2", file2));
        EXPECT_EQ(asked, expected);
        EXPECT_EQ(test::readBytes(file1) != before1, c.wrote1);
        EXPECT_EQ(test::readBytes(file2) != before2, c.wrote2);
        if (c.wrote1) {
            EXPECT_EQ(test::readBytes(file1), lines(songs("m", 3).mid(1)));
        }
        if (c.wrote2) {
            EXPECT_EQ(test::readBytes(file2), lines(songs("z", 3).mid(1)));
        }
        if (!c.saveAs2.isEmpty()) {
            EXPECT_EQ(test::readBytes(dir.file(c.saveAs2)), lines(songs("z", 3).mid(1)));
            EXPECT_EQ(core.fileName2.text(), dir.file(c.saveAs2));
        }
        // Stayed open: every change still counts as unsaved.
        if (!c.closes) {
            EXPECT_TRUE(!c.changed2 || core.playlists.PlaylistChanged2);
            EXPECT_EQ(core.playlists.SongList2.size(), c.changed2 ? 2 : 3);
        }
        stop();
    }
}

// List 2 opened from list 1's file and edited: "Speichern" never writes over
// list 1's file, and list 1 never over list 2's; the refusal is the one Save
// As gives, and the list is then saved under a new name or stays unsaved.
TEST_F(KeepingWorkTest, NeitherListIsSavedOverTheOthersFile)
{
    struct Case {
        const char *name;
        int16_t nr;             // the list saved
        bool throughLink;       // the shared file reached by another name
        std::optional<QString> saveAs; // the Save As dialog's answer
        QStringList messages;   // %1: list 1's file name shown first for list 2
    };
    const QString refuse1 = QStringLiteral("Playliste 1 darf nicht überschrieben werden!");
    const QString refuse2 = QStringLiteral("Playliste 2 darf nicht überschrieben werden!");
    const Case cases[] = {
        {"list 2 over list 1, saved elsewhere", 2, false, QStringLiteral("zwei-neu.txt"), {refuse1, "%1"}},
        {"list 2 over list 1, dialog cancelled", 2, false, std::nullopt, {refuse1}},
        {"list 2 over list 1 through a link", 2, true, QStringLiteral("zwei-neu.txt"), {refuse1, "%1"}},
        {"list 1 over list 2", 1, false, QStringLiteral("eins-neu.txt"), {refuse2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.messages.clear();
        auto *w = startWith(songs("m", 1000), {});
        KivaCore &core = w->core();
        const QByteArray shared = test::readBytes(file1);
        QString sharedName = file1;
        if (c.throughLink) {
            sharedName = dir.file("listen/verweis.txt");
            ASSERT_TRUE(QFile::link(file1, sharedName));
        }
        // The shared file opened into the other list.
        dialogs.files = {sharedName};
        if (c.nr == 2) {
            core.playlist2.open();
        } else {
            core.fileName2.setText(file1);
            core.fileName1.setText(QString());
            dialogs.files = {file1};
            core.files.OpenPlaylist(1);
        }
        ASSERT_EQ(core.playlists.songs(c.nr).size(), 1000);
        deleteRow(core, c.nr, 0);
        ASSERT_TRUE(core.playlists.changed(c.nr));

        dialogs.files = {c.saveAs ? std::optional<QString>(dir.file(*c.saveAs)) : std::nullopt};
        dialogs.messages.clear();
        if (c.nr == 2)
            core.playlist2.save();
        else
            w->BPLSave->click();

        EXPECT_EQ(test::readBytes(file1), shared) << "the other list's file was written";
        QStringList expected;
        for (const QString &m : c.messages)
            expected << (m == "%1" ? core.fileName1.text() : m);
        EXPECT_EQ(dialogs.messageTexts(), expected);
        EXPECT_EQ(dialogs.fileRequests.back().title, "Playliste speichern unter");
        if (c.saveAs) {
            EXPECT_EQ(test::readBytes(dir.file(*c.saveAs)).count('\n'), 999);
            EXPECT_FALSE(core.playlists.changed(c.nr));
        } else {
            EXPECT_EQ(core.status.text(), "Abbruch durch User!");
            EXPECT_TRUE(core.playlists.changed(c.nr));
        }
        stop();
        QFile::remove(dir.file("listen/verweis.txt"));
    }
}

// Drops and deletions mark the list they change, and only that one;
// opening a file into a list leaves nothing of it unsaved.
TEST_F(KeepingWorkTest, EachListKeepsItsOwnChangedFlag)
{
    struct Case {
        const char *name;
        std::function<void(KivaCore &)> act;
        bool changed1;
        bool changed2;
    };
    const Case cases[] = {
        {"a drop into list 2",
         [](KivaCore &c) { c.playlist2.drop("2. Lied 02", 0, 1, 0, 0); }, false, true},
        {"a refused drop", [](KivaCore &c) { c.playlist2.drop("9. Kein Lied", 0, 1, 0, 0); }, false, false},
        {"a deletion in list 2",
         [](KivaCore &c) {
             c.playlists.SelectSong(1, 2);
             c.playlist2.deleteSelected();
         },
         false, true},
        {"a deletion in list 1",
         [](KivaCore &c) {
             c.playlists.SelectSong(1, 1);
             c.priorities.DeleteSelectedSongs(1);
         },
         true, false},
        {"a priority of list 1",
         [](KivaCore &c) {
             c.playlists.SelectSong(1, 1);
             c.priorities.setPriority(1);
         },
         true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto *w = startWith(songs("m", 3), songs("z", 3));
        c.act(w->core());
        EXPECT_EQ(w->core().playlists.PlaylistChanged, c.changed1);
        EXPECT_EQ(w->core().playlists.PlaylistChanged2, c.changed2);

        // Opened anew (the changes let go): nothing left unsaved.
        for (int16_t nr : {int16_t(1), int16_t(2)}) {
            dialogs.answers = {Answer::No};
            dialogs.files = {nr == 1 ? file1 : file2};
            w->core().files.OpenPlaylist(nr);
            EXPECT_FALSE(w->core().playlists.changed(nr)) << nr;
        }
        stop();
    }
}

// Opening or building over unsaved changes asks first; a build over a list
// with its own priorities names the update as the way to keep them.
TEST_F(KeepingWorkTest, NothingUnsavedIsReplacedWithoutAQuestion)
{
    struct Case {
        const char *name;
        const char *command; // "open 1", "open 2", "build"
        char priority;       // of every song of list 1
        bool changed;        // the list the command replaces holds changes
        std::deque<Answer> answers;
        bool replaced;
        int questions;
        bool saved;          // the changed list was written to its file first
    };
    const Case cases[] = {
        {"open over changes, cancel", "open 1", '5', true, {Answer::Cancel}, false, 1, false},
        {"open over changes, no", "open 1", '5', true, {Answer::No}, true, 1, false},
        {"open over changes, yes", "open 1", '5', true, {Answer::Yes}, true, 1, true},
        {"open into list 2 over its changes, cancel", "open 2", '5', true, {Answer::Cancel}, false, 1, false},
        {"open into list 2 over its changes, yes", "open 2", '5', true, {Answer::Yes}, true, 1, true},
        {"open without changes", "open 1", '5', false, {}, true, 0, false},
        {"build over own priorities, no", "build", '3', false, {Answer::No}, false, 1, false},
        {"build over own priorities, yes", "build", '3', false, {Answer::Yes}, true, 1, false},
        {"build over priorities and changes, yes, cancel", "build", '0', true, {Answer::Yes, Answer::Cancel},
         false, 2, false},
        {"build over changes, no", "build", '5', true, {Answer::No}, true, 1, false},
        {"build over a plain list", "build", '5', false, {}, true, 0, false},
    };
    const QString music = dir.file("musik");
    dir.write("musik/A/Neu.mp3", "");
    const QString other = dir.write("listen/andere.txt", "/x/Andere.mp3:5\r\n");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto *w = startWith(songs("m", 4, c.priority), songs("z", 4));
        KivaCore &core = w->core();
        core.musicRoots = {music};
        const int16_t nr = QByteArray(c.command) == "open 2" ? 2 : 1;
        if (c.changed)
            deleteRow(core, nr, 0);
        const QStringList before = core.playlists.songs(nr);
        const QByteArray fileBefore = test::readBytes(nr == 1 ? file1 : file2);
        dialogs.messages.clear();
        dialogs.answers = c.answers;
        dialogs.files = {other};

        if (QByteArray(c.command) == "build")
            w->BCreateList->click();
        else if (nr == 1)
            w->BPLOpen->click();
        else
            core.playlist2.open();

        EXPECT_EQ(int(dialogs.messages.size()), c.questions)
            << dialogs.messageTexts().join(" | ").toStdString();
        if (c.questions > 0 && QByteArray(c.command) == "build" && c.priority != '5') {
            EXPECT_TRUE(dialogs.messages[0].text.contains("\"Playliste aktualisieren\" behält sie"))
                << dialogs.messages[0].text.toStdString();
        }
        if (c.replaced) {
            EXPECT_NE(core.playlists.songs(nr), before);
        } else {
            EXPECT_EQ(core.playlists.songs(nr), before);
            EXPECT_EQ(core.status.text(), "Abbruch durch User!");
        }
        // The file dialog only once the user let the list go.
        EXPECT_EQ(dialogs.fileRequests.empty(), !c.replaced || QByteArray(c.command) == "build");
        EXPECT_EQ(test::readBytes(nr == 1 ? file1 : file2) != fileBefore, c.saved);
        dialogs.fileRequests.clear();
        stop();
    }
}

// The end of the session (a logout, SIGTERM) runs the closing steps without
// a question; changed lists go to recovery copies beside the settings file,
// never over their own files, and the next start names them.
TEST_F(KeepingWorkTest, TheEndOfTheSessionKeepsChangedListsInRecoveryCopies)
{
    struct Case {
        const char *name;
        bool changed1;
        bool changed2;
        bool earlierCopy; // a copy of an earlier session lies there already
    };
    const Case cases[] = {
        {"nothing changed", false, false, false},
        {"list 1 changed", true, false, false},
        {"list 2 changed", false, true, false},
        {"both changed, an earlier copy kept", true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ended = false;
        settings.values.clear();
        dialogs.messages.clear();
        auto *w = startWith(songs("m", 3), songs("z", 3));
        KivaCore &core = w->core();
        const QString folder = settings.folderPath;
        QDir(folder).removeRecursively();
        if (c.earlierCopy)
            dir.write("config/KivaMP3Player/Wiederherstellung Playliste 1.txt", "/alt/Alt.mp3:5\r\n");
        const QByteArray before1 = test::readBytes(file1);
        const QByteArray before2 = test::readBytes(file2);
        core.transport.PlaySong(2, 1);
        if (c.changed1)
            deleteRow(core, 1, 0);
        if (c.changed2)
            deleteRow(core, 2, 1);

        sessionEnd.end();

        EXPECT_TRUE(ended);
        EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messageTexts().join(" | ").toStdString();
        EXPECT_TRUE(closeCommandSent());
        EXPECT_FALSE(tray.present());
        EXPECT_EQ(settings.get("Screen", "FormPositionLeft", "-"), QString::number(w->pos().x()));
        // Entries deleted from list 1 took the history with them.
        EXPECT_EQ(settings.get("PreviousSongs", "Prev01", "-"), c.changed1 ? "0" : "2");
        EXPECT_EQ(test::readBytes(file1), before1);
        EXPECT_EQ(test::readBytes(file2), before2);

        const QString copy1 = folder + (c.earlierCopy ? "/Wiederherstellung Playliste 1 (2).txt"
                                                      : "/Wiederherstellung Playliste 1.txt");
        const QString copy2 = folder + "/Wiederherstellung Playliste 2.txt";
        EXPECT_EQ(QFile::exists(copy1), c.changed1);
        EXPECT_EQ(QFile::exists(copy2), c.changed2);
        if (c.changed1) {
            EXPECT_EQ(test::readBytes(copy1), lines(songs("m", 3).mid(1)));
        }
        if (c.changed2) {
            EXPECT_EQ(test::readBytes(copy2), lines({songs("z", 3)[0], songs("z", 3)[2]}));
        }
        if (c.earlierCopy) {
            EXPECT_EQ(test::readBytes(folder + "/Wiederherstellung Playliste 1.txt"), "/alt/Alt.mp3:5\r\n");
        }
        const QString note = settings.get("Settings", "RecoveryNote", "");
        EXPECT_EQ(note.contains(copy1), c.changed1) << note.toStdString();
        EXPECT_EQ(note.contains(copy2), c.changed2) << note.toStdString();

        // A close that comes after it changes nothing more.
        const int writes = settings.writes;
        EXPECT_TRUE(w->close());
        EXPECT_EQ(settings.writes, writes);

        // The next start says where the copies are, once.
        w = start();
        if (c.changed1 || c.changed2) {
            EXPECT_TRUE(w->FStatus->text().contains(c.changed1 ? copy1 : copy2)) << w->FStatus->text().toStdString();
            EXPECT_TRUE(w->FStatus->text().startsWith("Die ungespeicherten Änderungen der Playliste "));
        }
        EXPECT_EQ(settings.get("Settings", "RecoveryNote", ""), "");
        stop();
        w = start();
        EXPECT_FALSE(w->FStatus->text().contains("Wiederherstellung"));
        stop();
    }
}

// Without a place for the copies the next start says that the changes are
// gone, rather than nothing.
TEST_F(KeepingWorkTest, ACopyThatCannotBeWrittenIsReported)
{
    auto *w = startWith(songs("m", 3), {});
    // The settings folder is a plain file.
    settings.folderPath = dir.write("config-datei", "");
    deleteRow(w->core(), 1, 0);
    sessionEnd.end();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(settings.get("Settings", "RecoveryNote", "").startsWith(
        "Fehler: Die ungespeicherten Änderungen der Playliste 1 konnten beim Sitzungsende nicht gesichert werden"));
    EXPECT_EQ(test::readBytes(file1), lines(songs("m", 3)));
}

// A power-off the system refused is reported in the status line, and the
// sleep display no longer counts down to it.
TEST_F(KeepingWorkTest, ARefusedPowerOffIsReported)
{
    auto *w = startWith(songs("m", 3), {});
    w->FSleepmodeTime->setCurrentText("1 min");
    w->FSleepmode->click();
    ASSERT_EQ(w->LSleepmode->text(), "Herunterfahren in 1 min");
    w->core().sleep.tick();
    ASSERT_EQ(power.powerOffs, 1);
    EXPECT_EQ(w->LSleepmode->text(), "Herunterfahren...");

    power.refuse("logind lehnt ab (Permission denied); systemctl poweroff endete mit Code 1");
    EXPECT_EQ(w->FStatus->text(), "Fehler: Der PC konnte nicht heruntergefahren werden - logind lehnt ab "
                                  "(Permission denied); systemctl poweroff endete mit Code 1");
    EXPECT_EQ(w->LSleepmode->text(), "");
    EXPECT_FALSE(w->FSleepmode->isChecked());
    EXPECT_FALSE(w->TimerSleepmode->isActive());

    // The box armed anew counts down again.
    w->FSleepmode->click();
    EXPECT_EQ(w->LSleepmode->text(), "Herunterfahren in 1 min");

    // A refusal at the end of list 2 leaves the armed sleep mode as it is.
    power.refuse("kein Systembus");
    EXPECT_EQ(w->FStatus->text(), "Fehler: Der PC konnte nicht heruntergefahren werden - kein Systembus");
    EXPECT_EQ(w->LSleepmode->text(), "Herunterfahren in 1 min");
    EXPECT_TRUE(w->FSleepmode->isChecked());
}

// A preset whose colours cannot be read is named in the status line at
// start, where the user sees it, and stand-in colours are used.
TEST_F(KeepingWorkTest, APresetWithInvalidColoursIsReportedAtStart)
{
    set("ActivePreset", "4");
    settings.values[{"Preset4", "PresetName"}] = "Handarbeit";
    settings.values[{"Preset4", "Text"}] = "rot";
    settings.values[{"Preset4", "Background"}] = "1 2 3 4";
    auto *w = startWith(songs("m", 3), {});
    EXPECT_EQ(w->FStatus->text(), "Fehler: Preset \"Handarbeit\" (Preset4) enthält ungültige Farbwerte (Text, "
                                  "Hintergrund); dafür gelten Ersatzwerte.");
    EXPECT_EQ(w->core().presets.colors()[ColorRole::Text], colorValue(0, 0, 0));
}

} // namespace
