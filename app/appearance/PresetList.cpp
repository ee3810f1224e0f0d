/*
 * Builds the preset list from the store in one pass: the default entry first, then the named
 * presets in number order, noting the active one's row.
 */
#include "PresetList.h"

#include "platform/SettingsStore.h"

namespace kiva {

PresetListing FillPresetList(const platform::SettingsStore &store, const QString &activePresetNumber)
{
    PresetListing l;
    l.items << kDefaultPresetName;
    l.PresetListEntries << QStringLiteral("0. ") + kDefaultPresetName;
    bool numeric = false;
    const int active = activePresetNumber.trimmed().toInt(&numeric);
    for (int n = 1; n <= keys::kMaxPresets; ++n) {
        const QString name = store.get(keys::presetSection(n), QString::fromLatin1(keys::kPresetName), QString());
        l.PresetNames[size_t(n - 1)] = name;
        if (!name.isEmpty()) {
            l.items << name;
            l.PresetListEntries << QString::number(n) + QStringLiteral(". ") + name;
        }
        // Unnamed presets take no row, so row and number can differ: with only 1 and 3 named,
        // active 3 gives row 2.
        if (numeric && active == n)
            l.selectedRow = int(l.items.size()) - 1;
    }
    if (activePresetNumber == QLatin1String("0"))
        l.selectedRow = 0;
    return l;
}

} // namespace kiva
