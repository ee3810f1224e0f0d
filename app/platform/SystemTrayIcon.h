#pragma once

#include "TrayIcon.h"

class QSystemTrayIcon;

namespace kiva::platform {

// The desktop's own notification area.
class SystemTrayIcon final : public TrayIcon {
    Q_OBJECT
public:
    explicit SystemTrayIcon(QObject *parent = nullptr);
    ~SystemTrayIcon() override;

    bool available() const override;
    void add(const QIcon &icon, const QString &toolTip) override;
    void setToolTip(const QString &toolTip) override;
    void remove() override;
    bool present() const override;

private:
    QSystemTrayIcon *icon_ = nullptr;
};

} // namespace kiva::platform
