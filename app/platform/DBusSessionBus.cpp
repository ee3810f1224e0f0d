/*
 * Reaches the session bus through Qt's shared connection; without one, registrations return false
 * and signals are dropped, so callers can carry on.
 */
#include "DBusSessionBus.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace kiva::platform {

bool DBusSessionBus::registerObject(const QString &path, QObject *object)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // ExportAdaptors exposes the object's adaptors only, not its own slots and signals.
    return bus.isConnected() && bus.registerObject(path, object, QDBusConnection::ExportAdaptors);
}

bool DBusSessionBus::registerService(const QString &name)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.registerService(name);
}

void DBusSessionBus::emitSignal(const QString &path, const QString &interface, const QString &name,
                                const QVariantList &arguments)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(path, interface, name);
    signal.setArguments(arguments);
    // Only queues the message; a signal has no reply to wait for.
    bus.send(signal);
}

} // namespace kiva::platform
