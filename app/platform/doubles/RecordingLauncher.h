/*
 * Records each requested program start and launches nothing; a start refused through fail is
 * recorded too, since the entry is stored first.
 */
#pragma once

#include "../ProgramLauncher.h"

#include <vector>

namespace kiva::platform {

class RecordingLauncher final : public ProgramLauncher {
public:
    struct Started {
        QString program;
        QStringList arguments;
    };
    std::vector<Started> started;
    bool fail = false;

    bool start(const QString &program, const QStringList &arguments) override
    {
        started.push_back({program, arguments});
        return !fail;
    }
};

} // namespace kiva::platform
