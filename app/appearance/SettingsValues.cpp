/*
 * Converts between settings as they are stored and the texts and option choices the user sees. Two
 * tables pair interval texts with their numbers, and shared templates search them in both
 * directions. The other functions reshape check times, update modes, directory lines and loudness
 * numbers. No state is kept beyond text lists built on first use, and input that fits nothing
 * gives a fallback value, not an error.
 */
#include "SettingsValues.h"

#include "platform/SettingsStore.h"

#include <array>
#include <utility>

namespace kiva {

namespace {

struct IntervalRow {
    // Keep to ASCII: the lists read this as UTF-8, valueFor compares it as Latin-1, so a text with
    // an umlaut would be listed but not found again.
    const char *text;
    int16_t value;
};

constexpr std::array<IntervalRow, 12> kMinutes{{
    {"1 Minute", 1},
    {"5 Minuten", 5},
    {"10 Minuten", 10},
    {"20 Minuten", 20},
    {"30 Minuten", 30},
    {"40 Minuten", 40},
    {"50 Minuten", 50},
    {"1 Stunde", 60},
    {"2 Stunden", 120},
    {"3 Stunden", 180},
    {"4 Stunden", 240},
    {"5 Stunden", 300},
}};

constexpr std::array<IntervalRow, 9> kDays{{
    {"2 Tage", 2},
    {"4 Tage", 4},
    {"7 Tage", 7},
    {"10 Tage", 10},
    {"2 Wochen", 14},
    {"3 Wochen", 21},
    {"4 Wochen", 28},
    {"6 Wochen", 42},
    {"8 Wochen", 56},
}};

const QString kNoText = QStringLiteral("Fehler");

template <size_t N>
QStringList textsOf(const std::array<IntervalRow, N> &rows)
{
    QStringList out;
    for (const IntervalRow &r : rows)
        out << QString::fromUtf8(r.text);
    return out;
}

template <size_t N>
QString textFor(const std::array<IntervalRow, N> &rows, qint64 value)
{
    for (const IntervalRow &r : rows) {
        // The row's value is widened to qint64 here, so 65537 finds no row instead of wrapping
        // round to 1.
        if (r.value == value)
            return QString::fromUtf8(r.text);
    }
    return kNoText;
}

template <size_t N>
int16_t valueFor(const std::array<IntervalRow, N> &rows, const QString &text)
{
    for (const IntervalRow &r : rows) {
        if (text == QLatin1String(r.text))
            return r.value;
    }
    // No row holds 0, so 0 can only mean an unknown text, kNoText included.
    return 0;
}

} // namespace

const QStringList &IntervalTexts()
{
    static const QStringList texts = textsOf(kMinutes);
    return texts;
}

QString IntervalText(qint64 minutes)
{
    return textFor(kMinutes, minutes);
}

int16_t IntervalMinutes(const QString &text)
{
    return valueFor(kMinutes, text);
}

const QStringList &RemindTexts()
{
    static const QStringList texts = textsOf(kDays);
    return texts;
}

QString RemindText(qint64 days)
{
    return textFor(kDays, days);
}

int16_t RemindDays(const QString &text)
{
    return valueFor(kDays, text);
}

QString FormatCheckTime(const QString &stored)
{
    if (stored == QLatin1String("---"))
        return stored;
    // The date keeps its trailing blank, so the result shows two blanks
    // before the slash.
    const qsizetype blank = stored.indexOf(QLatin1Char(' '));
    // "D T" has its blank at 1 and gives "D " + " / " + "T" + " Uhr". Without a blank, indexOf
    // answers -1: the left part is empty and the whole text follows the slash.
    return stored.left(blank + 1) + QStringLiteral(" / ") + stored.mid(blank + 1) + QStringLiteral(" Uhr");
}

int UpdateOptionForMode(qint64 storedMode)
{
    return (storedMode == 1 || storedMode == 2) ? int(storedMode) : 3;
}

// The lowest chosen option wins if several are set. A stored 0 comes back from UpdateOptionForMode
// as 3.
uint8_t UpdateModeFromOptions(bool option1, bool option2, bool option3)
{
    if (option1)
        return 1;
    if (option2)
        return 2;
    return option3 ? 3 : 0;
}

QString DirectoryBoxText(const QString &stored)
{
    QString text = stored;
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QString DirectoryStoredText(const QString &boxText)
{
    QString text = boxText;
    // Expects bare LF: a CR LF already in the text would become CR CR LF.
    return text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

QString AppendDirectoryLine(const QString &stored, const QString &directory)
{
    // No separator is needed at the start or after a finished line. The new line itself is left
    // without a line end.
    if (stored.isEmpty() || stored.endsWith(QStringLiteral("\r\n")))
        return stored + directory;
    return stored + QStringLiteral("\r\n") + directory;
}

const QStringList &LoudnessTexts()
{
    static const QStringList texts{QStringLiteral("Aus"), QStringLiteral("Titel"), QStringLiteral("Album")};
    return texts;
}

platform::Loudness StoredLoudness(const QString &mode, const QString &untagged)
{
    bool number = false;
    const int n = mode.trimmed().toInt(&number);
    platform::Loudness l;
    // " 1 " is trimmed and gives 1; "3", "-1" and "x" give Off. The limit is the number of texts,
    // so texts and enumerators must grow together.
    l.mode = number && n >= 0 && n < LoudnessTexts().size() ? platform::LoudnessMode(n) : platform::LoudnessMode::Off;
    l.levelUntagged = platform::textToFlag(untagged).value_or(false);
    return l;
}

QString LoudnessModeText(platform::LoudnessMode mode)
{
    return QString::number(int(mode));
}

} // namespace kiva
