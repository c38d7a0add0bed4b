// What the unit and the relay server see when the program ends: File > Exit
// and SIGTERM, SIGINT and SIGHUP alike take a relay-server link down with
// the server's disconnect dialogue before the socket closes, and a unit
// told "hvf1" for remote-file work gets its "hvf0"; after a signal the
// process still ends by it. A server or unit that does not answer holds the
// end for the one bound of its unit work, counted from the first of Exit and
// a signal; a closed PRI capture window's stop (ESC) goes out on every
// ending.
//
// The simulated unit and relay server run here; the program runs in a child
// process (this test program started again), as main() runs it.

#include "connection/ConnectionTestSupport.h"
#include "core/MenuNames.h"
#include "core/ProcessSignals.h"
#include "core/WindowNames.h"
#include "core/ui/DisInput.h"
#include "livetests/ui/PRIMon.h"
#include "remotefiles/ui/FileDownloadForm.h"
#include "remotefiles/ui/RemoteDirForm.h"
#include "shell/ui/Application.h"
#include "shell/ui/MDIMenu.h"
#include "sim/SimDownload.h"
#include "sim/SimFlash.h"
#include "sim/SimHost.h"
#include "sim/SimLogon.h"
#include "sim/SimRelay.h"
#include "sim/SimScenario.h"
#include "sim/SimStatus.h"
#include "support/AnsweringUi.h"
#include "support/EndTimes.h"
#include "support/OutsideProgram.h"
#include "support/ProgramStart.h"
#include "support/TestProgram.h"

#include <QCoreApplication>
#include <QFile>
#include <QListWidget>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

using namespace kv;

