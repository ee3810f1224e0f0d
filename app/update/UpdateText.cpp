/*
 * Text helpers for the update check: they extend the log, extract and compare versions, shorten a
 * status line, and format progress and times. They keep no state of their own; appendLog changes
 * just the log it is given.
 */
#include "UpdateText.h"

#include "platform/TextLine.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace kiva {

void appendLog(TextLine &log, const QString &text, bool lineBreak)
{
    log.setText(log.text() + text + (lineBreak ? QStringLiteral("\r\n") : QString()));
}

QString StrRight(const QString &text, const QString &key)
{
    if (key.isEmpty())
        return text;
    const qsizetype hit = text.lastIndexOf(key);
    // Positions from 1: a hit at p gives the text from p + key length; no hit
    // counts as p = 0.
    const qsizetype from = (hit < 0 ? 0 : hit + 1) + key.size();
    // For "KivaMP3Update: 7" and the 15-character key before the 7, the hit at 0 gives from = 16,
    // and mid(15) returns "7".
    return text.mid(from - 1);
}

int compareVersions(const QString &own, const QString &other)
{
    return own.compare(other, Qt::CaseSensitive);
}

QString oneShortLine(const QString &text, qsizetype maxChars)
{
    QString line;
    line.reserve(std::min(text.size(), maxChars));
    for (const QChar c : text) {
        if (line.size() == maxChars)
            break;
        const bool breaks = c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line
                            || c.category() == QChar::Separator_Paragraph;
        line += breaks ? QChar(u' ') : c;
    }
    // "abcdef" with a limit of 4 is collected as "abcd", then becomes "abc…", so the ellipsis
    // stays within the limit.
    if (line.size() < text.size() && maxChars > 0) {
        line.chop(1);
        // Never half of a character outside the basic plane.
        if (!line.isEmpty() && line.back().isHighSurrogate())
            line.chop(1);
        line += QChar(0x2026);
    }
    return line;
}

static qint64 roundHalfEven(double v)
{
    // In the default rounding mode ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
    return static_cast<qint64>(std::nearbyint(v));
}

qint64 roundedKilobytes(qint64 bytes)
{
    return roundHalfEven(static_cast<double>(bytes) / 1024.0);
}

QString progressInfoText(qint64 value, qint64 maximum)
{
    return QString::number(roundedKilobytes(value)) + QStringLiteral(" kb / ")
           + QString::number(roundedKilobytes(maximum)) + QStringLiteral(" kb");
}

QString progressPercentText(qint64 value, qint64 maximum)
{
    const qint64 m = roundedKilobytes(maximum);
    // A maximum of up to 512 bytes rounds to 0 kb; the empty text avoids dividing by it.
    if (m == 0)
        return {};
    return QString::number(roundHalfEven(roundedKilobytes(value) * 100.0 / static_cast<double>(m)))
           + QStringLiteral(" %");
}

QString dateTimeText(const QDateTime &when, const QLocale &locale)
{
    QString dateFormat = locale.dateFormat(QLocale::ShortFormat);
    // Short formats of some locales carry a two-digit year.
    if (!dateFormat.contains(QStringLiteral("yyyy")))
        dateFormat.replace(QRegularExpression(QStringLiteral("y+")), QStringLiteral("yyyy"));
    // "dd.MM.yy" has become "dd.MM.yyyy" by now; the time is 24-hour in every locale.
    return locale.toString(when.date(), dateFormat) + QLatin1Char(' ')
           + locale.toString(when.time(), QStringLiteral("HH:mm:ss"));
}

} // namespace kiva
