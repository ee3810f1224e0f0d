#include "ProgramEnvironment.h"

#include <QCoreApplication>
#include <QFileInfo>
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

QString ProcessEnvironment::programFile() const
{
    return QCoreApplication::applicationFilePath();
}

bool ProcessEnvironment::programDirectoryWritable() const
{
    const QFileInfo dir(programDirectory());
    return dir.isDir() && dir.isWritable();
}

} // namespace kiva::platform
