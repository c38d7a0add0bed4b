// The tests' one way to run an outside program says what went wrong in each
// way a program can fail, and waits for what it is asked to wait for; a
// program or an event that never comes is waited for until the test's own
// time-out is near, then said, and the program is gone.

#include "support/ChildTest.h"
#include "support/FileContents.h"
#include "support/OutsideProgram.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <utility>

namespace {

using kvtest::OutsideProgram;
using kvtest::ProgramOptions;
using kvtest::RunProgram;

TEST(OutsideProgram, EachWayOfFailingIsSaid)
{
    struct Case {
        const char* name;
        QString program;
        QStringList arguments;
        bool ok;
        const char* said;
    };
    const Case cases[] = {
        {"ends well", "sh", {"-c", "echo out; echo err >&2"}, true, ""},
        {"not there", "kelvara-no-such-program", {}, false, "could not be started"},
        {"fails", "sh", {"-c", "echo why it failed >&2; exit 3"}, false, "failed with code 3: why it failed"},
        {"fails silently on stderr", "sh", {"-c", "echo said on stdout; exit 4"}, false,
         "failed with code 4: said on stdout"},
        {"ended by a signal", "sh", {"-c", "echo going; kill -KILL $$"}, false,
         "did not end normally: ended by signal 9 (KILL); it said: going"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const kvtest::ProgramRun run = RunProgram(c.program, c.arguments);
        EXPECT_EQ(run.ok(), c.ok) << run.problem();
        EXPECT_NE(run.problem().find(c.said), std::string::npos) << run.problem();
        if (c.ok) {
            EXPECT_EQ(run.output, "out\n");
            EXPECT_EQ(run.errorOutput, "err\n");
        }
    }
}

TEST(OutsideProgram, InputEnvironmentAndMergedOutputReachTheProgram)
{
    QProcessEnvironment env;
    env.insert("KV_WORD", "taken");
    ProgramOptions options;
    options.environment = env;
    options.input = "typed\n";
    options.mergeOutput = true;
    const auto run = RunProgram("/bin/sh", {"-c", "read line; echo \"$line $KV_WORD\"; echo late >&2"}, options);
    ASSERT_TRUE(run.ok()) << run.problem();
    EXPECT_EQ(run.output, "typed taken\nlate\n");
}

// The signals a program ignores and blocks, as the system shows them
// (hexadecimal masks, bit n-1 for signal n).
std::pair<std::string, std::string> ignoredAndBlocked(const QByteArray& status)
{
    std::string ignored, blocked;
    for (const QByteArray& line : status.split('\n')) {
        if (line.startsWith("SigIgn:"))
            ignored = line.mid(7).trimmed().toStdString();
        if (line.startsWith("SigBlk:"))
            blocked = line.mid(7).trimmed().toStdString();
    }
    return {ignored, blocked};
}

// Started by nohup or as a background job, the test program ignores SIGHUP,
// SIGINT or SIGQUIT, and it may block some signal: a program it starts has
// every signal's default action and none blocked all the same, unless the
// test asks otherwise in the child.
TEST(OutsideProgram, AProgramStartsWithTheDefaultSignalsHoweverTheTestsWereStarted)
{
    struct sigaction was[3];
    const int ignored[] = {SIGHUP, SIGINT, SIGQUIT};
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    for (int i = 0; i < 3; ++i)
        ::sigaction(ignored[i], &ignore, &was[i]);
    sigset_t usr1, wasBlocked;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    ::pthread_sigmask(SIG_BLOCK, &usr1, &wasBlocked);

    const kvtest::ProgramRun plain = RunProgram("cat", {"/proc/self/status"});
    ProgramOptions options;
    options.inChild = [] { ::signal(SIGHUP, SIG_IGN); };
    const kvtest::ProgramRun asked = RunProgram("cat", {"/proc/self/status"}, options);

    for (int i = 0; i < 3; ++i)
        ::sigaction(ignored[i], &was[i], nullptr);
    ::pthread_sigmask(SIG_SETMASK, &wasBlocked, nullptr);

    ASSERT_TRUE(plain.ok()) << plain.problem();
    ASSERT_TRUE(asked.ok()) << asked.problem();
    const std::string none = "0000000000000000";
    EXPECT_EQ(ignoredAndBlocked(plain.output), std::make_pair(none, none));
    EXPECT_EQ(ignoredAndBlocked(asked.output), std::make_pair(std::string("0000000000000001"), none));
}

TEST(OutsideProgram, AWaitForOutputTakesWhatComesLateAndSaysWhenItNeverComes)
{
    OutsideProgram talker("sh", {"-c", "read a; echo \"got $a\"; read b; exit 0"});
    ASSERT_TRUE(talker.start()) << talker.problem();
    talker.write("one\n");
    ASSERT_TRUE(talker.waitForOutput("got one")) << talker.problem();
    talker.write("two\n");
    talker.closeInput();
    EXPECT_TRUE(talker.finish().ok()) << talker.problem();

    OutsideProgram quiet("sh", {"-c", "echo something else"});
    ASSERT_TRUE(quiet.start());
    EXPECT_FALSE(quiet.waitForOutput("held"));
    EXPECT_NE(quiet.problem().find("ended without saying \"held\": something else"), std::string::npos)
        << quiet.problem();

    OutsideProgram failing("sh", {"-c", "echo no such file >&2; exit 1"});
    ASSERT_TRUE(failing.start());
    EXPECT_FALSE(failing.waitForOutput("held"));
    EXPECT_NE(failing.problem().find("failed with code 1: no such file"), std::string::npos) << failing.problem();
}

// Run in a child whose time-out is 3 s: a program that never ends is ended
// and said not to have ended within it, and every wait after that gives up
// at once.
TEST(OutsideProgram, WhatNeverComesIsWaitedForToTheTestsOwnTimeOutAndSaid)
{
    if (const QString pidFile = qEnvironmentVariable("KELVARA_NEVER_ENDING_CHILD"); !pidFile.isEmpty()) {
        const auto run = RunProgram("sh", {"-c", "echo $$ > \"$0\"; exec sleep 600", pidFile});
        std::printf("\n%s\n", run.problem().c_str());
        std::fflush(stdout);
        (void)kvtest::WaitUntil([] { return false; });
        return;
    }
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KELVARA_NEVER_ENDING_CHILD", dir.filePath("pid"));
    env.insert(kvtest::TestTimeOut::Variable, "3000");
    const kvtest::ProgramRun child =
        kvtest::RunChildTest("OutsideProgram.WhatNeverComesIsWaitedForToTheTestsOwnTimeOutAndSaid", env);
    const std::string said = child.output.toStdString();
    ASSERT_TRUE(child.finished && child.exitedNormally) << child.problem();
    EXPECT_EQ(child.exitCode, 1) << "the child's test failed: " << said;
    EXPECT_NE(said.find("\nsh did not end within the test's own time-out (3 s)\n"), std::string::npos) << said;
    EXPECT_NE(said.find("waited in vain until the test's own time-out (3 s)"), std::string::npos) << said;
    bool ok = false;
    const pid_t sleeper = pid_t(kvtest::readFile(dir.filePath("pid")).trimmed().toInt(&ok));
    ASSERT_TRUE(ok && sleeper > 0);
    EXPECT_TRUE(::kill(sleeper, 0) != 0 && errno == ESRCH) << "the program was left running";
}

} // namespace
