#include "SystemTrayIcon.h"

#include <QSystemTrayIcon>

namespace kiva::platform {

SystemTrayIcon::SystemTrayIcon(QObject *parent) : TrayIcon(parent) {}

SystemTrayIcon::~SystemTrayIcon() = default;

bool SystemTrayIcon::available() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void SystemTrayIcon::add(const QIcon &icon, const QString &toolTip)
{
    if (!icon_) {
        icon_ = new QSystemTrayIcon(this);
        connect(icon_, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    switch (reason) {
                    case QSystemTrayIcon::Trigger: emit clicked(Click::Left); break;
                    case QSystemTrayIcon::DoubleClick: emit clicked(Click::Double); break;
                    case QSystemTrayIcon::Context: emit clicked(Click::Right); break;
                    default: break;
                    }
                });
    }
    icon_->setIcon(icon);
    icon_->setToolTip(toolTip);
    icon_->show();
}

void SystemTrayIcon::setToolTip(const QString &toolTip)
{
    if (icon_)
        icon_->setToolTip(toolTip);
}

void SystemTrayIcon::remove()
{
    if (icon_)
        icon_->hide();
}

bool SystemTrayIcon::present() const
{
    return icon_ && icon_->isVisible();
}

} // namespace kiva::platform
