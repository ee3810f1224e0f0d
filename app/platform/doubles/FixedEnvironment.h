#pragma once

#include "../ProgramEnvironment.h"

namespace kiva::platform {

class FixedEnvironment final : public ProgramEnvironment {
public:
    QString directory = QStringLiteral("/opt/kiva");
    QString words;

    QString programDirectory() const override { return directory; }
    QString commandLine() const override { return words; }
};

} // namespace kiva::platform
