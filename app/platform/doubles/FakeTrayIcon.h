#pragma once

#include "../TrayIcon.h"

#include <QStringList>

namespace kiva::platform {

// Records what the program does with its icon; tests click it with click().
class FakeTrayIcon final : public TrayIcon {
public:
    bool trayAvailable = true;
    bool shown = false;
    QStringList toolTips; // every tooltip set, in order
    int adds = 0;
    int removes = 0;

    bool available() const override { return trayAvailable; }
    void add(const QIcon &, const QString &toolTip) override
    {
        ++adds;
        shown = true;
        toolTips << toolTip;
    }
    void setToolTip(const QString &toolTip) override { toolTips << toolTip; }
    void remove() override
    {
        ++removes;
        shown = false;
    }
    bool present() const override { return shown; }

    void click(Click c) { emit clicked(c); }
};

} // namespace kiva::platform
