// The simulated unit's pseudo-terminal: a program slow to read gets every byte
// in order, however long it takes to start reading.

#include "sim/SimPty.h"
#include "support/OutsideProgram.h"

#include <QTest>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

TEST(SimPty, AFarSideSlowToReadLosesNothing)
{
    kvsim::SimPty pty;
    const QString path = pty.open();
    ASSERT_FALSE(path.isEmpty());
    const int far = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(far, 0);

    // Far more than the terminal holds, written while nobody reads.
    QByteArray sent;
    for (int i = 0; i < 256 * 1024; ++i)
        sent.append(char('A' + i % 23));
    pty.write(sent.left(100000));
    pty.write(sent.mid(100000));
    QTest::qWait(500); // longer than any wait for room the writer might give up after

    QByteArray got;
    char buf[8192];
    EXPECT_TRUE(kvtest::WaitUntil([&] {
        for (ssize_t n; (n = ::read(far, buf, sizeof buf)) > 0;)
            got.append(buf, int(n));
        return got.size() >= sent.size();
    }));
    ::close(far);
    EXPECT_EQ(got.size(), sent.size());
    EXPECT_TRUE(got == sent);
}
