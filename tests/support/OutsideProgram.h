#pragma once
// One way for a test to wait for what it does not drive itself: an outside
// program (a reference tool, a helper such as sqlite3 or localedef, a child
// run of the program or of this test program), or an outside event (the
// simulated unit's answer, a thread's result, the window system).
//
// Every wait runs to the test's own time-out, never to a shorter fixed wait
// that a loaded machine could miss. The waits end a little before ctest would
// end the test, so that a test which waited in vain says what it waited for.
// A program dies with the test process (the parent-death signal), so a test
// ended by its time-out leaves nothing running. It starts with every signal's
// default action and none blocked, however the test program was started
// (nohup, a background job). A failure says what happened: the program could
// not start, did not end within the test's time-out, ended by a signal,
// failed with its code and error output, or (for a wait on its output) ended
// without saying what was awaited.
//
//   const kvtest::ProgramRun run = kvtest::RunProgram("pdfinfo", {pdf});
//   ASSERT_TRUE(run.ok()) << run.problem();
//
//   kvtest::OutsideProgram tool("sqlite3", {"-bail", file});
//   ASSERT_TRUE(tool.start()) << tool.problem();
//   tool.write("BEGIN EXCLUSIVE;\nSELECT 'held';\n");
//   ASSERT_TRUE(tool.waitForOutput("held")) << tool.problem();
//
//   ASSERT_TRUE(kvtest::WaitUntil([&] { return app.state.unit.LinkEstablished; }));
//
// A wait that is itself the behaviour under test ("ends within 5 s") keeps
// its bound and does not belong here.

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <source_location>
#include <string>

#include <signal.h>
#include <string.h>
#include <sys/prctl.h>
#include <unistd.h>

#ifndef KELVARA_TEST_TIMEOUT
#define KELVARA_TEST_TIMEOUT 300
#endif

namespace kvtest {

// ---------------------------------------------------------------- the test's own time-out

// The time ctest gives each test (tests/CMakeLists.txt). A child run of this
// test program is handed what is left of its parent's time in Variable, so
// that its waits end before its parent's wait for it does. The waits end a
// tenth before the time-out: time to say what went wrong and tidy up.
class TestTimeOut {
public:
    static constexpr const char* Variable = "KELVARA_TEST_TIME_LEFT_MS";

    // A test starts (the tests' main calls it as each test starts).
    static void startTest() { deadline() = QDeadlineTimer(waitsMs()); }
    // Left for the test's waits; 0 once they are over.
    static int remainingMs() { return int(std::max<qint64>(0, deadline().remainingTime())); }
    static std::string text()
    {
        return "the test's own time-out (" + std::to_string((totalMs() + 999) / 1000) + " s)";
    }

private:
    static qint64 totalMs()
    {
        static const qint64 total = [] {
            bool ok = false;
            const qint64 given = qEnvironmentVariable(Variable).toLongLong(&ok);
            return ok && given > 0 ? given : qint64(KELVARA_TEST_TIMEOUT) * 1000;
        }();
        return total;
    }
    static qint64 waitsMs() { return totalMs() - totalMs() / 10; }
    static QDeadlineTimer& deadline()
    {
        static QDeadlineTimer d(waitsMs());
        return d;
    }
};

// Waits, with the event loop running, until done() holds; false, with the
// test failed at the caller's line, when the test's time-out came first.
template <class Done>
bool WaitUntil(Done&& done, const std::source_location where = std::source_location::current())
{
    if (QTest::qWaitFor(done, TestTimeOut::remainingMs()))
        return true;
    ADD_FAILURE_AT(where.file_name(), int(where.line())) << "waited in vain until " << TestTimeOut::text();
    return false;
}

// A window activated (or shown) by the window system, which may be slow.
inline bool WaitForWindowActive(QWidget* window, const std::source_location where = std::source_location::current())
{
    if (QTest::qWaitForWindowActive(window, TestTimeOut::remainingMs()))
        return true;
    ADD_FAILURE_AT(where.file_name(), int(where.line())) << "no window active until " << TestTimeOut::text();
    return false;
}
inline bool WaitForWindowExposed(QWidget* window, const std::source_location where = std::source_location::current())
{
    if (QTest::qWaitForWindowExposed(window, TestTimeOut::remainingMs()))
        return true;
    ADD_FAILURE_AT(where.file_name(), int(where.line())) << "no window shown until " << TestTimeOut::text();
    return false;
}

// ---------------------------------------------------------------- outside programs

struct ProgramOptions {
    // The program's environment; the test's own when not given.
    std::optional<QProcessEnvironment> environment;
    QString workingDirectory;
    // Written to the program's input, which is then closed.
    QByteArray input;
    // Error output folded into standard output (in the order written).
    bool mergeOutput = false;
    // Run in the child before the program starts (limits, ignored signals,
    // a session of its own): async-signal-safe calls only.
    std::function<void()> inChild;
};

// The outcome of one run of an outside program.
struct ProgramRun {
    QString program;
    bool started = false;
    bool finished = false;       // ran to its end (normally or by a signal)
    bool exitedNormally = false; // ended by itself, not by a signal
    int exitCode = -1;           // when it ended by itself
    int signalNumber = 0;        // when a signal ended it
    QString errorString;         // the system's words when it did not start
    QByteArray output;           // standard output (with error output when merged)
    QByteArray errorOutput;

