#pragma once
// The signals the system may send the program.
//
// A file-size limit (RLIMIT_FSIZE) would end the program by SIGXFSZ at the
// first write past it; ignored, the write fails with EFBIG like a full disk,
// and the writer says so and keeps the old file.
//
// SIGTERM, SIGINT and SIGHUP (the session ending, Ctrl+C in a terminal, a
// closed terminal) are taken in order: the handler only writes the signal's
// number into a pipe, and the event loop, whichever one runs, reads it and
// tells `received`, once: more of them while the program ends change
// nothing. When the program has ended in order, endAsReceived() gives the
// work still running on threads of its own its few seconds (EndDetachedWork)
// and ends the process by the same signal, so the one who sent it sees it
// taken. A signal that was ignored when the program started (nohup, a job
// started in the background) stays ignored.
//
// One at a time in a process.

#include <QList>
#include <QObject>

class QSocketNotifier;

namespace kv {

// Ignores SIGXFSZ, for every thread of the process.
void IgnoreFileSizeSignal();

class EndingSignals : public QObject {
    Q_OBJECT
public:
    explicit EndingSignals(QObject* parent = nullptr);
    ~EndingSignals() override; // the signals' own actions are back
    EndingSignals(const EndingSignals&) = delete;
    EndingSignals& operator=(const EndingSignals&) = delete;

    // The signal received, 0 while none.
    int receivedSignal() const { return received_; }
    // With a signal received: ends the process by it (does not return).
    // Without: nothing.
    void endAsReceived();

signals:
    void received(int signalNumber);

private:
    void readPipe();

    QSocketNotifier* notifier_ = nullptr;
    QList<int> taken_; // the signals handled here
    int received_ = 0;
};

} // namespace kv
