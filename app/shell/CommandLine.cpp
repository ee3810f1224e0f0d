#include "CommandLine.h"

namespace kiva {

namespace {

// Trims blanks (U+0020) only: tabs count as characters of a word.
QString trimBlanks(const QString &s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s[b] == u' ')
        ++b;
    while (e > b && s[e - 1] == u' ')
        --e;
    return s.mid(b, e - b);
}

constexpr qsizetype kMaxWords = 256;

} // namespace

std::optional<QStringList> splitCommandWords(const QString &commandLine)
{
    const QString line = trimBlanks(commandLine.toLower());
    QStringList words{QString()};
    bool blankSeen = false;
    for (const QChar c : line) {
        if (c == u' ') {
            if (!blankSeen) {
                if (words.size() == kMaxWords)
                    return std::nullopt;
                words.append(QString());
            }
            blankSeen = true;
            continue;
        }
        blankSeen = false;
        if (c == u'/' || c == u'-')
            continue;
        words.last().append(c);
    }
    return words;
}

StartOptions interpretCommandWords(const QStringList &words)
{
    StartOptions o;
    for (const QString &w : words) {
        if (w == QLatin1String("start"))
            o.show = false;
        else if (w == QLatin1String("play"))
            o.playAtStart = true;
    }
    return o;
}

} // namespace kiva
