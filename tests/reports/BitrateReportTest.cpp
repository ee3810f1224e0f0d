/*
 * Runs the bitrate report against the real MP3 library and checks the file it writes, the question
 * it asks, its progress line and its closing status. Time is simulated: TimedProbe moves the
 * fixture's manual clock by a fixed amount before passing a call on, so the durations in the
 * expected texts are exact. A run first times up to four songs, then asks, and after a Yes
 * analyses the list from its first song. An Escape posted by the probe goes through
 * KeyDownRecorder into lastKeyCode, which the report was given by reference. Call counts and
 * messages accumulate, so tests that loop over cases reset those they check exactly.
 */
#include "reports/BitrateReport.h"

#include "platform/Mp3ProbeLibrary.h"
#include "platform/doubles/ScriptedMp3Probe.h"

#include "Mp3Frames.h"
#include "ReportFixture.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QSignalSpy>

using namespace kiva;
using platform::MessageAnswer;
using platform::MessageButtons;
using platform::Mp3Probe;

namespace {

// Stands for the main window: remembers the key code of its last key-down.
class KeyDownRecorder : public QObject {
public:
    // Keeps a reference, so the variable must outlive the recorder; the report under test is given
    // the same one.
    explicit KeyDownRecorder(std::uint16_t &code) : code_(code) {}
    bool event(QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress)
            return QObject::event(e);
        // 27 is the key code of Escape. 1 merely stands for some other key, so a later key press
        // replaces a remembered Escape.
        code_ = static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape ? 27 : 1;
        return true;
    }

private:
    std::uint16_t &code_;
};

// The real library, where every analysis takes `seconds` on the test's clock
// and the user may press Escape while one runs.
class TimedProbe final : public Mp3Probe {
public:
    TimedProbe(Mp3Probe &inner, platform::ManualClock &clock) : inner_(inner), clock_(clock) {}
    double seconds = 0.25;
    int calls = 0;
    int escapeDuringCall = 0; // 1-based; 0: never
    QObject *window = nullptr;

    bool available() override { return inner_.available(); }
    std::int32_t probe(const QString &path, Result &result) override
    {
        // The clock moves before the real call, whose own running time is not added, so a song
        // costs exactly `seconds` on any machine.
        clock_.now += seconds;
        // Posted rather than sent: the key waits in the event queue until events are processed, as
        // a real key press during a long call would. The queue takes ownership of the event.
        // `calls` is at least 1 here, so an escapeDuringCall of 0 never matches.
        if (++calls == escapeDuringCall)
            QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        return inner_.probe(path, result);
    }

private:
    Mp3Probe &inner_;
    platform::ManualClock &clock_;
};

// Members are built in the order they are declared, and later ones hold references to earlier
// ones: lastKeyCode must come before window and report, library before probe, and probe before
// report.
class BitrateReportTest : public test::ReportFixture {
protected:
    std::uint16_t lastKeyCode = 0;
    KeyDownRecorder window{lastKeyCode};
    platform::Mp3ProbeLibrary library{QCoreApplication::applicationDirPath()};
    TimedProbe probe{library, clock};
    BitrateReport report{lists, status, progress, dialogs, clock, probe, lastKeyCode};

    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so a library that does not
        // load shows up here and not as wrong figures later.
        ASSERT_TRUE(library.available());
        probe.window = &window;
        report.filePath = dir.file(QStringLiteral("MP3Probe.txt"));
    }

    // n songs whose files do not exist.
    void missingSongs(int n)
    {
        // Clears first because tests call this repeatedly. A missing file still costs one timed
        // call and gives one report line, and the number in its name lets a test check the order
        // of the lines.
        lists.SongList.clear();
        for (int i = 0; i < n; ++i)
            lists.SongList << dir.file(QStringLiteral("missing%1.mp3:5").arg(i));
    }
};

