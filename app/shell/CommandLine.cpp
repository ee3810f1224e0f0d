/*
 * Turns the command line into lower-case words and reads the start options from them, ignoring
 * words it does not know.
 */
#include "CommandLine.h"

#include "platform/TextTrim.h"

namespace kiva {

namespace {

constexpr qsizetype kMaxWords = 256;

} // namespace

std::optional<QStringList> splitCommandWords(const QString &commandLine)
{
    const QString line = trimBlanks(commandLine.toLower());
    // Starting with one empty word keeps last() valid, and an empty line yields that single empty
    // word.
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
        // A dropped "-" or "/" still ends a run of blanks: "a - b" gives "a", "" and "b".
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
