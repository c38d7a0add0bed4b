#pragma once
// Task 34 of the link engine: the segmented download of the selected remote
// files into the download directory. Each file is asked for in segments
// ("fget"), each segment in blocks ("fupl") that the unit sends as
// hexadecimal text; the blocks are read strictly and gathered in a temporary
// file that replaces the target only when the whole file is in and the unit
// still gives the size it listed. The resends of a segment's "fget" and of all
// its blocks share one allowance of five; a resend waits until the line is
// quiet, so that a late answer to the first try is never taken for a block.
//
// The task posts its progress (DownloadCode: a block written, the next file) to the
// download window while that window is up, and tells its owner how the work
// ended through onEnded; it shows nothing itself.

#include "link/LinkEngine.h"
#include "core/MailboxCodes.h"
#include "core/WindowNames.h"
#include "core/Mailbox.h"
#include "link/TaskRequests.h"
#include "remotefiles/DownloadSink.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

namespace kv {

namespace DownloadText {
inline const QString Failed = "Remote File Download Failed.";
inline const QString NoResponse = "No response from Kelvara unit.\r\nRemote File Download Failed.";
inline const QString FgetRejected = "Old Kelvara firmware detected. \r\nRemote file download not supported.";
inline const QString FuplRejected = "Old Kelvara firmware detected. \r\nRemote file downloads not supported.";
inline const QString Unexpected = "Unexpected Kelvara Response.\r\nRemote File Download Failed.";
inline const QString LinkLost = "Kelvara link lost.\r\nRemote File Download Failed.";
}

enum class DownloadOutcome {
    Finished, // every file that could be fetched is in place (message names any that were not)
    Failed,   // the work stopped with the message
    Stopped,  // Cancel: ended quietly
};

// Where the task is in the current file.
struct TransferState {
    std::int64_t SegmentCount = 1;
    std::int64_t SegmentIndex = 0;
    std::int64_t SegmentOffset = 0;
    std::int64_t SegmentLength = 0;
    std::int64_t SegmentRequest = 0;
    std::int64_t BlockCount = 1;
    std::int64_t BlockIndex = 0;
    std::int64_t BlockOffset = 0;
    std::int64_t BlockLength = 0;
    std::int64_t BlockRequest = 0;
};

class FileDownloadTask {
public:
    FileDownloadTask(LinkEngine& engine, MailboxRegistry& mailboxes);
    ~FileDownloadTask();

    static inline const QString ProgressWindow = WindowName::FileDownloadForm;

    void install();
    // Resets the progress and queues task 34 for the selection of the remote
    // state into the directory (already resolved and existing).
    RequestResult start(const QString& directory);
    // The download window's Cancel, close box or unload: the task ends
    // quietly at its next event.
    void stop();
    // The link went: a download under way fails with the link-loss message.
    void linkLost();
    // From the start request to the end of the work.
    bool busy() const { return pending_ || active_; }

    // ---- progress, read by the download window
    bool DownloadRunning = false;
    bool DownloadProgressShown = false;
    std::int64_t FileBytesDone = 0;
    std::int64_t TotalBytesDone = 0;
    QString DownloadTargetDirectory;
    TransferState transfer;
    int FileRetryCount = 0;
    QByteArray LastFileCommand;

    // Makes the sink of each file (tests put a failing one here).
    std::function<std::unique_ptr<DownloadSink>()> makeSink;
    // How the work ended; runs after the engine moved on to its next task.
    std::function<void(DownloadOutcome, const QString& message)> onEnded;

private:
    enum class Wait { Segment, Block, Length, Quiet };
    void event(int flags);
    void segmentEvent(int flags);
    void blockEvent(int flags);
    void lengthEvent(int flags);
    void quietEvent(int flags);
    bool skipUnreadable();
    void beginFile();
    void requestSegment();
    void requestBlock();
    void send(const QByteArray& command, int ticks);
    void resendOrFail(const QString& failure);
    void blockDone(const QByteArray& bytes);
    void fileDone();
    void nextFile();
    void finishAll();
    void fail(const QString& message);
    void quietEnd();
    void endWork();
    void post(DownloadCode code);
    QByteArray currentName() const;
    std::int64_t currentSize() const;
    QString targetText() const;

    LinkEngine& engine_;
    ProgramState& state_;
    MailboxRegistry& mailboxes_;
    Wait wait_ = Wait::Segment;
    Wait resumeTo_ = Wait::Segment;
    int resendTicks_ = 0;
    int quietTicks_ = 0;
    QByteArray blockText_;
    std::unique_ptr<DownloadSink> sink_;
    QStringList unreadable_;
    bool pending_ = false;
    bool active_ = false;
};

} // namespace kv
