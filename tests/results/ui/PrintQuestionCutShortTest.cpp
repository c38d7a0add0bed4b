// A question to the print system whose thread is held up where no cancel
// reaches: the name lookup of the scheduler's host, or before it starts. Once
// its bound has answered for it, the question asks nothing more (no lookup
// for a reason nobody reads, no connection to the scheduler), and the end of
// the program, by Exit or by a signal, does not wait for it.
//
// The lookup is held up by a stand-in for the system's resolver in this test
// program: a lookup of one reserved name waits until the test lets it go,
// and then finds nothing, or this machine's loopback address, where the test
// listens as the scheduler; every other name is looked up as usual.

#include "core/DetachedWork.h"
#include "core/ProcessSignals.h"
#include "core/WindowNames.h"
#include "results/ui/PrintFrm.h"
#include "results/ui/PrintSystem.h"
#include "shell/ui/Application.h"
#include "support/OutsideProgram.h"
#include "support/SchedulerAt.h"
#include "support/ProgramStart.h"
#include "support/TestProgram.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <iostream>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace kv;

namespace {

constexpr char SlowHost[] = "print-scheduler.slow-lookup.invalid";
// Never freed: a lookup may still be held up as the process ends.
struct SlowLookups {
    std::mutex m;
    std::condition_variable changed;
    bool free = false;
    bool found = false; // once let go: the loopback address, else nothing
    int count = 0;
};
SlowLookups& slowLookups()
{
    static auto* lookups = new SlowLookups;
    return *lookups;
}

// From now on lookups of the reserved name are held up until let go (by the
// test, or never: a process may end with one held up), and counted.
struct HeldLookups {
    HeldLookups()
    {
        SlowLookups& s = slowLookups();
        std::lock_guard lock(s.m);
        s.free = false;
        s.found = false;
        s.count = 0;
    }
    void letGo(bool found = false)
    {
        SlowLookups& s = slowLookups();
        std::lock_guard lock(s.m);
        s.free = true;
        s.found = found;
        s.changed.notify_all();
    }
    int count() const
    {
        SlowLookups& s = slowLookups();
        std::lock_guard lock(s.m);
        return s.count;
    }
};

} // namespace

// The stand-in resolver.
extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** found)
{
    using Lookup = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    static const auto system = reinterpret_cast<Lookup>(::dlsym(RTLD_NEXT, "getaddrinfo"));
    if (node && std::strcmp(node, SlowHost) == 0) {
        SlowLookups& s = slowLookups();
        std::unique_lock lock(s.m);
        ++s.count;
        s.changed.wait(lock, [&s] { return s.free; });
        if (!s.found)
            return EAI_AGAIN;
        addrinfo loopback{};
        loopback.ai_family = AF_INET;
        loopback.ai_socktype = hints ? hints->ai_socktype : 0;
        loopback.ai_protocol = hints ? hints->ai_protocol : 0;
        loopback.ai_flags = AI_NUMERICHOST;
        return system("127.0.0.1", service, &loopback, found);
    }
    return system(node, service, hints, found);
}

