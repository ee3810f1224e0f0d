#pragma once

#include <QString>

namespace kiva::platform {

// How song paths are written: the separator and what makes a path absolute.
enum class PathStyle {
    Windows, // "\" and "X:\..." or "\\server\..."
    Posix,   // "/" and "/..."
};

// The style of the machine the program runs on.
constexpr PathStyle nativePathStyle()
{
#ifdef Q_OS_WIN
    return PathStyle::Windows;
#else
    return PathStyle::Posix;
#endif
}

constexpr QChar separator(PathStyle style)
{
    return style == PathStyle::Windows ? QChar(u'\\') : QChar(u'/');
}

// Whether the path starts the way a full song path must start.
inline bool hasAbsoluteStart(const QString &path, PathStyle style)
{
    if (style == PathStyle::Windows)
        return QStringView(path).mid(1, 2) == QLatin1String(":\\")
               || path.startsWith(QLatin1String("\\\\"));
    return path.startsWith(QLatin1Char('/'));
}

} // namespace kiva::platform
