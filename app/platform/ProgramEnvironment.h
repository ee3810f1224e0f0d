#pragma once

#include <QString>

namespace kiva::platform {

// Facts about the running program: where it lies and how it was called.
class ProgramEnvironment {
public:
    virtual ~ProgramEnvironment() = default;
    // The directory of the program file, without a trailing separator.
    virtual QString programDirectory() const = 0;
    // The command line after the program name.
    virtual QString commandLine() const = 0;
    // The full path of the program file itself.
    virtual QString programFile() const = 0;
    // Whether this user may create and replace files in the program
    // directory; a system-wide installation is updated by reinstalling.
    virtual bool programDirectoryWritable() const = 0;
};

class ProcessEnvironment final : public ProgramEnvironment {
public:
    QString programDirectory() const override;
    QString commandLine() const override;
    QString programFile() const override;
    bool programDirectoryWritable() const override;
};

} // namespace kiva::platform
