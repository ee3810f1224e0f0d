/*
 * Turns stored settings text into flags and range-checked numbers, and keeps that text in an INI
 * file. The typed readers fetch text through the virtual get(), so a default passes through the
 * same conversion as a stored value, and text that does not convert ends in a SettingsError. The
 * readers that take a named key only convert its default and hand on to the section and key forms.
 * Writes first change the QSettings object and then go through writeThrough(), which judges
 * success by the file on disk.
 */
#include "SettingsStore.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <cmath>
#include <limits>
#include <sys/stat.h>

namespace kiva::platform {

std::optional<double> textToNumber(const QString &text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    const qsizetype n = t.size();
    if (i < n && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    qsizetype digits = 0;
    // isDigit() is also true for digits of other scripts; the bound of 128 keeps to ASCII.
    while (i < n && t[i].isDigit() && t[i].unicode() < 128) {
        ++i;
        ++digits;
    }
    if (i < n && t[i] == u'.') {
        ++i;
        while (i < n && t[i].isDigit() && t[i].unicode() < 128) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0 || i != n)
        return std::nullopt;
    bool ok = false;
    // A long enough row of digits passes the scan yet exceeds the range of a double, hence the
    // check after it.
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<bool> textToFlag(const QString &text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    // "-1" and "0.5" are on, "0.0" is off.
    if (const auto number = textToNumber(t))
        return *number != 0.0;
    return std::nullopt;
}

QString flagToText(bool on)
{
    return on ? QStringLiteral("True") : QStringLiteral("False");
}

bool SettingsStore::getFlag(const QString &section, const QString &key, bool defaultValue) const
{
    const QString text = get(section, key, flagToText(defaultValue));
    if (const auto flag = textToFlag(text))
        return *flag;
    throw SettingsError(QStringLiteral("Typen unverträglich (%1\\%2 = \"%3\")")
                            .arg(section, key, text).toStdString());
}

qint64 SettingsStore::getWhole(const QString &section, const QString &key, qint64 defaultValue,
                               qint64 min, qint64 max) const
{
    const QString text = get(section, key, QString::number(defaultValue));
    const auto number = textToNumber(text);
    if (!number)
        throw SettingsError(QStringLiteral("Typen unverträglich (%1\\%2 = \"%3\")")
                                .arg(section, key, text).toStdString());
    // Rounding comes before the range check: for a byte, "255.4" becomes 255 and is accepted,
    // while "255.5" becomes 256 and throws.
    const double rounded = std::nearbyint(*number); // half to even
    // Has to precede the cast below, since converting a double outside the target's range is
    // undefined.
    if (rounded < double(min) || rounded > double(max))
        throw SettingsError(QStringLiteral("Überlauf (%1\\%2 = \"%3\")")
                                .arg(section, key, text).toStdString());
    return qint64(rounded);
}

int32_t SettingsStore::getInt32(const QString &section, const QString &key, int32_t defaultValue) const
{
    return int32_t(getWhole(section, key, defaultValue, std::numeric_limits<int32_t>::min(),
                            std::numeric_limits<int32_t>::max()));
}

int16_t SettingsStore::getInt16(const QString &section, const QString &key, int16_t defaultValue) const
{
    return int16_t(getWhole(section, key, defaultValue, std::numeric_limits<int16_t>::min(),
                            std::numeric_limits<int16_t>::max()));
}

uint8_t SettingsStore::getByte(const QString &section, const QString &key, uint8_t defaultValue) const
{
    return uint8_t(getWhole(section, key, defaultValue, 0, 255));
}

IniSettingsStore::IniSettingsStore()
    : settings_(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                            kApplicationName, kApplicationName))
{
}

IniSettingsStore::IniSettingsStore(const QString &fileName)
    : settings_(std::make_unique<QSettings>(fileName, QSettings::IniFormat))
{
}

// Defaulted here, where QSettings is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
IniSettingsStore::~IniSettingsStore() = default;

QString IniSettingsStore::fileName() const
{
    return settings_->fileName();
}

QString IniSettingsStore::folder() const
{
    return QFileInfo(settings_->fileName()).absolutePath();
}

// QSettings takes the part before the slash as the INI section, so "Settings/Volume" is the key
// Volume under [Settings].
static QString settingsKey(const QString &section, const QString &key)
{
    return section + QLatin1Char('/') + key;
}

QString IniSettingsStore::get(const QString &section, const QString &key,
                              const QString &defaultText) const
{
    const QVariant v = settings_->value(settingsKey(section, key));
    // Invalid means the key is missing; a key stored with empty text is valid and does not get the
    // default.
    if (!v.isValid())
        return defaultText;
    // A hand-edited value with unquoted commas reads back as a list.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QStringLiteral(", "));
    return v.toString();
}

namespace {

// What tells one version of a file from the next: an atomic write puts a new
// file (a new inode) in place.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    timespec changed{};

    static FileStamp of(const QString &fileName)
    {
        FileStamp f;
        struct stat st;
        if (::stat(QFile::encodeName(fileName).constData(), &st) != 0)
            return f;
        f.exists = true;
        f.device = st.st_dev;
        f.inode = st.st_ino;
        // Compared along with the inode, because a file system may give a freed inode number to
        // the next new file.
        f.changed = st.st_ctim;
        return f;
    }
    bool sameAs(const FileStamp &o) const
    {
        return exists == o.exists && device == o.device && inode == o.inode
               && changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

} // namespace

bool IniSettingsStore::writeThrough()
{
    const QString file = settings_->fileName();
    const FileStamp before = FileStamp::of(file);
    settings_->sync();
    const FileStamp after = FileStamp::of(file);
    // A first write counts too: before does not exist, after does. A file that vanished meanwhile
    // differs as well, but is no success.
    return after.exists && !after.sameAs(before);
}

bool IniSettingsStore::save(const QString &section, const QString &key, const QString &text)
{
    settings_->setValue(settingsKey(section, key), text);
    return writeThrough();
}

bool IniSettingsStore::saveAll(const QList<SettingsValue> &values)
{
    // With nothing to set, the file would stay as it is and writeThrough() would report a failure.
    if (values.isEmpty())
        return true;
    // Nothing reaches the file before the one write below.
    for (const SettingsValue &v : values)
        settings_->setValue(settingsKey(v.section, v.key), v.text);
    return writeThrough();
}

bool IniSettingsStore::deleteSection(const QString &section)
{
    settings_->beginGroup(section);
    const bool holdsKeys = !settings_->allKeys().isEmpty();
    // The group must be closed before remove(), which would otherwise look for the section inside
    // itself.
    settings_->endGroup();
    // Removing nothing writes nothing.
    if (!holdsKeys)
        return true;
    settings_->remove(section);
    return writeThrough();
}

// A default that is absent or does not convert counts as false here, and as 0 in the number
// readers below.
bool SettingsStore::getFlag(const keys::Key &k) const
{
    return getFlag(k.sectionName(), k.name(), textToFlag(k.defaultValue()).value_or(false));
}

int32_t SettingsStore::getInt32(const keys::Key &k) const
{
    // This cast is not range-checked, unlike stored text, so a key's default must fit the type it
    // is read as.
    return getInt32(k.sectionName(), k.name(), int32_t(textToNumber(k.defaultValue()).value_or(0)));
}

int16_t SettingsStore::getInt16(const keys::Key &k) const
{
    return getInt16(k.sectionName(), k.name(), int16_t(textToNumber(k.defaultValue()).value_or(0)));
}

uint8_t SettingsStore::getByte(const keys::Key &k) const
{
    return getByte(k.sectionName(), k.name(), uint8_t(textToNumber(k.defaultValue()).value_or(0)));
}

} // namespace kiva::platform
