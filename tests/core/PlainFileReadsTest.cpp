// Outside files are opened one way: what is not a plain file is refused
// before it is opened, and a plain file is read through a descriptor that
// blocks like any other. A path that runs through /proc, /sys or /dev, on its
// own or through any link on the way, counts as in the system's trees.

#include "core/PlainFileReads.h"
#include "support/FifoTrap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dlfcn.h>
#include <iostream>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace kv;

namespace {

// How the stand-in for readlink below reads one link the test names.
enum class LinkRead { AsUsual, Fails, FillsTheBuffer };
struct UnreadableLink {
    std::mutex m;
    std::string path;
    LinkRead read = LinkRead::AsUsual;
    int reads = 0;
};
UnreadableLink& unreadableLink()
{
    static auto* link = new UnreadableLink; // a thread may read links as the program ends
    return *link;
}

} // namespace

// The stand-in for the system's readlink in this test program: the link the
// test names fails to be read (as on a share that fails it), or reads a
// target that fills the whole buffer (one that grew between the look and the
// read); every other link is read as usual.
extern "C" ssize_t readlink(const char* path, char* buffer, size_t size) noexcept
{
    using Call = ssize_t (*)(const char*, char*, size_t);
    static const auto system = reinterpret_cast<Call>(::dlsym(RTLD_NEXT, "readlink"));
    LinkRead read = LinkRead::AsUsual;
    {
        UnreadableLink& link = unreadableLink();
        std::lock_guard lock(link.m);
        if (!link.path.empty() && link.path == path) {
            read = link.read;
            ++link.reads;
        }
    }
    switch (read) {
    case LinkRead::Fails:
        errno = EIO;
        return -1;
    case LinkRead::FillsTheBuffer:
        std::memset(buffer, 'x', size);
        return ssize_t(size);
    case LinkRead::AsUsual:
        break;
    }
    return system(path, buffer, size);
}

namespace {

TEST(PlainFileReads, OnlyPlainFilesAreOpened)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("KVC_0001.DAT");
    kvtest::FifoTrap trap(fifo);
    ASSERT_TRUE(trap.made());
    ASSERT_TRUE(QFile::link(fifo, dir.filePath("link.DAT")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.DAT"));
    const struct {
        QString path;
        int error;
    } refused[] = {
        {fifo, EINVAL},
        {dir.filePath("link.DAT"), EINVAL}, // a link to a FIFO
        {dir.filePath("folder.DAT"), EINVAL},
        {"/dev/null", EINVAL},
        {dir.filePath("none.DAT"), ENOENT},
        {QString(), ENOENT},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.path.toStdString());
        struct stat st {};
        errno = 0;
        EXPECT_EQ(OpenPlainFile(c.path, st), -1);
        EXPECT_EQ(errno, c.error);
        QFile file;
        errno = 0;
        EXPECT_FALSE(OpenPlainFile(c.path, file));
        EXPECT_EQ(errno, c.error);
        EXPECT_FALSE(file.isOpen());
    }
    EXPECT_FALSE(trap.opened()) << "the FIFO was opened for reading";
}

TEST(PlainFileReads, APlainFileIsReadThroughABlockingDescriptor)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("KVC_0002.DAT");
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("0123456789");
    out.close();
    ASSERT_TRUE(QFile::link(path, dir.filePath("link.DAT")));

    struct stat st {};
    const int fd = OpenPlainFile(dir.filePath("link.DAT"), st);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(st.st_size, 10);
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "the descriptor was left non-blocking";
    char buffer[16];
    EXPECT_EQ(ReadUpTo(fd, buffer, 4), 4);
    EXPECT_EQ(ReadUpTo(fd, buffer, 16), 6);
    EXPECT_EQ(QByteArray(buffer, 6), "456789");
    ::close(fd);

