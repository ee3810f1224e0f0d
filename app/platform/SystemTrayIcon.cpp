/*
 * Shows the program's icon through a QSystemTrayIcon that the first add() creates and remove()
 * only hides, so a later add() reuses it. Between add() and remove() a one-second timer compares
 * present() with wasPresent_ and reports a difference through presenceChanged.
 */
#include "SystemTrayIcon.h"

#include <QSystemTrayIcon>
#include <QTextDocument>

namespace kiva::platform {

SystemTrayIcon::SystemTrayIcon(QObject *parent) : TrayIcon(parent)
{
    presenceCheck_.setInterval(1000);
    connect(&presenceCheck_, &QTimer::timeout, this, &SystemTrayIcon::checkPresence);
}

SystemTrayIcon::~SystemTrayIcon() = default;

bool SystemTrayIcon::available() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

QString SystemTrayIcon::plainToolTip(const QString &text)
{
    // Escaping turns "<b>" into "&lt;b&gt;"; a text without markup passes unchanged, as escaping
    // it would show the wrapping tags on desktops that display plain text.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text) : text;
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
    icon_->setToolTip(plainToolTip(toolTip));
    icon_->show();
    // Taken as the starting state, so add() itself emits nothing; without a notification area it
    // is false, and the area's later arrival is reported.
    wasPresent_ = present();
    presenceCheck_.start();
}

void SystemTrayIcon::setToolTip(const QString &toolTip)
{
    if (icon_)
        icon_->setToolTip(plainToolTip(toolTip));
}

void SystemTrayIcon::remove()
{
    presenceCheck_.stop();
    if (icon_)
        icon_->hide();
    // Reset without a signal: presenceChanged does not report a removal the program asked for.
    wasPresent_ = false;
}

bool SystemTrayIcon::present() const
{
    return icon_ && icon_->isVisible() && available();
}

void SystemTrayIcon::checkPresence()
{
    const bool now = present();
    if (now == wasPresent_)
        return;
    wasPresent_ = now;
    emit presenceChanged(now);
}

} // namespace kiva::platform
