#pragma once
// The single-command tasks: one small task for each unit command a window
// needs (the clock, history and graph reads, the print fetch, the live
// applications and their listings, the bit-error-rate test, passwords,
// clearing). They share one skeleton, driven by a table of rows: the flag the
// task runs while, the command, the time-out entry, what a complete reply and
// a time-out do, whether long replies are gathered and paged, and whether the
// task queues itself again.
//
// The runner and the stop (21) live here; every other row belongs to the part
// of the program whose windows it serves, which adds it at its install.
// Windows set their group of UnitCommandState, then queue the task through
// RequestTask (TaskRequests.h); results come back through their mailboxes.
// The flash-drive information (22) belongs to the remote-file tasks.

#include "core/Mailbox.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <map>
#include <optional>

namespace kv {

class LinkEngine;
class LinkLoss;
class UnitCommandTasks;
struct ProgramState;
struct TimeoutTable;

// Most text a listing may leave unconsumed before it is given up.
constexpr int UnconsumedTextCap = 256 * 1024;
// The stop (21) waits one time-out after its ESC, and one more each time text
// without the prompt came meanwhile (the rest of output already on its way),
// at most this many more.
constexpr int StopTailWaits = 10;

// Stops the unit's output now: the gathered text is dropped and the stop (21,
// ESC) becomes the current task, the queue kept behind it.
void StopUnitOutputNow(LinkEngine& engine);

// A gathering task whose text passed UnconsumedTextCap (its window told
// first): the text is dropped, the unit stopped with ESC (task 21 runs now,
// the queue kept) and the user told once the handler returned.
void StopOverlongText(LinkEngine& engine);

// Messages shown by the runner.
namespace UnitCommandText {
inline const QString ListingTooLong = "The unit sent more data than the program can hold. The listing was stopped.";
}

// One member of the family. A step left empty does the usual thing.
struct UnitCommandRow {
    using Condition = std::function<bool(const ProgramState&)>;
    using Step = std::function<void(UnitCommandTasks&)>;
    // What a time-out does.
    enum class OnTimeout {
        SendAgain,  // the same line once more (give-up at the sixth in a row)
        StartAgain, // the whole start once more, the line built anew
        Next,       // hand over
        AsReply,    // what the reply would have done, told it timed out
        Own,        // ownTimeout
    };

    int code = 0;
    Condition runs;                          // empty: always
    int TimeoutTable::*ticks = nullptr;      // nullptr: ReplyTimeoutTicks
    bool gathers = false;                    // builds its reply over several events
    Condition noGiveUpByTimeouts;            // while it holds every event sets ConsecutiveTimeouts to 0
    // The command line as the state stands; nullopt when it sends nothing.
    std::function<std::optional<QByteArray>(const ProgramState&)> line;
    Step prepare;                            // at the start, before the line is built
    Step sent;                               // once the line went out
    Step nothingToSend;                      // empty: hand over
    std::function<void(UnitCommandTasks&, bool timedOut)> reply; // empty: hand over
    OnTimeout timeout = OnTimeout::SendAgain;
    Step ownTimeout;

    static bool Always(const ProgramState&) { return true; }
};

class UnitCommandTasks {
public:
    UnitCommandTasks(LinkEngine& engine, MailboxRegistry& mailboxes, LinkLoss* loss = nullptr);

    // Registers the stop (21) and the runner's own hooks with the engine.
    void install();
    // Registers a row with the engine (replacing one with its code).
    void addRow(UnitCommandRow row);
    // Runs at the link's loss, in the order added.
    void addLinkLostStep(std::function<void()> step) { linkLostSteps_.push_back(std::move(step)); }

    // The codes of the rows added, in order.
    QList<int> codes() const;
    bool has(int code) const { return rows_.count(code) != 0; }

    // ---- for the rows' steps ----
    LinkEngine& engine() { return engine_; }
    ProgramState& state() { return state_; }
    LinkLoss* loss() { return loss_; }
    void send(const QByteArray& line);
    // Adds what came to ReplyBuffer (keeping only the last reply).
    void gather();
    bool overCap() const;
    // A listing that leaves more text than the cap unconsumed: tell runs
    // between dropping the text and stopping the unit.
    void failListing(const std::function<void()>& tell);
    template <class Code>
    void post(const QString& window, Code code)
    {
        mailboxes_.post(window, code);
    }
    // Closes a window through the link-loss view.
    void unloadWindow(const QString& window);
    // A message box, shown once the handler returned.
    void message(const QString& text);
    // Queues the task again, or as soon as the queue has room.
    void requeue(int code);
    // The unit refused the command: its reply ends with "?".
    bool replyRefused() const;
    // A one-line write check: not refused ("?") and one line before the prompt.
    bool writeAccepted() const;

    // Run when a PRI listing the print job was fetching is stopped by its
    // cancel, after the stop is queued.
    std::vector<std::function<void()>> priListingStoppedSteps;

private:
    using Row = UnitCommandRow;
    void onEvent(const Row& row, int flags);
    void start(const Row& row);
    void onReply(const Row& row, bool timedOut);
    void onTimeout(const Row& row);
    std::optional<QByteArray> commandLine(const Row& row) const;
    void retryRequeues();

    LinkEngine& engine_;
    ProgramState& state_;
    MailboxRegistry& mailboxes_;
    LinkLoss* loss_;
    std::map<int, UnitCommandRow> rows_;
    std::vector<std::function<void()>> linkLostSteps_;
    QList<int> pendingRequeues_;
};

} // namespace kv
