#pragma once

#include "../TrayIcon.h"

#include <QStringList>

namespace kiva::platform {

// Records what the program does with its icon; tests click it with click()
// and bring or take the notification area with setTrayAvailable().
class FakeTrayIcon final : public TrayIcon {
public:
    bool trayAvailable = true;
    bool shown = false;    // added and not removed
    QStringList toolTips;  // every tooltip the added icon got, in order
    int adds = 0;
    int removes = 0;

    bool available() const override { return trayAvailable; }
    void add(const QIcon &, const QString &toolTip) override
    {
        ++adds;
        shown = true;
        toolTips << toolTip;
    }
    void setToolTip(const QString &toolTip) override
    {
        if (shown)
            toolTips << toolTip;
    }
    void remove() override
    {
        ++removes;
        shown = false;
    }
    bool present() const override { return shown && trayAvailable; }

    void click(Click c) { emit clicked(c); }
    void setTrayAvailable(bool on)
    {
        const bool before = present();
        trayAvailable = on;
        if (present() != before)
            emit presenceChanged(present());
    }
};

} // namespace kiva::platform
