#pragma once

#include "SecondaryWindows.h"

#include <QChar>
#include <QPointer>

class QWidget;

namespace kiva {

class KivaCore;
class KivaMP3QuickSearch;
class KivaMP3Settings;
class KivaMP3Update;

// The windows beside the main one. Each is created on first use from the
// core's pieces it shows, and only one of each exists at a time.
class ShellWindows {
public:
    ShellWindows(KivaCore &core, QWidget *mainWindow);

    // Shows the settings window in front, creating it when it does not exist.
    KivaMP3Settings *showSettings();
    KivaMP3Settings *settings() const;

    // The update window: a view of the core's update session.
    KivaMP3Update *showUpdate();
    KivaMP3Update *update() const;

    // About, news and the ID3 window.
    SecondaryWindows &small() { return small_; }
    // The ID3 window for the current entry of playlist 1; nothing without one.
    void showId3ForCurrentEntry();

    // Opens a fresh search window with the typed character; one still open
    // closes.
    KivaMP3QuickSearch *showQuickSearch(QChar typed);
    KivaMP3QuickSearch *quickSearch() const;

private:
    KivaCore &core_;
    QWidget *main_;
    SecondaryWindows small_;
    QPointer<KivaMP3Settings> settings_;
    QPointer<KivaMP3Update> update_;
    QPointer<KivaMP3QuickSearch> quickSearch_;
};

} // namespace kiva
