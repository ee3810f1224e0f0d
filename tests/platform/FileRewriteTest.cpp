/*
 * Rewrites files in a temporary folder and checks the outcome, the content and what else lies in
 * the folder afterwards. The fixture's rewrite() leads a FileRewrite through its steps in order:
 * open, checkWritable, begin, the appends and commit. The callback given to commit runs when the
 * new version is complete and the old file still stands, so tests use it to look at the copy or to
 * disturb the original. Folder listings taken before and after show whether a working file was
 * left behind.
 */
#include "PlainUser.h"
#include "TempDir.h"
#include "platform/FileRewrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace kiva;
using platform::FileRewrite;
using Status = FileRewrite::Status;

namespace {

// Hidden entries are included because the working copy has a dot name, and system entries because
// pipes and broken links count as such. Sorting lets two listings be compared directly.
QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Uses lstat, so a link is described itself and not its target. If the call fails, the zeroed
// struct has mode 0, which matches no file type.
struct stat statOf(const QString &path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

class FileRewriteTest : public ::testing::Test {
protected:
    test::TempDir dir;
    // 13 bytes × 300 = 3900 bytes. The rewritten file is thus "neu" plus the last 1950 bytes, 1953
    // in all.
    const QByteArray original = QByteArray("alter Inhalt ").repeated(300);

    // Rewrites `path` to "neu" + the original's second half, with `meanwhile`
    // run as the check; returns the outcome.
    Status rewrite(const QString &path, const std::function<bool(FileRewrite &)> &meanwhile)
    {
        FileRewrite file;
        Status s = file.open(QFile::encodeName(path));
        if (s != Status::Ok)
            return s;
        // Each step runs only if the one before gave Ok, and its status is returned unchanged. A
        // refusal by checkWritable therefore comes before begin has started a copy.
        if ((s = file.checkWritable()) != Status::Ok || (s = file.begin()) != Status::Ok)
            return s;
        const qint64 half = file.original().size() / 2;
        // The appends report only true or false, so a failure is turned into a status here.
        if (!file.append("neu") || !file.appendOriginal(half, file.original().size() - half))
            return Status::WriteFailed;
        return file.commit([&] { return meanwhile(file); });
    }
};

TEST_F(FileRewriteTest, NewVersionReplacesTheFileOnlyWhenEverythingHeld)
{
    struct Case {
        const char *name;
        // Runs inside commit and plays the other program; its result is the verdict on the copy.
        std::function<bool(FileRewrite &, const QString &path)> meanwhile;
        Status expected;
        QByteArray contentAfter; // null: the file is gone
    };
    const QByteArray changed("von einem anderen Programm");
    const QByteArray rewritten = "neu" + original.mid(original.size() / 2);
    const Case cases[] = {
        {"alles gut",
         [&](FileRewrite &f, const QString &) { return f.copy().read(0, f.copy().size()) == rewritten; },
         Status::Ok, rewritten},
        {"Prüfung scheitert", [](FileRewrite &, const QString &) { return false; }, Status::CheckFailed, original},
        {"inzwischen geändert",
         [&](FileRewrite &, const QString &path) {
             // Overwrites in place, so the path still leads to the same inode and only the content
             // and times differ.
             QFile f(path);
             return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(changed) == changed.size();
         },
         Status::Changed, changed},
        {"inzwischen ersetzt",
         [&](FileRewrite &, const QString &path) {
             // Puts a different file under the same name, the way many programs save.
             const QString other = path + ".anders";
             QFile f(other);
             return f.open(QIODevice::WriteOnly) && f.write(changed) == changed.size() && f.flush()
                    && QFile::remove(path) && QFile::rename(other, path);
         },
         Status::Changed, changed},
        {"inzwischen gelöscht", [](FileRewrite &, const QString &path) { return QFile::remove(path); },
         Status::Missing, QByteArray()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.write("lied.mp3", original);
        // Listed after the file was written, so it is the state to which the folder has to return.
        const QStringList names = namesIn(dir.path());
        EXPECT_EQ(rewrite(path, [&](FileRewrite &f) { return c.meanwhile(f, path); }), c.expected);
        EXPECT_EQ(QFile::exists(path), !c.contentAfter.isNull());
        // A null array equals any empty one, so this line alone could not tell a deleted file from
        // an empty one; the check of exists() above does.
        EXPECT_TRUE(test::readBytes(path) == c.contentAfter);
        // Nothing left beside it.
        QStringList expectedNames = names;
        if (c.contentAfter.isNull())
            expectedNames.removeOne("lied.mp3");
        EXPECT_EQ(namesIn(dir.path()), expectedNames);
        QFile::remove(path);
    }
}

TEST_F(FileRewriteTest, LinksLeadToTheRealFileWhoseModeAndAttributesStay)
{
    ASSERT_TRUE(QDir().mkpath(dir.file("echt")));
    const QString real = dir.write("echt/lied.mp3", original);
    // An unusual mode, so that a new file with ordinary default permissions could not pass for a
    // preserved one.
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0604), 0);
    // Not every file system takes user attributes. Where setting one fails, the check further down
    // is left out.
    const bool attributes =
        ::setxattr(QFile::encodeName(real).constData(), "user.herkunft", "cd", 2, 0) == 0;
    // A link to a link to the file.
    ASSERT_EQ(::symlink("echt/lied.mp3", QFile::encodeName(dir.file("eins")).constData()), 0);
    // The target is relative and is resolved from the folder that holds the link.
    ASSERT_EQ(::symlink("eins", QFile::encodeName(dir.file("zwei")).constData()), 0);

    ASSERT_EQ(rewrite(dir.file("zwei"), [](FileRewrite &) { return true; }), Status::Ok);
    EXPECT_TRUE(test::readBytes(real) == "neu" + original.mid(original.size() / 2));
    // Both links are still links, so the replacement happened at the end of the chain.
    EXPECT_TRUE(S_ISLNK(statOf(dir.file("eins")).st_mode));
    EXPECT_TRUE(S_ISLNK(statOf(dir.file("zwei")).st_mode));
    EXPECT_EQ(QFile::symLinkTarget(dir.file("zwei")), dir.file("eins"));
    // The mask removes the file type and keeps the permission bits with setuid, setgid and sticky.
    EXPECT_EQ(statOf(real).st_mode & 07777, 0604u);
    if (attributes) {
        char value[8] = {};
        // The value is stored without a closing zero, so its size is 2; the zeroed buffer supplies
        // the end for the string comparison.
        EXPECT_EQ(::getxattr(QFile::encodeName(real).constData(), "user.herkunft", value, sizeof value), 2);
        EXPECT_STREQ(value, "cd");
    }
    EXPECT_EQ(namesIn(dir.file("echt")), QStringList{"lied.mp3"});
}

TEST_F(FileRewriteTest, ProtectedFilesAndFoldersAreRefusedBeforeAnythingIsWritten)
{
    ASSERT_TRUE(QDir().mkpath(dir.file("zu")));
    // Has to be written before the folder loses its write permission below.
    const QString inProtected = dir.write("zu/lied.mp3", original);
    const QString protectedFile = dir.write("geschuetzt.mp3", original);
    ASSERT_EQ(::chmod(QFile::encodeName(protectedFile).constData(), 0444), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.file("zu")).constData(), 0555), 0);
    ASSERT_TRUE(QDir().mkpath(dir.file("ordner")));
    const QString fifo = dir.file("rohr.mp3");
    // A plain open for reading would block on a pipe without a writer, so the refusal must not
    // depend on such an open.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const QStringList names = namesIn(dir.path());

    const std::pair<QString, Status> cases[] = {
        {protectedFile, Status::ReadOnly},
        {inProtected, Status::FolderReadOnly},
        {dir.file("fehlt.mp3"), Status::Missing},
        {dir.file("ordner"), Status::NotAFile},
        {fifo, Status::NotAFile},
    };
    for (const auto &[path, expected] : cases) {
        SCOPED_TRACE(qPrintable(path));
        EXPECT_EQ(rewrite(path, [](FileRewrite &) { return true; }), expected);
    }
    EXPECT_TRUE(test::readBytes(protectedFile) == original);
    EXPECT_TRUE(test::readBytes(inProtected) == original);
    EXPECT_EQ(namesIn(dir.path()), names);
    // Mode 0555 still allows listing, so a copy left in the protected folder would be seen.
    EXPECT_EQ(namesIn(dir.file("zu")), QStringList{"lied.mp3"});
    ::chmod(QFile::encodeName(dir.file("zu")).constData(), 0755);
}

