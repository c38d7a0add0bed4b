#pragma once
// Runs this test program again, in a child process with the given environment
// and a gtest filter, for a check that needs a process of its own (a font
// setup read once, no audio server, another home). Its output is stdout and
// stderr together. It runs as long as it takes: its own waits end within
// what is left of this test's time-out, and this test waits for it to that.

#include "support/OutsideProgram.h"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace kvtest {

inline ProgramRun RunChildTest(const QString& filter, const QProcessEnvironment& env)
{
    ProgramOptions options;
    options.environment = env;
    options.mergeOutput = true;
    return RunProgram(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + filter}, options);
}

// Whether the child ran to its end and all its tests passed; what went wrong,
// with its output, when not.
inline testing::AssertionResult ChildPassed(const ProgramRun& run)
{
    if (run.ok())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << run.problem();
}

} // namespace kvtest
