// How the program ends when the system tells it to. SIGTERM, SIGINT and
// SIGHUP end it in order, asking nothing: its settings are saved, its lock
// files go, a file being written is dropped with its temporary file, and then
// the process ends by that signal. Under a file-size limit a write fails
// instead of ending the program (SIGXFSZ).
//
// The program itself runs in a process and a home of its own; the write in
// progress runs in this test program started again, with the program's own
// signal handling.

#include "core/BackgroundFileWrite.h"
#include "core/DetachedWork.h"
#include "core/FileDialogFolders.h"
#include "core/FileKeeping.h"
#include "core/ProcessSignals.h"
#include "core/ReplacingFile.h"
#include "pricapture/CaptureLoadingRun.h"
#include "pricapture/PriTextReport.h"
#include "pricapture/ui/SaveAsText.h"
#include "shell/ui/Application.h"
#include "support/EndTimes.h"
#include "support/FileContents.h"
#include "support/OutsideProgram.h"
#include "support/ProgramStart.h"
#include "support/TestProgram.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

using namespace kv;

namespace {

// Every entry below the folder, hidden ones too, relative to it.
QStringList entriesBelow(const QString& folder)
{
    QStringList found;
    for (const QString& e : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        found << e;
        for (const QString& below : entriesBelow(folder + '/' + e))
            found << e + '/' + below;
    }
    return found;
}

// The same, as one line to compare and show.
std::string everything(const QString& folder)
{
    return entriesBelow(folder).join(" | ").toStdString();
}

struct ProgramProcess {
    QTemporaryDir home;
    std::optional<kvtest::OutsideProgram> process;

    QString config() const { return home.path() + "/config/Kelvara II"; }
    QString data() const { return home.path() + "/data/Kelvara II"; }

