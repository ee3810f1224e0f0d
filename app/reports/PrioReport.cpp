/*
 * Writes the songs whose priority digit is 0 to 3 to a text file, after asking the user. run()
 * passes each entry through reportLine, writes what is not null and shows its progress while
 * letting pending events through. Such an event can call run() again, which running_ turns away.
 */
#include "PrioReport.h"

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

namespace kiva {

PrioReport::PrioReport(const Playlists &lists, TextLine &status, TextLine &test,
                       platform::Dialogs &dialogs, const platform::Clock &clock)
    : filePath(homeReportPath(QStringLiteral("MP3Prio.txt"))),
      lists_(lists), status_(status), test_(test), dialogs_(dialogs), clock_(clock)
{
}

QString PrioReport::reportLine(const QString &entry)
{
    // Shorter than ":" and a digit, as the one entry of an empty list, it is
    // no song; a last character that is no digit is no priority.
    if (entry.size() < 2)
        return {};
    // An entry ending in 2 gives "2 - " and its path; one ending in 4 or 5 gives a null string,
    // which run() skips.
    const QChar priority = entry.back();
    if (priority < u'0' || priority > u'3')
        return {};
    return priority + QStringLiteral(" - ") + entryPath(entry);
}

void PrioReport::run()
{
    if (running_)
        return;
    // Set before the question is asked, and cleared by the destructor on every way out.
    const RunningFlag flag(running_);
    const QString cr(QLatin1Char('\r'));
    if (!askYes(dialogs_, QStringLiteral("Die Liedprioritätsreport wird unter ")
                              + QDir::toNativeSeparators(filePath)
                              + QStringLiteral(" abgespeichert.") + cr + cr
                              + QStringLiteral("Wollen Sie fortfahren?")))
        return;

    // Taken after the answer, so the time the user spends on the question is not counted.
    const double start = clock_.secondsSinceMidnight();
    ReportFile file;
    if (!file.create(filePath)) {
        status_.setText(file.createFailure());
        return;
    }
    // A copy, so the loop keeps its entries and indices even if a pending event changes the
    // playlist.
    const QStringList songs = lists_.SongList;
    // Progress counts from 0: a list of three songs ends at 2/2.
    const QString last = QString::number(songs.size() - 1);
    const InputHold hold;
    ProgressPacer pacer;
    for (qsizetype i = 0; i < songs.size(); ++i) {
        const QString line = reportLine(songs[i]);
        if (!line.isNull() && !file.writeLine(line)) {
            // Closing a QFile clears its error text, so the message is built first.
            const QString failure = file.writeFailure();
            file.close();
            status_.setText(failure);
            return;
        }
        if (pacer.due(clock_.secondsSinceMidnight(), i == songs.size() - 1)) {
            test_.setText(QString::number(i) + QLatin1Char('/') + last, true);
            InputHold::processPending();
        }
    }
    file.close();
    status_.setText(QStringLiteral("MP3Prio Report fertig. Benötigte Zeit: ")
                    + decimalText(platform::elapsedSeconds(start, clock_.secondsSinceMidnight()))
                    + QStringLiteral(" s"));
}

} // namespace kiva
