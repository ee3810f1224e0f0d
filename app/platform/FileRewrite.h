#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <sys/stat.h>

namespace kiva::platform {

// Read access to an open file at any offset, for files of any size.
class FileBytes {
public:
    FileBytes() = default;
    explicit FileBytes(int fd);

    bool isOpen() const { return fd_ >= 0; }
    qint64 size() const { return size_; }
    // Up to `length` bytes from `at`: fewer at the end of the file, a null
    // array when reading failed.
    QByteArray read(qint64 at, qint64 length) const;

private:
    int fd_ = -1;
    qint64 size_ = 0;
};

// A file replaced by a new version written beside it. The new version goes
// to a file of its own in the same folder, created there for this purpose
// alone; once it is complete, on the disk and checked, it takes the place of
// the original in one rename, with the original's mode. Until then, and
// after any failure, the original stays as it was and the new file is
// removed. Symbolic links lead to the file they name; the link stays.
class FileRewrite {
public:
    enum class Status {
        Ok,
        Missing,        // no such file (or it went away meanwhile)
        NotAFile,       // a folder, a device, a pipe
        Unreadable,
        ReadOnly,       // the file is write-protected
        FolderReadOnly, // no new file can be made beside it
        WriteFailed,
        CheckFailed,    // what was written does not read back as meant
        Changed,        // another program changed the file meanwhile
    };

    FileRewrite() = default;
    ~FileRewrite();
    FileRewrite(const FileRewrite &) = delete;
    FileRewrite &operator=(const FileRewrite &) = delete;

    // Opens the file behind `path`, named in the file system's own bytes.
    Status open(const QByteArray &path);
    const FileBytes &original() const { return original_; }

    // Whether the user may replace the file. A write-protected file counts
    // as such even for a user whom the system would let write anyway.
    Status checkWritable() const;

    // Starts the new version; nothing is written to the original's folder
    // before this.
    Status begin();
    bool append(QByteArrayView bytes);
    // Appends a part of the original; where the original has holes (a
    // sparse file), so does the copy, and nothing is written for them.
    bool appendOriginal(qint64 at, qint64 length);
    qint64 written() const { return written_; }
    // The new version as written so far, for checks.
    const FileBytes &copy() const { return copyBytes_; }

    // Puts the new version in place once `check` accepts it, reading it
    // through copy(); `check` runs after the new version is on the disk.
    Status commit(const std::function<bool()> &check);

private:
    void discard();

    QByteArray realPath_;
    QByteArray folder_;
    int fd_ = -1;
    struct stat opened_ {};
    FileBytes original_;

    QByteArray tempPath_;
    int tempFd_ = -1;
    FileBytes copyBytes_;
    qint64 written_ = 0;
};

} // namespace kiva::platform
