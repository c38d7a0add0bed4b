#include "results/ui/PrintQueue.h"

#include <QPrintEngine>
#include <QPrinter>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <cups/cups.h>
#include <unistd.h>

namespace kv {

namespace {

// The printer dialog keeps the CUPS options it offers (pages per sheet, page
// ranges, banners, hold...) as name, value pairs in this property of Qt's
// printer engine.
constexpr auto CupsOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00);

constexpr double QuietCheckSeconds = 0.25; // how often a quiet scheduler is asked whether to wait on
constexpr int ConnectMs = 30000;
// Taking back a job waits only briefly for the scheduler, so a Cancel is
// never held up long by one that does not answer.
constexpr int CancelConnectMs = 1000;
constexpr double CancelWaitSeconds = 1.0;
constexpr qsizetype ChunkBytes = 64 * 1024;

// No password is ever asked for on the terminal the program was started from;
// a queue that wants one refuses the job with its reason.
const char* noPassword(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

int keepWaiting(http_t*, void* cancel) { return static_cast<const PrintQueueCancel*>(cancel)->isSet() ? 0 : 1; }

QString lastError(const char* fallback)
{
    const char* why = cupsLastErrorString();
    return QString::fromUtf8(why && *why ? why : fallback);
}

http_t* connectToScheduler(int* cancel, int ms)
{
    return httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, ms, cancel);
}

// Takes back a job that was made but is not to be printed, over a connection
// of its own (the one it was sent on may be in the middle of a request).
void cancelJob(const PrintQueueJob& job, int id)
{
    int never = 0;
    http_t* http = connectToScheduler(&never, CancelConnectMs);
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

PrintQueueJob PrintQueueJobFor(const QPrinter& printer)
{
    PrintQueueJob job;
    // An instance ("queue/instance") only names a set of saved options.
    job.queue = printer.printerName().section(QLatin1Char('/'), 0, 0).toLocal8Bit();
    job.title = printer.docName().toUtf8();
    auto add = [&job](const QByteArray& name, const QByteArray& value) { job.options.append({name, value}); };
    const QPageLayout layout = printer.pageLayout();
    add("media", layout.pageSize().key().toLocal8Bit());
    if (printer.copyCount() > 1) {
        add("copies", QByteArray::number(printer.copyCount()));
        if (printer.collateCopies())
            add("Collate", "True");
    }
    const bool portrait = layout.orientation() == QPageLayout::Portrait;
    switch (printer.duplex()) {
    case QPrinter::DuplexNone: add("sides", "one-sided"); break;
    case QPrinter::DuplexAuto:
        add("sides", portrait ? "two-sided-long-edge" : "two-sided-short-edge");
        break;
    case QPrinter::DuplexLongSide: add("sides", "two-sided-long-edge"); break;
    case QPrinter::DuplexShortSide: add("sides", "two-sided-short-edge"); break;
    }
    if (!portrait)
        add("landscape", "");
    const QStringList more = const_cast<QPrinter&>(printer).printEngine()->property(CupsOptionsKey).toStringList();
    for (qsizetype i = 0; i + 1 < more.size(); i += 2)
        add(more[i].toLocal8Bit(), more[i + 1].toLocal8Bit());
    return job;
}

void PrintQueueCancel::set()
{
    flag_.store(true);
    std::atomic_ref<int>(word_).store(1);
}

PrintQueueResult SendToPrintQueue(const PrintQueueJob& job, int fd, PrintQueueCancel& cancel)
{
    PrintQueueResult result;
    cupsSetPasswordCB2(noPassword, nullptr); // for this thread
    http_t* http = connectToScheduler(cancel.connectWord(), ConnectMs);
    if (!http) {
        const int err = errno;
        result.error = QStringLiteral("The printing system cannot be reached") +
                       (err ? QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(err)) + QStringLiteral(").")
                            : QStringLiteral("."));
        return result;
    }
    httpSetTimeout(http, QuietCheckSeconds, keepWaiting, &cancel);

    const char* queue = job.queue.constData();
    QList<cups_option_t> options;
    options.reserve(job.options.size());
    for (const auto& o : job.options)
        options.append(cups_option_t{const_cast<char*>(o.first.constData()), const_cast<char*>(o.second.constData())});
    cups_option_t* first = options.isEmpty() ? nullptr : options.data();

    const int id = createJob(http, job, int(options.size()), first);
    if (id <= 0) {
        result.error = lastError("The printer did not accept the job.");
        httpClose(http);
        return result;
    }
    const char* document = job.title.isEmpty() ? nullptr : job.title.constData();
    bool ok = cupsStartDocument(http, queue, id, document, CUPS_FORMAT_PDF, 1) == HTTP_STATUS_CONTINUE;
    QByteArray chunk(ChunkBytes, Qt::Uninitialized);
    off_t at = 0;
    while (ok && !cancel.isSet()) {
        const ssize_t n = ::pread(fd, chunk.data(), size_t(chunk.size()), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result.error = QString::fromUtf8(std::strerror(errno));
            ok = false;
            break;
        }
        if (n == 0)
            break;
        at += n;
        ok = cupsWriteRequestData(http, chunk.constData(), size_t(n)) == HTTP_STATUS_CONTINUE;
    }
    if (ok && !cancel.isSet())
        ok = cupsFinishDocument(http, queue) <= IPP_STATUS_OK_CONFLICTING;
    if (!ok && result.error.isEmpty())
        result.error = lastError("The printer did not accept the job.");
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
    : cancel_(std::make_shared<PrintQueueCancel>())
{
    QObject* context = &context_;
    std::shared_ptr<PrintQueueCancel> cancel = cancel_;
    thread_ = std::thread([job, fd, cancel, context, ended = std::move(ended)] {
        const PrintQueueResult result = SendToPrintQueue(job, fd, *cancel);
        ::close(fd);
        if (cancel->isSet())
            return;
        // The object lives until this thread is joined, so the call is
        // delivered or dropped with it.
        QMetaObject::invokeMethod(context, [ended, result] { ended(result); }, Qt::QueuedConnection);
    });
}

PrintQueueSubmission::~PrintQueueSubmission()
{
    cancel();
    if (thread_.joinable())
        thread_.join();
}

void PrintQueueSubmission::cancel() { cancel_->set(); }

} // namespace kv
