#pragma once

#include "appearance/ColorModel.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>

namespace kiva {

namespace platform {
class Dialogs;
class SettingsStore;
} // namespace platform

// The colour presets: the preset being edited, the presets kept in the
// store (Preset1 to Preset99, "ActivePreset"), loading, saving, deleting
// and the slider editor. Lives for the whole run; the settings window is a
// view of it, and every coloured window follows colorsChanged.
class ColorPresets : public QObject {
    Q_OBJECT
public:
    enum class Component { Red, Green, Blue };

    ColorPresets(platform::SettingsStore &store, platform::Dialogs &dialogs, QObject *parent = nullptr);

    // The preset loaded or saved last: its number as text and its name.
    QString ActivePresetNumber = QStringLiteral("0");
    QString ActivePresetName;
    // The 27 component fields, by role: red, green, blue as decimal text
    // (three digits as read, or the plain slider value after an edit).
    std::array<ColorComponents, kColorRoleCount> components;
    // What FillPresetList read: the name of preset n at n - 1 ("" when free),
    // the list entries "number. name" and the names the list shows, with the
    // entry to select (-1: none).
    std::array<QString, 99> PresetNames;
    QStringList PresetListEntries;
    QStringList presetListItems;
    int selectedEntry = -1;

    // The nine colour values of the component fields.
    PresetColors colors() const;
    // Whether any preset has been applied yet; windows keep their own
    // colours until then.
    bool applied() const { return applied_; }
    // The component fields as FTest lists them.
    QStringList colorValueLines() const;

    // Loads preset number `preset` ("0": the default) into the fields and
    // applies all nine roles. ev names the caller and changes nothing.
    // Returns the status text it showed, which begins with "Fehler" when
    // colours of the preset could not be read.
    QString LoadPreset(const QString &preset, const QString &ev);
    void FillPresetList();

    // The buttons of the preset list. row is the selected entry, -1 for none.
    void loadEntry(int row, const QString &ev);
    // "Preset speichern": the active preset under its number, with the name
    // shown in the name box.
    void saveActive(const QString &shownName);
    // "Preset speichern unter...": under the lowest free number; true when
    // it was stored.
    bool saveAs(const QString &name);
    // "Preset löschen", after asking. Deleting the preset stored as active
    // makes the default preset the stored one.
    void deleteEntry(int row);

    // A slider of the editor moved: the component of the role named by the
    // colour-type box's text takes the value, and the role is applied.
    void ColorChangeValue(const QString &colorType, Component component, int value);
    // A role was chosen: the sliders show its components.
    void ActualizeSliders(const QString &colorType);

signals:
    // The colours to show; roles says which of them changed.
    void colorsChanged(const kiva::PresetColors &colors, kiva::ColorRoleSet roles);
    // The name box FActivePreset.
    void activePresetShown(const QString &name);
    // The preset list was read anew: presetListItems and selectedEntry.
    void presetListFilled();
    // The three sliders and their value labels.
    void slidersSet(int red, int green, int blue);
    // The hidden list FTest.
    void colorValuesShown(const QStringList &lines);
    // The settings window's status line.
    void statusShown(const QString &text);

private:
    bool SavePreset(const QString &number, const QString &name);
    void ApplyAllColors();
    void ShowColorValues();
    // The preset number of a list entry; empty when row names no entry.
    QString entryNumber(int row) const;

    platform::SettingsStore &store_;
    platform::Dialogs &dialogs_;
    // The colour-type box's text as the editor reported it last.
    QString colorType_;
    bool applied_ = false;
};

} // namespace kiva
