/*
 * Keeps one colour preset in memory as component texts and moves it between the store, the sliders
 * and the coloured windows. Loading fills the fields first and then emits signals for the name,
 * sliders, colours and status; a slider edit changes one field and announces just that role.
 * Saving and deleting write to the store and then read the list anew, since list rows are turned
 * back into preset numbers through the entries of the last FillPresetList. Results are reported as
 * signals or dialogs; nothing here touches a widget.
 */
#include "ColorPresets.h"

#include "appearance/PresetList.h"
#include "platform/Dialogs.h"
#include "platform/SettingsStore.h"

#include <algorithm>

namespace kiva {

namespace {

const QString kComponentNames[3] = {QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Blue")};

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// A stored preset number names a section of the list: 1 to 99, written
// without leading zeros.
bool isListedNumber(const QString &number)
{
    bool ok = false;
    const int n = number.toInt(&ok);
    // The comparison with the number written out again turns away texts that toInt() accepts: "07"
    // converts to 7, but "7" is not "07". The default preset "0" fails the lower bound.
    return ok && n >= 1 && n <= keys::kMaxPresets && number == QString::number(n);
}

} // namespace

ColorPresets::ColorPresets(platform::SettingsStore &store, platform::Dialogs &dialogs, QObject *parent)
    : QObject(parent), store_(store), dialogs_(dialogs),
      colorType_(QString::fromUtf16(roleInfo(ColorRole::Text).displayName))
{
    qRegisterMetaType<kiva::PresetColors>();
    // The result is dereferenced without a check, so each built-in text in the role table has to
    // be three groups of digits; the same goes for the fallbacks in LoadPreset.
    for (int i = 0; i < kColorRoleCount; ++i)
        components[size_t(i)] = *splitPresetColor(QLatin1String(colorRoles()[size_t(i)].builtIn));
}

PresetColors ColorPresets::colors() const
{
    PresetColors c;
    for (size_t i = 0; i < components.size(); ++i)
        c.values[i] = colorValue(componentValue(components[i][0]), componentValue(components[i][1]),
                                 componentValue(components[i][2]));
    return c;
}

QStringList ColorPresets::colorValueLines() const
{
    QStringList lines;
    for (int i = 0; i < kColorRoleCount; ++i) {
        for (int c = 0; c < 3; ++c)
            lines << QLatin1String(colorRoles()[size_t(i)].key) + kComponentNames[c] + QStringLiteral(" = ")
                         + components[size_t(i)][size_t(c)];
        // An empty line parts the roles but does not follow the last: nine roles of three lines
        // and eight gaps make 35 lines.
        if (i + 1 < kColorRoleCount)
            lines << QString();
    }
    return lines;
}

QString ColorPresets::LoadPreset(const QString &preset, const QString &ev)
{
    Q_UNUSED(ev);
    const bool builtIn = preset == QLatin1String("0");
    const QString section = keys::presetSection(preset);
    const QString name =
        builtIn ? kDefaultPresetName : store_.get(section, QString::fromLatin1(keys::kPresetName), QStringLiteral("-"));
    // A colour text edited by hand into something else takes the role's
    // fallback, and the status line says so.
    QStringList unreadable;
    for (int i = 0; i < kColorRoleCount; ++i) {
        const ColorRoleInfo &role = colorRoles()[size_t(i)];
        const QString text = builtIn ? QLatin1String(role.builtIn)
                                     : store_.get(section, QLatin1String(role.key), QLatin1String(role.fallback));
        std::optional<ColorComponents> c = splitPresetColor(text);
        if (!c) {
            unreadable << QString::fromUtf16(role.displayName);
            c = splitPresetColor(QLatin1String(role.fallback));
        }
        components[size_t(i)] = *c;
    }

    // All fields are filled before the first signal, so a slot that calls colors() or
    // colorValueLines() sees the whole new preset, not a mix with the old one.
    ActivePresetName = name;
    emit activePresetShown(name);
    ActivePresetNumber = preset;
    ActualizeSliders(colorType_);
    ApplyAllColors();
    ShowColorValues();
    const QString which = QStringLiteral("Preset ") + quoted(name) + QStringLiteral(" (Preset") + preset;
    const QString shown = unreadable.isEmpty()
                              ? which + QStringLiteral(") wurde geladen")
                              : QStringLiteral("Fehler: ") + which + QStringLiteral(") enthält ungültige Farbwerte (")
                                    + unreadable.join(QStringLiteral(", "))
                                    + QStringLiteral("); dafür gelten Ersatzwerte.");
    emit statusShown(shown);
    return shown;
}

void ColorPresets::FillPresetList()
{
    // The qualifier is needed: inside the class the plain name means this method, not the free
    // function that reads the store.
    const PresetListing listing = kiva::FillPresetList(store_, ActivePresetNumber);
    PresetNames = listing.PresetNames;
    PresetListEntries = listing.PresetListEntries;
    presetListItems = listing.items;
    selectedEntry = listing.selectedRow;
    emit presetListFilled();
}

QString ColorPresets::entryNumber(int row) const
{
    // No selection arrives as -1; the empty text lets the callers ask for a choice first.
    if (row < 0 || row >= PresetListEntries.size())
        return {};
    const QString &entry = PresetListEntries[row];
    // The first ". " ends the number, so a name may contain the same characters: "12. Nr. 5" is
    // cut at index 2 and gives "12".
    return entry.left(entry.indexOf(QStringLiteral(". ")));
}

void ColorPresets::loadEntry(int row, const QString &ev)
{
    const QString number = entryNumber(row);
    if (number.isEmpty()) {
        dialogs_.message(QStringLiteral("Bitte wählen Sie zuerst ein Preset aus der Liste aus!"));
        return;
    }
    LoadPreset(number, ev);
}

bool ColorPresets::SavePreset(const QString &number, const QString &name)
{
    using platform::SettingsValue;
    const QString section = keys::presetSection(number);
    // The preset becomes the stored active one in the same write, so the next start finds number
    // and colours together.
    QList<SettingsValue> values{SettingsValue::of(keys::ActivePreset, number),
                                {section, QString::fromLatin1(keys::kPresetName), name}};
    for (int i = 0; i < kColorRoleCount; ++i)
        values << SettingsValue{section, QLatin1String(colorRoles()[size_t(i)].key),
                                PresetColor(components[size_t(i)])};
    // All or nothing: a preset half written would load with fallbacks.
    if (!store_.saveAll(values)) {
        emit statusShown(QStringLiteral("Fehler: Das Preset ") + quoted(name)
                         + QStringLiteral(" konnte nicht gespeichert werden!"));
        return false;
    }
    // From here the store holds the preset. On failure the method has returned already, and the
    // former number and name stay active.
    emit activePresetShown(name);
    ActivePresetNumber = number;
    ActivePresetName = name;
    emit statusShown(QStringLiteral("Preset ") + quoted(name) + QStringLiteral(" wurde auf Preset") + number
                     + QStringLiteral(" gespeichert"));
    return true;
}

void ColorPresets::saveActive(const QString &shownName)
{
    // The default preset is never read from the store, and a number outside
    // the list would be written where no list shows it: either would be
    // reported as saved and be gone at the next start.
    if (!isListedNumber(ActivePresetNumber)) {
        dialogs_.message(QStringLiteral("Dieses Preset kann nicht überschrieben werden! Bitte verwenden Sie "
                                        "\"Preset speichern unter...\"."));
        return;
    }
    // An empty name would drop the preset from the list.
    if (shownName.isEmpty()) {
        dialogs_.message(QStringLiteral("Das Preset hat keinen Namen! Bitte verwenden Sie "
                                        "\"Preset speichern unter...\"."));
        return;
    }
    if (SavePreset(ActivePresetNumber, shownName))
        FillPresetList();
}

bool ColorPresets::saveAs(const QString &name)
{
    if (name.isEmpty()) {
        dialogs_.message(QStringLiteral("Bitte geben Sie einen Presetnamen ein!"));
        return false;
    }
    // The names as stored now, not as listed when the window opened.
    const PresetListing listing = kiva::FillPresetList(store_, ActivePresetNumber);
    // Place n - 1 holds the name of preset n, and a free one is empty. With presets 1, 2 and 4
    // stored, the first empty place is index 2, so the new preset gets number 3.
    const auto free = std::find(listing.PresetNames.begin(), listing.PresetNames.end(), QString());
    if (free == listing.PresetNames.end()) {
        dialogs_.message(QStringLiteral("Es sind bereits 99 Presets gespeichert! Bitte löschen Sie zuerst ein "
                                        "Preset."));
        return false;
    }
    const int number = int(free - listing.PresetNames.begin()) + 1;
    if (!SavePreset(QString::number(number), name))
        return false;
    FillPresetList();
    return true;
}

void ColorPresets::deleteEntry(int row)
{
    const QString number = entryNumber(row);
    if (number.isEmpty()) {
        dialogs_.message(QStringLiteral("Bitte wählen Sie zuerst ein Preset aus der Liste aus!"));
        return;
    }
    if (row == 0) {
        dialogs_.message(QStringLiteral("Das Default Preset kann nicht gelöscht werden!"));
        return;
    }
    // Only Yes goes on to delete; No and Cancel both leave store and list as they are.
    const platform::MessageAnswer answer = dialogs_.message(
        QStringLiteral("Möchten Sie das Preset ") + quoted(presetListItems.value(row))
            + QStringLiteral(" wirklich löschen?"),
        platform::MessageButtons::YesNoCancel, QStringLiteral("Achtung!"), platform::MessageAnswer::Cancel);
    if (answer != platform::MessageAnswer::Yes)
        return;
    if (!store_.deleteSection(keys::presetSection(number))) {
        emit statusShown(QStringLiteral("Fehler: Das Preset ") + quoted(presetListItems.value(row))
                         + QStringLiteral(" konnte nicht gelöscht werden!"));
        return;
    }
    // The default preset is loaded whichever preset was deleted, also when another one was active.
    // This comes before the list is read, because FillPresetList passes on ActivePresetNumber.
    LoadPreset(QStringLiteral("0"), QStringLiteral("PresetDelete"));
    FillPresetList();
    // The next start would otherwise load a preset that no longer exists,
    // with stand-in colours.
    if (store_.get(keys::ActivePreset) == number && !store_.save(keys::ActivePreset, QStringLiteral("0")))
        emit statusShown(QStringLiteral("Fehler: Das Default Preset konnte nicht als aktives Preset gespeichert "
                                        "werden!"));
}

void ColorPresets::ApplyAllColors()
{
    // Set before the signal, so that a slot asking applied() already gets true.
    applied_ = true;
    emit colorsChanged(colors(), kAllColorRoles);
}

void ColorPresets::ShowColorValues()
{
    emit colorValuesShown(colorValueLines());
}

void ColorPresets::ColorChangeValue(const QString &colorType, Component component, int value)
{
    colorType_ = colorType;
    if (const std::optional<ColorRole> role = roleByDisplayName(colorType)) {
        // The plain number is kept without leading zeros, 7 as "7"; PresetColor pads it to "007"
        // when the preset is saved.
        components[size_t(*role)][size_t(component)] = QString::number(value);
        applied_ = true;
        emit colorsChanged(colors(), roleBit(*role));
    } else {
        dialogs_.message(QStringLiteral("Mist programmiert in Funktion ColorChangeValue..."));
    }
    ShowColorValues();
}

void ColorPresets::ActualizeSliders(const QString &colorType)
{
    colorType_ = colorType;
    const std::optional<ColorRole> role = roleByDisplayName(colorType);
    // The text can come from an editable box, so it may name no role; the sliders then stay where
    // they are.
    if (!role) {
        dialogs_.message(QStringLiteral("Mist programmiert in Funktion ActualizeSliders..."));
        return;
    }
    const ColorComponents &c = components[size_t(*role)];
    // Stored digits can exceed the slider range: "999" is shown as 255, while the field keeps
    // "999" until that slider is moved.
    const auto slider = [](const QString &text) { return std::clamp(componentValue(text), 0, 255); };
    emit slidersSet(slider(c[0]), slider(c[1]), slider(c[2]));
}

} // namespace kiva
