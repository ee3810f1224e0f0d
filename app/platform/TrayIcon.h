#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

class QSystemTrayIcon;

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
