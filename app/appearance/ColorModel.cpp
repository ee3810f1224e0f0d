/*
 * Holds the fixed table of colour roles and converts a colour between its stored text, three
 * component texts and one integer. A role is its position in the table, so lookups cast between
 * index and ColorRole. Splitting refuses malformed text, while reading one component turns it into
 * 0, so bad text can be reported only from the split.
 */
#include "ColorModel.h"

#include <QStringList>
#include <algorithm>

namespace kiva {

const std::array<ColorRoleInfo, kColorRoleCount> &colorRoles()
{
    // The rows must keep the order of ColorRole, because roleInfo indexes by the role.
    static const std::array<ColorRoleInfo, kColorRoleCount> roles{{
        {u"Text", "Text", "200 200 000", "000 000 000"},
        {u"Hintergrund", "Background", "038 038 038", "128 128 128"},
        {u"Feld Text", "FieldText", "000 000 000", "000 000 000"},
        {u"Feld Hintergrund", "FieldBackground", "106 125 192", "192 192 192"},
        {u"Button Text", "ButtonText", "138 142 034", "138 142 034"},
        {u"Button Hintergrund", "ButtonBackground", "192 192 192", "192 192 192"},
        {u"Display Text hell", "DisplayTextBright", "000 160 000", "000 192 000"},
        {u"Display Text dunkel", "DisplayTextDark", "000 064 000", "000 064 000"},
        {u"Display Hintergrund", "DisplayBackground", "000 000 000", "000 000 000"},
    }};
    return roles;
}

std::optional<ColorRole> roleByDisplayName(const QString &text)
{
    for (int i = 0; i < kColorRoleCount; ++i)
        if (text == QString::fromUtf16(colorRoles()[size_t(i)].displayName))
            return ColorRole(i);
    return std::nullopt;
}

int32_t colorValue(int red, int green, int blue)
{
    const auto component = [](int v) { return std::clamp(v, 0, 255); };
    // Red is the lowest byte: 200, 200, 0 gives 200 + 51200 + 0 = 51400.
    return component(red) + 256 * component(green) + 65536 * component(blue);
}

std::optional<ColorComponents> splitPresetColor(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 3)
        return std::nullopt;
    ColorComponents c;
    for (int i = 0; i < 3; ++i) {
        const QString &p = parts[i];
        // Up to 999 passes here; colorValue limits it to 255 later.
        if (p.size() > 3 || !std::all_of(p.begin(), p.end(), [](QChar ch) { return ch >= u'0' && ch <= u'9'; }))
            return std::nullopt;
        c[size_t(i)] = p;
    }
    return c;
}

int componentValue(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

QString PresetColor(const ColorComponents &components)
{
    QStringList parts;
    // "7" becomes "007". The limit of 999 keeps three digits, so splitPresetColor can read the
    // text back.
    for (const QString &c : components)
        parts << QStringLiteral("%1").arg(std::clamp(componentValue(c), 0, 999), 3, 10, QLatin1Char('0'));
    return parts.join(QLatin1Char(' '));
}

} // namespace kiva
