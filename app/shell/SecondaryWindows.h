#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace kiva {

namespace platform {
class Dialogs;
class SettingsStore;
} // namespace platform

class KivaMP3About;
class KivaMP3ID3;
class KivaMP3News;

// Opens the about, news and ID3 windows: each exists once, is created when
// first shown, is not modal, and comes back with its contents when shown
// again before the user has closed it.
class SecondaryWindows : public QObject {
    Q_OBJECT
public:
    // owner: the window these belong to (they close with it); may be null.
    SecondaryWindows(int versionMajor, int versionMinor, const platform::SettingsStore &settings,
                     platform::Dialogs &dialogs, QWidget *owner = nullptr);
    ~SecondaryWindows() override;

    KivaMP3About *showAbout();
    KivaMP3News *showNews();
    // The ID3 window for the song at path. The same song again keeps what
    // the user has typed; another song replaces it. An empty path (no
    // current entry) opens nothing and returns null.
    KivaMP3ID3 *showId3(const QString &songPath);

    // The loaded windows; null once the user has closed them.
    KivaMP3About *about() const;
    KivaMP3News *news() const;
    KivaMP3ID3 *id3() const;

signals:
    // A window was just made, before it shows.
    void created(QWidget *window);

private:
    int versionMajor_;
    int versionMinor_;
    const platform::SettingsStore &settings_;
    platform::Dialogs &dialogs_;
    QPointer<QWidget> owner_;
    QPointer<KivaMP3About> about_;
    QPointer<KivaMP3News> news_;
    QPointer<KivaMP3ID3> id3_;
};

} // namespace kiva
