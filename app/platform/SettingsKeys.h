#pragma once

#include <QString>

// Every section and key of the settings store, with the default a reader
// uses when the key is missing. Code names a setting only through here.
// KIVA_UPDATE_HOST and KIVA_UPDATE_PUBLIC_KEY come from the build
// (app/platform/CMakeLists.txt), the same for every part of the program.

namespace kiva::keys {

struct Key {
    const char *section;
    const char *key;
    // nullptr: the reader supplies a default of its own (a computed place).
    const char *defaultText;

    QString sectionName() const { return QString::fromLatin1(section); }
    QString name() const { return QString::fromLatin1(key); }
    QString defaultValue() const { return defaultText ? QString::fromLatin1(defaultText) : QString(); }
};

inline constexpr const char *kSettings = "Settings";
inline constexpr const char *kScreen = "Screen";
inline constexpr const char *kPreviousSongs = "PreviousSongs";
inline constexpr const char *kUpdate = "Update";

// "0" stands for "not set" in the path settings.
inline constexpr const char *kNotSet = "0";
// What the update keys hold before the first check.
inline constexpr const char *kNoCheck = "---";

// Section "Settings".
inline constexpr Key PlaylistFile{kSettings, "PlaylistFile", kNotSet};
inline constexpr Key PlaylistFile2{kSettings, "PlaylistFile2", kNotSet};
inline constexpr Key UserMP3Directory{kSettings, "UserMP3Directory", kNotSet};
inline constexpr Key WinampPath{kSettings, "WinampPath", kNotSet};
inline constexpr Key ShuffleStatus{kSettings, "ShuffleStatus", "False"};
inline constexpr Key CurrentPlaylistPosition{kSettings, "CurrentPlaylistPosition", "0"};
inline constexpr Key Volume{kSettings, "Volume", "200"};
// "Lautstärke angleichen": 0 off, 1 by the songs' ReplayGain, 2 by their
// albums' ReplayGain; and whether songs without those tags are levelled as
// they play.
inline constexpr Key LevelLoudness{kSettings, "LevelLoudness", "0"};
inline constexpr Key LevelUntaggedSongs{kSettings, "LevelUntaggedSongs", "False"};
// Default: the home directory (platform/Defaults.h).
inline constexpr Key DialogLastpath{kSettings, "DialogLastpath", nullptr};
inline constexpr Key BGImagePath{kSettings, "BGImagePath", ""};
inline constexpr Key ActivePreset{kSettings, "ActivePreset", "0"};
inline constexpr Key UpdateMode{kSettings, "UpdateMode", "0"};
inline constexpr Key UpdateInterval{kSettings, "UpdateInterval", "0"};
inline constexpr Key UpdateIntervalRemind{kSettings, "UpdateIntervalRemind", "0"};
inline constexpr Key LastUpdateCheck{kSettings, "LastUpdateCheck", kNoCheck};
inline constexpr Key LastUpdateCheckStatus{kSettings, "LastUpdateCheckStatus", kNoCheck};
inline constexpr Key NextUpdateCheck{kSettings, "NextUpdateCheck", kNoCheck};
// Where the end of the last session put the unsaved changes of the
// playlists; the next start shows it in its status line and empties it.
inline constexpr Key RecoveryNote{kSettings, "RecoveryNote", ""};
// The home page the about window names.
inline constexpr Key Website{kSettings, "Website", "http://www.kivamp3player.example/"};

// Section "Screen": the main window's place, written at exit, read at start.
inline constexpr Key FormPositionLeft{kScreen, "FormPositionLeft", "0"};
inline constexpr Key FormPositionTop{kScreen, "FormPositionTop", "0"};

// Section "PreviousSongs": Prev01 to Prev20, default 0.
inline constexpr int kPrevSlots = 20;
inline constexpr const char *kPrevDefault = "0";
inline QString prevKey(int slot)
{
    return QStringLiteral("Prev%1").arg(slot, 2, 10, QLatin1Char('0'));
}

// Section "Update": the hand-off to the updater program.
inline constexpr Key PlayerPath{kUpdate, "PlayerPath", ""};
inline constexpr Key PlayerPathUpdated{kUpdate, "PlayerPathUpdated", ""};
inline constexpr Key PlayerToUpdate{kUpdate, "PlayerToUpdate", "0"};
// The version being replaced and the version the new file was announced
// as: the updater accepts only a file signed for that newer version.
inline constexpr Key PlayerVersion{kUpdate, "PlayerVersion", ""};
inline constexpr Key PlayerVersionUpdated{kUpdate, "PlayerVersionUpdated", ""};
// Why the updater program refused the new version; the player shows it in
// its status line at the next start and empties it.
inline constexpr Key UpdateError{kUpdate, "UpdateError", ""};
// The update server: a host name, optionally ":" and a port (80 without).
// A publisher builds in its own server and key (see the README).
inline constexpr Key UpdateHost{kUpdate, "UpdateHost", KIVA_UPDATE_HOST};
// The publisher's minisign public key, one base64 line beginning with "RW".
// Empty: nothing downloaded is ever installed.
inline constexpr Key UpdatePublicKey{kUpdate, "UpdatePublicKey", KIVA_UPDATE_PUBLIC_KEY};

// Colour presets: sections Preset1 to Preset99, each with its name and the
// nine colour role keys.
inline constexpr int kMaxPresets = 99;
// The section of a preset number as written, which may be any text.
inline QString presetSection(const QString &number)
{
    return QStringLiteral("Preset") + number;
}
inline QString presetSection(int number)
{
    return presetSection(QString::number(number));
}
inline constexpr const char *kPresetName = "PresetName";

} // namespace kiva::keys
