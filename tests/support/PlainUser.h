#pragma once

#include <QFile>
#include <QString>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kiva::test {

// For the rest of a scope, file permissions apply to this process as they
// do to an ordinary user: where the tests run as root, it acts as the user
// nobody, for the system calls that check the effective user and for those
// that check the real one (access), without the groups of root. Files it
// needs must be open to others. Without root nothing changes.
class PlainUser {
public:
    static constexpr uid_t kNobody = 65534;

    PlainUser()
    {
        if (::geteuid() != 0)
            return;
        ok_ = false;
        const int count = ::getgroups(0, nullptr);
        if (count < 0)
            return;
        groups_.resize(size_t(count));
        if (::getgroups(count, groups_.data()) != count || ::setgroups(0, nullptr) != 0)
            return;
        dropped_ = true;
        // Root stays the saved user, so that the scope's end can return to it.
        ok_ = ::setresgid(kNobody, kNobody, 0) == 0 && ::setresuid(kNobody, kNobody, 0) == 0;
    }
    ~PlainUser()
    {
        if (dropped_) {
            [[maybe_unused]] const int u = ::setresuid(0, 0, 0);
            [[maybe_unused]] const int g = ::setresgid(0, 0, 0);
            [[maybe_unused]] const int s = ::setgroups(groups_.size(), groups_.data());
        }
    }
    PlainUser(const PlainUser &) = delete;
    PlainUser &operator=(const PlainUser &) = delete;

    // False when the powers of root could not be put aside.
    bool ok() const { return ok_; }

private:
    std::vector<gid_t> groups_;
    bool dropped_ = false;
    bool ok_ = true;
};

inline bool setMode(const QString &path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Gives a file or folder a mode for the rest of a scope; its own mode comes
// back at the end, so that the test's folder can be removed.
class ModeScope {
public:
    ModeScope(const QString &path, mode_t mode) : path_(path)
    {
        struct stat st;
        if (::stat(QFile::encodeName(path).constData(), &st) == 0)
            old_ = st.st_mode & 07777;
        set_ = setMode(path, mode);
    }
    ~ModeScope()
    {
        if (set_)
            setMode(path_, old_);
    }
    ModeScope(const ModeScope &) = delete;
    ModeScope &operator=(const ModeScope &) = delete;

    bool ok() const { return set_; }

private:
    QString path_;
    mode_t old_ = 0755;
    bool set_ = false;
};

} // namespace kiva::test
