#pragma once
// The single-command tasks: one small task for each unit command a window
// needs (the clock, history and graph reads, the print fetch, the live
// applications and their listings, the bit-error-rate test, passwords,
// clearing). They share one skeleton, driven by a table of members: the flag
// the task runs while, the command, the time-out entry, what a complete reply
// and a time-out do, whether long replies are gathered and paged, and whether
// the task queues itself again.
//
// Windows set their group of UnitCommandState, then queue the task through
// RequestTask (TaskRequests.h); results come back through their mailboxes.
// The flash-drive information (22) belongs to the remote-file tasks.

#include "core/Mailbox.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace kv {

class LinkEngine;
class LinkLoss;
class MailboxRegistry;
struct ProgramState;
struct UnitCommandRow;

// Most text a listing may leave unconsumed before it is given up.
constexpr int UnconsumedTextCap = 256 * 1024;

// A gathering task whose text passed UnconsumedTextCap (its window told
// first): the text is dropped, the unit stopped with ESC (task 21 runs now,
// the queue kept) and the user told once the handler returned.
void StopOverlongText(LinkEngine& engine);

// Messages shown by the tasks.
namespace UnitCommandText {
inline const QString PasswordRefused = "The unit did not accept the new password.";
inline const QString NoScramblerKey =
    "The remote password cannot be sent: no scrambler key is set up on this PC.";
inline const QString ListingTooLong = "The unit sent more data than the program can hold. The listing was stopped.";
inline const QString PeriodReadFailed = "The unit did not send the history period. Printing was stopped.";
inline const QString EventsNotCleared = "The unit did not clear its event memory.";
inline const QString ResultsNotCleared = "The unit did not clear its results.";
inline const QString FrameOutOfRange = "No frame is selected.";
inline const QString PatternRefused = "The unit did not accept the pattern.";
inline const QString ResetRefused = "The unit did not accept the reset.";
inline const QString RemotePasswordLinkLost =
    "The link was lost before the unit confirmed the new remote password in both of its records, so the old "
    "remote password may still be accepted. Set the Remote Access Password again.";
}

// The word of a bit-error-rate pattern index ("t1-daly" for any index past 14).
QByteArray BerPatternWord(int index);
// The word of a dwell-time index ("60 SECONDS" for any index past 2).
QByteArray DwellTimeWord(int index);

// The command line a member sends at its start, as the state stands; nullopt
// when it sends nothing.
std::optional<QByteArray> UnitCommandLine(int code, const ProgramState& state);

struct UnitCommandHooks {
    // Arms the one-shot timer whose expiry queues task 35 ("rmp2").
    std::function<void(int ms)> armSecondRecordTimer;
};

class UnitCommandTasks {
public:
    UnitCommandTasks(LinkEngine& engine, MailboxRegistry& mailboxes, LinkLoss* loss = nullptr,
                     UnitCommandHooks hooks = {});

    // Registers every member with the engine; returns the codes installed.
    QList<int> install();

    // The codes of the table, in order.
    static QList<int> Codes();

    UnitCommandHooks hooks;

private:
    using Row = UnitCommandRow;
    void onEvent(const Row& row, int flags);
    void start(const Row& row);
    void onReply(const Row& row, bool timedOut);
    void onTimeout(const Row& row);

    bool runs(const Row& row) const;
    void send(const QByteArray& line);
    void gather();
    bool overCap() const;
    // A listing that leaves more text than the cap unconsumed: tell runs
    // between dropping the text and stopping the unit.
    void failListing(const std::function<void()>& tell);
    void finishPrintFetch();
    template <class Code>
    void post(const QString& window, Code code)
    {
        mailboxes_.post(window, code);
    }
    // A piece of a frame listing, or its failure, to the open windows that list frames.
    enum class Listing { Piece, Failed };
    void postToListingWindows(Listing what);
    void closeWindow(const QString& window);
    void message(const QString& text);
    void localPasswordAccepted(const QByteArray& password);
    void requeue(int code);
    void retryRequeues();
    bool replyRefused() const;
    bool writeAccepted() const;
    void remoteRecordsLost();

    LinkEngine& engine_;
    ProgramState& state_;
    MailboxRegistry& mailboxes_;
    LinkLoss* loss_;
    QList<int> pendingRequeues_;
};

} // namespace kv
