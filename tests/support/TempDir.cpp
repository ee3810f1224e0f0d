/*
 * Writes and reads test files and, on request, points XDG_CONFIG_HOME at the temporary directory
 * until the object is destroyed.
 */
#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace kiva::test {

TempDir::TempDir() = default;

TempDir::~TempDir()
{
    if (configHomeSet_) {
        // Null means the variable was not set before, which differs from set but empty.
        if (oldConfigHome_.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfigHome_);
    }
}

QString TempDir::write(const QString &name, const QByteArray &bytes) const
{
    const QString p = file(name);
    // QFile creates no folders, so a name such as "a/b.txt" needs this first.
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write test file %s", qPrintable(p));
    f.write(bytes);
    return p;
}

void TempDir::useAsConfigHome()
{
    // Only the first call saves the old value; a second would save this directory's own path.
    if (!configHomeSet_) {
        oldConfigHome_ = qgetenv("XDG_CONFIG_HOME");
        configHomeSet_ = true;
    }
    qputenv("XDG_CONFIG_HOME", dir_.path().toLocal8Bit());
}

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace kiva::test
