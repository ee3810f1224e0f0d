#pragma once

// The processes this process started that have not been reaped yet, running
// or ended, as the kernel lists them for each of its threads.

#include <QDir>
#include <QFile>
#include <QList>

namespace kiva::test {

inline QList<qint64> childProcesses()
{
    QList<qint64> pids;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks.filePath(task + QStringLiteral("/children")));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &pid : children.readAll().split(' ')) {
            bool ok = false;
            const qint64 n = pid.trimmed().toLongLong(&ok);
            if (ok)
                pids << n;
        }
    }
    return pids;
}

} // namespace kiva::test
