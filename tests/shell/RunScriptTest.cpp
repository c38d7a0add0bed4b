// run.sh, the start script: its arguments, and for the program and the demo
// a desktop session, are checked before anything is installed or built, and
// the demo's throw-away folder goes only once the program has ended, however
// the demo ends (a closed terminal, SIGTERM, the program's own end).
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

    // The test's environment with the stand-ins first in PATH.
    QProcessEnvironment environment(const QMap<QString, QString>& more = {}) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PATH", path("bin") + ":" + env.value("PATH"));
        env.insert("KELVARA_BUILD_DIR", path("build"));
        env.insert("TMPDIR", path("tmp"));
        env.insert("STANDIN_LOG", path("log"));
        for (auto it = more.begin(); it != more.end(); ++it)
            env.insert(it.key(), it.value());
        return env;
    }

    // Runs the copy in a process group of its own, as a terminal runs it.
    testing::AssertionResult start(const QStringList& arguments, const QMap<QString, QString>& more = {})
    {
        kvtest::ProgramOptions options;
        options.environment = environment(more);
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
        {{"run"}, 2, false},         {{"--run"}, 2, false},  {{""}, 2, false},
        {{"-h", "extra"}, 2, false},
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

// Without a desktop session (no display named, no platform of its own asked
// for) the program could not start: the script says so at once and
// installs and builds nothing. The tests need none.
TEST(RunScript, WithoutADesktopSessionOnlyTheTestsAreBuilt)
{
    struct Case {
        QStringList arguments;
        const char* platform; // QT_QPA_PLATFORM; unset when null
        int exitCode;
        const char* step; // a step the stand-ins noted after the install; "" when none ran
    };
    const Case cases[] = {
        {{}, nullptr, 1, ""},
        {{"--demo"}, nullptr, 1, ""},
        {{}, "xcb", 1, ""},
        {{"--test"}, nullptr, 0, "ctest"},
        {{}, "offscreen", 0, "program up"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.arguments.join(QLatin1Char(' ')) + " " + (c.platform ? c.platform : "")).toStdString());
        RunScript run;
        ASSERT_TRUE(run.prepare());
        // The tests' own steps: a test run that notes it ran, and no sound server.
        ASSERT_TRUE(run.put("bin/ctest", "#!/usr/bin/env bash\necho ctest >> \"$STANDIN_LOG\"\n"));
        ASSERT_TRUE(run.put("repo/tools/audio-sink.sh", "#!/usr/bin/env bash\n[ \"$1\" = stop ]\n"));
        kvtest::ProgramOptions options;
        options.environment = run.environment({{"STANDIN_EXIT_AFTER", "0"}, {"XDG_CONFIG_HOME", run.path("config")}});
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            options.environment->remove(name);
        if (c.platform)
            options.environment->insert("QT_QPA_PLATFORM", c.platform);
        const kvtest::ProgramRun ran =
            kvtest::RunProgram("bash", QStringList{run.path("repo/run.sh")} + c.arguments, options);
        ASSERT_TRUE(ran.finished && ran.exitedNormally) << ran.problem();
        EXPECT_EQ(ran.exitCode, c.exitCode) << ran.errorOutput.toStdString();
        const QStringList noted = run.log();
        if (*c.step) {
            EXPECT_TRUE(noted.value(0).startsWith("install")) << noted.join(" | ").toStdString();
            EXPECT_TRUE(noted.contains(c.step)) << noted.join(" | ").toStdString();
        } else {
            EXPECT_EQ(noted.join(" | ").toStdString(), "") << "installed or built";
            EXPECT_TRUE(ran.errorOutput.contains("the program needs a desktop session"))
                << ran.errorOutput.toStdString();
        }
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
