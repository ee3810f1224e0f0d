#pragma once

#include "appearance/ColorModel.h"

#include <vector>

class QWidget;

namespace kiva {

class ColorPresets;

// How a control takes a role's colour.
enum class ColorTarget {
    Foreground,        // its text
    Background,        // its background; a window's: its client area
    ForegroundWhenOn,  // its text, while its switch is on
    ForegroundWhenOff, // its text, while its switch is off
    Property,          // an integer property of a custom control: the colour value
};

// One target of a role: the window by its object name, the control by its
// object name inside that window ("" for the window itself).
struct ColorRule {
    ColorRole role;
    const char *window;
    const char *control;
    ColorTarget target;
    const char *property = nullptr; // for ColorTarget::Property
};

// Every target of every role, in the order the targets are set: by role,
// then by window.
const std::vector<ColorRule> &colorRules();

// Gives a window the colours of the roles named: each rule of the window
// whose role is among them, in order. A control the window does not have is
// passed over.
void applyColors(QWidget *window, const PresetColors &colors, ColorRoleSet roles);

// The window takes the presets' colours now, when any have been applied,
// and whenever they change, for as long as it lives.
void followColors(QWidget *window, const ColorPresets &presets);

// The state a switch label shows, which decides whether it takes the bright
// or the dark display text.
void setSwitchOn(QWidget *label, bool on);

} // namespace kiva
