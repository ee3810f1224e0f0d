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
    virtual void add(const QIcon &icon, const QString &toolTip) = 0;
    virtual void setToolTip(const QString &toolTip) = 0;
    virtual void remove() = 0;
    virtual bool present() const = 0;

signals:
    void clicked(kiva::platform::TrayIcon::Click click);
};

} // namespace kiva::platform
