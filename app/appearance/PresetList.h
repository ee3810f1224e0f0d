#pragma once

#include <QString>
#include <QStringList>
#include <array>

namespace kiva {

namespace platform { class SettingsStore; }

// What the preset list of the settings window shows, read from the store.
struct PresetListing {
    std::array<QString, 99> PresetNames;  // preset n at n - 1; "" when not in use
    QStringList PresetListEntries;        // "number. name", entry 0 the default preset
    QStringList items;                    // the names as the list shows them
    int selectedRow = -1;                 // -1: nothing selected
};

inline const QString kDefaultPresetName = QStringLiteral("- Default Preset -");

// Reads the names of presets 1 to 99 and selects the entry of the active
// preset number; when that preset has no name, the entry listed before it.
PresetListing FillPresetList(const platform::SettingsStore &store, const QString &activePresetNumber);

} // namespace kiva
