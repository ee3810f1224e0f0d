/*
 * Tests the About, News and ID3 windows that one SecondaryWindows object opens, hands back and
 * forgets. Each test prepares settings or song files, asks for a window and reads its controls by
 * member or by object name. The saving tests click the button, run the event loop until the
 * outcome arrives and read the file again. Messages land in the scripted dialogs, so a test can
 * also demand that none was shown. Closed windows vanish through deferred deletion, which has to
 * be delivered before a pointer is checked.
 */
#include "PlayerTestKit.h"
#include "TempDir.h"
#include "platform/doubles/MemorySettingsStore.h"
#include "platform/doubles/ScriptedDialogs.h"
#include "playlist/SongEntry.h"
#include "reports/SongTag.h"
#include "shell/KivaMP3About.h"
#include "shell/KivaMP3ID3.h"
#include "shell/KivaMP3News.h"
#include "shell/NewsText.h"
#include "shell/SecondaryWindows.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kiva;

namespace {

// The store and the dialogs are declared before the windows that are given them, since members are
// built in this order and destroyed in reverse.
class SecondaryWindowsTest : public ::testing::Test {
protected:
    test::TempDir dir;
    platform::MemorySettingsStore store;
    platform::ScriptedDialogs dialogs;
    SecondaryWindows windows{0, 152, store, dialogs};
    const QByteArray audio = test::silentMp3(0.5);

    // Delivers pending deleteLater() calls for all objects at once. Outside qWaitFor() no event
    // loop runs here, so a closed window would otherwise still exist.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Tags the song only when a tag is given, so an untagged one equals audio byte for byte. A
    // tagging error is reported with ADD_FAILURE because a fatal assertion cannot be used in a
    // function that returns a value.
    QString song(const QString &name, const SongTag &tag = {})
    {
        const QString path = dir.write(name, audio);
        if (tag != SongTag{} && !writeSongTag(path, tag).isEmpty())
            ADD_FAILURE() << "cannot tag " << qPrintable(path);
        return path;
    }
};

TEST_F(SecondaryWindowsTest, AboutShowsVersionDatesAndTheStoredWebsite)
{
    store.values[{"Settings", "Website"}] = "http://musik.example/kiva";
    KivaMP3About *w = windows.showAbout();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->objectName(), "KivaMP3About");
    EXPECT_EQ(w->windowTitle(), "About");
    const std::pair<const char *, const char *> labels[] = {
        {"Title", "Kiva MP3 Player!"},
        {"Version", "Version 0.152"},
        {"Date", "27.11.2004"},
        {"BeginDate", "Begonnen am 09.03.2002"},
        {"Website", "http://musik.example/kiva"},
    };
    for (const auto &[name, text] : labels) {
        auto *label = w->findChild<QLabel *>(name);
        ASSERT_NE(label, nullptr) << name;
        EXPECT_EQ(label->text(), text) << name;
    }
}

TEST_F(SecondaryWindowsTest, NewsShowsTheHistoryReadOnlyWithAScrollBar)
{
    KivaMP3News *w = windows.showNews();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->objectName(), "KivaMP3News");
    EXPECT_EQ(w->windowTitle(), "Kiva MP3 Player! News");
    EXPECT_EQ(w->findChild<QPlainTextEdit *>("FHistory"), w->FHistory);
    EXPECT_TRUE(w->FHistory->isReadOnly());
    EXPECT_EQ(w->FHistory->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // The news text has CR LF line ends while toPlainText() answers with plain LF, so each side is
    // split at its own separator and the lines are compared.
    EXPECT_EQ(w->FHistory->toPlainText().split('\n'), newsText().split("\r\n"));
}

