#include "FileRewrite.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace kiva::platform {

namespace {

constexpr qint64 kChunk = 1 << 20;

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Changed contents show in the size or the modification time.
bool sameState(const struct stat &a, const struct stat &b)
{
    return sameFile(a, b) && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec
           && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

bool writeAll(int fd, const char *data, qint64 length, qint64 at)
{
    while (length > 0) {
        const ssize_t n = ::pwrite(fd, data, size_t(std::min(length, kChunk)), off_t(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        at += n;
        length -= n;
    }
    return true;
}

// Copies bytes that the source holds as data; the kernel's copy where it
// can, else through a buffer.
bool copyData(int from, qint64 at, int to, qint64 toAt, qint64 length)
{
    while (length > 0) {
        loff_t in = at, out = toAt;
        const ssize_t n = ::copy_file_range(from, &in, to, &out, size_t(std::min(length, kChunk * 64)), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        if (n == 0)
            return false; // the original ended early
        at += n;
        toAt += n;
        length -= n;
    }
    std::vector<char> buffer(size_t(std::min(length, kChunk)));
    while (length > 0) {
        const ssize_t n = ::pread(from, buffer.data(), size_t(std::min(length, kChunk)), off_t(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        if (!writeAll(to, buffer.data(), n, toAt))
            return false;
        at += n;
        toAt += n;
        length -= n;
    }
    return true;
}

// Extended attributes (access lists among them) go with the contents;
// those the user may not set stay behind.
void copyAttributes(int from, int to)
{
    const ssize_t size = ::flistxattr(from, nullptr, 0);
    if (size <= 0)
        return;
    std::vector<char> names(static_cast<size_t>(size));
    const ssize_t got = ::flistxattr(from, names.data(), names.size());
    if (got <= 0)
        return;
    for (ssize_t i = 0; i < got;) {
        const char *name = names.data() + i;
        i += ssize_t(std::strlen(name)) + 1;
        const ssize_t length = ::fgetxattr(from, name, nullptr, 0);
        if (length < 0)
            continue;
        std::vector<char> value(static_cast<size_t>(length));
        const ssize_t read = ::fgetxattr(from, name, value.data(), value.size());
        if (read >= 0)
            ::fsetxattr(to, name, value.data(), size_t(read), 0);
    }
}

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

bool anyWriteBit(mode_t mode)
{
    return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

} // namespace

FileBytes::FileBytes(int fd) : fd_(fd)
{
    struct stat st;
    if (fd_ >= 0 && ::fstat(fd_, &st) == 0)
        size_ = st.st_size;
}

QByteArray FileBytes::read(qint64 at, qint64 length) const
{
    if (fd_ < 0 || at < 0 || length < 0)
        return {};
    length = std::max<qint64>(0, std::min(length, size_ - at));
    QByteArray out(length, Qt::Uninitialized);
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd_, out.data() + done, size_t(length - done), off_t(at + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {};
        if (n == 0)
            break;
        done += n;
    }
    out.truncate(done);
    if (out.isNull())
        out = QByteArray("");
    return out;
}

FileRewrite::~FileRewrite()
{
    discard();
    if (fd_ >= 0)
        ::close(fd_);
}

FileRewrite::Status FileRewrite::open(const QByteArray &path)
{
    char *real = ::realpath(path.constData(), nullptr);
    if (real == nullptr)
        return errno == ENOENT || errno == ENOTDIR ? Status::Missing : Status::Unreadable;
    realPath_ = real;
    std::free(real);
    folder_ = folderOf(realPath_);
    // Not blocking on a pipe someone named like a song.
    fd_ = ::open(realPath_.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0)
        return errno == ENOENT ? Status::Missing : Status::Unreadable;
    if (::fstat(fd_, &opened_) != 0)
        return Status::Unreadable;
    if (!S_ISREG(opened_.st_mode))
        return Status::NotAFile;
    original_ = FileBytes(fd_);
    return Status::Ok;
}

FileRewrite::Status FileRewrite::checkWritable() const
{
    if (fd_ < 0)
        return Status::Missing;
    if (!anyWriteBit(opened_.st_mode) || ::faccessat(AT_FDCWD, realPath_.constData(), W_OK, AT_EACCESS) != 0)
        return Status::ReadOnly;
    struct stat folder;
    if (::stat(folder_.constData(), &folder) != 0 || !anyWriteBit(folder.st_mode)
        || ::faccessat(AT_FDCWD, folder_.constData(), W_OK | X_OK, AT_EACCESS) != 0)
        return Status::FolderReadOnly;
    // In a folder with the sticky bit only the owner may replace the file.
    const uid_t me = ::geteuid();
    if ((folder.st_mode & S_ISVTX) && me != 0 && me != opened_.st_uid && me != folder.st_uid)
        return Status::ReadOnly;
    return Status::Ok;
}

FileRewrite::Status FileRewrite::begin()
{
    if (fd_ < 0)
        return Status::Missing;
    discard();
    // A short, hidden name of its own: no song name is too long for it, and
    // folder scans skip it.
    QByteArray name = folder_ + "/.kiva-tag-XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return Status::FolderReadOnly;
    tempPath_ = name;
    tempFd_ = fd;
    written_ = 0;
    return Status::Ok;
}

bool FileRewrite::append(QByteArrayView bytes)
{
    if (tempFd_ < 0 || !writeAll(tempFd_, bytes.data(), bytes.size(), written_))
        return false;
    written_ += bytes.size();
    return true;
}

bool FileRewrite::appendOriginal(qint64 at, qint64 length)
{
    if (tempFd_ < 0 || at < 0 || length < 0 || at + length > original_.size())
        return false;
    const qint64 end = at + length;
    qint64 pos = at;
    while (pos < end) {
        off_t data = ::lseek(fd_, off_t(pos), SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO)
                data = off_t(end); // only a hole is left
            else
                data = off_t(pos); // holes unknown here: all of it is data
        }
        const qint64 dataStart = std::min<qint64>(data, end);
        written_ += dataStart - pos;
        pos = dataStart;
        if (pos >= end)
            break;
        off_t hole = ::lseek(fd_, off_t(pos), SEEK_HOLE);
        const qint64 dataEnd = hole < 0 ? end : std::min<qint64>(hole, end);
        if (!copyData(fd_, pos, tempFd_, written_, dataEnd - pos))
            return false;
        written_ += dataEnd - pos;
        pos = dataEnd;
    }
    return true;
}

FileRewrite::Status FileRewrite::commit(const std::function<bool()> &check)
{
    if (tempFd_ < 0)
        return Status::WriteFailed;
    // A hole at the end of the copy still counts to its size.
    if (::ftruncate(tempFd_, off_t(written_)) != 0)
        return discard(), Status::WriteFailed;
    // The owner and group where the user may keep them, then the mode,
    // which a change of owner may have cut.
    if (::fchown(tempFd_, opened_.st_uid, opened_.st_gid) != 0
        && ::fchown(tempFd_, uid_t(-1), opened_.st_gid) != 0) {
        // The user's own group then, as for any file the user makes.
    }
    copyAttributes(fd_, tempFd_);
    if (::fchmod(tempFd_, opened_.st_mode & 07777) != 0 || ::fsync(tempFd_) != 0)
        return discard(), Status::WriteFailed;
    copyBytes_ = FileBytes(tempFd_);
    if (copyBytes_.size() != written_ || !check())
        return discard(), Status::CheckFailed;

    struct stat now;
    if (::fstat(fd_, &now) != 0 || !sameState(now, opened_))
        return discard(), Status::Changed;
    struct stat named;
    if (::stat(realPath_.constData(), &named) != 0)
        return discard(), Status::Missing; // removed meanwhile: it stays removed
    if (!sameFile(named, opened_))
        return discard(), Status::Changed;
    if (::rename(tempPath_.constData(), realPath_.constData()) != 0)
        return discard(), Status::WriteFailed;
    ::close(tempFd_);
    tempFd_ = -1;
    tempPath_.clear();
    copyBytes_ = FileBytes();
    // The rename itself on the disk.
    const int folder = ::open(folder_.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return Status::Ok;
}

void FileRewrite::discard()
{
    copyBytes_ = FileBytes();
    if (tempFd_ >= 0) {
        ::close(tempFd_);
        tempFd_ = -1;
    }
    if (!tempPath_.isEmpty()) {
        ::unlink(tempPath_.constData());
        tempPath_.clear();
    }
}

} // namespace kiva::platform
