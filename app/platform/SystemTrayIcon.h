#pragma once

#include "TrayIcon.h"

#include <QTimer>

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

    // The tooltip as handed to the desktop: a text Qt would take for markup
    // is escaped, so that a song name always shows as it is written.
    static QString plainToolTip(const QString &text);

private:
    void checkPresence();

    QSystemTrayIcon *icon_ = nullptr;
    // Qt docks a shown icon into a notification area that appears later,
    // but tells nobody; the program looks now and then.
    QTimer presenceCheck_;
    bool wasPresent_ = false;
};

} // namespace kiva::platform
