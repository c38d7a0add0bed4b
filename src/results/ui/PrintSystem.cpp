#include "results/ui/PrintSystem.h"

#include <QByteArray>
#include <QMetaObject>
#include <QObject>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <cups/cups.h>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace kv {

namespace {

constexpr auto EndOfProgramWait = std::chrono::seconds(3);
constexpr double QuietCheckSeconds = 0.25; // how often a quiet scheduler is asked whether to wait on
constexpr int ProbeMs = 1000;
// Not a socket: a connect to it is refused at once.
constexpr const char* NoScheduler = "/dev/null";

// The work running on detached threads. Never freed: a thread may still end
// after every static object is gone.
struct Detached {
    std::mutex m;
    std::condition_variable done;
    int running = 0;
    std::atomic_bool ending{false};
};
Detached& detached()
{
    static Detached* d = new Detached;
    return *d;
}

// At the end of the program: the waits on the scheduler end, and the work
// still running gets a moment to finish (taking back a cancelled job).
struct EndOfProgram {
    EndOfProgram() = default;
    EndOfProgram(const EndOfProgram&) = delete;
    EndOfProgram& operator=(const EndOfProgram&) = delete;
    ~EndOfProgram()
    {
        Detached& d = detached();
        d.ending = true;
        std::unique_lock lock(d.m);
        d.done.wait_for(lock, EndOfProgramWait, [&d] { return d.running == 0; });
    }
};

// No password is ever asked for on the terminal the program was started from;
// a queue that wants one refuses the job with its reason.
const char* noPassword(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

// Why the scheduler cannot be reached. libcups keeps only "Host is down"
// once its connect failed, so the reason is read from a connect of our own,
// right after.
QString connectFailure(const QByteArray& server, int port, int cupsError)
{
    int error = 0;
    if (cupsError != ETIMEDOUT) {
        http_addrlist_t* list = httpAddrGetList(server.constData(), AF_UNSPEC, QByteArray::number(port).constData());
        if (!list)
            return QString::fromUtf8(cupsLastErrorString());
        for (http_addrlist_t* a = list; a; a = a->next) {
            const int fd = ::socket(a->addr.addr.sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            int e = fd < 0 ? errno : 0;
            if (fd >= 0 && ::connect(fd, &a->addr.addr, socklen_t(httpAddrLength(&a->addr))) != 0) {
                e = errno;
                if (e == EINPROGRESS) {
                    pollfd p{fd, POLLOUT, 0};
                    const int n = ::poll(&p, 1, ProbeMs);
                    socklen_t size = sizeof e;
                    if (n != 1 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &e, &size) != 0)
                        e = n == 0 ? ETIMEDOUT : errno;
                }
            }
            if (fd >= 0)
                ::close(fd);
            if (e == 0) { // there after all
                error = 0;
                break;
            }
            if (error == 0)
                error = e;
        }
        httpAddrFreeList(list);
    }
    if (error == 0)
        error = cupsError;
    return error ? qt_error_string(error) : QString();
}

} // namespace

struct AnswerPoint::Shared {
    std::mutex m;
    QObject* target = nullptr;
};

AnswerPoint::AnswerPoint() : shared_(std::make_shared<Shared>()), target_(std::make_unique<QObject>())
{
    shared_->target = target_.get();
}

AnswerPoint::~AnswerPoint()
{
    std::lock_guard lock(shared_->m);
    shared_->target = nullptr;
    // target_ goes after this, and the calls posted to it with it
}

std::function<void(std::function<void()>)> AnswerPoint::deliverer() const
{
    return [shared = shared_](std::function<void()> call) {
        std::lock_guard lock(shared->m);
        if (shared->target)
            QMetaObject::invokeMethod(shared->target, std::move(call), Qt::QueuedConnection);
    };
}

bool RunDetached(std::function<void()> work)
{
    static EndOfProgram endOfProgram;
    Detached& d = detached();
    {
        std::lock_guard lock(d.m);
        ++d.running;
    }
    try {
        std::thread([&d, work = std::move(work)]() mutable {
            work();
            work = nullptr; // what it holds goes before the end is counted
            std::lock_guard lock(d.m);
            --d.running;
            d.done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        std::lock_guard lock(d.m);
        --d.running;
        return false;
    }
    return true;
}

void SchedulerCancel::set()
{
    flag_.store(true);
    std::atomic_ref<int>(word_).store(1);
}

SchedulerWait::SchedulerWait(int limitMs, const SchedulerCancel* cancel)
    : limit_(limitMs), cancel_(cancel), since_(std::chrono::steady_clock::now())
{
}

void SchedulerWait::watch(http_t* http) { httpSetTimeout(http, QuietCheckSeconds, keepWaiting, this); }

void SchedulerWait::progress() { since_ = std::chrono::steady_clock::now(); }

int SchedulerWait::keepWaiting(http_t*, void* self)
{
    auto* w = static_cast<SchedulerWait*>(self);
    if ((w->cancel_ && w->cancel_->isSet()) || detached().ending.load())
        return 0;
    if (std::chrono::steady_clock::now() - w->since_ >= w->limit_) {
        w->timedOut_ = true;
        return 0;
    }
    return 1;
}

http_t* ConnectToScheduler(int ms, int* cancelWord, QString* why)
{
    cupsSetPasswordCB2(noPassword, nullptr); // for this thread
    const QByteArray server = cupsServer();  // a copy: the thread's own buffer changes
    const int port = ippPort();
    // Made first and connected apart, so the connect's own error can be read.
    http_t* http = httpConnect2(server.constData(), port, nullptr, AF_UNSPEC, cupsEncryption(), 1, 0, nullptr);
    if (http && httpReconnect2(http, ms, cancelWord) == 0)
        return http;
    const int error = http ? httpError(http) : 0;
    httpClose(http);
    if (why) {
        const QString reason = connectFailure(server, port, error);
        *why = QStringLiteral("The printing system cannot be reached") +
               (reason.isEmpty() ? QStringLiteral(".") : QStringLiteral(" (") + reason + QStringLiteral(")."));
    }
    return nullptr;
}

PrintQueueList ListPrintQueues(int limitMs)
{
    PrintQueueList list;
    http_t* http = ConnectToScheduler(limitMs, nullptr, &list.error);
    if (!http) {
        list.outcome = PrintQueueList::Outcome::Unreachable;
        return list;
    }
    SchedulerWait wait(limitMs);
    wait.watch(http);
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    static const char* const wanted[] = {"printer-name", "printer-location"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, wanted);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ipp_t* response = cupsDoRequest(http, request, "/"); // takes the request
    const ipp_status_t status = cupsLastError();
    // A scheduler without queues answers "not found".
    if (wait.timedOut() || (status > IPP_STATUS_OK_CONFLICTING && status != IPP_STATUS_ERROR_NOT_FOUND)) {
        list.outcome = wait.timedOut() ? PrintQueueList::Outcome::Silent : PrintQueueList::Outcome::Unreachable;
        list.error = wait.timedOut() ? PrintSystemSilentText : QString::fromUtf8(cupsLastErrorString());
        ippDelete(response);
        httpClose(http);
        return list;
    }
    QString name, location;
    auto endOfQueue = [&] {
        if (!name.isEmpty() && !list.names.contains(name)) {
            list.names << name;
            list.locations.insert(name, location);
        }
        name.clear();
        location.clear();
    };
    for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
        const char* attribute = ippGetName(a);
        if (ippGetGroupTag(a) != IPP_TAG_PRINTER || !attribute) {
            endOfQueue();
            continue;
        }
        const char* value = ippGetString(a, 0, nullptr);
        if (!value)
            continue;
        if (std::strcmp(attribute, "printer-name") == 0)
            name = QString::fromUtf8(value);
        else if (std::strcmp(attribute, "printer-location") == 0)
            location = QString::fromUtf8(value);
    }
    endOfQueue();
    ippDelete(response);

    wait.progress();
    const char* defaultName = cupsGetDefault2(http); // the user's own choice first
    if (wait.timedOut()) {
        list.outcome = PrintQueueList::Outcome::Silent;
        list.error = PrintSystemSilentText;
    } else {
        list.outcome = PrintQueueList::Outcome::Answered;
        list.defaultName = defaultName ? QString::fromUtf8(defaultName) : QString();
    }
    httpClose(http);
    return list;
}

void AskPrintQueues(AnswerPoint& at, int limitMs, std::function<void(const PrintQueueList&)> answer)
{
    auto deliver = at.deliverer();
    const bool asked = RunDetached([limitMs, deliver, answer] {
        const PrintQueueList list = ListPrintQueues(limitMs);
        deliver([answer, list] { answer(list); });
    });
    if (!asked) {
        PrintQueueList none;
        none.outcome = PrintQueueList::Outcome::Unreachable;
        deliver([answer, none] { answer(none); });
    }
}

SchedulerReach::SchedulerReach(bool reachable) { cupsSetServer(reachable ? nullptr : NoScheduler); }

SchedulerReach::~SchedulerReach() { cupsSetServer(nullptr); }

} // namespace kv
