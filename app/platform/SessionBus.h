#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

namespace kiva::platform {

// The desktop session's message bus, where media keys, sound menus and
// other programs find the player. A desktop may have none (a headless
// start): then nothing is published and nothing is said about it.
class SessionBus {
public:
    virtual ~SessionBus() = default;

    // Makes the interfaces (adaptors) of object reachable at path; false
    // when there is no bus or the path is taken.
    virtual bool registerObject(const QString &path, QObject *object) = 0;
    // Claims a well-known name; false when there is no bus or another
    // program holds the name.
    virtual bool registerService(const QString &name) = 0;
    // Sends a signal from path; nothing happens without a bus.
    virtual void emitSignal(const QString &path, const QString &interface, const QString &name,
                            const QVariantList &arguments) = 0;
};

} // namespace kiva::platform
