#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

namespace kiva::platform {

// The one icon of the program in the desktop's notification area.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    enum class Click { Left, Double, Right };

    using QObject::QObject;
    ~TrayIcon() override = default;

    // Whether the desktop has a notification area to put the icon in.
    virtual bool available() const = 0;
    // Puts the icon into the notification area: at once, or as soon as one
    // appears (a panel started after the program).
    virtual void add(const QIcon &icon, const QString &toolTip) = 0;
    virtual void setToolTip(const QString &toolTip) = 0;
    virtual void remove() = 0;
    // Whether the icon shows in a notification area now.
    virtual bool present() const = 0;

signals:
    void clicked(kiva::platform::TrayIcon::Click click);
    // The added icon came into a notification area that appeared, or lost
    // it when the area went away.
    void presenceChanged(bool present);
};

} // namespace kiva::platform