    // Starts the program in its home, files limited to `fileLimit` bytes,
    // with the signals listed ignored as a parent may leave them.
    void start(rlim_t fileLimit, QList<int> ignored = {})
    {
        QDir(home.path()).mkpath("runtime");
        QFile::setPermissions(home.path() + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.path() + "/config");
        env.insert("XDG_DATA_HOME", home.path() + "/data");
        env.insert("XDG_CACHE_HOME", home.path() + "/cache");
        env.insert("XDG_STATE_HOME", home.path() + "/state");
        env.insert("XDG_RUNTIME_DIR", home.path() + "/runtime");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        kvtest::ProgramOptions options;
        options.environment = env;
        options.mergeOutput = true;
        options.inChild = [fileLimit, ignored] {
            const rlimit limit{fileLimit, fileLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            for (int s : ignored)
                ::signal(s, SIG_IGN);
        };
        process.emplace(KELVARA_PROGRAM, QStringList{}, options);
        process->start();
    }

    // Up: its lock is taken.
    testing::AssertionResult up()
    {
        if (process->waitUntil([&] { return QFile::exists(config() + "/Kelvara II.lock"); }))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << process->problem();
    }

    void signal(int signalNumber) { process->signal(signalNumber); }

    testing::AssertionResult endedBy(int signalNumber)
    {
        const kvtest::ProgramRun& run = process->finish();
        if (run.finished && run.signalNumber == signalNumber)
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "not ended by signal " << signalNumber << ": " << run.problem()
                                           << run.output.toStdString();
    }
};

// The child's part: the program as its main() sets it up, on a fake serial
// port; work runs once it has started, and the signal that comes ends the
// process.
void runAsProgram(const std::function<void(Application&, kvtest::RecordingUi&)>& work)
{
    EndingSignals ending;
    {
        kvtest::FakeProgram fake;
        fake.pointAtFakeSerial();
        Application app(fake.parts({"/dev/ttyS0"}));
        QObject::connect(&ending, &EndingSignals::received, &app, [&app] {
            kvtest::TellEndBegan();
            app.endInOrder();
        });
        ASSERT_TRUE(kvtest::StartProgram(app));
        work(app, fake.ui);
    }
    // The end's wait for work on threads of its own, which ending by the
    // signal does first, counts in the end's time.
    EndDetachedWork();
    kvtest::TellEndDone();
    ending.endAsReceived();
    ADD_FAILURE() << "no signal came";
}

// This test program started again for the named test's child part, which
// writes into the folder given in the variable.
testing::AssertionResult startWriter(std::optional<kvtest::OutsideProgram>& child, const char* variable,
                                     const QString& folder, const char* test)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(variable, folder);
    kvtest::ProgramOptions options;
    options.environment = env;
    options.mergeOutput = true;
    child.emplace(QCoreApplication::applicationFilePath(), QStringList{QString("--gtest_filter=ProgramEnd.") + test},
                  options);
    if (child->start())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << child->problem();
}

// The child's Save as Text: `frames` frames of a capture, its frames over
// and over, written as text to report.txt in the folder; it then says
// whether the file was saved and the folder remembered. keepingPause holds
// the writer before the sync.
void saveCaptureAsText(Application& app, kvtest::RecordingUi& ui, const QString& folder, std::size_t frames,
                       std::function<void()> keepingPause = {})
{
    pri::CaptureLoadingRun run(KELVARA_TEST_DATA "/pri/KVA_0001.DAT");
    run.finish();
    const std::shared_ptr<const pri::PriFrameSet> captured = run.frames();
    ASSERT_GT(captured->size(), 0);
    std::vector<std::int32_t> indexes(frames);
    for (std::size_t i = 0; i < indexes.size(); ++i)
        indexes[i] = std::int32_t(i % std::size_t(captured->size()));
    GeneralSettings settings;
    SaveAsTextJob job;
    job.choosePath = [&folder] { return folder + "/report.txt"; };
    job.settings = &settings;
    job.report = [&] {
        return std::make_unique<pri::PriTextReportPieces>(pri::ReportHeading{}, QString(), captured, indexes);
    };
    job.runModal = [&app](const QString& name, QDialog& window) { return app.execModal(name, window); };
    job.keepingPause = std::move(keepingPause);
    const bool saved = SaveAsText(ui, app.mainWindow(), job);
    const bool remembered = FileDialogStartFolder(settings, FileDialogKind::SaveAsText) == folder;
    std::printf("\nsaved %d, folder remembered %d\n", int(saved), int(remembered));
    std::fflush(stdout);
}

// SIGTERM to the writer: it ends by the signal, leaving the old report and
// nothing else. What it wrote on its way out goes into output.
void endWriter(kvtest::OutsideProgram& child, const QString& folder, QByteArray& output)
{
    child.signal(SIGTERM);
    const kvtest::ProgramRun& run = child.finish();
    output = run.output;
    EXPECT_TRUE(run.finished && run.signalNumber == SIGTERM) << run.problem() << output.toStdString();
    EXPECT_EQ(everything(folder), "report.txt");
    EXPECT_EQ(kvtest::readFile(folder + "/report.txt"), "the old report");
}

TEST(ProgramEnd, EndingSignalsEndTheProgramInOrder)
{
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        ProgramProcess program;
        program.start(RLIM_INFINITY);
        ASSERT_TRUE(program.up());
        program.signal(signalNumber);
        EXPECT_TRUE(program.endedBy(signalNumber));
        // The settings saved on the way out, the locks let go, nothing else.
        EXPECT_EQ(everything(program.config()), "Kelvara II.ini");
        EXPECT_GT(QFileInfo(program.config() + "/Kelvara II.ini").size(), 512);
        EXPECT_EQ(everything(program.data()), "");
    }
}

// Started by nohup (SIGHUP ignored) and in the background by a shell
// (SIGINT ignored): those signals stay ignored, and SIGTERM still ends the
// program in order.
TEST(ProgramEnd, SignalsIgnoredAtTheStartStayIgnored)
{
    ProgramProcess program;
    program.start(RLIM_INFINITY, {SIGHUP, SIGINT});
    ASSERT_TRUE(program.up());
    program.signal(SIGHUP);
    program.signal(SIGINT);
    // Taken, they would be the first the program reads.
    QTest::qWait(500);
    program.signal(SIGTERM);
    EXPECT_TRUE(program.endedBy(SIGTERM));
    EXPECT_EQ(everything(program.config()), "Kelvara II.ini");
}

// Its settings do not fit under the limit: the write fails, the program does
// not end by it, and leaves no temporary file.
TEST(ProgramEnd, AFileSizeLimitFailsTheWriteAndNeverEndsTheProgram)
{
    ProgramProcess program;
    program.start(512);
    ASSERT_TRUE(program.up());
    program.signal(SIGTERM);
    EXPECT_TRUE(program.endedBy(SIGTERM));
    for (const QString& entry : entriesBelow(program.config()))
        EXPECT_EQ(entry, "Kelvara II.ini") << "left behind";
    EXPECT_LE(QFileInfo(program.config() + "/Kelvara II.ini").size(), 512);
}