    // "" when the program ran and ended with code 0; else what went wrong.
    QString problemText() const
    {
        if (!started)
            return QString("%1 could not be started (%2)").arg(program, errorString);
        if (!finished)
            return QString("%1 did not end within %2%3")
                .arg(program, QString::fromStdString(TestTimeOut::text()), said(output + errorOutput));
        if (!exitedNormally)
            return QString("%1 did not end normally: ended by signal %2 (%3)%4")
                .arg(program)
                .arg(signalNumber)
                .arg(QString::fromLocal8Bit(sigabbrev_np(signalNumber) ? sigabbrev_np(signalNumber) : "?"),
                     said(output + errorOutput));
        if (exitCode != 0) {
            const QByteArray told = errorOutput.trimmed().isEmpty() ? output : errorOutput;
            return QString("%1 failed with code %2: %3")
                .arg(program)
                .arg(exitCode)
                .arg(QString::fromLocal8Bit(told).trimmed());
        }
        return {};
    }
    std::string problem() const { return problemText().toStdString(); }
    bool ok() const { return problemText().isEmpty(); }

private:
    static QString said(const QByteArray& text)
    {
        const QString t = QString::fromLocal8Bit(text).trimmed();
        return t.isEmpty() ? QString() : "; it said: " + t;
    }
};

// An outside program run alongside the test, for a test that talks to it,
// signals it or waits for something it says before it ends.
class OutsideProgram {
public:
    OutsideProgram(QString program, QStringList arguments, ProgramOptions options = {})
        : program_(std::move(program)), arguments_(std::move(arguments)), options_(std::move(options))
    {
        run_.program = program_;
    }
    ~OutsideProgram()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(-1);
        }
    }
    OutsideProgram(const OutsideProgram&) = delete;
    OutsideProgram& operator=(const OutsideProgram&) = delete;

    // Starts the program; false, with problem() saying why, when it could not be.
    bool start()
    {
        QProcessEnvironment env = options_.environment.value_or(QProcessEnvironment::systemEnvironment());
        // This test program run again: its waits end before this one's (or
        // earlier still, when the test gives it less).
        if (program_ == QCoreApplication::applicationFilePath()) {
            bool given = false;
            const int asked = env.value(TestTimeOut::Variable).toInt(&given);
            const int left = TestTimeOut::remainingMs();
            env.insert(TestTimeOut::Variable, QString::number(given && asked > 0 ? std::min(asked, left) : left));
        }
        process_.setProcessEnvironment(env);
        if (!options_.workingDirectory.isEmpty())
            process_.setWorkingDirectory(options_.workingDirectory);
        if (options_.mergeOutput)
            process_.setProcessChannelMode(QProcess::MergedChannels);
        const pid_t parent = getpid();
        process_.setChildProcessModifier([parent, inChild = options_.inChild] {
            // Async-signal-safe calls only: this runs between fork and exec.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent)
                _exit(127);
            // Every signal as a program started from a terminal has it,
            // whatever this test program inherited (nohup or a background
            // job ignore some) or blocks; inChild may change that.
            for (int s = 1; s < NSIG; ++s)
                ::signal(s, SIG_DFL);
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            if (inChild)
                inChild();
        });
        process_.start(program_, arguments_);
        run_.started = process_.waitForStarted(-1);
        if (!run_.started) {
            run_.errorString = process_.errorString();
            return false;
        }
        if (!options_.input.isEmpty()) {
            process_.write(options_.input);
            process_.closeWriteChannel();
        }
        return true;
    }

    void write(const QByteArray& bytes) { process_.write(bytes); }
    void closeInput() { process_.closeWriteChannel(); }
    // Sends the program a signal.
    void signal(int signalNumber)
    {
        if (process_.state() == QProcess::Running)
            ::kill(pid_t(process_.processId()), signalNumber);
    }
    bool running() const { return process_.state() != QProcess::NotRunning; }

    // What the program has said on its standard output so far.
    const QByteArray& outputSoFar()
    {
        seen_ += process_.readAllStandardOutput();
        return seen_;
    }

    // Waits until the program's standard output holds text; false, with
    // problem() saying why, when it ended first or did not say it within the
    // test's time-out.
    bool waitForOutput(const QByteArray& text)
    {
        while (!outputSoFar().contains(text) && running()) {
            const int left = TestTimeOut::remainingMs();
            if (left == 0)
                break;
            process_.waitForReadyRead(left);
        }
        if (outputSoFar().contains(text))
            return true;
        const bool ended = !running();
        finish();
        if (ended && run_.ok())
            awaited_ = QString("%1 ended without saying \"%2\": %3")
                           .arg(program_, QString::fromLocal8Bit(text), QString::fromLocal8Bit(run_.output).trimmed());
        return false;
    }

    // Waits, with the event loop running, until done() holds while the
    // program runs; false, with problem() saying why, when the program ended
    // first or the test's time-out came.
    template <class Done>
    bool waitUntil(Done&& done, const std::source_location where = std::source_location::current())
    {
        (void)WaitUntil([&] { return done() || !running(); }, where);
        if (done())
            return true;
        if (running())
            awaited_ = QString("%1 still runs, and what was awaited did not come within %2")
                           .arg(program_, QString::fromStdString(TestTimeOut::text()));
        else if (finish().ok())
            awaited_ = QString("%1 ended before what was awaited: %2")
                           .arg(program_, QString::fromLocal8Bit(run_.output + run_.errorOutput).trimmed());
        return false;
    }

    // Waits for the program's end and gives its outcome; one that has not
    // ended by the test's time-out is ended (SIGKILL) and said not to have.
    const ProgramRun& finish()
    {
        if (!run_.started || run_.finished || gaveUp_)
            return run_;
        if (!process_.waitForFinished(std::max(1, TestTimeOut::remainingMs())) && running()) {
            gaveUp_ = true;
            process_.kill();
            process_.waitForFinished(-1);
            collectOutput();
            return run_;
        }
        run_.finished = true;
        run_.exitedNormally = process_.exitStatus() == QProcess::NormalExit;
        if (run_.exitedNormally)
            run_.exitCode = process_.exitCode();
        else
            run_.signalNumber = process_.exitCode(); // the signal, for a process that crashed
        collectOutput();
        return run_;
    }

    // Ends a program still running (SIGKILL) and waits for it.
    const ProgramRun& kill()
    {
        if (running())
            process_.kill();
        return finish();
    }

    // What went wrong so far ("" when nothing did).
    std::string problem() const
    {
        return (awaited_.isEmpty() ? run_.problemText() : awaited_).toStdString();
    }

    QProcess& process() { return process_; }
    const ProgramRun& outcome() const { return run_; }

private:
    void collectOutput()
    {
        run_.output = outputSoFar();
        seen_.clear();
        if (!options_.mergeOutput)
            run_.errorOutput = process_.readAllStandardError();
    }

    QString program_;
    QStringList arguments_;
    ProgramOptions options_;
    QProcess process_;
    ProgramRun run_;
    QByteArray seen_;
    QString awaited_;
    bool gaveUp_ = false;
};

// Runs an outside program to its end, however long it takes; its input is
// what the options give, then closed.
inline ProgramRun RunProgram(const QString& program, const QStringList& arguments, ProgramOptions options = {})
{
    OutsideProgram p(program, arguments, std::move(options));
    if (!p.start())
        return p.outcome();
    p.closeInput();
    return p.finish();
}

} // namespace kvtest
