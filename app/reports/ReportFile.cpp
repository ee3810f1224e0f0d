/*
 * Creates a report file and appends encoded lines to it, cutting off a line that was only partly
 * written. The failure texts read the QFile's current error, so they have to be fetched before the
 * file is closed or used again.
 */
#include "ReportFile.h"

#include "platform/CodePage.h"

#include <QDir>

namespace kiva {

QString homeReportPath(const QString &fileName)
{
    return QDir(QDir::homePath()).filePath(fileName);
}

bool ReportFile::create(const QString &path)
{
    // An open QFile can neither take a new name nor be opened again.
    file_.close();
    file_.setFileName(path);
    // Unbuffered: one write per line, nothing held back in memory.
    return file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
}

bool ReportFile::writeLine(const QString &line)
{
    QByteArray bytes = platform::encodeCodePage(line);
    bytes += "\r\n";
    const qint64 before = file_.pos();
    if (file_.write(bytes) == bytes.size())
        return true;
    // Removes whatever part of the line got through, as on a full disk.
    file_.resize(before);
    return false;
}

QString ReportFile::createFailure() const
{
    return QStringLiteral("Fehler: Die Reportdatei %1 kann nicht angelegt werden (%2).")
        .arg(QDir::toNativeSeparators(file_.fileName()), file_.errorString());
}

QString ReportFile::writeFailure() const
{
    return QStringLiteral("Fehler beim Schreiben der Reportdatei %1 (%2). Der Report wurde beendet.")
        .arg(QDir::toNativeSeparators(file_.fileName()), file_.errorString());
}

} // namespace kiva
