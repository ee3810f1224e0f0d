#include "ProgramEnvironment.h"

#include <QCoreApplication>
#include <QStringList>

namespace kiva::platform {

QString ProcessEnvironment::programDirectory() const
{
    return QCoreApplication::applicationDirPath();
}

QString ProcessEnvironment::commandLine() const
{
    // The words arrive split by the shell; joined with blanks they read as the
    // command line a user typed.
    return QCoreApplication::arguments().mid(1).join(QLatin1Char(' '));
}

} // namespace kiva::platform
