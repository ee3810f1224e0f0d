#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace kiva {

// Splits the command line into words: lower case, trimmed of blanks, runs of
// blanks separate once, "/" and "-" vanish wherever they stand, tabs are
// ordinary characters. nullopt when a 257th word would begin: the word
// counter is an 8-bit number.
std::optional<QStringList> splitCommandWords(const QString &commandLine);

struct StartOptions {
    bool show = true;        // false with the word "start": only the tray icon
    bool playAtStart = false; // the word "play"
};

StartOptions interpretCommandWords(const QStringList &words);

} // namespace kiva
