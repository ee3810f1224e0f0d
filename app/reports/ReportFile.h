#pragma once

#include <QFile>
#include <QString>

namespace kiva {

// The place of a report file: the home directory.
QString homeReportPath(const QString &fileName);

// A report file written line by line in the system's 8-bit encoding, CR LF
// after each line. Every line reaches the file whole before the next one is
// started, so a report that stops early, or a program that dies in the
// middle of one, leaves complete lines behind.
class ReportFile {
public:
    // Creates the file anew; an existing one is overwritten.
    bool create(const QString &path);
    // A failed write leaves the file as it was before the line.
    bool writeLine(const QString &line);
    void close() { file_.close(); }

    // What went wrong, as a status text beginning with "Fehler".
    QString createFailure() const;
    QString writeFailure() const;

private:
    QFile file_;
};

} // namespace kiva