    QFile file;
    ASSERT_TRUE(OpenPlainFile(path, file, &st));
    EXPECT_EQ(::fcntl(file.handle(), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(file.size(), 10);
    ASSERT_TRUE(file.seek(7));
    EXPECT_EQ(file.read(100), "789");
}

// Every place a path passes on its way counts, as the system follows it:
// also a link whose target runs through /proc and out again
// (/proc/self/root/...), a link to such a link, a folder on the way that is
// one, and a relative link. A loop of links, or a name too long to look at,
// cannot be followed: where it leads is not known, so it counts as in them.
// A name that is not there, or one below a plain file, leads on as written.
TEST(PlainFileReads, APathThatRunsThroughTheSystemsTreesIsInThem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString d = dir.path();
    const QString viaProc = "/proc/self/root" + d; // the same folder, through /proc
    ASSERT_TRUE(QDir(d).mkdir("real"));
    ASSERT_TRUE(QFile(d + "/real/plain").open(QIODevice::WriteOnly));
    const struct {
        const char* link;
        QString target;
    } links[] = {
        {"plain-link", d + "/real/plain"},
        {"relative-link", "real/plain"},
        {"proc-root-link", viaProc + "/real/plain"},
        {"link-to-proc-root-link", d + "/proc-root-link"},
        {"relative-proc-link", QString("../").repeated(d.count('/')) + "proc/self/root" + d + "/real/plain"},
        {"folder-link", viaProc + "/real"},
        {"dev-link", "/dev/null"},
        {"loop-a", d + "/loop-b"},
        {"loop-b", "loop-a"},
    };
    for (const auto& l : links)
        ASSERT_TRUE(QFile::link(l.target, d + "/" + l.link)) << l.link;
    ASSERT_EQ(QFileInfo(d + "/relative-proc-link").canonicalFilePath(),
              QFileInfo(d + "/real/plain").canonicalFilePath())
        << "the relative link leads through /proc to the plain file";
    const struct {
        QString path;
        bool inTree;
    } cases[] = {
        {"/proc/self/status", true},
        {"/proc", true},
        {"/sys/kernel", true},
        {"/dev/shm/not-there", true},
        {"/procedure", false},
        {d + "/real/plain", false},
        {d + "/real/not-there/plain", false},
        {d + "/real/plain/below", false},
        {d + "/" + QString(300, u'n'), true},
        {d + "/" + QString(300, u'n') + "/plain", true},
        {d + "/plain-link", false},
        {d + "/relative-link", false},
        {d + "/real/../plain-link", false},
        {d + "/dev-link", true},
        {d + "/proc-root-link", true},
        {d + "/link-to-proc-root-link", true},
        {d + "/relative-proc-link", true},
        {d + "/folder-link/plain", true},
        {d + "/folder-link/not-there", true},
        // Cleaned by its names alone it is <folder>/real/plain; the system
        // goes up from where the link leads.
        {d + "/folder-link/../real/plain", true},
        {d + "/loop-a", true},
        {QString(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(InSystemTree(c.path), c.inTree);
    }
    // A relative path, from the current folder.
    const QString was = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(d));
    EXPECT_TRUE(InSystemTree("link-to-proc-root-link"));
    EXPECT_TRUE(InSystemTree("./folder-link/plain"));
    EXPECT_FALSE(InSystemTree("relative-link"));
    ASSERT_TRUE(QDir::setCurrent(was));
}

// A link that cannot be read whole leads nowhere known: it counts as in the
// system's trees, also on the way to a file, and a link to it too.
TEST(PlainFileReads, ALinkThatCannotBeReadCountsAsInTheSystemsTrees)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString d = QFileInfo(dir.path()).canonicalFilePath(); // the link's own name on the way
    ASSERT_TRUE(QDir(d).mkdir("real"));
    ASSERT_TRUE(QFile(d + "/real/plain").open(QIODevice::WriteOnly));
    ASSERT_TRUE(QFile::link(d + "/real", d + "/link"));
    ASSERT_TRUE(QFile::link(d + "/link/plain", d + "/link-to-link"));
    const struct {
        const char* name;
        LinkRead read;
        bool inTree;
    } cases[] = {
        {"read as usual", LinkRead::AsUsual, false},
        {"a read that fails", LinkRead::Fails, true},
        {"a target that fills the buffer", LinkRead::FillsTheBuffer, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UnreadableLink& link = unreadableLink();
        {
            std::lock_guard lock(link.m);
            link.path = QFile::encodeName(d + "/link").toStdString();
            link.read = c.read;
            link.reads = 0;
        }
        EXPECT_EQ(InSystemTree(d + "/link"), c.inTree);
        EXPECT_EQ(InSystemTree(d + "/link/plain"), c.inTree);
        EXPECT_EQ(InSystemTree(d + "/link-to-link"), c.inTree);
        std::lock_guard lock(link.m);
        EXPECT_EQ(link.reads, 3) << "the stand-in for readlink was not asked";
        link.path.clear();
    }
}

// The file system an open file lies on: the kernel's trees (procfs, sysfs,
// devtmpfs, cgroup, ...) count wherever they are, a plain file system and
// tmpfs (/dev/shm too) do not.
TEST(PlainFileReads, TheKernelsFileSystemsAreToldByTheOpenFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QFile(dir.filePath("plain")).open(QIODevice::WriteOnly));
    // The kinds of file system mounted here, from the mount table.
    QFile table("/proc/self/mountinfo");
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    QSet<QByteArray> mounted; // "<kind> <mount point>"
    for (const QByteArray& line : table.readAll().split('\n'))
        if (const qsizetype dash = line.indexOf(" - "); dash >= 0)
            mounted.insert(line.mid(dash + 3).split(' ').value(0) + ' ' + line.left(dash).split(' ').value(4));
    const struct {
        QByteArray path;
        const char* kind; // tried only where one of this kind is mounted there
        bool kernels;
    } cases[] = {
        {"/proc/self/comm", nullptr, true},
        {"/proc", nullptr, true},
        {"/sys", "sysfs", true},
        {"/dev", "devtmpfs", true},
        {"/dev/pts", "devpts", true},
        {"/sys/fs/cgroup/unified", "cgroup2", true},
        {QFile::encodeName(dir.filePath("plain")), nullptr, false},
        {QFile::encodeName(dir.path()), nullptr, false},
        {"/dev/shm", "tmpfs", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        if (c.kind && !mounted.contains(c.kind + (' ' + c.path))) {
            std::cout << "no " << c.kind << " at " << c.path.constData() << " here: not tried\n";
            continue;
        }
        const int fd = ::open(c.path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(OnKernelFileSystem(fd), c.kernels);
        ::close(fd);
    }
}

// The kernel's tree of devices (devtmpfs) is tmpfs to fstatfs: a tmpfs file
// counts as the kernel's when the mount table lists its file system as
// devtmpfs, and when the table cannot be read whole (not there, not a file
// that reads, over its bound), since then that cannot be told.
TEST(PlainFileReads, ATmpfsFileCountsAsTheKernelsUnlessTheMountTableTellsItIsNot)
{
    const int fd = ::memfd_create("kelvara-tmpfs", MFD_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct stat st {};
    ASSERT_EQ(::fstat(fd, &st), 0);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray device = QByteArray::number(major(st.st_dev)) + ':' + QByteArray::number(minor(st.st_dev));
    const QByteArray other = QByteArray::number(major(st.st_dev) + 1) + ":7";
    auto table = [&](const char* name, const QByteArray& text) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(text) == text.size());
        return QFile::encodeName(f.fileName());
    };
    const QByteArray tmpfs = table("tmpfs", "20 1 " + other + " / /dev rw,nosuid shared:2 - devtmpfs udev rw\n" +
                                                "30 1 " + device + " / /run rw,nosuid shared:5 - tmpfs tmpfs rw\n");
    const QByteArray devtmpfs =
        table("devtmpfs", "30 1 " + other + " / /run rw shared:5 - tmpfs tmpfs rw\n" + "20 1 " + device +
                              " / /somewhere/dev rw,nosuid shared:2 - devtmpfs udev rw,mode=755\n");
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    QFile huge(dir.filePath("huge"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(17) << 20)); // past its 16 MiB, no line
    huge.close();
    const struct {
        const char* name;
        QByteArray table; // empty: the process's own
        bool kernels;
    } cases[] = {
        {"the process's own table", {}, false},
        {"a table that lists it as tmpfs", tmpfs, false},
        {"a table that lists it as devtmpfs", devtmpfs, true},
        {"no table", QFile::encodeName(dir.filePath("not-there")), true},
        {"a folder in its place", QFile::encodeName(dir.filePath("folder")), true},
        {"a table over its bound", QFile::encodeName(huge.fileName()), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetMountTableForTests(c.table);
        EXPECT_EQ(OnKernelFileSystem(fd), c.kernels);
    }
    SetMountTableForTests({});
    ::close(fd);
}

} // namespace
