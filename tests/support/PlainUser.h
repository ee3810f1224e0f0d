#pragma once

#include <QFile>
#include <QString>
#include <sys/stat.h>
#include <unistd.h>

namespace kiva::test {

// For the rest of a scope, file permissions apply to this process as they
// do to an ordinary user: where the tests run as root, it acts as the user
// nobody (files it needs must be open to others). Without root nothing
// changes.
class PlainUser {
public:
    static constexpr uid_t kNobody = 65534;

    PlainUser()
    {
        if (::geteuid() != 0)
            return;
        dropped_ = ::setegid(kNobody) == 0 && ::seteuid(kNobody) == 0;
        ok_ = dropped_;
    }
    ~PlainUser()
    {
        if (dropped_) {
            [[maybe_unused]] const int u = ::seteuid(0);
            [[maybe_unused]] const int g = ::setegid(0);
        }
    }
    PlainUser(const PlainUser &) = delete;
    PlainUser &operator=(const PlainUser &) = delete;

    // False when the powers of root could not be put aside.
    bool ok() const { return ok_; }

private:
    bool dropped_ = false;
    bool ok_ = true;
};

inline bool setMode(const QString &path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

} // namespace kiva::test
