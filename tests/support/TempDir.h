#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace kiva::test {

// A temporary directory that also serves as the settings home of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    QString path() const { return dir_.path(); }
    QString file(const QString &name) const { return dir_.filePath(name); }
    // Writes bytes to a file below the directory, creating folders as needed.
    QString write(const QString &name, const QByteArray &bytes) const;
    // Points XDG_CONFIG_HOME here for as long as this object lives.
    void useAsConfigHome();

private:
    QTemporaryDir dir_;
    QByteArray oldConfigHome_;
    bool configHomeSet_ = false;
};

QByteArray readBytes(const QString &path);

} // namespace kiva::test