namespace {

// A listening socket on the loopback address, standing in for the
// scheduler: it notes every connection made to it.
class Listener {
public:
    Listener()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        port_ = ntohs(address.sin_port);
    }
    ~Listener()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int port() const { return port_; } // 0: not listening
    // The connections made so far (each taken and closed).
    int connections()
    {
        for (int fd; (fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
            ::close(fd);
            ++connections_;
        }
        return connections_;
    }

private:
    int fd_ = -1;
    int port_ = 0;
    int connections_ = 0;
};

// The question's thread is held up when the bound answers: before it starts,
// or in the lookup, which then finds nothing or finds the scheduler. Let go
// afterwards, it ends without looking the name up again or connecting.
TEST(PrintQueueQuestion, AQuestionCutShortAsksNothingMore)
{
    enum class HeldUp { BeforeItStarts, InALookupThatFindsNothing, InALookupThatFindsTheScheduler };
    const struct {
        const char* name;
        HeldUp held;
        int lookups; // made by the question
    } cases[] = {
        {"before it starts", HeldUp::BeforeItStarts, 0},
        {"in a lookup that finds nothing", HeldUp::InALookupThatFindsNothing, 1},
        {"in a lookup that finds the scheduler", HeldUp::InALookupThatFindsTheScheduler, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeldLookups lookups;
        Listener scheduler;
        ASSERT_NE(scheduler.port(), 0);
        kvtest::SchedulerAt slow(QString("%1:%2").arg(SlowHost).arg(scheduler.port()));
        AnswerPoint at;
        std::optional<PrintQueueList> answer;
        // Held by whatever may still answer: the question's thread and its bound.
        auto asker = std::make_shared<int>(0);
        // Holds the question's thread before it starts, until let go.
        auto started = std::make_shared<std::atomic_bool>(c.held != HeldUp::BeforeItStarts);
        AskPrintQueues(
            at, 500, [&answer, asker](const PrintQueueList& list) { answer = list; },
            [started] {
                while (!started->load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            });
        ASSERT_TRUE(kvtest::WaitUntil([&] { return answer.has_value() && lookups.count() == c.lookups; }));
        EXPECT_EQ(answer->outcome, PrintQueueList::Outcome::Silent);
        EXPECT_EQ(answer->error, PrintSystemSilentText);
        // From now on a lookup of the scheduler finds it at once.
        lookups.letGo(c.held != HeldUp::InALookupThatFindsNothing);
        started->store(true);
        ASSERT_TRUE(kvtest::WaitUntil([&] { return asker.use_count() == 1; })) << "the question's thread ended";
        EXPECT_EQ(lookups.count(), c.lookups) << "looked up for a reason nobody reads";
        EXPECT_EQ(scheduler.connections(), 0) << "connected to the scheduler";
    }
}

// The program ends, by File > Exit or by SIGTERM, after the bound answered
// the Print window's question still held up in the lookup: as soon as with
// no question at all, and well before the few seconds the end gives work
// still running. Work it still holds (as a hand-over taking its job back) is
// waited for all the same. The program runs in this test program started
// again, on a fake serial port, and says ENDING as it begins to end.
TEST(PrintQueueQuestion, TheEndDoesNotWaitForAQuestionCutShort)
{
    if (const QString child = qEnvironmentVariable("KELVARA_QUESTION_END_CHILD"); !child.isEmpty()) {
        EndingSignals ending;
        HeldLookups lookups;
        std::optional<kvtest::SchedulerAt> slow;
        {
            kvtest::FakeProgram fake;
            fake.pointAtFakeSerial();
            Application app(fake.parts({"/dev/ttyS0"}));
            QObject::connect(&ending, &EndingSignals::received, &app, [&app] { app.endInOrder(); });
            ASSERT_TRUE(kvtest::StartProgram(app));
            if (child.contains("question")) {
                // The Print window, cancelled once the bound has answered.
                slow.emplace(SlowHost);
                QTimer cancel;
                QObject::connect(&cancel, &QTimer::timeout, [&] {
                    auto* d = qobject_cast<PrintFrm*>(QApplication::activeModalWidget());
                    if (d && d->lblPrinter->text() == "PDF" && lookups.count() == 1)
                        QTest::mouseClick(d->butCancel, Qt::LeftButton);
                });
                cancel.start(10);
                app.showWindow(WindowName::PrintFrm);
                ASSERT_EQ(lookups.count(), 1);
                // Held work, which ends only once the end has begun.
                ASSERT_TRUE(RunDetached([] {
                    while (!DetachedWorkEnding())
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    std::printf("\nHELD WORK ENDED\n");
                    std::fflush(stdout);
                }));
            }
            std::printf("\nENDING\n");
            std::fflush(stdout);
            if (child.contains("signal"))
                ASSERT_TRUE(kvtest::WaitUntil([&] { return ending.receivedSignal() != 0; }));
            else
                app.mainWindow()->close(); // File > Exit
        }
        ending.endAsReceived();
        return; // the rest of the end runs as the process exits
    }
    const struct {
        const char* name;
        const char* child;
        int signalNumber; // 0: Exit
    } cases[] = {
        {"Exit, no question", "exit", 0},
        {"Exit, a question held up in the lookup", "exit question", 0},
        {"SIGTERM, no question", "signal", SIGTERM},
        {"SIGTERM, a question held up in the lookup", "signal question", SIGTERM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kvtest::ProgramOptions options;
        options.environment = QProcessEnvironment::systemEnvironment();
        options.environment->insert("KELVARA_QUESTION_END_CHILD", c.child);
        options.mergeOutput = true;
        kvtest::OutsideProgram program(QCoreApplication::applicationFilePath(),
                                       {"--gtest_filter=PrintQueueQuestion.TheEndDoesNotWaitForAQuestionCutShort"},
                                       options);
        ASSERT_TRUE(program.start()) << program.problem();
        ASSERT_TRUE(program.waitForOutput("\nENDING\n")) << program.problem();
        QElapsedTimer took;
        took.start();
        if (c.signalNumber)
            ::kill(pid_t(program.process().processId()), c.signalNumber);
        const kvtest::ProgramRun& run = program.finish();
        const qint64 ms = took.elapsed();
        std::cout << c.name << ": the program ended " << ms << " ms after it began to\n";
        if (c.signalNumber) {
            EXPECT_TRUE(run.finished && !run.exitedNormally) << run.output.toStdString();
            EXPECT_EQ(program.process().exitCode(), c.signalNumber) << "ended by the signal";
        } else {
            EXPECT_TRUE(run.ok()) << run.problem() << run.output.toStdString();
        }
        EXPECT_LT(ms, EndOfProgramWaitMs);
        EXPECT_EQ(run.output.contains("\nHELD WORK ENDED\n"), QByteArray(c.child).contains("question"))
            << run.output.toStdString();
    }
}

} // namespace