// Covers the return codes 0, 1 and 2, constant and variable bitrate, and a format other than MP3
// in a single run.
TEST_F(BitrateReportTest, OneLinePerSongWithTheLibrarysFigures)
{
    const QString missing = dir.file(QStringLiteral("missing.mp3"));
    const QString cbr = dir.write(QStringLiteral("Süß/cbr.mp3"), test::mp3Frames(100));
    // 30 pairs of frames with bitrate indexes 9 and 11. The expected average lies midway between
    // the two constant files: (127706 + 191712) / 2 = 159709.
    const QString vbr = dir.write(QStringLiteral("vbr.mp3"), (test::mp3Frame(9) + test::mp3Frame(11)).repeated(30));
    const QString none = dir.write(QStringLiteral("none.mp3"), QByteArray("ID3 but no frames at all"));
    // Another format gets the line the library gives it, here for what
    // looks like 60 frames of 192 kbit/s inside FLAC audio.
    const QString flac = dir.write(QStringLiteral("Lied.flac"), QByteArray("fLaC\x80\x00\x00\x22", 8)
                                                                   + QByteArray(34, '\0') + test::mp3Frames(60, 11));
    // The list entries carry a suffix such as \":5\" after the path; the expected report lines end
    // with the bare path.
    lists.SongList = {missing + ":5", cbr + ":3", vbr + ":0", none + ":5", flac + ":4"};
    QSignalSpy progressSpy(&progress, &TextLine::textChanged);
    dialogs.answers = {MessageAnswer::Yes};

    report.run();

    EXPECT_EQ(test::ReportFixture::fileLines(report.filePath),
              (QStringList{
                  "Ret:  1   BitRate:  0 bps   VBR:  0   Playtime:  0 s    Zeit: 0,25  -  " + missing,
                  "Ret:  0   BitRate:  127706 bps   VBR:  0   Playtime:  2 s    Zeit: 0,25  -  " + cbr,
                  "Ret:  0   BitRate:  159709 bps   VBR:  1   Playtime:  1 s    Zeit: 0,25  -  " + vbr,
                  "Ret:  2   BitRate:  0 bps   VBR:  0   Playtime:  0 s    Zeit: 0,25  -  " + none,
                  "Ret:  0   BitRate:  191712 bps   VBR:  0   Playtime:  1 s    Zeit: 0,25  -  " + flac,
              }));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    // The estimate follows the formula used further down: (4 * 0.25 + 1) / 60 is about 0.03
    // minutes, shown as 0.
    EXPECT_EQ(dialogs.messages[0].text,
              "Die Analyse kann einige Zeit dauern!\r"
              "Die Bitrateanalyse dauert ca. 0,25 s pro Lied ---> somit hochgerechnet 0 min für alle 5 MP3s...\r\r"
              "Der MP3 Bitrate Report wird unter " + report.filePath + " abgespeichert.\r\r"
              "Möchten Sie fortfahren?\r\r\r"
              "(Um den Report frühzeitig abzubrechen halten Sie die ESC Taste gedrückt)");
    EXPECT_EQ(dialogs.messages[0].buttons, MessageButtons::YesNoCancel);
    EXPECT_EQ(dialogs.messages[0].defaultButton, MessageAnswer::Cancel);
    EXPECT_EQ(probe.calls, 4 + 5); // the speed test, then the report

    // From the second song on, each drawn at once.
    ASSERT_EQ(progressSpy.count(), 4);
    for (const QList<QVariant> &emitted : progressSpy)
        EXPECT_TRUE(emitted[1].toBool());
    EXPECT_EQ(progress.text(), "4/4 - Zeit akt. Lied: 0,25 s - geschätzte Dauer: 0,02/0,02 min");
    // Five analyses of 0.25 s make 1.25 s. The closing line counts one fewer than the list holds,
    // so the average is 1.25 / 4 = 0.3125, shown as 0,31.
    EXPECT_EQ(status.text(), "Bitrate Report fertig. Benötigte Zeit: 1,25 s für 4 Lieder (0,31 s pro Lied)");
}

// The question comes after the speed test but before the report file is touched, so a refusal
// neither creates a file nor changes an existing one.
TEST_F(BitrateReportTest, AnyAnswerButYesLeavesTheFileAlone)
{
    // No has to come first: it runs without a report file, while the Cancel pass creates one that
    // would still be there for a later pass.
    for (MessageAnswer answer : {MessageAnswer::No, MessageAnswer::Cancel}) {
        missingSongs(6);
        const bool existing = answer == MessageAnswer::Cancel;
        if (existing)
            dir.write(QStringLiteral("MP3Probe.txt"), "last week's report\r\n");
        probe.calls = 0;
        dialogs.answers = {answer};

        report.run();

        EXPECT_EQ(status.text(), "Vorgang abgebrochen.");
        EXPECT_EQ(probe.calls, 4);
        EXPECT_EQ(QFileInfo::exists(report.filePath), existing);
        if (existing) {
            EXPECT_EQ(test::readBytes(report.filePath), "last week's report\r\n");
        }
    }
}

