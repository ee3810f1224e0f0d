/*
 * Answers questions about the program's surroundings from public fields instead of the real
 * system; programFile() is built from directory at each call, so changing directory moves both.
 */
#pragma once

#include "../ProgramEnvironment.h"

namespace kiva::platform {

class FixedEnvironment final : public ProgramEnvironment {
public:
    QString directory = QStringLiteral("/opt/kiva");
    QString words;
    bool writable = true;

    QString programDirectory() const override { return directory; }
    QString commandLine() const override { return words; }
    QString programFile() const override { return directory + QStringLiteral("/KivaMP3Player"); }
    bool programDirectoryWritable() const override { return writable; }
};

} // namespace kiva::platform
