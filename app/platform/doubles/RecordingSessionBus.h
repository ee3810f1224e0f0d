#pragma once

#include "../SessionBus.h"

#include <QMap>
#include <QStringList>
#include <vector>

namespace kiva::platform {

// A bus in memory: records what is published and sent. With present false
// it behaves as a desktop without a session bus.
class RecordingSessionBus final : public SessionBus {
public:
    struct Signal {
        QString path;
        QString interface;
        QString name;
        QVariantList arguments;
    };

    bool present = true;
    QStringList takenNames; // held by other programs
    QMap<QString, QObject *> objects;
    QStringList services;
    std::vector<Signal> sent;

    bool registerObject(const QString &path, QObject *object) override
    {
        if (!present || objects.contains(path))
            return false;
        objects.insert(path, object);
        return true;
    }
    bool registerService(const QString &name) override
    {
        if (!present || takenNames.contains(name) || services.contains(name))
            return false;
        services << name;
        return true;
    }
    void emitSignal(const QString &path, const QString &interface, const QString &name,
                    const QVariantList &arguments) override
    {
        if (present)
            sent.push_back({path, interface, name, arguments});
    }
};

} // namespace kiva::platform