// `answers` holds the reply to the opening question and, where a second one is expected, the reply
// to the question about stopping. Its size is therefore also the expected number of messages.
struct EscapeCase {
    const char *name;
    std::uint16_t keyBefore;
    int escapeDuringCall;
    std::deque<MessageAnswer> answers;
    int lines;
    const char *status;
};

// With Escape during call 7 the third song still gets its line before the question appears. Yes
// then leaves 3 lines after 4 + 3 calls; No or Cancel leads to all 6 lines after 4 + 6 calls. A
// full run takes 6 * 0.25 = 1.5 s, and 1.5 / 5 = 0.3.
TEST_F(BitrateReportTest, EscapeBetweenSongsOffersToStop)
{
    const char *finished = "Bitrate Report fertig. Benötigte Zeit: 1,5 s für 5 Lieder (0,3 s pro Lied)";
    // Call 7 is the third song, after the four of the speed test.
    const EscapeCase cases[] = {
        {"Yes stops after the song", 0, 7, {MessageAnswer::Yes, MessageAnswer::Yes}, 3, "Bitratereport abgebrochen."},
        {"No goes on", 0, 7, {MessageAnswer::Yes, MessageAnswer::No}, 6, finished},
        {"Cancel goes on", 0, 7, {MessageAnswer::Yes, MessageAnswer::Cancel}, 6, finished},
        {"Escape pressed before the report", 27, 0, {MessageAnswer::Yes}, 6, finished},
    };
    for (const EscapeCase &c : cases) {
        missingSongs(6);
        dialogs.messages.clear();
        dialogs.answers = c.answers;
        // Set anew for each case, so that an Escape remembered from the previous case cannot leak
        // in. The last case starts with 27 on purpose: a key pressed before the run must not raise
        // the question.
        lastKeyCode = c.keyBefore;
        probe.calls = 0;
        probe.escapeDuringCall = c.escapeDuringCall;

        report.run();

        const QStringList lines = test::ReportFixture::fileLines(report.filePath);
        EXPECT_EQ(lines.size(), c.lines) << c.name;
        for (int i = 0; i < lines.size(); ++i)
            EXPECT_TRUE(lines[i].endsWith("missing" + QString::number(i) + ".mp3")) << c.name;
        EXPECT_EQ(status.text(), c.status) << c.name;
        EXPECT_EQ(probe.calls, 4 + c.lines) << c.name;
        // After No or Cancel this also proves that one key press asks once and not again after
        // every following song.
        ASSERT_EQ(dialogs.messages.size(), c.answers.size()) << c.name;
        if (c.answers.size() == 2) {
            EXPECT_EQ(dialogs.messages[1].text, "Möchten Sie den Bitratereport wirklich abbrechen?");
            EXPECT_EQ(dialogs.messages[1].defaultButton, MessageAnswer::Cancel);
        }
    }
}

struct ShortListCase {
    int songs;
    const char *question; // the estimate
    const char *status;
};

// The speed test takes no more songs than the list has, so lists of 1 to 3 songs are gone through
// twice: 3 songs make 6 calls. The count in the closing line is one below the list's but at least
// 1: three songs give 1.5 / 2 = 0.75 s, a single one 0.5 / 1.
TEST_F(BitrateReportTest, ShortListsAreTimedAndCountedWithinTheList)
{
    probe.seconds = 0.5;
    const ShortListCase cases[] = {
        {1, "ca. 0,5 s pro Lied ---> somit hochgerechnet 0 min für alle 1 MP3s...",
         "Bitrate Report fertig. Benötigte Zeit: 0,5 s für 1 Lied (0,5 s pro Lied)"},
        {2, "ca. 0,5 s pro Lied ---> somit hochgerechnet 0 min für alle 2 MP3s...",
         "Bitrate Report fertig. Benötigte Zeit: 1 s für 1 Lieder (1 s pro Lied)"},
        {3, "ca. 0,5 s pro Lied ---> somit hochgerechnet 0 min für alle 3 MP3s...",
         "Bitrate Report fertig. Benötigte Zeit: 1,5 s für 2 Lieder (0,75 s pro Lied)"},
    };
    for (const ShortListCase &c : cases) {
        missingSongs(c.songs);
        dialogs.messages.clear();
        dialogs.answers = {MessageAnswer::Yes};
        probe.calls = 0;

        report.run();

        EXPECT_EQ(probe.calls, 2 * c.songs) << c.songs;
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_TRUE(dialogs.messages[0].text.contains(c.question)) << dialogs.messages[0].text.toStdString();
        EXPECT_EQ(test::ReportFixture::fileLines(report.filePath).size(), c.songs);
        EXPECT_EQ(status.text(), c.status);
    }
}

