#pragma once
// Runs this test program again, in a child process with the given environment
// and a gtest filter, for a check that needs a process of its own (a font
// setup read once, no audio server, another home). Its output is stdout and
// stderr together.

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace kvtest {

struct ChildTest {
    bool finished = false;
    bool exitedNormally = false;
    int exitCode = -1;
    QByteArray output;
};

inline ChildTest RunChildTest(const QString& filter, const QProcessEnvironment& env, int waitMs)
{
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + filter});
    ChildTest run;
    run.finished = child.waitForFinished(waitMs);
    if (!run.finished) {
        child.kill();
        child.waitForFinished();
    }
    run.exitedNormally = child.exitStatus() == QProcess::NormalExit;
    run.exitCode = child.exitCode();
    run.output = child.readAll();
    return run;
}

// Whether the child ran to its end and all its tests passed; its output when not.
inline testing::AssertionResult ChildPassed(const ChildTest& run)
{
    if (run.finished && run.exitedNormally && run.exitCode == 0)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << (run.finished ? "" : "(did not finish) ") << run.output.toStdString();
}

} // namespace kvtest
