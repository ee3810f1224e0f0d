/*
 * Runs the priority report on a scripted playlist, dialogs and clock, then checks the file, the
 * question asked and the progress and status texts. Songs and the dialog answer must be set before
 * run(), which asks before it writes. Yes leads to a file or an error text; the other answers
 * leave file and texts untouched. The last test also builds the bitrate report, to compare the
 * default paths both take from HOME.
 */
#include "reports/BitrateReport.h"
#include "reports/PrioReport.h"

#include "platform/doubles/ScriptedMp3Probe.h"

#include "ReportFixture.h"

#include "platform/DecimalText.h"

#include <QFileInfo>

using namespace kiva;
using platform::MessageAnswer;
using platform::MessageButtons;

namespace {

class PrioReportTest : public test::ReportFixture {
protected:
    PrioReport report{lists, status, progress, dialogs, clock};

    void SetUp() override
    {
        // Replaces the default path under HOME, so that the report lands in the temporary
        // directory.
        report.filePath = dir.file(QStringLiteral("MP3Prio.txt"));
        clock.stepPerReading = 0.25;
    }

    // The final text for a report that began at the clock's `before`: the
    // time from its first reading of the clock to its last.
    QString finishedText(double before) const
    {
        // Each reading moves the clock one step, so n readings lie only n - 1 steps apart: three
        // readings move it by 0.75 s but span 0.75 - 0.25 = 0.5 s.
        return "MP3Prio Report fertig. Benötigte Zeit: "
            + decimalText(clock.now - before - clock.stepPerReading) + " s";
    }
};

TEST_F(PrioReportTest, ListsRareSongsInListOrder)
{
    // Priorities 0 to 3 are listed; 4, 5, 7 and the non-numeric x are left out. The rest keep
    // their list order and are not sorted by priority.
    lists.SongList = {"/m/a.mp3:5", "/m/b.mp3:0", "/m/c.mp3:4", "/m/Über d.mp3:3", "/m/e.mp3:1",
                      "/m/f.mp3:2", "/m/g.mp3:x", "/m/h.mp3:3", "/m/i.mp3:7"};
    dialogs.answers = {MessageAnswer::Yes};
    const double before = clock.now;

    report.run();

    EXPECT_EQ(fileLines(report.filePath),
              (QStringList{"0 - /m/b.mp3", "3 - /m/Über d.mp3", "1 - /m/e.mp3", "2 - /m/f.mp3", "3 - /m/h.mp3"}));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Die Liedprioritätsreport wird unter " + report.filePath
                                            + " abgespeichert.\r\rWollen Sie fortfahren?");
    EXPECT_EQ(dialogs.messages[0].buttons, MessageButtons::YesNoCancel);
    EXPECT_EQ(dialogs.messages[0].defaultButton, MessageAnswer::Cancel);
    // The progress shows zero-based indexes, so nine songs end at 8/8.
    EXPECT_EQ(progress.text(), "8/8");
    EXPECT_EQ(status.text(), finishedText(before));
    EXPECT_TRUE(status.text().contains(',')) << status.text().toStdString();
}

TEST_F(PrioReportTest, ListsWithoutRareSongsGiveAnEmptyFile)
{
    struct Case {
        const char *name;
        QStringList songs;
        const char *progress;
    };
    // An empty playlist holds one empty entry, not zero entries, so its last index is 0.
    for (const Case &c : {Case{"empty list", {QString()}, "0/0"},
                          Case{"only 4 and 5", {"/m/a.mp3:5", "/m/b.mp3:4"}, "1/1"}}) {
        lists.SongList = c.songs;
        dialogs.answers = {MessageAnswer::Yes};
        const double before = clock.now;
        report.run();
        ASSERT_TRUE(QFileInfo::exists(report.filePath)) << c.name;
        EXPECT_EQ(QFileInfo(report.filePath).size(), 0) << c.name;
        EXPECT_EQ(progress.text(), c.progress) << c.name;
        EXPECT_EQ(status.text(), finishedText(before)) << c.name;
    }
}

TEST_F(PrioReportTest, AnyAnswerButYesEndsWithoutFileOrText)
{
    lists.SongList = {"/m/b.mp3:0"};
    for (MessageAnswer answer : {MessageAnswer::No, MessageAnswer::Cancel}) {
        // Set beforehand so that an untouched status line can be told from a cleared one.
        status.setText(QStringLiteral("vorher"));
        dialogs.answers = {answer};
        report.run();
        EXPECT_FALSE(QFileInfo::exists(report.filePath));
        EXPECT_EQ(status.text(), "vorher");
        EXPECT_TRUE(progress.text().isEmpty());
    }
}

TEST_F(PrioReportTest, FileThatCannotBeCreatedIsReported)
{
    lists.SongList = {"/m/b.mp3:0"};
    // The parent directories do not exist, so creating the file fails even though the answer is
    // yes.
    report.filePath = dir.file(QStringLiteral("no/such/dir/MP3Prio.txt"));
    dialogs.answers = {MessageAnswer::Yes};
    report.run();
    EXPECT_TRUE(status.text().startsWith("Fehler")) << status.text().toStdString();
    EXPECT_TRUE(status.text().contains(report.filePath));
    EXPECT_TRUE(progress.text().isEmpty());
}

TEST_F(PrioReportTest, ReportFilesLieInTheHomeDirectory)
{
    const QByteArray oldHome = qgetenv("HOME");
    // The default paths are taken while the reports are constructed, so HOME is changed just for
    // that and put back before the checks.
    qputenv("HOME", dir.path().toLocal8Bit());
    std::uint16_t key = 0;
    platform::ScriptedMp3Probe probe;
    const PrioReport prio(lists, status, progress, dialogs, clock);
    const BitrateReport bitrate(lists, status, progress, dialogs, clock, probe, key);
    qputenv("HOME", oldHome);
    EXPECT_EQ(prio.filePath, dir.file(QStringLiteral("MP3Prio.txt")));
    EXPECT_EQ(bitrate.filePath, dir.file(QStringLiteral("MP3Probe.txt")));
}

} // namespace
