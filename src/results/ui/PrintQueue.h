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
// it. Cancel is seen within about a second even while the scheduler keeps
// quiet; a job already made is then cancelled at the queue.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class QPrinter;

namespace kv {

// What the queue is told of the job: the options Qt's own printer would send
// with the same settings (paper, copies, collation, sides, orientation and
// the printer dialog's own options).
struct PrintQueueJob {
    QByteArray queue; // the queue's name, without an instance
    QByteArray title;
    QList<QPair<QByteArray, QByteArray>> options;
};
PrintQueueJob PrintQueueJobFor(const QPrinter& printer);

struct PrintQueueResult {
    bool sent = false;
    int jobId = 0;
    QString error; // why not, when not sent
};

// A cancel the sending thread sees, set from any thread.
class PrintQueueCancel {
public:
    void set();
    bool isSet() const { return flag_.load(); }
    // The word the scheduler's connect looks at between its short waits.
    int* connectWord() { return &word_; }

private:
    std::atomic_bool flag_{false};
    alignas(std::atomic_ref<int>::required_alignment) int word_ = 0;
};

// Sends the PDF read from the descriptor to the queue; blocks until the
// scheduler has answered or the cancel is set (a job already made is then
// cancelled at the queue). The descriptor is read from its start and left
// open.
PrintQueueResult SendToPrintQueue(const PrintQueueJob& job, int fd, PrintQueueCancel& cancel);

// One hand-over on its own thread.
class PrintQueueSubmission {
public:
    // Starts sending; takes the descriptor and closes it when done. ended is
    // called on this thread, once, unless cancel() came first.
    PrintQueueSubmission(const PrintQueueJob& job, int fd, std::function<void(const PrintQueueResult&)> ended);
    // Cancels what is still going on and waits for the thread (about a
    // second at most while the scheduler keeps quiet).
    ~PrintQueueSubmission();
    void cancel();

private:
    std::shared_ptr<PrintQueueCancel> cancel_;
    QObject context_; // where the end is told; gone with this object
    std::thread thread_;
};

} // namespace kv
