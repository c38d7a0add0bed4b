#pragma once
// Handing a finished PDF document to a printer's CUPS queue. Qt's own printer
// hands its file to CUPS at the end of the document and drops the answer, so
// a queue that refuses the job, a stopped scheduler or a lost connection loses
// the report without a word. Here the job is created, sent and closed through
// libcups step by step, every answer is checked, and a refusal comes back with
// the scheduler's own reason.
//
// The hand-over runs on a thread of its own, so a slow or distant scheduler
// never holds up the event loop; its end is told on the thread that started
// it. A scheduler that keeps quiet for longer than the answer limit after
// the last byte sent is reported as not answering. A Cancel returns at once:
// the sender then takes back a job already made and ends on its own.

#include "results/ui/PrintSystem.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>

class QPrinter;

namespace kv {

// What the queue is told of the job: its name (the document's title) and
// the options Qt's own printer would send with the same settings (paper,
// copies, collation, sides, orientation). The paper is named `media`, or
// else by the standard name of the page the document is laid out on.
// Two-sided is the queue's own kind of two-sided (`queueSides`, its default
// sides) when it has one.
struct PrintQueueJob {
    QByteArray queue; // the queue's name, without an instance
    QByteArray title;
    QList<QPair<QByteArray, QByteArray>> options;
    // How long the scheduler may keep quiet before it counts as not answering.
    int answerLimitMs = 60000;
};
PrintQueueJob PrintQueueJobFor(const QPrinter& printer, bool twoSided, const QByteArray& media = {},
                               const QByteArray& queueSides = {});

struct PrintQueueResult {
    bool sent = false;
    int jobId = 0;
    QString error; // why not, when not sent
};

// Sends the PDF read from the descriptor to the queue; blocks until the
// scheduler has answered, kept quiet too long or the cancel is set (a job
// already made is then cancelled at the queue). The descriptor is read from
// its start and left open.
PrintQueueResult SendToPrintQueue(const PrintQueueJob& job, int fd, SchedulerCancel& cancel);

// One hand-over on its own thread.
class PrintQueueSubmission {
public:
    // Starts sending; takes the descriptor, which the sender closes when it
    // ends. ended is called on this thread, once, unless cancel() came first
    // or this object went.
    PrintQueueSubmission(const PrintQueueJob& job, int fd, std::function<void(const PrintQueueResult&)> ended);
    PrintQueueSubmission(const PrintQueueSubmission&) = delete;
    PrintQueueSubmission& operator=(const PrintQueueSubmission&) = delete;
    // Cancels what is still going on and returns at once.
    ~PrintQueueSubmission();
    void cancel();

private:
    std::shared_ptr<SchedulerCancel> cancel_;
    AnswerPoint answers_; // where the end is told
};

} // namespace kv