// A report being written when the signal comes: its window closes, the
// writing stops within the piece it is on, the old file stays and no
// temporary file is left; then the process ends by the signal.
TEST(ProgramEnd, AWriteInProgressIsDroppedWithItsTemporaryFile)
{
    if (const QString folder = qEnvironmentVariable("KELVARA_WRITING_CHILD"); !folder.isEmpty()) {
        // The child: writing a report whose piece ends only when the
        // writing is cancelled.
        runAsProgram([&folder](Application& app, kvtest::RecordingUi&) {
            BackgroundFileWrite write(folder + "/report.txt", {[](QByteArray& piece, const std::atomic<bool>& stop) {
                                                                   piece = "half a report";
                                                                   stop.wait(false);
                                                                   return true;
                                                               },
                                                               {},
                                                               {}});
            SaveAsTextProgress progress(write, folder + "/report.txt", app.mainWindow());
            app.execModal(SaveAsTextProgress::Name, progress);
        });
        return;
    }
    QTemporaryDir dir;
    ASSERT_TRUE(kvtest::writeFile(dir.filePath("report.txt"), "the old report"));
    std::optional<kvtest::OutsideProgram> child;
    ASSERT_TRUE(
        startWriter(child, "KELVARA_WRITING_CHILD", dir.path(), "AWriteInProgressIsDroppedWithItsTemporaryFile"));
    const auto writing = [&] { return entriesBelow(dir.path()).filter(".part").size() == 1; };
    ASSERT_TRUE(child->waitUntil(writing)) << child->problem();
    QByteArray output;
    endWriter(*child, dir.path(), output);
}

// Save as Text writing a long report when the signal comes: its window
// closes, and Save as Text waits for the writer's real answer though every
// event loop has ended. The file was dropped: nothing says it was saved, its
// folder is not remembered, the old file stays and no temporary file is left.
TEST(ProgramEnd, SaveAsTextAfterASignalWaitsForTheWritersAnswer)
{
    if (const QString folder = qEnvironmentVariable("KELVARA_SAVING_CHILD"); !folder.isEmpty()) {
        runAsProgram([&folder](Application& app, kvtest::RecordingUi& ui) {
            // The capture's frames over and over: a report of some hundred MB.
            saveCaptureAsText(app, ui, folder, 400000);
        });
        return;
    }
    QTemporaryDir dir;
    ASSERT_TRUE(kvtest::writeFile(dir.filePath("report.txt"), "the old report"));
    std::optional<kvtest::OutsideProgram> child;
    ASSERT_TRUE(
        startWriter(child, "KELVARA_SAVING_CHILD", dir.path(), "SaveAsTextAfterASignalWaitsForTheWritersAnswer"));
    // Well under way: some MB written.
    const auto writing = [&] {
        const QStringList parts = QDir(dir.path()).entryList({"*.part"}, QDir::Files | QDir::Hidden);
        return parts.size() == 1 && QFileInfo(dir.filePath(parts.first())).size() > (4 << 20);
    };
    ASSERT_TRUE(child->waitUntil(writing)) << child->problem();
    QByteArray output;
    endWriter(*child, dir.path(), output);
    EXPECT_TRUE(output.contains("\nsaved 0, folder remembered 0\n")) << output.toStdString();
}