TEST_F(SecondaryWindowsTest, EachWindowIsOneNonModalWindowThatComesBackUntilClosed)
{
    const QString path = song("a.mp3");
    const std::pair<const char *, std::function<QWidget *()>> openers[] = {
        {"about", [&] { return windows.showAbout(); }},
        {"news", [&] { return windows.showNews(); }},
        {"id3", [&] { return windows.showId3(path); }},
    };
    for (const auto &[name, open] : openers) {
        SCOPED_TRACE(name);
        // A QPointer turns null when its widget is destroyed, which is how the test sees that
        // closing really deleted the window.
        QPointer<QWidget> first = open();
        ASSERT_TRUE(first);
        EXPECT_TRUE(first->isVisible());
        EXPECT_TRUE(first->isWindow());
        EXPECT_EQ(first->windowModality(), Qt::NonModal);
        first->showMinimized();
        // A second request must give back the open window and bring it out of its minimised state,
        // not make another one.
        EXPECT_EQ(open(), first.data());
        EXPECT_FALSE(first->isMinimized());
        first->close();
        settle();
        EXPECT_TRUE(first.isNull());
        // Only the life of the new window is checked, not that its address differs: the memory of
        // the first one may be used again.
        QWidget *second = open();
        ASSERT_NE(second, nullptr);
        EXPECT_TRUE(second->isVisible());
        second->close();
        settle();
    }
}

TEST_F(SecondaryWindowsTest, Id3WindowHasEveryControlOfItsTable)
{
    KivaMP3ID3 *w = windows.showId3(song("a.mp3"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->objectName(), "KivaMP3ID3");
    EXPECT_EQ(w->windowTitle(), "Kiva MP3 Player! ID3");
    const std::pair<const char *, const char *> captions[] = {
        {"LabelFileName", "Pfad:"},      {"LabelFileSize", "Dateigröße:"},
        {"LabelsID3(1)", "Lied Nr.:"},   {"LabelsID3(2)", "Songtitel:"},
        {"LabelsID3(3)", "Artist:"},     {"LabelsID3(4)", "Album:"},
        {"LabelsID3(5)", "Kategorie:"},  {"LabelsID3(6)", "Jahr:"},
        {"LabelsID3(7)", "Kommentar:"},
    };
    for (const auto &[name, text] : captions) {
        auto *label = w->findChild<QLabel *>(name);
        ASSERT_NE(label, nullptr) << name;
        EXPECT_EQ(label->text(), text) << name;
        EXPECT_NE(label->buddy(), nullptr) << name;
    }
    const std::pair<const char *, const char *> buttons[] = {
        {"BtnCancel", "Schliessen"}, {"BtnSave", "Speichern und Schliessen"}};
    for (const auto &[name, text] : buttons) {
        auto *button = w->findChild<QPushButton *>(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->text(), text) << name;
    }
    auto *frame = w->findChild<QGroupBox *>("Frame1");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->title(), "ID3 V2 Tag");
    for (const char *name : {"ID3V2Nr", "ID3V2Title", "ID3V2Artist", "ID3V2Album", "ID3V2Year"})
        EXPECT_NE(frame->findChild<QLineEdit *>(name), nullptr) << name;
    EXPECT_NE(frame->findChild<QPlainTextEdit *>("ID3V2Comment"), nullptr);
    auto *genres = frame->findChild<QComboBox *>("ID3V2Category");
    ASSERT_NE(genres, nullptr);
    EXPECT_GE(genres->findText("Rock"), 0);
    EXPECT_GE(genres->findText("Jazz"), 0);
}

