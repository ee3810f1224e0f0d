#pragma once

#include <QDir>
#include <QFile>
#include <QString>

namespace kiva::test {

// Puts a plain file where a folder was: nothing can be written below it, not
// even as root, until the folder is back at the end of the scope.
class BlockedFolder {
public:
    explicit BlockedFolder(const QString &folder) : folder_(folder)
    {
        ok_ = QDir().rename(folder_, away());
        QFile plain(folder_);
        ok_ = ok_ && plain.open(QIODevice::WriteOnly);
    }
    ~BlockedFolder()
    {
        QFile::remove(folder_);
        QDir().rename(away(), folder_);
    }
    BlockedFolder(const BlockedFolder &) = delete;
    BlockedFolder &operator=(const BlockedFolder &) = delete;

    bool ok() const { return ok_; }

private:
    QString away() const { return folder_ + QStringLiteral(".away"); }

    QString folder_;
    bool ok_ = false;
};

} // namespace kiva::test
