// Outside files are opened one way: what is not a plain file is refused
// before it is opened, and a plain file is read through a descriptor that
// blocks like any other.

#include "core/PlainFileReads.h"
#include "support/FifoTrap.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kv;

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

} // namespace