// Save as Text has written its report and the disk holds its sync when the
// signal comes: the writer's answer is awaited only for the end's bound,
// then the file is dropped: the old file stays, no temporary file is left,
// nothing says it was saved, and the process ends by the signal, the end
// taking the bound and its unloading on the program's own clock.
TEST(ProgramEnd, SaveAsTextOnAStalledDiskEndsByTheSignalWithinTheBound)
{
    if (const QString folder = qEnvironmentVariable("KELVARA_STALLED_CHILD"); !folder.isEmpty()) {
        runAsProgram([&folder](Application& app, kvtest::RecordingUi& ui) {
            // A disk far slower than any bound of the end.
            saveCaptureAsText(app, ui, folder, 1000, [] {
                std::printf("\nHELD\n");
                std::fflush(stdout);
                std::this_thread::sleep_for(std::chrono::seconds(30));
            });
        });
        return;
    }
    QTemporaryDir dir;
    ASSERT_TRUE(kvtest::writeFile(dir.filePath("report.txt"), "the old report"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KELVARA_STALLED_CHILD", dir.path());
    kvtest::ProgramOptions options;
    options.environment = env;
    options.mergeOutput = true;
    kvtest::OutsideProgram child(QCoreApplication::applicationFilePath(),
                                 {"--gtest_filter=ProgramEnd.SaveAsTextOnAStalledDiskEndsByTheSignalWithinTheBound"},
                                 options);
    ASSERT_TRUE(child.start()) << child.problem();
    ASSERT_TRUE(child.waitForOutput("\nHELD\n")) << child.problem();
    ::kill(pid_t(child.process().processId()), SIGINT);
    const QByteArray output = child.finish().output;
    EXPECT_EQ(child.process().exitStatus(), QProcess::CrashExit) << output.toStdString();
    EXPECT_EQ(child.process().exitCode(), SIGINT);
    EXPECT_TRUE(output.contains("\nsaved 0, folder remembered 0\n")) << output.toStdString();
    EXPECT_EQ(everything(dir.path()), "report.txt");
    EXPECT_EQ(kvtest::readFile(dir.filePath("report.txt")), "the old report");
    const qint64 took = kvtest::EndTook(output);
    EXPECT_GE(took, 0) << output.toStdString();
    EXPECT_LE(took, EndOfProgramWaitMs + kvtest::UnloadRoomMs);
}

// A disk that holds every sync: Save as Text has written its report and a
// file being kept (a print to a file) is written whole when the signal
// comes. Both get one wait, the end's bound, not one each; then both are
// dropped, the old files stay, and the process ends by the signal. When the
// disk holds the removal of their temporary files too (as a sync in
// progress holds its file), the end does not wait for it: the temporary
// files are what is left.
TEST(ProgramEnd, ASavingAndAKeepingOnAStalledDiskEndWithinOneWait)
{
    if (const QString folder = qEnvironmentVariable("KELVARA_STALLED_PAIR_CHILD"); !folder.isEmpty()) {
        if (qEnvironmentVariableIsSet("KELVARA_STALLED_REMOVAL"))
            SetLetGoFileRemoval([](const char* path) {
                std::this_thread::sleep_for(std::chrono::seconds(20));
                return ::unlink(path);
            });
        runAsProgram([&folder](Application& app, kvtest::RecordingUi& ui) {
            const auto heldSync = [](const char* said) {
                return [said] {
                    std::printf("\n%s\n", said);
                    std::fflush(stdout);
                    std::this_thread::sleep_for(std::chrono::seconds(30));
                };
            };
            auto kept = std::make_unique<ReplacingFile>(ReplaceRule::ChosenFile);
            ASSERT_TRUE(kept->begin(folder + "/kept.txt"));
            ASSERT_TRUE(kept->write("the new kept file"));
            FileKeeping keeping;
            keeping.start(std::move(kept), [](int) {}, heldSync("KEEPING-HELD"));
            saveCaptureAsText(app, ui, folder, 1000, heldSync("SAVING-HELD"));
        });
        return;
    }
    const struct {
        const char* what;
        bool removalHeld;
    } cases[] = {{"the removal done at once", false}, {"the removal held too", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(kvtest::writeFile(dir.filePath("report.txt"), "the old report"));
        ASSERT_TRUE(kvtest::writeFile(dir.filePath("kept.txt"), "the old kept file"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KELVARA_STALLED_PAIR_CHILD", dir.path());
        if (c.removalHeld)
            env.insert("KELVARA_STALLED_REMOVAL", "1");
        kvtest::ProgramOptions options;
        options.environment = env;
        options.mergeOutput = true;
        kvtest::OutsideProgram child(QCoreApplication::applicationFilePath(),
                                     {"--gtest_filter=ProgramEnd.ASavingAndAKeepingOnAStalledDiskEndWithinOneWait"},
                                     options);
        ASSERT_TRUE(child.start()) << child.problem();
        ASSERT_TRUE(child.waitForOutput("\nKEEPING-HELD\n")) << child.problem();
        ASSERT_TRUE(child.waitForOutput("\nSAVING-HELD\n")) << child.problem();
        child.signal(SIGINT);
        const kvtest::ProgramRun& run = child.finish();
        const std::string output = run.output.toStdString();
        EXPECT_TRUE(run.finished && run.signalNumber == SIGINT) << run.problem() << output;
        EXPECT_TRUE(run.output.contains("\nsaved 0, folder remembered 0\n")) << output;
        EXPECT_EQ(kvtest::readFile(dir.filePath("report.txt")), "the old report");
        EXPECT_EQ(kvtest::readFile(dir.filePath("kept.txt")), "the old kept file");
        const QStringList left = entriesBelow(dir.path());
        EXPECT_EQ(left.filter(QRegularExpression("^\\.(report|kept)\\.txt\\..*\\.part$")).size(),
                  c.removalHeld ? 2 : 0)
            << everything(dir.path());
        EXPECT_EQ(left.size(), c.removalHeld ? 4 : 2) << everything(dir.path());
        const qint64 took = kvtest::EndTook(run.output);
        EXPECT_GE(took, 0) << output;
        // A held removal is waited for a moment past the one wait.
        EXPECT_LE(took, EndOfProgramWaitMs + (c.removalHeld ? LetGoFilesRemovalMs : 0) + kvtest::UnloadRoomMs)
            << output;
    }
}

} // namespace