namespace {

constexpr char ChildVariable[] = "KELVARA_END_AT_UNIT_CHILD";
const QByteArray Validation = "relay-test-line-0021!"; // a test value of 21 characters
const QString BigFile = "KVA_0009.DAT";

// How the program is ended: File > Exit, or a signal; or File > Exit and
// then, during Exit's wait for the unit, a signal.
struct Ending {
    const char* name;
    int signalNumber; // 0: Exit
    bool exitFirst = false;
};
constexpr Ending Endings[] = {{"Exit", 0}, {"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
// When the signal comes after Exit: well inside the bound, late enough that
// a bound counted again from it would show.
constexpr int SignalIntoExitMs = 4000;

// ---------------------------------------------------------------- the child

// The windows answered as a user would: the download's question with
// Continue, the wait boxes shown for real.
struct ChildUi : kvtest::AnsweringUi {
    void ShowWaitBox(const QString& text, const std::function<void()>& startTask) override
    {
        DisInput::ShowWaitBox(*state, this, nullptr, text, startTask);
    }
    void CloseWaitBox() override { DisInput::UnloadAll(); }
};

void tell(const char* what)
{
    std::printf("\n%s\n", what);
    std::fflush(stdout);
}

// The program on the parent's relay server ("relay", its port) or unit
// ("serial", the link to its terminal). Over the relay it connects and
// says READY once linked; over the serial line it downloads the big file
// and says READY while the download runs. With "exit" it then ends as a
// user would by File > Exit (the download cancelled and Remote Data closed
// first); else it runs until a signal ends it.
// On the unit, "hvf1-out" and "hvf1-answered" choose Remote Data and end
// the program themselves (by Exit, or by the signal numbered in place of
// "exit") once "hvf1" went out, or once the unit answered it (inside the
// 750 ms before the window opens), saying ENDING. On the unit, "prim" opens
// the PRI capture window and says READY once its settings are read; with
// "exit" the window is closed as a user would and the program exited.
// "exit+N": File > Exit, then signal N sent to itself SignalIntoExitMs later.
// The start of the end and the last step before the process ends are told
// on the child's own clock (EndTimes.h).
void runProgram(const QStringList& setup)
{
    const bool relay = setup.value(0) == "relay";
    const bool remoteData = setup.value(0).startsWith("hvf1");
    const bool capture = setup.value(0) == "prim";
    const bool byExit = setup.value(2).startsWith("exit");
    const int signalAfterExit = setup.value(2).startsWith("exit+") ? setup.value(2).mid(5).toInt() : 0;
    EndingSignals ending;
    {
        QTemporaryDir dir;
        MemorySettingsStore store;
        SecretStore secrets{dir.path() + "/secret.key"};
        ChildUi ui;
        if (relay) {
            store.setValue("Serial Settings", "CommPort", "100");
            store.setValue("Modem Settings", "UseServer", "YES");
        } else {
            store.setValue("Serial Settings", "CommPort", "1");
            store.setValue("Serial Settings", "Com1", setup.value(1));
            store.setValue("General", "DownloadDirectory", dir.path());
        }
        Application app(kvtest::TestProgramParts(dir, store, secrets, ui));
        ui.state = &app.state;
        ui.mailboxes = &app.mailboxes;
        kvtest::DialScript script;
        script.cancelWhen = [](DialProc& w) { return w.lblContinue->isVisible(); };
        app.execDialog = [&script](QDialog& d) {
            // The PRI capture window runs as the program runs it.
            return d.objectName() == WindowName::PRIMon ? d.exec() : script.answer(d);
        };
        QObject::connect(&ending, &EndingSignals::received, &app, [&app] {
            kvtest::TellEndBegan();
            app.endInOrder();
        });
        ASSERT_TRUE(kvtest::StartProgram(app));
        if (relay) {
            app.state.shell.secrets.RelayServerAddress = "127.0.0.1:" + setup.value(1);
            app.state.shell.secrets.RelayValidationLine = QString::fromLatin1(Validation);
            app.state.shell.modem.DialSequence = "10001";
            QTimer::singleShot(0, &app, [&app] { app.showWindow(WindowName::DialProc); });
        }

        enum Step {
            Linking,
            OpeningRemoteData,
            Listing,
            Downloading,
            OpeningCapture,
            Capturing,
            Ready,
            Cancelled,
            Closed,
            Exited
        } step = Linking;
        const auto exitProgram = [&] {
            step = Exited;
            kvtest::TellEndBegan();
            if (signalAfterExit)
                QTimer::singleShot(SignalIntoExitMs, Qt::PreciseTimer,
                                   [signalAfterExit] { ::kill(::getpid(), signalAfterExit); });
            app.mainWindow()->close();
            QCoreApplication::quit();
        };
        // The task runs or waits in the queue.
        const auto busyWith = [&app](int task) {
            const LinkEngine& e = app.engine();
            return e.CurrentTask == task || std::find(e.TaskQueue.begin(), e.TaskQueue.end(), task) != e.TaskQueue.end();
        };
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            auto* files = kvtest::shownWindow<RemoteDirForm>();
            auto* progress = kvtest::shownWindow<FileDownloadForm>();
            auto* primon = kvtest::shownWindow<PRIMon>();
            switch (step) {
            case Linking:
                if (!app.state.unit.LinkEstablished)
                    return;
                if (relay) {
                    step = Ready;
                    tell("READY");
                    if (byExit)
                        exitProgram();
                    return;
                }
                step = capture ? OpeningCapture : remoteData ? OpeningRemoteData : Listing;
                app.state.access.ReadOnlyAccess = false;
                app.state.logon.OldFirmware = false;
                if (capture)
                    QTimer::singleShot(0, &app, [&app] { app.mainWindow()->applicationEntry(MenuName::MISDN); });
                else
                    QTimer::singleShot(0, &app, [&app] { app.mainWindow()->remoteDataEntry(); });
                return;
            case OpeningCapture:
                if (!primon || !primon->butClose->isEnabled())
                    return;
                step = Capturing;
                tell("READY");
                if (byExit)
                    QTest::mouseClick(primon->butClose, Qt::LeftButton);
                return;
            case Capturing:
                // Closed by its Close button; a user exits some time after
                // its stop went out.
                if (byExit && !primon && !busyWith(Task::StopStream))
                    exitProgram();
                return;
            case OpeningRemoteData: {
                const bool hvfOut = busyWith(Task::HvfCommand);
                if (!app.state.remote.Hvf0Owed || hvfOut != (setup.value(0) == "hvf1-out"))
                    return;
                tell("ENDING");
                if (byExit)
                    exitProgram();
                else {
                    step = Exited;
                    ::kill(::getpid(), setup.value(2).toInt());
                }
                return;
            }
            case Listing:
                if (!files || !files->butDownload->isEnabled() || !files->lblFileCount->text().endsWith("Data Files"))
                    return;
                for (int row = 0; row < files->lstFiles->count(); ++row)
                    files->lstFiles->item(row)->setSelected(files->lstFiles->item(row)->text().startsWith(BigFile));
                step = Downloading;
                QTest::mouseClick(files->butDownload, Qt::LeftButton);
                return;
            case Downloading:
                if (!progress)
                    return;
                step = Ready;
                tell("READY");
                if (byExit) {
                    step = Cancelled;
                    QTest::mouseClick(progress->butCancel, Qt::LeftButton);
                }
                return;
            case Cancelled:
            case Closed:
                // Remote Data closed (by the cancelled download or once its
                // controls are back); a user exits some time after.
                if (progress)
                    return;
                if (files) {
                    if (files->butCancel->isEnabled()) {
                        step = Closed;
                        QTest::mouseClick(files->butCancel, Qt::LeftButton);
                    }
                    return;
                }
                if (!app.state.remote.Hvf0Owed)
                    exitProgram();
                return;
            default:
                return;
            }
        });
        // Often enough to end while "hvf1" awaits its answer.
        driver.start(remoteData ? 1 : 20);
        if (!app.ending())
            QCoreApplication::exec();
    }
    kvtest::TellEndDone();
    ending.endAsReceived();
}

// ---------------------------------------------------------------- the parent

// This test program started again for the current test's child part, run
// to its end however long that takes (the test's own time-out ends a hang).
struct ChildProgram {
    std::unique_ptr<kvtest::OutsideProgram> child;
    QByteArray output;

