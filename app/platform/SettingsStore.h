#pragma once

#include "SettingsKeys.h"

#include <QList>
#include <QMap>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>

class QSettings;

namespace kiva::platform {

// A stored text that does not convert to the number or flag its reader needs.
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Text conversions of stored values; nullopt when the text does not convert.
// Flags are the words True and False (any letter case) or a number, which is
// on when it is not 0. Numbers are decimal, may carry a sign, blanks around
// them and a fraction, which rounds half to even.
std::optional<bool> textToFlag(const QString &text);
std::optional<double> textToNumber(const QString &text);
QString flagToText(bool on);

// One value of a write of several.
struct SettingsValue {
    QString section;
    QString key;
    QString text;

    static SettingsValue of(const keys::Key &k, const QString &text)
    {
        return {k.sectionName(), k.name(), text};
    }
};

// The per-user settings: text values under the fixed application name,
// addressed by section and key. Every write is judged on its own result: one
// that failed does not make later ones report failure.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    // The stored text, or the default when the key is missing.
    virtual QString get(const QString &section, const QString &key,
                        const QString &defaultText) const = 0;
    // Creates or replaces the value and writes it through at once; false when
    // the store could not be written.
    virtual bool save(const QString &section, const QString &key, const QString &text) = 0;
    // Creates or replaces all values in one atomic write: afterwards the
    // stored file holds every one of them, or, when this returns false, none.
    virtual bool saveAll(const QList<SettingsValue> &values) = 0;
    virtual bool deleteSection(const QString &section) = 0;
    // The folder the store keeps its file in; empty for a store without one.
    virtual QString folder() const { return {}; }

    // Readers that convert; they throw SettingsError for a text that does not.
    bool getFlag(const QString &section, const QString &key, bool defaultValue) const;
    int32_t getInt32(const QString &section, const QString &key, int32_t defaultValue) const;
    int16_t getInt16(const QString &section, const QString &key, int16_t defaultValue) const;
    uint8_t getByte(const QString &section, const QString &key, uint8_t defaultValue) const;

    bool saveFlag(const QString &section, const QString &key, bool on)
    {
        return save(section, key, flagToText(on));
    }
    bool saveNumber(const QString &section, const QString &key, qint64 value)
    {
        return save(section, key, QString::number(value));
    }

    // The same through the named keys, with each key's own default.
    QString get(const keys::Key &k) const { return get(k.sectionName(), k.name(), k.defaultValue()); }
    QString get(const keys::Key &k, const QString &defaultText) const
    {
        return get(k.sectionName(), k.name(), defaultText);
    }
    bool save(const keys::Key &k, const QString &text) { return save(k.sectionName(), k.name(), text); }
    bool getFlag(const keys::Key &k) const;
    int32_t getInt32(const keys::Key &k) const;
    int16_t getInt16(const keys::Key &k) const;
    uint8_t getByte(const keys::Key &k) const;
    bool saveFlag(const keys::Key &k, bool on) { return saveFlag(k.sectionName(), k.name(), on); }
    bool saveNumber(const keys::Key &k, qint64 value) { return saveNumber(k.sectionName(), k.name(), value); }

private:
    qint64 getWhole(const QString &section, const QString &key, qint64 defaultValue,
                    qint64 min, qint64 max) const;
};

// The real store: an INI file per user, through QSettings, so that every
// write replaces the file atomically. QSettings::status() keeps its first
// error for the object's life (a malformed line read once, a disk that was
// full once), so a write counts as done when it replaced the file.
class IniSettingsStore final : public SettingsStore {
public:
    // The user's store: <config home>/KivaMP3Player/KivaMP3Player.ini.
    IniSettingsStore();
    // A store in the given file.
    explicit IniSettingsStore(const QString &fileName);
    ~IniSettingsStore() override;

    QString fileName() const;

    using SettingsStore::get;
    using SettingsStore::save;

    QString get(const QString &section, const QString &key,
                const QString &defaultText) const override;
    bool save(const QString &section, const QString &key, const QString &text) override;
    bool saveAll(const QList<SettingsValue> &values) override;
    bool deleteSection(const QString &section) override;
    QString folder() const override;

private:
    // Writes what is pending; true when that put a new file in place.
    bool writeThrough();

    std::unique_ptr<QSettings> settings_;
};

inline const QString kApplicationName = QStringLiteral("KivaMP3Player");

} // namespace kiva::platform
