#include "results/ui/PrintQueue.h"

#include "results/ui/PrintPaper.h"

#include <QPrinter>

#include <cerrno>
#include <cups/cups.h>
#include <unistd.h>

namespace kv {

namespace {

constexpr int ConnectMs = 30000;
// Taking back a job waits only briefly for the scheduler, so a sender whose
// job was cancelled ends soon even while the scheduler keeps quiet.
constexpr int CancelConnectMs = 1000;
constexpr double CancelWaitSeconds = 1.0;
constexpr qsizetype ChunkBytes = 64 * 1024;

QString lastError(const char* fallback)
{
    const char* why = cupsLastErrorString();
    return QString::fromUtf8(why && *why ? why : fallback);
}

// Takes back a job that was made but is not to be printed, over a connection
// of its own (the one it was sent on may be in the middle of a request).
void cancelJob(const PrintQueueJob& job, int id)
{
    int never = 0;
    http_t* http = ConnectToScheduler(CancelConnectMs, &never, nullptr);
    if (!http)
        return;
    httpSetTimeout(http, CancelWaitSeconds, nullptr, nullptr);
    cupsCancelJob2(http, job.queue.constData(), id, 0);
    httpClose(http);
}

// Makes the job at the queue; its number, or 0. (libcups's own job maker
// first looks the queue up over connections of its own, which a Cancel
// cannot reach; this asks on the given one only.)
int createJob(http_t* http, const PrintQueueJob& job, int optionCount, cups_option_t* options)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     job.queue.constData());
    ipp_t* request = ippNewRequest(IPP_OP_CREATE_JOB);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    if (!job.title.isEmpty())
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, job.title.constData());
    cupsEncodeOptions2(request, optionCount, options, IPP_TAG_OPERATION);
    cupsEncodeOptions2(request, optionCount, options, IPP_TAG_JOB);
    const QByteArray resource = "/printers/" + job.queue;
    ipp_t* response = cupsDoRequest(http, request, resource.constData()); // takes the request
    ipp_attribute_t* id = response ? ippFindAttribute(response, "job-id", IPP_TAG_INTEGER) : nullptr;
    const int number = id && cupsLastError() <= IPP_STATUS_OK_CONFLICTING ? ippGetInteger(id, 0) : 0;
    ippDelete(response);
    return number;
}

} // namespace

PrintQueueJob PrintQueueJobFor(const QPrinter& printer, bool twoSided, const QByteArray& media,
                               const QByteArray& queueSides)
{
    PrintQueueJob job;
    // An instance ("queue/instance") only names a set of saved options.
    job.queue = printer.printerName().section(QLatin1Char('/'), 0, 0).toLocal8Bit();
    job.title = printer.docName().toUtf8();
    auto add = [&job](const QByteArray& name, const QByteArray& value) { job.options.append({name, value}); };
    const QPageLayout layout = printer.pageLayout();
    add("media", media.isEmpty() ? MediaNameOf(layout.pageSize()) : media);
    if (printer.copyCount() > 1) {
        add("copies", QByteArray::number(printer.copyCount()));
        if (printer.collateCopies())
            add("Collate", "True");
    }
    // Two-sided is the queue's own kind of two-sided, as it came; on a queue
    // without one it turns the sheet over on its long edge when it is upright.
    const bool portrait = layout.orientation() == QPageLayout::Portrait;
    const bool ownKind = queueSides == "two-sided-long-edge" || queueSides == "two-sided-short-edge";
    add("sides", !twoSided ? QByteArray("one-sided")
                 : ownKind ? queueSides
                 : portrait ? QByteArray("two-sided-long-edge")
                            : QByteArray("two-sided-short-edge"));
    if (!portrait)
        add("landscape", "");
    return job;
}

PrintQueueResult SendToPrintQueue(const PrintQueueJob& job, int fd, SchedulerCancel& cancel)
{
    PrintQueueResult result;
    http_t* http = ConnectToScheduler(ConnectMs, cancel.connectWord(), &result.error);
    if (!http)
        return result;
    SchedulerWait wait(job.answerLimitMs, &cancel);
    wait.watch(http);
    // Why a step failed: the scheduler's own reason, or its silence.
    auto failure = [&wait] {
        return wait.timedOut() ? PrintSystemSilentText : lastError("The printer did not accept the job.");
    };

    const char* queue = job.queue.constData();
    QList<cups_option_t> options;
    options.reserve(job.options.size());
    for (const auto& o : job.options)
        options.append(cups_option_t{const_cast<char*>(o.first.constData()), const_cast<char*>(o.second.constData())});
    cups_option_t* first = options.isEmpty() ? nullptr : options.data();

    const int id = createJob(http, job, int(options.size()), first);
    if (id <= 0) {
        result.error = failure();
        httpClose(http);
        return result;
    }
    const char* document = job.title.isEmpty() ? nullptr : job.title.constData();
    wait.progress();
    bool ok = cupsStartDocument(http, queue, id, document, CUPS_FORMAT_PDF, 1) == HTTP_STATUS_CONTINUE;
    QByteArray chunk(ChunkBytes, Qt::Uninitialized);
    off_t at = 0;
    while (ok && !cancel.isSet()) {
        const ssize_t n = ::pread(fd, chunk.data(), size_t(chunk.size()), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result.error = qt_error_string(errno);
            ok = false;
            break;
        }
        if (n == 0)
            break;
        at += n;
        wait.progress();
        ok = cupsWriteRequestData(http, chunk.constData(), size_t(n)) == HTTP_STATUS_CONTINUE;
    }
    // The whole document is sent: the scheduler's answer is waited for only
    // so long.
    wait.progress();
    if (ok && !cancel.isSet())
        ok = cupsFinishDocument(http, queue) <= IPP_STATUS_OK_CONFLICTING;
    // libcups may leave an earlier answer's status in place when its wait
    // was cut short.
    ok = ok && !wait.timedOut();
    if (!ok && result.error.isEmpty())
        result.error = failure();
    httpClose(http);
    if (!ok || cancel.isSet()) {
        cancelJob(job, id);
        return result;
    }
    result.sent = true;
    result.jobId = id;
    return result;
}

PrintQueueSubmission::PrintQueueSubmission(const PrintQueueJob& job, int fd,
                                           std::function<void(const PrintQueueResult&)> ended)
    : cancel_(std::make_shared<SchedulerCancel>())
{
    auto deliver = answers_.deliverer();
    std::shared_ptr<SchedulerCancel> cancel = cancel_;
    // The sender owns what it uses, so it can finish after this object went.
    const bool started = RunDetached([job, fd, cancel, deliver, ended] {
        const PrintQueueResult result = SendToPrintQueue(job, fd, *cancel);
        ::close(fd);
        if (!cancel->isSet())
            deliver([ended, result] { ended(result); });
    });
    if (!started) {
        ::close(fd);
        PrintQueueResult none;
        none.error = qt_error_string(EAGAIN);
        deliver([ended, none] { ended(none); });
    }
}

PrintQueueSubmission::~PrintQueueSubmission() { cancel(); }

void PrintQueueSubmission::cancel() { cancel_->set(); }

} // namespace kv
