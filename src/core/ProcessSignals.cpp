#include "core/ProcessSignals.h"

#include "core/DetachedWork.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace kv {

namespace {
constexpr int EndSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe's ends: the handler writes, the event loop reads.
int pipeRead = -1;
int pipeWrite = -1;

// Only async-signal-safe calls; errno is kept for the code interrupted.
extern "C" void onEndSignal(int signalNumber)
{
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    if (pipeWrite >= 0)
        (void)::write(pipeWrite, &number, 1);
    errno = saved;
}

void setAction(int signalNumber, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signalNumber, &action, nullptr);
}
} // namespace

void IgnoreFileSizeSignal()
{
    setAction(SIGXFSZ, SIG_IGN);
}

EndingSignals::EndingSignals(QObject* parent) : QObject(parent)
{
    int ends[2];
    if (pipeWrite >= 0 || ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    pipeRead = ends[0];
    pipeWrite = ends[1];
    notifier_ = new QSocketNotifier(pipeRead, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { readPipe(); });
    for (int s : EndSignals) {
        // Ignored by whoever started the program (nohup for SIGHUP, a shell
        // starting it in the background for SIGINT): it stays ignored.
        struct sigaction inherited {};
        if (::sigaction(s, nullptr, &inherited) == 0 && !(inherited.sa_flags & SA_SIGINFO)
            && inherited.sa_handler == SIG_IGN)
            continue;
        setAction(s, onEndSignal);
        taken_ << s;
    }
}

EndingSignals::~EndingSignals()
{
    if (!notifier_)
        return;
    for (int s : taken_)
        setAction(s, SIG_DFL);
    delete notifier_;
    ::close(pipeRead);
    ::close(pipeWrite);
    pipeRead = pipeWrite = -1;
}

void EndingSignals::readPipe()
{
    unsigned char number = 0;
    while (::read(pipeRead, &number, 1) == 1) {
        // The program is ending already: another one changes nothing.
        if (received_ != 0)
            continue;
        received_ = number;
        emit received(received_);
    }
}

void EndingSignals::endAsReceived()
{
    if (received_ == 0)
        return;
    // As at a normal exit: work still running on threads of its own (a file
    // being put in place, a job being taken back) gets its few seconds.
    EndDetachedWork();
    setAction(received_, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, received_);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(received_);
    ::_exit(128 + received_);
}

} // namespace kv
