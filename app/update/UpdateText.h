#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace kiva {

class TextLine;

// The log of the update window: every piece ends with CR LF unless said.
void appendLog(TextLine &log, const QString &text, bool lineBreak = true);

// The text of `text` behind the last occurrence of `key`. Without a hit the
// result starts at the position (counted from 1) equal to the key's length,
// so a line lacking its 15-character key yields nothing for a short value.
QString StrRight(const QString &text, const QString &key);

// Versions compare as text, code unit by code unit: 0.99 is above 0.100,
// and a text that begins the other is the smaller. <0, 0 or >0.
int compareVersions(const QString &own, const QString &other);

// Text for one line of a label or a setting: line breaks and other control
// characters become blanks, and a longer text is cut to maxChars characters,
// the last of them "…".
QString oneShortLine(const QString &text, qsizetype maxChars);

// Bytes as whole kilobytes, halves to the even neighbour.
qint64 roundedKilobytes(qint64 bytes);
// "120 kb / 1830 kb".
QString progressInfoText(qint64 value, qint64 maximum);
// "7 %"; empty when the maximum rounds to 0 kilobytes.
QString progressPercentText(qint64 value, qint64 maximum);

// A date with time as this system writes one: the short date (with the
// full year), a blank, the time with seconds, e.g. 27.11.2004 14:35:12.
QString dateTimeText(const QDateTime &when, const QLocale &locale = QLocale());

} // namespace kiva