// The new version lies beside the real file while it is checked, under a
// hidden name of its own, and holds all of itself there; a rename within
// one folder is what makes the replacement whole or nothing.
TEST_F(FileRewriteTest, NewVersionIsWrittenBesideTheRealFile)
{
    ASSERT_TRUE(QDir().mkpath(dir.file("echt")));
    const QString real = dir.write("echt/lied.mp3", original);
    ASSERT_EQ(::symlink("echt/lied.mp3", QFile::encodeName(dir.file("link.mp3")).constData()), 0);
    const QStringList outside = namesIn(dir.path());
    const QByteArray rewritten = "neu" + original.mid(original.size() / 2);

    // Collected in the callback and checked afterwards: the ASSERT macros return void and cannot
    // be used in a lambda that returns bool.
    QStringList beside;
    QByteArray besideBytes;
    ASSERT_EQ(rewrite(dir.file("link.mp3"),
                      [&](FileRewrite &) {
                          // At this moment the copy exists, so one placed beside the link would
                          // show up here.
                          EXPECT_EQ(namesIn(dir.path()), outside) << "written beside the link";
                          beside = namesIn(dir.file("echt"));
                          beside.removeOne("lied.mp3");
                          if (beside.size() == 1)
                              besideBytes = test::readBytes(dir.file("echt/" + beside.front()));
                          return true;
                      }),
              Status::Ok);
    ASSERT_EQ(beside.size(), 1) << qPrintable(beside.join(", "));
    EXPECT_TRUE(beside.front().startsWith('.')) << qPrintable(beside.front());
    EXPECT_TRUE(besideBytes == rewritten);
    EXPECT_TRUE(test::readBytes(real) == rewritten);
    EXPECT_EQ(namesIn(dir.file("echt")), QStringList{"lied.mp3"});
}

