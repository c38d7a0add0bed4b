#include "results/ui/PrintSystem.h"

#include <QByteArray>
#include <QPrinter>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <cups/cups.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kv {

namespace {

constexpr double QuietCheckSeconds = 0.25; // how often a quiet scheduler is asked whether to wait on
// A question's own limits run this much past its bound, so the bound alone
// decides what the asker is told; they only end its thread.
constexpr int QuestionGraceMs = 1000;
constexpr int ProbeMs = 1000;
// Not a socket: a connect to it is refused at once.
constexpr const char* NoScheduler = "/dev/null";
using Clock = std::chrono::steady_clock;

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

// The user's own default queue (LPDEST, PRINTER, lpoptions), if one is set.
// libcups reads it before it would ask the scheduler for the system's; asked
// over a connection that goes nowhere, it asks no one.
QString userDefaultQueue()
{
    http_t* nowhere = httpConnect2(NoScheduler, 0, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, 0, nullptr);
    if (!nowhere)
        return QString();
    const char* name = cupsGetDefault2(nowhere);
    const QString queue = name ? QString::fromUtf8(name) : QString();
    httpClose(nowhere);
    return queue;
}

} // namespace

void SchedulerCancel::set()
{
    flag_.store(true);
    std::atomic_ref<int>(word_).store(1);
    std::lock_guard lock(socketLock_);
    if (socket_ >= 0)
        ::shutdown(socket_, SHUT_RDWR);
}

void SchedulerCancel::watchSocket(int fd)
{
    std::lock_guard lock(socketLock_);
    socket_ = fd;
    if (socket_ >= 0 && flag_.load())
        ::shutdown(socket_, SHUT_RDWR);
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
    if ((w->cancel_ && w->cancel_->isSet()) || DetachedWorkEnding())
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
    // Making it looks the scheduler's host up, which no cancel reaches.
    http_t* http = httpConnect2(server.constData(), port, nullptr, AF_UNSPEC, cupsEncryption(), 1, 0, nullptr);
    // Cut short meanwhile: nothing more is done, not even asking why.
    const auto cancelled = [cancelWord] { return cancelWord && std::atomic_ref<int>(*cancelWord).load() != 0; };
    if (http && !cancelled() && httpReconnect2(http, ms, cancelWord) == 0)
        return http;
    const int error = http ? httpError(http) : 0;
    httpClose(http);
    if (why && !cancelled()) {
        const QString reason = connectFailure(server, port, error);
        *why = QStringLiteral("The printing system cannot be reached") +
               (reason.isEmpty() ? QStringLiteral(".") : QStringLiteral(" (") + reason + QStringLiteral(")."));
    }
    return nullptr;
}

PrintQueueList ListPrintQueues(int limitMs, SchedulerCancel* cancel)
{
    PrintQueueList list;
    // One limit for the whole question: what the connection took is gone
    // from the answer's wait.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    int never = 0;
    http_t* http = ConnectToScheduler(limitMs, cancel ? cancel->connectWord() : &never, &list.error);
    if (!http) {
        list.outcome = PrintQueueList::Outcome::Unreachable;
        return list;
    }
    if (cancel)
        cancel->watchSocket(httpGetFd(http));
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    SchedulerWait wait(int(std::max<qint64>(0, left)), cancel);
    wait.watch(http);
    // One request: the system's default is the queue whose type says so.
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    static const char* const wanted[] = {"printer-name", "printer-location", "printer-type", "media-default",
                                         "sides-default"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(std::size(wanted)),
                  nullptr, wanted);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ipp_t* response = cupsDoRequest(http, request, "/"); // takes the request
    const ipp_status_t status = cupsLastError();
    const QString why = QString::fromUtf8(cupsLastErrorString());
    if (cancel)
        cancel->watchSocket(-1);
    httpClose(http);
    // Cut short or kept quiet: no answer. A scheduler without queues answers
    // "not found".
    const bool silent = wait.timedOut() || (cancel && cancel->isSet());
    if (silent || (status > IPP_STATUS_OK_CONFLICTING && status != IPP_STATUS_ERROR_NOT_FOUND)) {
        list.outcome = silent ? PrintQueueList::Outcome::Silent : PrintQueueList::Outcome::Unreachable;
        list.error = silent ? PrintSystemSilentText : why;
        ippDelete(response);
        return list;
    }
    QString name, location, paper, sides, systemDefault;
    bool isDefault = false;
    auto endOfQueue = [&] {
        if (!name.isEmpty() && !list.names.contains(name)) {
            list.names << name;
            list.locations.insert(name, location);
            if (!paper.isEmpty())
                list.papers.insert(name, paper);
            if (!sides.isEmpty())
                list.sides.insert(name, sides);
            if (isDefault && systemDefault.isEmpty())
                systemDefault = name;
        }
        name.clear();
        location.clear();
        paper.clear();
        sides.clear();
        isDefault = false;
    };
    for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
        const char* attribute = ippGetName(a);
        if (ippGetGroupTag(a) != IPP_TAG_PRINTER || !attribute) {
            endOfQueue();
            continue;
        }
        if (std::strcmp(attribute, "printer-type") == 0) {
            isDefault = (ippGetInteger(a, 0) & CUPS_PRINTER_DEFAULT) != 0;
            continue;
        }
        const char* value = ippGetString(a, 0, nullptr);
        if (!value)
            continue;
        if (std::strcmp(attribute, "printer-name") == 0)
            name = QString::fromUtf8(value);
        else if (std::strcmp(attribute, "printer-location") == 0)
            location = QString::fromUtf8(value);
        else if (std::strcmp(attribute, "media-default") == 0)
            paper = QString::fromUtf8(value);
        else if (std::strcmp(attribute, "sides-default") == 0)
            sides = QString::fromUtf8(value);
    }
    endOfQueue();
    ippDelete(response);

    list.outcome = PrintQueueList::Outcome::Answered;
    // The user's own choice first; an instance ("queue/instance") stands for
    // its queue.
    const QString own = userDefaultQueue().section(QLatin1Char('/'), 0, 0);
    list.defaultName = list.names.contains(own) ? own : systemDefault;
    return list;
}