    testing::AssertionResult start(const QString& kind, const QString& where, const Ending& how)
    {
        const QString number = QString::number(how.signalNumber);
        const QString ending = how.exitFirst ? "exit+" + number : how.signalNumber ? number : "exit";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(ChildVariable, QStringList{kind, where, ending}.join('\n'));
        kvtest::ProgramOptions options;
        options.environment = env;
        options.mergeOutput = true;
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        child = std::make_unique<kvtest::OutsideProgram>(
            QCoreApplication::applicationFilePath(),
            QStringList{"--gtest_filter=" + QString::fromLatin1(test->test_suite_name()) + "." + test->name()},
            options);
        if (child->start())
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << child->problem();
    }
    // Started, and READY: linked through the relay server, downloading, or
    // with the capture window open.
    testing::AssertionResult startReady(const QString& kind, const QString& where, const Ending& how)
    {
        if (testing::AssertionResult started = start(kind, where, how); !started)
            return started;
        if (child->waitUntil([this] { return child->outputSoFar().contains("\nREADY\n"); }))
            return testing::AssertionSuccess();
        output = child->outcome().output;
        return testing::AssertionFailure() << "not ready: " << child->problem();
    }
    // Sends the signal (none for Exit, nor when the child sends it itself
    // after Exit) and waits for the end.
    void end(const Ending& how)
    {
        if (how.signalNumber && !how.exitFirst)
            child->signal(how.signalNumber);
        waitEnded();
    }
    void waitEnded() { output = child->finish().output; }
    // Ended as asked: by the signal, or normally after Exit with every test passed.
    testing::AssertionResult endedAs(const Ending& how)
    {
        const kvtest::ProgramRun& run = child->outcome();
        if (how.signalNumber ? run.finished && run.signalNumber == how.signalNumber : run.ok())
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << run.problem() << ": " << output.toStdString();
    }
};

bool childMode(QStringList& setup)
{
    setup = qEnvironmentVariable(ChildVariable).split('\n');
    return setup.size() == 3;
}

// A relay server in front of one simulated unit.
struct RelayServer {
    kvsim::SimHost unit;
    kvsim::SimRelay relay{Validation};
    quint16 port = 0;

    explicit RelayServer(const kvsim::SimRelayKnobs& knobs = {})
    {
        unit.withChain([](kvsim::SimChain& chain) { kvsim::installDefaultUnits(chain); });
        relay.attach("C:10001", unit);
        relay.setKnobs(knobs);
        port = relay.start();
    }
    // "disc" logged, then the connection closed.
    testing::AssertionResult disconnectedThenClosed()
    {
        const QStringList log = relay.log();
        const qsizetype disc = log.indexOf("disc");
        if (disc >= 0 && log.indexOf("closed", disc) > disc)
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << log.join(", ").toStdString();
    }
};

// A unit on a pseudo-terminal: by default with interface option 01 and a
// big file on its drive, answering slowly enough for the download to last;
// or an E1 unit whose PRI capture window opens.
struct SerialUnit {
    QTemporaryDir dir;
    kvsim::SimHost host;
    QString link;