TEST_F(BitrateReportTest, ProgressIsDrawnAtAReadablePace)
{
    // 100 songs of 10 ms each: a line every 50 ms is a line every fifth song.
    probe.seconds = 0.01;
    missingSongs(100);
    dialogs.answers = {MessageAnswer::Yes};
    QStringList drawn;
    QObject::connect(&progress, &TextLine::textChanged, [&](const QString &text, bool now) {
        // Counts the updates flagged for drawing at once and keeps the part before the first
        // blank, such as \"1/99\".
        if (now)
            drawn << text.section(' ', 0, 0);
    });
    report.run();
    ASSERT_GE(drawn.size(), 2);
    EXPECT_EQ(drawn.first(), "1/99");
    // The last song has to be drawn even when it falls inside the 50 ms pause.
    EXPECT_EQ(drawn.last(), "99/99");
    // 100 songs take 1 s, which at one line per 50 ms is about 20 lines; 25 leaves room for the
    // first and last.
    EXPECT_LE(drawn.size(), 25);
    EXPECT_EQ(test::ReportFixture::fileLines(report.filePath).size(), 100);
}

TEST_F(BitrateReportTest, EmptyListAsksNothing)
{
    // An empty playlist is represented here by one empty entry, not by a list of size zero. It has
    // to be recognised before the speed test, hence no calls at all.
    lists.SongList = {QString()};
    report.run();
    EXPECT_EQ(status.text(), "Bitrate Report: Die Playliste enthält keine Lieder.");
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(probe.calls, 0);
    EXPECT_FALSE(QFileInfo::exists(report.filePath));
}

// Both cases are needed: rounding halves up would turn 2.5 into 3, and rounding them down would
// turn 3.5 into 3.
TEST_F(BitrateReportTest, EstimatedMinutesRoundHalvesToEven)
{
    probe.seconds = 1;
    // (149 * 1 + 1) / 60 = 2.5 and (209 * 1 + 1) / 60 = 3.5.
    for (auto [songs, estimate] : {std::pair{150, "hochgerechnet 2 min für alle 150 MP3s"},
                                   std::pair{210, "hochgerechnet 4 min für alle 210 MP3s"}}) {
        missingSongs(songs);
        dialogs.messages.clear();
        // The estimate is part of the question, so No ends the run once the text is there.
        dialogs.answers = {MessageAnswer::No};
        report.run();
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_TRUE(dialogs.messages[0].text.contains(estimate)) << dialogs.messages[0].text.toStdString();
    }
}

// The two paths fail at different moments. The missing directory fails on opening, before any song
// of the report; /dev/full opens but refuses the data, which must be noticed after the first song,
// not at the end of the list.
TEST_F(BitrateReportTest, ReportFileThatCannotBeWrittenStopsTheReport)
{
    struct Case {
        QString path;
        int songsAnalysed;
    };
    // A directory that does not exist; a device that is always full.
    for (const Case &c : {Case{dir.file(QStringLiteral("no/such/dir/MP3Probe.txt")), 0},
                          Case{QStringLiteral("/dev/full"), 1}}) {
        missingSongs(5);
        report.filePath = c.path;
        dialogs.answers = {MessageAnswer::Yes};
        // Emptied first, so that the check below shows that the failed run wrote no progress.
        progress.setText(QString());
        probe.calls = 0;

        report.run();

        EXPECT_TRUE(status.text().startsWith("Fehler")) << status.text().toStdString();
        EXPECT_TRUE(status.text().contains(c.path)) << status.text().toStdString();
        EXPECT_EQ(probe.calls, 4 + c.songsAnalysed);
        EXPECT_TRUE(progress.text().isEmpty());
    }
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("no/such/dir"))));
}

TEST_F(BitrateReportTest, LibraryThatCannotBeLoadedStopsBeforeTheQuestion)
{
    platform::ScriptedMp3Probe gone;
    gone.present = false;
    // The probe is passed in at construction, so this case needs a report of its own. It shares
    // the fixture's list, status line and dialogs, but its filePath has to be set separately.
    BitrateReport withoutLibrary(lists, status, progress, dialogs, clock, gone, lastKeyCode);
    withoutLibrary.filePath = report.filePath;
    missingSongs(3);
    withoutLibrary.run();
    EXPECT_EQ(status.text(), "Fehler: Die Bibliothek MP3Probe kann nicht geladen werden.");
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_FALSE(QFileInfo::exists(report.filePath));
}

} // namespace
