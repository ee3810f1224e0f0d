#include "ProgramReplace.h"

#include "Signature.h"

#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

namespace kiva {

bool openNewFile(QFile &file)
{
    // O_CREAT | O_EXCL: also refuses a link, even one that leads nowhere.
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner);
}

QString replaceProgramFile(const QString &source, const QString &target)
{
    const QFileInfo old(target);
    const QFile::Permissions perms =
        old.exists() ? old.permissions()
                     : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
                           | QFile::WriteUser | QFile::ExeUser | QFile::ReadGroup
                           | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    // Done on the source before the rename, so the target name does not show the new file with the
    // wrong permissions in between.
    if (!QFile::setPermissions(source, perms))
        return QStringLiteral("Rechte von %1 nicht übertragbar").arg(source);
    std::error_code ec;
    // The error_code overload reports a failure, such as two different file systems, instead of
    // throwing.
    std::filesystem::rename(QFile::encodeName(source).toStdString(),
                            QFile::encodeName(target).toStdString(), ec);
    return ec ? QString::fromLocal8Bit(ec.message()) : QString();
}

void removeWithSignature(const QString &file)
{
    // Results are ignored: a file that is already gone needs no removal.
    QFile::remove(file);
    QFile::remove(signatureOf(file));
}

} // namespace kiva
