/*
 * Probes songs one after another and writes a line about each to a text file. The run method
 * refuses to start twice, times the first few songs, projects the total time and asks the user;
 * after a yes, runSongs goes through the same copy of the list, using timedProbe to measure and
 * reportLine to format. Between songs pending events are delivered while an InputHold filters the
 * user's input, and lastKeyCode_, a variable owned outside this class, brings an Escape press into
 * the loop.
 */
#include "BitrateReport.h"

#include "InputHold.h"
#include "ReportFile.h"
#include "ReportRun.h"

#include "platform/Clock.h"
#include "platform/DecimalText.h"
#include "platform/Dialogs.h"
#include "platform/TextLine.h"
#include "playlist/Playlists.h"
#include "playlist/SongEntry.h"

#include <QDir>
#include <cmath>

namespace kiva {

using platform::Mp3Probe;

namespace {

// The songs timed before the user is asked.
constexpr int kSpeedTestSongs = 4;

QString signedForm(std::int32_t n)
{
    // The space stands where a minus sign would, so 5 and -5 take up the same width in the report.
    return n < 0 ? QString::number(n) : QLatin1Char(' ') + QString::number(n);
}

QString unavailableText()
{
    return QStringLiteral("Fehler: Die Bibliothek MP3Probe kann nicht geladen werden.");
}

} // namespace

BitrateReport::BitrateReport(const Playlists &lists, TextLine &status, TextLine &test,
                             platform::Dialogs &dialogs, const platform::Clock &clock,
                             Mp3Probe &probe, std::uint16_t &lastKeyCode)
    : filePath(homeReportPath(QStringLiteral("MP3Probe.txt"))),
      lists_(lists), status_(status), test_(test), dialogs_(dialogs), clock_(clock),
      probe_(probe), lastKeyCode_(lastKeyCode)
{
}

QString BitrateReport::reportLine(std::int32_t code, const Mp3Probe::Result &result,
                                  double seconds, const QString &path)
{
    // Figures are printed only for an analysed song; with any other code they appear as 0, and the
    // code itself tells why.
    const bool analysed = code == Mp3Probe::Analysed;
    return QStringLiteral("Ret: ") + signedForm(code)
        + QStringLiteral("   BitRate: ") + signedForm(analysed ? result.averageBitrate : 0)
        + QStringLiteral(" bps   VBR: ") + signedForm(analysed ? result.flags : 0)
        + QStringLiteral("   Playtime: ") + signedForm(analysed ? result.playTime : 0)
        + QStringLiteral(" s    Zeit: ") + decimalText(seconds)
        + QStringLiteral("  -  ") + path;
}

std::int32_t BitrateReport::timedProbe(const QString &path, Mp3Probe::Result &result,
                                       double &seconds, double &end)
{
    // Cleared first, so that figures left from an earlier song cannot pass for this one's.
    result = Mp3Probe::Result{};
    const double t0 = clock_.secondsSinceMidnight();
    const std::int32_t code = probe_.probe(path, result);
    // This one reading both ends the measurement and goes back to the caller, which uses it for
    // pacing and for the estimate.
    end = clock_.secondsSinceMidnight();
    // Readings counted from midnight drop when the day changes, so the difference is left to
    // elapsedSeconds and not formed by plain subtraction.
    seconds = roundTwoDecimals(platform::elapsedSeconds(t0, end));
    return code;
}

void BitrateReport::run()
{
    // Events are delivered before a report has ended, so a second call can arrive while the first
    // is still on the stack.
    if (running_)
        return;
    const RunningFlag flag(running_);
    // The list as it was when the report started; nothing done meanwhile
    // can move the report outside it.
    const QStringList songs = lists_.SongList;
    if (lists_.isEmpty(1) || songs.isEmpty()) {
        status_.setText(QStringLiteral("Bitrate Report: Die Playliste enthält keine Lieder."));
        return;
    }
    const qsizetype last = songs.size() - 1;

    status_.setText(QStringLiteral("Speedtest wird durchgeführt..."), true);
    // A list of 2 songs is timed with 2. The count cannot be 0, as an empty list has already
    // returned, so the division below is sound.
    const qsizetype timed = qMin<qsizetype>(kSpeedTestSongs, songs.size());
    const double t0 = clock_.secondsSinceMidnight();
    for (qsizetype i = 0; i < timed; ++i) {
        Mp3Probe::Result ignored;
        // The figures are thrown away, since only the time matters here. A song that fails in
        // another way still counts as timed; an unavailable library ends the report before the
        // user is asked anything.
        if (probe_.probe(entryPath(songs[i]), ignored) == Mp3Probe::Unavailable) {
            status_.setText(unavailableText());
            return;
        }
    }
    // The average feeds the forecast below, which adds one second and rounds to whole minutes:
    // with last = 100 and 0.5 s per song, (100 * 0.5 + 1) / 60 = 0.85 is shown as 1.
    const double perSong =
        roundTwoDecimals(platform::elapsedSeconds(t0, clock_.secondsSinceMidnight()) / double(timed));
    // Halves to even.
    const double minutes = std::nearbyint((double(last) * perSong + 1.0) / 60.0);

    const QString cr(QLatin1Char('\r'));
    const QString question = QStringLiteral("Die Analyse kann einige Zeit dauern!") + cr
        + QStringLiteral("Die Bitrateanalyse dauert ca. ") + decimalText(perSong)
        + QStringLiteral(" s pro Lied ---> somit hochgerechnet ") + decimalText(minutes, 0)
        + QStringLiteral(" min für alle ") + QString::number(last + 1) + QStringLiteral(" MP3s...")
        + cr + cr + QStringLiteral("Der MP3 Bitrate Report wird unter ")
        + QDir::toNativeSeparators(filePath) + QStringLiteral(" abgespeichert.") + cr + cr
        + QStringLiteral("Möchten Sie fortfahren?") + cr + cr + cr
        + QStringLiteral("(Um den Report frühzeitig abzubrechen halten Sie die ESC Taste gedrückt)");
    if (!askYes(dialogs_, question)) {
        status_.setText(QStringLiteral("Vorgang abgebrochen."));
        return;
    }
    runSongs(songs);
}

void BitrateReport::runSongs(const QStringList &songs)
{
    const qsizetype last = songs.size() - 1;
    status_.setText(QStringLiteral("Der Bitratereport wird gestartet..."), true);
    const double start = clock_.secondsSinceMidnight();
    ReportFile file;
    if (!file.create(filePath)) {
        status_.setText(file.createFailure());
        return;
    }

    // Created after the file could be opened and alive until the method returns, so its destructor
    // lifts the filter on each way out of the loop.
    const InputHold hold;
    ProgressPacer pacer;
    // Only an Escape pressed while the report runs asks to stop it.
    lastKeyCode_ = 0;
    for (qsizetype i = 0; i <= last; ++i) {
        const QString path = entryPath(songs[i]);
        Mp3Probe::Result result;
        double seconds = 0;
        double now = 0;
        const std::int32_t code = timedProbe(path, result, seconds, now);
        // Checked for each song, not just in the speed test, and before writing, so that no report
        // line is made from this code.
        if (code == Mp3Probe::Unavailable) {
            file.close();
            status_.setText(unavailableText());
            return;
        }
        if (!file.writeLine(reportLine(code, result, seconds, path))) {
            const QString failure = file.writeFailure();
            file.close();
            status_.setText(failure);
            return;
        }
        // Progress, and the input that came meanwhile, Escape among it. The
        // first progress line comes at once.
        if (!pacer.due(now, i == 1 || i == last))
            continue;
        // Position 0 gives nothing to project from, and the estimate would divide by zero.
        if (i > 0) {
            // The estimate scales the time so far by last / i: 60 s at position 10 of 100 show 1
            // minute gone out of 10.
            const double elapsed = platform::elapsedSeconds(start, now);
            test_.setText(QString::number(i) + QLatin1Char('/') + QString::number(last)
                              + QStringLiteral(" - Zeit akt. Lied: ") + decimalText(seconds)
                              + QStringLiteral(" s - geschätzte Dauer: ") + decimalText(elapsed / 60.0)
                              + QLatin1Char('/')
                              + decimalText(elapsed / double(i) * double(last) / 60.0)
                              + QStringLiteral(" min"),
                          true);
        }
        // Delivers the waiting key presses, so the Escape test must come after it. Songs for which
        // the pacer is not due skip both, and an Escape pressed then waits for the next due song.
        InputHold::processPending();
        if (lastKeyCode_ == kEscape) {
            // Answered either way, this key press is used up; a key still
            // held down repeats and asks again.
            lastKeyCode_ = 0;
            // After a no the loop goes on with the next song. The time the question stood open
            // counts towards the elapsed time and the estimate, because start is not moved.
            if (askYes(dialogs_, QStringLiteral("Möchten Sie den Bitratereport wirklich abbrechen?"))) {
                file.close();
                status_.setText(QStringLiteral("Bitratereport abgebrochen."));
                return;
            }
        }
    }
    file.close();

    const double elapsed = platform::elapsedSeconds(start, clock_.secondsSinceMidnight());
    QString done = QStringLiteral("Bitrate Report fertig. Benötigte Zeit: ") + decimalText(elapsed)
        + QStringLiteral(" s für ");
    // The count is the last position; for a single song that would be 0
    // songs and a division by zero.
    if (last > 0)
        done += QString::number(last) + QStringLiteral(" Lieder (") + decimalText(elapsed / double(last));
    else
        done += QStringLiteral("1 Lied (") + decimalText(elapsed);
    // Both branches above leave a parenthesis open, which this shared ending closes.
    status_.setText(done + QStringLiteral(" s pro Lied)"));
}

} // namespace kiva
