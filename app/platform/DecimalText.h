#pragma once

#include <QLocale>
#include <QString>

namespace kiva {

// A number as the system writes it in texts: rounded to `decimals`, with the
// locale's decimal separator, no group separators and no trailing zeros.
inline QString decimalText(double value, int decimals = 2, const QLocale &locale = QLocale())
{
    QLocale l(locale);
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    QString s = l.toString(value, 'f', decimals);
    const QString sep = l.decimalPoint();
    if (decimals > 0 && s.contains(sep)) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(sep))
            s.chop(sep.size());
    }
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

} // namespace kiva

namespace kiva {

// A single-precision number as the system writes one: up to seven
// significant digits, the locale's decimal separator.
inline QString singleText(float value, const QLocale &locale = QLocale())
{
    QLocale l(locale);
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(double(value), 'g', 7);
}

} // namespace kiva