    enum Kind { Download, PriCapture };
    explicit SerialUnit(Kind kind = Download)
    {
        host.withChain([kind](kvsim::SimChain& chain) {
            if (kind == PriCapture) {
                kvsim::installDefaultUnits(chain);
                kvsim::unitProfile(chain.unit(0))->options = "0102010000000000"; // E1
                return;
            }
            kvsim::SimProfile p = kvsim::defaultProfile(0);
            p.interfaceLine = "INTERFACE OPTION: SERIAL (OPT 01)";
            kvsim::installProfile(chain.unit(0), p);
            auto flash = kvsim::installFlashDrive(chain, 0, kvsim::installStatusReplies(chain.unit(0)));
            auto download = kvsim::installDownload(chain, 0, flash);
            flash->files << kvsim::SimFlashFile{BigFile.toLatin1(), kvsim::SimDownload::GeneratedBytes(1 << 20, 9),
                                                kvsim::FatTime(10, 11, 12), kvsim::FatDate(2012, 3, 4)};
            chain.knobs.delayMs = 20;
        });
        link = dir.path() + "/unit-pty";
        const QString pty = host.startPty();
        if (!pty.isEmpty())
            QFile::link(pty, link);
    }
    bool downloading() { return !host.commandLog().filter(QRegularExpression("^fget")).isEmpty(); }
    // The Remote Data window's visit began ("gtfs").
    bool visited() { return !host.commandLog().filter(QRegularExpression("^gtfs")).isEmpty(); }
    QStringList hvfWords()
    {
        QStringList words;
        for (const QString& c : host.commandLog())
            if (c == "hvf1" || c == "hvf0")
                words << c;
        return words;
    }
    // "hvf1" answered by "hvf0" last, and with `downloaded` "fget" between
    // them.
    testing::AssertionResult toldHvf0AfterHvf1(bool downloaded)
    {
        const QStringList log = host.commandLog();
        const qsizetype hvf1 = log.lastIndexOf("hvf1");
        qsizetype fget = -1;
        for (qsizetype i = 0; i < log.size(); ++i)
            if (log[i].startsWith("fget"))
                fget = i;
        const QStringList words = hvfWords();
        if (hvf1 >= 0 && (!downloaded || fget > hvf1) && !words.isEmpty() && words.last() == "hvf0")
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "hvf words: " << words.join(",").toStdString()
                                           << (downloaded && fget < hvf1 ? ", no fget after hvf1" : "");
    }
    // An ESC came after the capture window's "prim".
    testing::AssertionResult stoppedAfterCapture()
    {
        const QStringList log = host.commandLog();
        const qsizetype prim = log.lastIndexOf("prim");
        for (qsizetype i = prim + 1; prim >= 0 && i < log.size(); ++i)
            if (log[i].endsWith("<ESC>"))
                return testing::AssertionSuccess();
        return testing::AssertionFailure() << "no ESC after prim: " << log.join(", ").toStdString();
    }
};

TEST(EndAtTheUnit, EveryEndingTakesTheRelayServerLinkDownWithItsDisconnect)
{
    if (QStringList setup; childMode(setup))
        return runProgram(setup);
    for (const Ending& how : Endings) {
        SCOPED_TRACE(how.name);
        RelayServer server;
        ASSERT_NE(server.port, 0);
        ChildProgram program;
        ASSERT_TRUE(program.startReady("relay", QString::number(server.port), how));
        program.end(how);
        EXPECT_TRUE(program.endedAs(how));
        EXPECT_TRUE(kvtest::WaitUntil([&] { return server.relay.log().contains("closed"); }));
        EXPECT_TRUE(server.disconnectedThenClosed());
    }
}

TEST(EndAtTheUnit, EveryEndingDuringADownloadTellsTheUnitHvf0)
{
    if (QStringList setup; childMode(setup))
        return runProgram(setup);
    for (const Ending& how : Endings) {
        SCOPED_TRACE(how.name);
        SerialUnit unit;
        ChildProgram program;
        ASSERT_TRUE(program.startReady("serial", unit.link, how));
        // Ended by a signal, the program downloads until it comes: the
        // signal comes once the file is being read. By Exit it cancels as
        // soon as the progress window shows, maybe before a single "fget".
        if (how.signalNumber) {
            ASSERT_TRUE(kvtest::WaitUntil([&] { return unit.downloading(); }));
        }
        program.end(how);
        EXPECT_TRUE(program.endedAs(how));
        EXPECT_TRUE(unit.toldHvf0AfterHvf1(how.signalNumber != 0));
    }
}

// Remote Data on the unit sends "hvf1" and opens its window 750 ms after the
// answer: ended before that, while "hvf1" awaits its answer or inside the
// 750 ms, by Exit or a signal, the program tells the unit "hvf0" and opens
// no window.
TEST(EndAtTheUnit, EveryEndingBeforeRemoteDataOpensTellsTheUnitHvf0)
{
    if (QStringList setup; childMode(setup))
        return runProgram(setup);
    for (const char* moment : {"hvf1-out", "hvf1-answered"}) {
        for (const Ending& how : Endings) {
            SCOPED_TRACE(std::string(moment) + " " + how.name);
            SerialUnit unit;
            ChildProgram program;
            ASSERT_TRUE(program.start(moment, unit.link, how));
            program.waitEnded();
            EXPECT_TRUE(program.output.contains("\nENDING\n")) << program.output.toStdString();
            EXPECT_TRUE(program.endedAs(how));
            EXPECT_EQ(unit.hvfWords().join(",").toStdString(), "hvf1,hvf0");
            EXPECT_FALSE(unit.visited());
        }
    }
}

// How long the end may take on the program's own clock, from its start to
// the process's last step: the unit work's one bound, and the unloading
// after it. A bound counted twice, or a wait without one, takes 9 s or more.
constexpr qint64 EndBoundMs = Application::UnitWorkAtEndMs + kvtest::UnloadRoomMs;

// A relay server that never answers the disconnect: File > Exit, a signal,
// and a signal that comes during Exit's wait each end the program within the
// one bound, the process by its signal, the server told "disc". A unit that
// falls silent during a download holds a signal's end no longer either.
TEST(EndAtTheUnit, AServerOrUnitThatNeverAnswersDoesNotHoldTheEnd)
{
    if (QStringList setup; childMode(setup))
        return runProgram(setup);
    const Ending endings[] = {{"Exit", 0}, {"SIGTERM", SIGTERM}, {"Exit, then SIGINT during its wait", SIGINT, true}};
    for (const Ending& how : endings) {
        SCOPED_TRACE(how.name);
        kvsim::SimRelayKnobs knobs;
        knobs.discIgnored = true;
        RelayServer server(knobs);
        ChildProgram program;
        ASSERT_TRUE(program.startReady("relay", QString::number(server.port), how));
        program.end(how);
        EXPECT_TRUE(program.endedAs(how));
        const qint64 took = kvtest::EndTook(program.output);
        EXPECT_GE(took, 0) << program.output.toStdString();
        EXPECT_LE(took, EndBoundMs);
        EXPECT_TRUE(server.relay.log().contains("disc")) << server.relay.log().join(", ").toStdString();
    }
    {
        const Ending how{"SIGTERM", SIGTERM};
        SerialUnit unit;
        ChildProgram program;
        ASSERT_TRUE(program.startReady("serial", unit.link, how));
        ASSERT_TRUE(kvtest::WaitUntil([&] { return unit.downloading(); }));
        unit.host.withChain([](kvsim::SimChain& chain) { chain.knobs.silent = true; });
        program.end(how);
        EXPECT_TRUE(program.endedAs(how));
        const qint64 took = kvtest::EndTook(program.output);
        EXPECT_GE(took, 0) << program.output.toStdString();
        EXPECT_LE(took, EndBoundMs);
    }
}

// The PRI capture window open when the program ends: its stop (ESC) reaches
// the unit on every ending, as when the window is closed before Exit, so the
// unit streams nothing into the next session.
TEST(EndAtTheUnit, EveryEndingStopsThePriCaptureStream)
{
    if (QStringList setup; childMode(setup))
        return runProgram(setup);
    for (const Ending& how : Endings) {
        SCOPED_TRACE(how.name);
        SerialUnit unit(SerialUnit::PriCapture);
        ChildProgram program;
        ASSERT_TRUE(program.startReady("prim", unit.link, how));
        program.end(how);
        EXPECT_TRUE(program.endedAs(how));
        EXPECT_TRUE(unit.stoppedAfterCapture());
    }
}

} // namespace
