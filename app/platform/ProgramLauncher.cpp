/*
 * Returns once Qt has launched the program, without waiting for its end.
 */
#include "ProgramLauncher.h"

#include <QProcess>

namespace kiva::platform {

bool DetachedLauncher::start(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(program, arguments);
}

} // namespace kiva::platform
