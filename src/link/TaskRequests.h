#pragma once
// How windows ask the engine for unit work. Every request goes through here, so
// the rules hold whatever button or menu asked:
// - while the user may only view, no command that changes the unit (write
//   lists, passwords, clearing, captures, the channel scan, remote files) is
//   queued;
// - one command list at a time: a window that asks while a list is waiting or
//   running is told the unit is busy, and only the window that asked for a list
//   may cancel it;
// - every line is built by the one command builder, so an argument with a
//   control character is refused and nothing is sent.

#include "link/CommandListTask.h"
#include "link/LinkEngine.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace kv {

enum class Refusal {
    None,
    ReadOnly,    // the user may only view
    Busy,        // a command list is waiting or running
    QueueFull,   // four tasks wait already (nothing is shown, as for the engine's queue)
    BadArgument, // an argument holds a control character
    BadList,     // not a command list the engine can run
};

struct RequestResult {
    Refusal refusal = Refusal::None;
    QString message; // what the window shows; empty when nothing is shown

    bool ok() const { return refusal == Refusal::None; }
    explicit operator bool() const { return ok(); }
};

// One line of a command list: a four-letter lower-case word and, for a write,
// its value. No value is a read ("ca1n" CR); a value, even an empty one, is a
// write ("ca1n " CR clears the destination). So {"ca1n", {}} reads and
// {"ca1n", ""} or {"ca1n", QByteArray()} writes the empty value.
struct CommandLine {
    QByteArray word;
    std::optional<QByteArray> argument;

    bool hasArgument() const { return argument.has_value(); }
};

// Tasks that change the unit: captures, passwords, the channel scan, remote
// files, clearing and the bit-error-rate test's resets and patterns.
bool IsWriteTask(int code);

// Command words that change the unit whichever list or task carries them (a
// feature list may start a capture, "capt", so list types alone do not
// separate reads from writes): captures and scans, channel choices, the
// signaling capture, remote files, passwords, clearing, the bit-error-rate
// test and the PRI settings test.
bool IsWriteCommandWord(const QByteArray& word);

// The word a single-command task sends (empty for tasks that send none, or
// several words).
QByteArray TaskCommandWord(int code);

// True while a command list waits in the queue or is the current task.
bool CommandListBusy(LinkEngine& engine);

// Queues the task behind the current one. Command lists go through
// RequestCommandList instead.
RequestResult RequestTask(LinkEngine& engine, int code);

// Fills the command list with the lines (1 to 51), sets the list type and the
// owner, and queues the command-list task. Nothing changes when it is refused.
RequestResult RequestCommandList(LinkEngine& engine, const QString& owner, int type,
                                 const QList<CommandLine>& lines);

// Cancels the command list when it belongs to the owner (its type becomes 0,
// so a waiting or running list ends without a code); a list of another window
// is left alone. Returns whether it was cancelled.
bool CancelCommandList(ProgramState& state, const QString& owner);

} // namespace kv