void AskPrintQueues(AnswerPoint& at, int limitMs, std::function<void(const PrintQueueList&)> answer,
                    std::function<void()> stall)
{
    // The question's thread, the paper's and the clock race to answer: the
    // answer goes once both threads are done, or with what is in hand when
    // the clock comes first.
    struct Question {
        SchedulerCancel cancel;
        std::mutex lock;
        std::optional<PrintQueueList> queues;
        SystemPaperSettings paper;
        bool paperRead = false;
        bool told = false;
    };
    auto question = std::make_shared<Question>();
    auto queueHold = std::make_shared<DetachedHold>();
    auto paperHold = std::make_shared<DetachedHold>();
    auto deliver = at.deliverer();
    // `whole`: only once both are in.
    auto tell = [question, deliver, answer](bool whole) {
        PrintQueueList list;
        {
            std::lock_guard lock(question->lock);
            if (question->told || (whole && !(question->queues && question->paperRead)))
                return;
            question->told = true;
            if (question->queues)
                list = *question->queues;
            else
                list.error = PrintSystemSilentText;
            list.systemPaper = question->paper;
        }
        deliver([answer, list] { answer(list); });
    };
    auto setQueues = [question, tell](const PrintQueueList& list) {
        {
            std::lock_guard lock(question->lock);
            question->queues = list;
        }
        tell(true);
    };
    const bool asked = RunDetached(
        [limitMs, question, setQueues, stall] {
            if (stall)
                stall();
            // A question cut short asks nothing more.
            if (!question->cancel.isSet())
                setQueues(ListPrintQueues(limitMs + QuestionGraceMs, &question->cancel));
        },
        queueHold);
    if (!asked) {
        PrintQueueList none;
        none.outcome = PrintQueueList::Outcome::Unreachable;
        setQueues(none);
    }
    // The locale's paper first: the paper file counts only without it, and
    // is read only then.
    const bool reading = RunDetached(
        [question, tell] {
            const QPageSize locale = ReadLocalePaper();
            {
                std::lock_guard lock(question->lock);
                question->paper.locale = locale;
            }
            const QPageSize named = NamedPaperCounts(locale) ? ReadNamedPaper() : QPageSize();
            {
                std::lock_guard lock(question->lock);
                question->paper.named = named;
                question->paperRead = true;
            }
            tell(true);
        },
        paperHold);
    if (!reading) {
        {
            std::lock_guard lock(question->lock);
            question->paperRead = true;
        }
        tell(true);
    }
    // Runs on this thread even when the point went first, so the question
    // is cut short all the same.
    QTimer::singleShot(limitMs, Qt::PreciseTimer, [question, queueHold, paperHold, tell] {
        question->cancel.set();
        tell(false);
        // Answered: the end of the program does not wait for a thread still
        // held up where no cancel reaches (a name lookup, a read from a
        // share that stopped answering).
        queueHold->letGo();
        paperHold->letGo();
    });
}

std::unique_ptr<QPrinter> NewPdfPrinter()
{
    cupsSetServer(NoScheduler);
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    cupsSetServer(nullptr);
    return printer;
}

} // namespace kv
