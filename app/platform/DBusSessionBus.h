#pragma once

#include "SessionBus.h"

namespace kiva::platform {

// The user's session bus as the environment names it
// (DBUS_SESSION_BUS_ADDRESS); connected on first use.
class DBusSessionBus final : public SessionBus {
public:
    bool registerObject(const QString &path, QObject *object) override;
    bool registerService(const QString &name) override;
    void emitSignal(const QString &path, const QString &interface, const QString &name,
                    const QVariantList &arguments) override;
};

} // namespace kiva::platform
