#pragma once

#include "../SettingsStore.h"

#include <QMap>
#include <utility>

namespace kiva::platform {

// Settings kept in memory; `values` may be filled or inspected directly.
class MemorySettingsStore final : public SettingsStore {
public:
    QMap<std::pair<QString, QString>, QString> values;
    bool failWrites = false;
    // The folder a file of the store would lie in; none unless a test gives one.
    QString folderPath;
    // Writes that reached the store: one per save, saveAll and deleteSection.
    int writes = 0;

    using SettingsStore::get;
    using SettingsStore::save;

    QString get(const QString &section, const QString &key,
                const QString &defaultText) const override
    {
        return values.value({section, key}, defaultText);
    }
    bool save(const QString &section, const QString &key, const QString &text) override
    {
        if (failWrites)
            return false;
        values[{section, key}] = text;
        ++writes;
        return true;
    }
    bool saveAll(const QList<SettingsValue> &all) override
    {
        if (all.isEmpty())
            return true;
        if (failWrites)
            return false;
        for (const SettingsValue &v : all)
            values[{v.section, v.key}] = v.text;
        ++writes;
        return true;
    }
    bool deleteSection(const QString &section) override
    {
        if (failWrites)
            return false;
        for (auto it = values.begin(); it != values.end();)
            it = it.key().first == section ? values.erase(it) : std::next(it);
        ++writes;
        return true;
    }
    QString folder() const override { return folderPath; }
    bool has(const QString &section, const QString &key) const
    {
        return values.contains({section, key});
    }
};

} // namespace kiva::platform
