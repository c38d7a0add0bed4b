#pragma once
// One way for a test to start an outside program (a reference tool, a helper
// such as sqlite3 or localedef, a child run of the program) and wait for it.
// Every wait runs as long as it takes: a program that hangs is ended by the
// test's own time-out, never by a shorter fixed wait that a loaded machine
// could miss. The program dies with the test process (the parent-death
// signal), so a test ended by its time-out leaves nothing running.
// A failure says what happened: the program could not start, did not end
// normally, failed with its code and error output, or (for a wait on its
// output) ended without saying what was awaited.
//
//   const kvtest::ProgramRun run = kvtest::RunProgram("pdfinfo", {pdf});
//   ASSERT_TRUE(run.ok()) << run.problem();
//
//   kvtest::OutsideProgram tool("sqlite3", {"-bail", file});
//   ASSERT_TRUE(tool.start()) << tool.problem();
//   tool.write("BEGIN EXCLUSIVE;\nSELECT 'held';\n");
//   ASSERT_TRUE(tool.waitForOutput("held")) << tool.problem();

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace kvtest {

struct ProgramOptions {
    // The program's environment; the test's own when not given.
    std::optional<QProcessEnvironment> environment;
    QString workingDirectory;
    // Written to the program's input, which is then closed.
    QByteArray input;
    // Error output folded into standard output (in the order written).
    bool mergeOutput = false;
};

// The outcome of one run of an outside program.
struct ProgramRun {
    QString program;
    bool started = false;
    bool finished = false;       // ran to its end (normally or by a signal)
    bool exitedNormally = false; // ended by itself, not by a signal
    int exitCode = -1;
    QString errorString; // the system's words when it did not start or end normally
    QByteArray output;   // standard output (with error output when merged)
    QByteArray errorOutput;

    // "" when the program ran and ended with code 0; else what went wrong.
    QString problemText() const
    {
        if (!started)
            return QString("%1 could not be started (%2)").arg(program, errorString);
        if (!finished)
            return QString("%1 did not end (%2)").arg(program, errorString);
        if (!exitedNormally)
            return QString("%1 did not end normally (%2)").arg(program, errorString);
        if (exitCode != 0) {
            const QByteArray said = errorOutput.trimmed().isEmpty() ? output : errorOutput;
            return QString("%1 failed with code %2: %3")
                .arg(program)
                .arg(exitCode)
                .arg(QString::fromLocal8Bit(said).trimmed());
        }
        return {};
    }
    std::string problem() const { return problemText().toStdString(); }
    bool ok() const { return problemText().isEmpty(); }
};

// An outside program run alongside the test, for a test that talks to it or
// waits for something it says before it ends.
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
        if (options_.environment)
            process_.setProcessEnvironment(*options_.environment);
        if (!options_.workingDirectory.isEmpty())
            process_.setWorkingDirectory(options_.workingDirectory);
        if (options_.mergeOutput)
            process_.setProcessChannelMode(QProcess::MergedChannels);
        const pid_t parent = getpid();
        process_.setChildProcessModifier([parent] {
            // Async-signal-safe calls only: this runs between fork and exec.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent)
                _exit(127);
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

    // Waits until the program's standard output holds text; false, with
    // problem() saying why, when it ended first.
    bool waitForOutput(const QByteArray& text)
    {
        while (!seen_.contains(text)) {
            if (process_.bytesAvailable() == 0 && !process_.waitForReadyRead(-1))
                break;
            seen_ += process_.readAllStandardOutput();
        }
        if (seen_.contains(text))
            return true;
        finish();
        if (run_.ok())
            awaited_ = QString("%1 ended without saying \"%2\": %3")
                           .arg(program_, QString::fromLocal8Bit(text),
                                QString::fromLocal8Bit(seen_ + run_.output).trimmed());
        return false;
    }

    // Waits for the program's end and gives its outcome.
    const ProgramRun& finish()
    {
        if (!run_.started || run_.finished)
            return run_;
        process_.waitForFinished(-1);
        run_.finished = process_.state() == QProcess::NotRunning;
        run_.exitedNormally = run_.finished && process_.exitStatus() == QProcess::NormalExit;
        run_.exitCode = run_.exitedNormally ? process_.exitCode() : -1;
        if (!run_.exitedNormally)
            run_.errorString = process_.errorString();
        run_.output = seen_ + process_.readAllStandardOutput();
        seen_.clear();
        if (!options_.mergeOutput)
            run_.errorOutput = process_.readAllStandardError();
        return run_;
    }

    // Ends a program still running (SIGKILL) and waits for it.
    const ProgramRun& kill()
    {
        if (process_.state() != QProcess::NotRunning)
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
    QString program_;
    QStringList arguments_;
    ProgramOptions options_;
    QProcess process_;
    ProgramRun run_;
    QByteArray seen_;
    QString awaited_;
};

// Runs an outside program to its end, however long it takes.
inline ProgramRun RunProgram(const QString& program, const QStringList& arguments, ProgramOptions options = {})
{
    OutsideProgram p(program, arguments, std::move(options));
    if (!p.start())
        return p.outcome();
    return p.finish();
}

} // namespace kvtest