// Write bits in the mode are not enough: a file of another user, or one in
// a folder with the sticky bit that neither the user nor the file's owner
// own, is refused before anything is written beside it.
TEST_F(FileRewriteTest, FilesOfAnotherUserAreRefusedWhateverTheirModeSays)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make files of another user";
    // The files are root's; the rewrite runs as an ordinary user.
    const test::ModeScope reachable(dir.path(), 0711);
    ASSERT_TRUE(reachable.ok());
    struct Case {
        const char *folder;
        mode_t folderMode;
        mode_t fileMode;
        Status expected;
    };
    // In the first case the file grants others no writing. In the second it does, but the sticky
    // bit forbids replacing a file that belongs to someone else. In the third neither stands in
    // the way, though the file is still root's.
    const Case cases[] = {
        {"fremd", 0777, 0644, Status::ReadOnly},
        {"klebrig", 01777, 0666, Status::ReadOnly},
        {"offen", 0777, 0666, Status::Ok},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(QDir().mkpath(dir.file(c.folder)));
        // Set separately, because the umask cuts down the mode a new folder gets.
        ASSERT_TRUE(test::setMode(dir.file(c.folder), c.folderMode));
        const QString path = dir.write(QString(c.folder) + "/lied.mp3", original);
        ASSERT_TRUE(test::setMode(path, c.fileMode));
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder);
        const QString path = dir.file(QString(c.folder) + "/lied.mp3");
        Status status;
        {
            // Limited to this block, so that the checks below run as root again and can read
            // everything.
            test::PlainUser user;
            ASSERT_TRUE(user.ok());
            status = rewrite(path, [](FileRewrite &) { return true; });
        }
        EXPECT_EQ(status, c.expected);
        EXPECT_EQ(namesIn(dir.file(c.folder)), QStringList{"lied.mp3"});
        // Compares two truths: the old content is there exactly when the rewrite was refused.
        EXPECT_EQ(test::readBytes(path) == original, c.expected != Status::Ok);
    }
}

TEST_F(FileRewriteTest, HolesOfASparseFileStayHoles)
{
    const QString path = dir.file("duenn.bin");
    const qint64 size = 256LL * 1024 * 1024;
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    // Gives the file its 256 MiB without writing data, so all but the three short texts are holes.
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ASSERT_EQ(::pwrite(fd, "Anfang", 6, 0), 6);
    // One byte off the middle, so the text has a zero byte before it that the check below can
    // include.
    ASSERT_EQ(::pwrite(fd, "Mitte", 5, size / 2 + 1), 5);
    ASSERT_EQ(::pwrite(fd, "Ende", 4, size - 4), 4);
    ::close(fd);

    FileRewrite file;
    ASSERT_EQ(file.open(QFile::encodeName(path)), Status::Ok);
    ASSERT_EQ(file.begin(), Status::Ok);
    // Shifted by an amount that fits no block.
    ASSERT_TRUE(file.append("vorn"));
    ASSERT_TRUE(file.appendOriginal(0, size));
    ASSERT_EQ(file.commit([&] {
        const platform::FileBytes &copy = file.copy();
        // Everything has moved by the 4 bytes of "vorn": "Ende" was at size - 4 and is now at
        // size, and the zero byte before "Mitte" is at size / 2 + 4.
        return copy.size() == size + 4 && copy.read(0, 10) == "vornAnfang"
               && copy.read(size / 2 + 4, 6) == QByteArray("\0Mitte", 6) && copy.read(size, 4) == "Ende"
               && copy.read(size / 4, 4096) == QByteArray(4096, '\0');
    }),
              Status::Ok);
    EXPECT_EQ(QFileInfo(path).size(), size + 4);
    // st_blocks counts units of 512 bytes that are really allocated. A copy with its holes written
    // out would take about 256 MiB, so less than 8 MiB shows that they were kept.
    EXPECT_LT(qint64(statOf(path).st_blocks) * 512, 8 * 1024 * 1024);
}

} // namespace