TEST_F(SecondaryWindowsTest, Id3CommandShowsTheEntrysPathSizeAndTag)
{
    // The tag's values run in the order number, title, artist, album, genre, year and comment. The
    // umlauts in the name take the path through the file name encoding as well.
    const QString path = song("Grüße.mp3", {"7", "Titel", "Artist", "Album", "Jazz", "1999", "Kommentar"});
    // The entry is the path with ":4" behind it, as a playlist line holds it; entryPath() must
    // take that ending off, or the window would look for a file of another name.
    KivaMP3ID3 *w = windows.showId3(entryPath(path + ":4"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->FileName->text(), path);
    EXPECT_EQ(w->FileSize->text(), QString::number(QFileInfo(path).size()) + " Bytes");
    EXPECT_EQ(w->ID3V2Nr->text(), "7");
    EXPECT_EQ(w->ID3V2Title->text(), "Titel");
    EXPECT_EQ(w->ID3V2Artist->text(), "Artist");
    EXPECT_EQ(w->ID3V2Album->text(), "Album");
    EXPECT_EQ(w->ID3V2Category->currentText(), "Jazz");
    EXPECT_EQ(w->ID3V2Year->text(), "1999");
    EXPECT_EQ(w->ID3V2Comment->toPlainText(), "Kommentar");
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(SecondaryWindowsTest, Id3WindowKeepsTypedTextForTheSameSongAndReloadsForAnother)
{
    const QString a = song("a.mp3", {"", "A", "", "", "", "", ""});
    const QString b = song("b.mp3", {"", "B", "", "", "", "", ""});
    KivaMP3ID3 *w = windows.showId3(a);
    w->ID3V2Title->setText("getippt");
    EXPECT_EQ(windows.showId3(a), w);
    EXPECT_EQ(w->ID3V2Title->text(), "getippt");
    // Another song reuses the same window, and the unsaved text gives way to what b.mp3 holds.
    EXPECT_EQ(windows.showId3(b), w);
    EXPECT_EQ(w->FileName->text(), b);
    EXPECT_EQ(w->ID3V2Title->text(), "B");
}

TEST_F(SecondaryWindowsTest, Id3CommandWithoutASongOpensNothing)
{
    EXPECT_EQ(windows.showId3(QString()), nullptr);
    EXPECT_EQ(windows.id3(), nullptr);
}

TEST_F(SecondaryWindowsTest, SaveWritesTheTagAndCloses)
{
    const QString path = song("a.mp3");
    // Held by QPointer because a successful save closes and deletes the window; a raw pointer
    // would then dangle.
    QPointer<KivaMP3ID3> w = windows.showId3(path);
    w->ID3V2Title->setText("Über den Wolken");
    w->ID3V2Category->setCurrentText("Pop");
    w->BtnSave->click();
    // Waiting runs the event loop, through which the save reports back. The 20 seconds are an
    // upper limit; the wait ends as soon as the window is gone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 20000));
    const SongTag saved = readSongTag(path).tag;
    EXPECT_EQ(saved.title, "Über den Wolken");
    EXPECT_EQ(saved.genre, "Pop");
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(SecondaryWindowsTest, SaveWithoutAChangeWritesNothing)
{
    // The text box turns the CR LF of this comment into LF, so comparing the shown text with the
    // stored one would find a change nobody made.
    const QString path = song("a.mp3", {"1", "Titel", "Artist", "", "Jazz", "", "Zeile 1\r\nZeile 2"});
    const QByteArray before = test::readBytes(path);
    struct stat st {};
    // The inode is taken as well as the bytes, because a save that puts a new file in place of the
    // old one can leave equal bytes but not the same inode.
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    QPointer<KivaMP3ID3> w = windows.showId3(path);
    // Typed and typed back: no change either.
    w->ID3V2Title->setText("anders");
    w->ID3V2Title->setText("Titel");
    w->BtnSave->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 20000));
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, st.st_ino) << "the file was written anew";
    EXPECT_TRUE(test::readBytes(path) == before);
    EXPECT_TRUE(dialogs.messages.empty());
}

