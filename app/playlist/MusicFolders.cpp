#include "MusicFolders.h"

#include "PlaylistText.h"
#include "platform/TextLine.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <new>
#include <vector>

namespace kiva {

MusicDirectories SplitMP3Directories(const QString &browsePath)
{
    const QString separator = QStringLiteral(", ");
    MusicDirectories d;
    d.text = browsePath;
    d.text.replace(QStringLiteral("\r\n"), separator);
    if (d.text.contains(separator))
        d.roots = d.text.split(separator);
    else
        d.roots = QStringList{d.text};
    return d;
}

bool isSongName(const char *name, size_t length)
{
    // Lowering ASCII letters is enough: the markers are ASCII.
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c; };
    for (size_t i = 0; i + 4 <= length; ++i) {
        if (name[i] != '.')
            continue;
        for (const std::string_view m : kSongMarkers) {
            if (i + m.size() > length)
                continue;
            size_t k = 1;
            while (k < m.size() && lower(name[i + k]) == m[k])
                ++k;
            if (k == m.size())
                return true;
        }
    }
    return false;
}

namespace {

// One directory on the way down: its entries, read in one go and in the file
// system's order, and the position of the next one to take.
struct Frame {
    QByteArray path; // for the system calls; empty for the file system root
    QString text;    // the same path as song entries write it
    dev_t device = 0;
    ino_t inode = 0;
    QByteArray names; // every name followed by a NUL
    std::vector<std::pair<uint32_t, unsigned char>> entries; // offset in names, d_type
    size_t next = 0;
};

// Reads the directory of frame.path into frame; false when it cannot be
// listed or is one of the directories the walk is already inside.
bool listDirectory(Frame &frame, const std::vector<Frame> &ancestors)
{
    const int fd = ::open(frame.path.isEmpty() ? "/" : frame.path.constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return false;
    }
    for (const Frame &a : ancestors) {
        if (a.device == st.st_dev && a.inode == st.st_ino) {
            ::close(fd);
            return false;
        }
    }
    frame.device = st.st_dev;
    frame.inode = st.st_ino;
    // getdents64 straight into one buffer: opendir would add a status call,
    // a flag query and a buffer of its own for every folder.
    alignas(dirent64) char buffer[32768];
    for (;;) {
        const ssize_t n = ::getdents64(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t pos = 0; pos < n;) {
            const auto *e = reinterpret_cast<const dirent64 *>(buffer + pos);
            pos += e->d_reclen;
            // ".", ".." and hidden names all begin with a dot. A name with
            // a line break would split its playlist line in two and make
            // the saved file unloadable.
            if (e->d_name[0] == '.' || std::strpbrk(e->d_name, "\r\n"))
                continue;
            frame.entries.emplace_back(uint32_t(frame.names.size()), e->d_type);
            frame.names.append(e->d_name, qsizetype(std::strlen(e->d_name)) + 1);
        }
    }
    ::close(fd);
    return true;
}

} // namespace

bool SongWalk::rootExists(const QString &root)
{
    struct stat st;
    return !root.isEmpty() && ::stat(encodeLine(root).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool SongWalk::walk(const QString &root)
{
    // Every song below a root with a line break in its name would break
    // its playlist line as well.
    if (root.contains(QLatin1Char('\n')) || root.contains(QLatin1Char('\r')))
        return true;
    QString top = root;
    if (top.endsWith(QLatin1Char('/')))
        top.chop(1);
    try {
        return walkTree(top);
    } catch (const std::bad_alloc &) {
        failure_ = QStringLiteral("Fehler: #7 Nicht genügend Speicher");
        return false;
    }
}

bool SongWalk::walkTree(const QString &root)
{
    std::vector<Frame> stack;
    {
        Frame first;
        first.text = root;
        first.path = encodeLine(root);
        if (!listDirectory(first, stack))
            return true;
        stack.push_back(std::move(first));
    }
    while (!stack.empty()) {
        Frame &f = stack.back();
        if (f.next == f.entries.size()) {
            stack.pop_back();
            continue;
        }
        const auto [offset, type] = f.entries[f.next++];
        const char *name = f.names.constData() + offset;
        const size_t length = std::strlen(name);

        if (isSongName(name, length)) {
            if (count_ == maxSongs_) {
                failure_ = QStringLiteral("Fehler: #6 Überlauf");
                return false;
            }
            const QString decoded = decodeLine(QByteArrayView(name, qsizetype(length)));
            QString entry;
            entry.reserve(f.text.size() + decoded.size() + 3);
            entry.append(f.text).append(QLatin1Char('/')).append(decoded).append(QLatin1String(":5"));
            songs_.append(std::move(entry));
            ++count_;
            if (count_ % 64 == 0)
                status_.setText(QStringLiteral("Suche Dateien: ") + QString::number(count_), true);
            continue;
        }

        // Anything else is walked as a folder; plain files and other
        // non-folders are known from the listing and never opened.
        if (type != DT_DIR && type != DT_LNK && type != DT_UNKNOWN)
            continue;
        Frame child;
        child.path.reserve(f.path.size() + qsizetype(length) + 1);
        child.path.append(f.path).append('/').append(name, qsizetype(length));
        if (type != DT_DIR) {
            struct stat st;
            if (::stat(child.path.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
                continue;
        }
        if (!listDirectory(child, stack))
            continue;
        child.text = f.text + QLatin1Char('/') + decodeLine(QByteArrayView(name, qsizetype(length)));
        stack.push_back(std::move(child)); // f is not used past this point
    }
    return true;
}

} // namespace kiva
