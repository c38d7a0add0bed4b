#pragma once
// Talking to the print system (the CUPS scheduler) without ever holding up
// the event loop. A scheduler that stops answering still takes connections,
// and libcups then waits minutes for every call. So the program asks it
// from threads of their own, over connections whose waits end when the
// scheduler kept quiet too long, and the answers come back to the thread
// that asked.
//
// Qt's printer classes (QPrinter, QPrinterInfo, QPrintDialog) ask libcups
// themselves, on the thread that uses them, and wait on the scheduler as
// long as libcups does. The program uses none of them to talk to the print
// system: its only printer of Qt's is a PDF printer made where libcups finds
// no scheduler (NewPdfPrinter).

#include "core/DetachedWork.h"
#include "results/ui/PrintPaper.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

class QPrinter;
typedef struct _http_s http_t;

namespace kv {

// A stop for waits on the scheduler, set from any thread.
class SchedulerCancel {
public:
    void set();
    bool isSet() const { return flag_.load(); }
    // The word the scheduler's connect looks at between its short waits.
    int* connectWord() { return &word_; }
    // The socket of the connection in use (-1: none): set() shuts it down, so
    // a read or write on it ends at once however the scheduler trickles.
    void watchSocket(int fd);

private:
    std::atomic_bool flag_{false};
    alignas(std::atomic_ref<int>::required_alignment) int word_ = 0;
    std::mutex socketLock_;
    int socket_ = -1;
};

// The waits of one connection to the scheduler: they end when cancelled, when
// the program ends, or when the scheduler kept quiet for longer than the
// limit since the last progress (the last byte sent or heard).
class SchedulerWait {
public:
    explicit SchedulerWait(int limitMs, const SchedulerCancel* cancel = nullptr);
    void watch(http_t* http);
    void progress();
    bool timedOut() const { return timedOut_; }

private:
    static int keepWaiting(http_t*, void* self);

    std::chrono::milliseconds limit_;
    const SchedulerCancel* cancel_;
    std::chrono::steady_clock::time_point since_;
    bool timedOut_ = false;
};

// A connection to the scheduler, or null with why (the system's reason, as
// "The printing system cannot be reached (Connection refused)."). Cancelled
// (the word set) while the scheduler's host was looked up: null, without why.
http_t* ConnectToScheduler(int ms, int* cancelWord, QString* why);

inline const QString PrintSystemSilentText = QStringLiteral("The printing system did not answer.");

// What the print system told of its queues.
struct PrintQueueList {
    enum class Outcome {
        Answered,
        Unreachable, // no scheduler, or it refused the question
        Silent,      // it took the question and kept quiet
    };
    Outcome outcome = Outcome::Silent;
    QStringList names;
    QString defaultName; // the user's or else the system's default queue, if it is listed
    QHash<QString, QString> locations;
    // Each queue's default paper (its IPP media name, as "na_letter_8.5x11in")
    // and sides ("one-sided", "two-sided-long-edge"...), where it told them.
    QHash<QString, QString> papers;
    QHash<QString, QString> sides;
    // The system's own paper, as far as it was read by the time the answer
    // came (a question, see AskPrintQueues).
    SystemPaperSettings systemPaper;
    QString error;
    bool answered() const { return outcome == Outcome::Answered; }
    // Whether the queue prints on both sides unless told otherwise.
    bool twoSidedByDefault(const QString& queue) const
    {
        return sides.value(queue).startsWith(QStringLiteral("two-sided"));
    }
};

// Asks on the calling thread. The connection and the answer each end at
// limitMs from the start when the scheduler keeps quiet, and at once when
// the cancel is set (a connection in use is then cut); a name lookup of the
// scheduler's host is waited for whole.
PrintQueueList ListPrintQueues(int limitMs, SchedulerCancel* cancel = nullptr);
// Asks on a thread of its own, and reads the system's paper on another;
// the answer comes once both are done, and at the latest at the point
// within limitMs, whatever the scheduler or the paper's file system does:
// when the question has not ended by then, the answer is that the print
// system did not answer, and the question is cut short: its thread ends on
// its own, asking nothing more; the paper is what was read by then. The end
// of the program waits for neither once the bound has answered. `stall`,
// when set, runs on the question's thread before it connects.
void AskPrintQueues(AnswerPoint& at, int limitMs, std::function<void(const PrintQueueList&)> answer,
                    std::function<void()> stall = {});
// How long a question about the queues may take.
constexpr int PrintQueueAskMs = 3000;

// Qt's printer, writing PDF: a holder of the document's settings that
// never reaches the print system. (Qt looks for the system's default
// printer as it makes one; libcups on the calling thread finds no scheduler
// meanwhile, so the answer "none" comes at once.)
std::unique_ptr<QPrinter> NewPdfPrinter();

} // namespace kv
