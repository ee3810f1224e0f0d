#pragma once

#include <QMetaType>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace kiva {

// The nine colour roles the program's windows are coloured by, in their
// fixed order.
enum class ColorRole {
    Text,
    Background,
    FieldText,
    FieldBackground,
    ButtonText,
    ButtonBackground,
    DisplayTextBright,
    DisplayTextDark,
    DisplayBackground,
};
inline constexpr int kColorRoleCount = 9;

struct ColorRoleInfo {
    const char16_t *displayName; // the role's item in the colour-type box
    const char *key;             // its key in a preset's section
    const char *builtIn;         // its value in the default preset
    const char *fallback;        // its value when a stored preset lacks the key
};

// The roles in order.
const std::array<ColorRoleInfo, kColorRoleCount> &colorRoles();
inline const ColorRoleInfo &roleInfo(ColorRole role)
{
    return colorRoles()[size_t(role)];
}
// The role whose display name is exactly the text.
std::optional<ColorRole> roleByDisplayName(const QString &text);

// A set of roles, one bit per role.
using ColorRoleSet = uint16_t;
constexpr ColorRoleSet roleBit(ColorRole role)
{
    return ColorRoleSet(1u << unsigned(role));
}
inline constexpr ColorRoleSet kAllColorRoles = ColorRoleSet((1u << kColorRoleCount) - 1);

// A colour value: red + 256 × green + 65536 × blue. Components above 255
// count as 255, below 0 as 0.
int32_t colorValue(int red, int green, int blue);

// One role's components as decimal texts, red, green, blue.
using ColorComponents = std::array<QString, 3>;

// Splits a stored colour text ("200 200 000") into its components: three
// groups of one to three decimal digits separated by blanks. nullopt for any
// other text, such as one edited by hand into something else.
std::optional<ColorComponents> splitPresetColor(const QString &text);
// The stored form: each component as three digits with leading zeros,
// joined by single blanks. A component that is no number counts as 0.
QString PresetColor(const ColorComponents &components);
// The integer of a component text; 0 when it is no number.
int componentValue(const QString &text);

// The nine colour values of a preset, by role.
struct PresetColors {
    std::array<int32_t, kColorRoleCount> values{};
    int32_t operator[](ColorRole role) const { return values[size_t(role)]; }
    bool operator==(const PresetColors &) const = default;
};

} // namespace kiva

Q_DECLARE_METATYPE(kiva::PresetColors)
