#pragma once

#include <QDir>
#include <QStandardPaths>
#include <QString>

namespace kiva::platform {

// Places the program proposes where the user has stored none.

// The directory the playlist dialogs start in: the home directory.
inline QString defaultDialogDirectory()
{
    return QDir::homePath() + QLatin1Char('/');
}

inline QString defaultPlayerPath()
{
    return QStringLiteral("/usr/bin/mpv");
}

inline QString defaultMusicDirectory()
{
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    return music.isEmpty() ? QDir::homePath() + QStringLiteral("/Music") : music;
}

} // namespace kiva::platform
