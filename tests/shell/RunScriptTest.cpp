// run.sh, the start script: its arguments are checked before anything is
// installed or built, and the demo's throw-away folder goes only once the
// program has ended, however the demo ends (a closed terminal, SIGTERM, the
// program's own end).
//
// The script runs from a copy beside stand-ins: an install step and a cmake
// that only note they ran, and a program and a simulated unit that are small
// shell scripts. The stand-in program, told to end, takes a moment to write
// its settings into the demo's folder, as the program does.

#include "support/FileContents.h"
#include "support/OutsideProgram.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

#include <csignal>
#include <unistd.h>

namespace {

const char* const InstallStandIn = R"(#!/usr/bin/env bash
echo "install $*" >> "$STANDIN_LOG"
)";

const char* const CmakeStandIn = R"(#!/usr/bin/env bash
echo "cmake $*" >> "$STANDIN_LOG"
)";

// Ends on SIGTERM or SIGHUP after writing its settings where the demo put
// its settings folder; with STANDIN_EXIT_AFTER it ends on its own.
const char* const ProgramStandIn = R"(#!/usr/bin/env bash
save() {
  sleep 0.5
  if echo saved > "$XDG_CONFIG_HOME/settings.ini" 2>/dev/null; then
    echo "$1: settings saved" >> "$STANDIN_LOG"
  else
    echo "$1: settings lost" >> "$STANDIN_LOG"
  fi
}
ended() { save "$1"; trap - "$1"; kill -"$1" $$; }
trap 'ended TERM' TERM
trap 'ended HUP' HUP
mkdir -p "$XDG_CONFIG_HOME"
echo "program up" >> "$STANDIN_LOG"
if [ -n "${STANDIN_EXIT_AFTER:-}" ]; then
  sleep "$STANDIN_EXIT_AFTER"
  save exit
  exit 0
fi
while :; do sleep 0.1; done
)";

const char* const SimStandIn = R"(#!/usr/bin/env bash
while [ $# -gt 0 ]; do
  if [ "$1" = --port-file ]; then printf 40001 > "$2"; shift; fi
  shift
done
exec sleep 600
)";

struct RunScript {
    QTemporaryDir dir;
    std::optional<kvtest::OutsideProgram> script;
    pid_t group = 0; // the script's process group, which outlives the script

    QString path(const QString& name) const { return dir.filePath(name); }

    bool put(const QString& name, const QByteArray& text)
    {
        const QString file = path(name);
        return QDir().mkpath(QFileInfo(file).path()) && kvtest::writeFile(file, text)
               && QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    testing::AssertionResult prepare()
    {
        QFile script(KELVARA_TEST_DATA "/../../run.sh");
        if (!script.open(QIODevice::ReadOnly))
            return testing::AssertionFailure() << "no run.sh";
        if (!put("repo/run.sh", script.readAll()) || !put("repo/.ci/install-deps", InstallStandIn)
            || !put("bin/cmake", CmakeStandIn) || !put("build/src/kelvara", ProgramStandIn)
            || !put("build/tests/kelvara-sim", SimStandIn) || !QDir().mkpath(path("tmp")))
            return testing::AssertionFailure() << "the stand-ins were not written";
        return testing::AssertionSuccess();
    }

    // Runs the copy in a process group of its own, as a terminal runs it.
    testing::AssertionResult start(const QStringList& arguments, const QMap<QString, QString>& more = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PATH", path("bin") + ":" + env.value("PATH"));
        env.insert("KELVARA_BUILD_DIR", path("build"));
        env.insert("TMPDIR", path("tmp"));
        env.insert("STANDIN_LOG", path("log"));
        for (auto it = more.begin(); it != more.end(); ++it)
            env.insert(it.key(), it.value());
        kvtest::ProgramOptions options;
        options.environment = env;
        options.inChild = [] { ::setsid(); };
        script.emplace("bash", QStringList{path("repo/run.sh")} + arguments, options);
        if (!script->start())
            return testing::AssertionFailure() << script->problem();
        group = pid_t(script->process().processId());
        return testing::AssertionSuccess();
    }

    // What the stand-ins noted, a line each; none when nothing ran.
    QStringList log() const
    {
        if (!QFile::exists(path("log")))
            return {};
        return QString::fromUtf8(kvtest::readFile(path("log"))).split('\n', Qt::SkipEmptyParts);
    }
    QStringList leftInTmp() const
    {
        return QDir(path("tmp")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    ~RunScript()
    {
        // Whatever the script left running goes with its group, also when
        // the script itself has ended before it.
        if (group > 0)
            ::kill(-group, SIGKILL);
    }
};

TEST(RunScript, ArgumentsAreCheckedBeforeAnythingIsInstalledOrBuilt)
{
    struct Case {
        QStringList arguments;
        int exitCode;
        bool usageOnStdout;
    };
    const Case cases[] = {
        {{"--help"}, 0, true},       {{"-h"}, 0, true},      {{"--version"}, 2, false},
        {{"--tset"}, 2, false},      {{"demo"}, 2, false},   {{"--demo", "--test"}, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        RunScript run;
        ASSERT_TRUE(run.prepare());
        ASSERT_TRUE(run.start(c.arguments));
        const kvtest::ProgramRun& ended = run.script->finish();
        ASSERT_TRUE(ended.finished && ended.exitedNormally) << ended.problem();
        EXPECT_EQ(ended.exitCode, c.exitCode);
        const QByteArray& out = ended.output;
        const QByteArray& err = ended.errorOutput;
        EXPECT_TRUE((c.usageOnStdout ? out : err).contains("usage: ./run.sh [--test|--demo]"))
            << out.toStdString() << err.toStdString();
        if (c.usageOnStdout)
            EXPECT_TRUE(err.isEmpty()) << err.toStdString();
        else
            EXPECT_TRUE(out.isEmpty()) << out.toStdString();
        EXPECT_EQ(run.log().join(" | ").toStdString(), "") << "installed or built";
    }
}

// The demo ended by SIGTERM to the script, by its terminal closing (SIGHUP
// to its whole process group) or by the program's own end: the program
// ends in order and writes its settings, and only then does the throw-away
// folder go, with nothing left in the temporary folder.
TEST(RunScript, TheDemoRemovesItsFolderOnlyOnceTheProgramHasEnded)
{
    struct Case {
        const char* how;
        int signalNumber;
        bool wholeGroup;
        const char* saved;
    };
    const Case cases[] = {
        {"SIGTERM to the script", SIGTERM, false, "TERM: settings saved"},
        {"the terminal closed", SIGHUP, true, "HUP: settings saved"},
        {"the program ended", 0, false, "exit: settings saved"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        RunScript run;
        ASSERT_TRUE(run.prepare());
        QMap<QString, QString> more;
        if (c.signalNumber == 0)
            more.insert("STANDIN_EXIT_AFTER", "0.3");
        ASSERT_TRUE(run.start({"--demo"}, more));
        ASSERT_TRUE(kvtest::WaitUntil([&] { return run.log().contains("program up") || !run.script->running(); }))
            << run.script->outputSoFar().toStdString();
        ASSERT_TRUE(run.log().contains("program up")) << run.script->finish().problem();
        if (c.signalNumber != 0)
            ::kill(c.wholeGroup ? -run.group : run.group, c.signalNumber);
        const kvtest::ProgramRun& ended = run.script->finish();
        ASSERT_TRUE(ended.finished) << ended.problem();
        EXPECT_TRUE(run.log().contains(c.saved)) << run.log().join(" | ").toStdString();
        EXPECT_EQ(run.leftInTmp(), QStringList());
    }
}

} // namespace
