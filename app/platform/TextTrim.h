#pragma once

#include <QString>

namespace kiva {

// Trims blanks (U+0020) only, as the program's texts are trimmed: tabs and
// other white space stay.
inline QString trimBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u' ')
        ++begin;
    while (end > begin && text[end - 1] == u' ')
        --end;
    return text.mid(begin, end - begin);
}

} // namespace kiva
