/*
 * Produces the log, version, progress and date texts of the update, and cuts values out of lines
 * by a key. Both progress texts go through roundedKilobytes, so the percentage is computed from
 * the rounded kilobytes, not from the raw bytes.
 */
#include "UpdateText.h"

#include "platform/TextLine.h"

#include <QRegularExpression>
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
    // With "a:b" and ":" the hit is 1, from is 3 and mid(2) gives "b". Without a hit, "abcdef" and
    // "xyz" give from = 3 and "cdef".
    return text.mid(from - 1);
}

int compareVersions(const QString &own, const QString &other)
{
    return own.compare(other, Qt::CaseSensitive);
}

static qint64 roundHalfEven(double v)
{
    // nearbyint follows the current rounding mode; the default one takes 2560 bytes (2.5) to 2 and
    // 3584 bytes (3.5) to 4.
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
    // Up to 512 bytes round to 0 kilobytes, which would make the division below one by zero.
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
    return locale.toString(when.date(), dateFormat) + QLatin1Char(' ')
           + locale.toString(when.time(), QStringLiteral("HH:mm:ss"));
}

} // namespace kiva
