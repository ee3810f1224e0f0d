#pragma once

#include "platform/PlayerWindow.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace kiva {

// The update check interval in minutes, as the settings window shows it.
// IntervalText answers "Fehler" for a value without a text; IntervalMinutes
// answers 0 for a text that is not one of the table's (exact, case-sensitive).
const QStringList &IntervalTexts();
QString IntervalText(qint64 minutes);
int16_t IntervalMinutes(const QString &text);

// The same for the update reminder interval in days.
const QStringList &RemindTexts();
QString RemindText(qint64 days);
int16_t RemindDays(const QString &text);

// The text shown for a stored date and time of an update check: the part up
// to and including the first blank, " / ", the rest, " Uhr". "---" (nothing
// stored) stays as it is.
QString FormatCheckTime(const QString &stored);

// Which update option a stored mode selects: 1 and 2 their own, anything
// else the third.
int UpdateOptionForMode(qint64 storedMode);
// The update mode of the chosen options; 0 when none is chosen.
uint8_t UpdateModeFromOptions(bool option1, bool option2, bool option3);

// The music directory text as the multi-line box shows it and back: the
// stored text separates lines by CR LF, the box by LF.
QString DirectoryBoxText(const QString &stored);
QString DirectoryStoredText(const QString &boxText);
// Adds a directory as a new line of the stored directory text.
QString AppendDirectoryLine(const QString &stored, const QString &directory);

// The choices of "Lautstärke angleichen", in the order the window lists
// them and their stored numbers count.
const QStringList &LoudnessTexts();
// The stored loudness settings; a number that names no choice means off.
platform::Loudness StoredLoudness(const QString &mode, const QString &untagged);
QString LoudnessModeText(platform::LoudnessMode mode);

} // namespace kiva
