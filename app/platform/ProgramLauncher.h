#pragma once

#include <QString>
#include <QStringList>

namespace kiva::platform {

// Starts another program that outlives the jukebox, such as the updater.
class ProgramLauncher {
public:
    virtual ~ProgramLauncher() = default;
    // Arguments go as a list, never through a shell; false when it could
    // not be started.
    virtual bool start(const QString &program, const QStringList &arguments = {}) = 0;
};

class DetachedLauncher final : public ProgramLauncher {
public:
    bool start(const QString &program, const QStringList &arguments) override;
};

} // namespace kiva::platform