// A field the window cannot show exactly as stored (a comment with CR LF
// line ends) stays as the file has it when another field is saved.
TEST_F(SecondaryWindowsTest, SavingOneFieldLeavesTheOthersAsTheFileHasThem)
{
    const SongTag before{"1", "Titel", "Artist", "", "Jazz", "", "Zeile 1\r\nZeile 2"};
    const QString path = song("a.mp3", before);
    QPointer<KivaMP3ID3> w = windows.showId3(path);
    // Only this field changes; the comment box is left alone and its CR LF must survive the save.
    w->ID3V2Artist->setText("Andere");
    w->BtnSave->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 20000));
    const SongTag after = readSongTag(path).tag;
    EXPECT_EQ(after.artist.toStdString(), "Andere");
    EXPECT_EQ(after.comment.toStdString(), before.comment.toStdString());
    SongTag expected = before;
    expected.artist = "Andere";
    EXPECT_EQ(after, expected);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(SecondaryWindowsTest, WhileSavingTheWindowStaysForTheOutcomeAndThenShowsTheNextSong)
{
    const QString a = song("a.mp3", {"", "A", "", "", "", "", ""});
    const QString b = song("b.mp3", {"", "B", "", "", "", "", ""});
    QPointer<KivaMP3ID3> w = windows.showId3(a);
    w->ID3V2Title->setText("A neu");
    // The click starts the save and returns before its outcome is known, so the next checks see
    // the window in between.
    w->BtnSave->click();
    // The outcome comes through the event loop, which has not run yet.
    ASSERT_TRUE(w->isSaving());
    EXPECT_FALSE(w->BtnSave->isEnabled());
    EXPECT_FALSE(w->ID3V2Title->isEnabled());
    EXPECT_FALSE(w->close());
    // The request for b is accepted but held back: the same window returns and still shows a until
    // the save has ended.
    EXPECT_EQ(windows.showId3(b), w.data());
    EXPECT_EQ(w->FileName->text(), a) << "the song changed under the save";
    ASSERT_TRUE(QTest::qWaitFor([&] { return w && !w->isSaving(); }, 20000));
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->FileName->text(), b);
    EXPECT_EQ(w->ID3V2Title->text(), "B");
    EXPECT_TRUE(w->BtnSave->isEnabled());
    // The new title must be in a alone; writing it to the song shown afterwards would spoil b.
    EXPECT_EQ(readSongTag(a).tag.title, "A neu");
    EXPECT_EQ(readSongTag(b).tag.title, "B");
}

TEST_F(SecondaryWindowsTest, CloseLeavesTheFileUntouched)
{
    const QString path = song("a.mp3");
    QPointer<KivaMP3ID3> w = windows.showId3(path);
    w->ID3V2Title->setText("nie gespeichert");
    w->BtnCancel->click();
    settle();
    EXPECT_TRUE(w.isNull());
    EXPECT_TRUE(test::readBytes(path) == audio);
}

TEST_F(SecondaryWindowsTest, FailedSaveSaysSoAndKeepsTheWindowOpen)
{
    const QString path = song("a.mp3");
    QPointer<KivaMP3ID3> w = windows.showId3(path);
    // Set after the window has read the song, so loading succeeds and the save is what fails.
    QFile::setPermissions(path, QFile::ReadOwner);
    w->ID3V2Title->setText("Titel");
    w->BtnSave->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.messages.empty(); }, 20000));
    // Had the failed save closed the window, its deletion would be carried out here and the next
    // assertion would see null.
    settle();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->ID3V2Title->text(), "Titel");
    EXPECT_TRUE(w->BtnSave->isEnabled());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith("Fehler")) << qPrintable(dialogs.messages[0].text);
    EXPECT_TRUE(test::readBytes(path) == audio);
}

TEST_F(SecondaryWindowsTest, FileThatIsNoSongOfAKnownKindCannotBeSaved)
{
    // The line is 20 bytes long, so 50 of them make the 1000 bytes checked below.
    const QString path = dir.write("text.mp3", QByteArray("Nur Text, kein Ton.\n").repeated(50));
    KivaMP3ID3 *w = windows.showId3(path);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->FileSize->text(), "1000 Bytes");
    EXPECT_FALSE(w->BtnSave->isEnabled());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.contains("ist keine MP3-Datei")) << qPrintable(dialogs.messages[0].text);
}

TEST_F(SecondaryWindowsTest, MissingSongSaysSoAndCannotBeSaved)
{
    KivaMP3ID3 *w = windows.showId3(dir.file("weg.mp3"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->FileName->text(), dir.file("weg.mp3"));
    // Without a file the size stays blank; 0 Bytes would claim an empty file.
    EXPECT_EQ(w->FileSize->text(), QString());
    EXPECT_FALSE(w->BtnSave->isEnabled());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith("Fehler"));
}

} // namespace
