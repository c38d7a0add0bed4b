/*
 * Checks the work that windows ask the link engine for, and queues it. Single tasks go through
 * RequestTask. Command lists go through RequestCommandList, which refuses a malformed list, writes
 * under read-only access, a busy list, an argument that cannot be sent and a full queue, all
 * before it touches the shared CommandListState. CancelCommandList only sets CommandListType to 0.
 * A cancelled list that still waits in TaskQueue lends its queue slot to the next list. Each
 * accepted request calls NoteRequestedWork.
 */
#include "link/TaskRequests.h"

#include "link/CommandBuilder.h"

#include <QSet>

#include <algorithm>

namespace kv {

namespace {

const QString ReadOnlyText = "Not available: you have read-only access to this unit.";
const QString BusyText = "The unit is busy with another request. Please try again.";

RequestResult refuse(Refusal why, const QString& message = {}) { return {why, message}; }

bool waitsInQueue(const LinkEngine& engine, int code)
{
    // Searches the whole TaskQueue, not only its first four entries.
    return std::find(engine.TaskQueue.begin(), engine.TaskQueue.end(), code) != engine.TaskQueue.end();
}

bool queueHasRoom(const LinkEngine& engine)
{
    // A -1 entry is a free slot. Only the first four entries are looked at, so a free slot further
    // on does not count as room.
    return std::find(engine.TaskQueue.begin(), engine.TaskQueue.begin() + 4, -1)
        != engine.TaskQueue.begin() + 4;
}

} // namespace

bool IsWriteCommandWord(const QByteArray& word)
{
    static const QSet<QByteArray> words{"capt", "chnm", "skip", "dwel", "sigc", "sigs", "sigt", "fdel",
                                        "fget", "pris", "pwrd", "rmpw", "rmp2", "evnc", "clrr", "nbcr",
                                        "sbcr", "nbps", "sbps", "tst1"};
    return words.contains(word);
}

QByteArray TaskCommandWord(int code)
{
    switch (code) {
    case Task::Capture: return "capt";
    case Task::SkipChannel: return "skip";
    case Task::DwellTime: return "dwel";
    case Task::NetworkBerReset: return "nbcr";
    case Task::SiteBerReset: return "sbcr";
    case Task::NetworkBerPattern: return "nbps";
    case Task::SiteBerPattern: return "sbps";
    case Task::SetUnitPassword: return "pwrd";
    case Task::SetRemotePassword1: return "rmpw";
    case Task::SetRemotePassword2: return "rmp2";
    case Task::ClearEventMemory: return "evnc";
    case Task::ClearResults: return "clrr";
    case Task::FileDelete: return "fdel";
    case Task::FileDownload: return "fget";
    default: return {};
    }
}

bool IsWriteTask(int code)
{
    // FileDate and FileSize have no command word, so only the switch marks them as writes. For
    // example, FileSize gives an empty word, which is not in the set, and then the switch returns
    // true.
    if (IsWriteCommandWord(TaskCommandWord(code)))
        return true;
    switch (code) {
    case Task::Capture:
    case Task::SetUnitPassword:
    case Task::SkipChannel:
    case Task::DwellTime:
    case Task::SetRemotePassword1:
    case Task::FileDate:
    case Task::FileSize:
    case Task::FileDelete:
    case Task::FileDownload:
    case Task::SetRemotePassword2:
    case Task::ClearEventMemory:
    case Task::ClearResults:
        return true;
    default:
        return false;
    }
}

bool CommandListBusy(LinkEngine& engine)
{
    // A cancelled list still waiting in the queue is not busy: a new list
    // takes its place (see RequestCommandList).
    if (engine.CurrentTask == Task::CommandList)
        return true;
    // A list that is running is busy even after it is cancelled. A queued list is busy only while
    // its type is nonzero.
    return waitsInQueue(engine, Task::CommandList) && engine.state().cmd.CommandListType != 0;
}

RequestResult RequestTask(LinkEngine& engine, int code)
{
    // Command lists need their lines and owner, so they must come through RequestCommandList.
    if (code == Task::CommandList)
        return refuse(Refusal::BadList);
    if (engine.state().access.ReadOnlyAccess && IsWriteTask(code))
        return refuse(Refusal::ReadOnly, ReadOnlyText);
    if (engine.QueueTask(code) < 0)
        return refuse(Refusal::QueueFull);
    engine.NoteRequestedWork();
    return {};
}

RequestResult RequestCommandList(LinkEngine& engine, const QString& owner, int type,
                                 const QList<CommandLine>& lines)
{
    ProgramState& state = engine.state();
    // Type 0 is refused because 0 is the cancelled or empty mark.
    if (type < 1 || type > ListType::Last || lines.isEmpty() || lines.size() > CommandListState::Capacity)
        return refuse(Refusal::BadList);
    if (state.access.ReadOnlyAccess
        && (IsWriteListType(type)
            || std::any_of(lines.begin(), lines.end(),
                           [](const CommandLine& line) { return IsWriteCommandWord(line.word); })))
        return refuse(Refusal::ReadOnly, ReadOnlyText);
    if (CommandListBusy(engine))
        return refuse(Refusal::Busy, BusyText);

    // Every line is built first, so a refusal part-way leaves the earlier list untouched.
    QList<QByteArray> built;
    for (const CommandLine& line : lines) {
        if (line.argument && !IsSafeCommandArgument(*line.argument))
            return refuse(Refusal::BadArgument,
                          "The value for \"" + QString::fromLatin1(line.word)
                              + "\" holds a character that cannot be sent to the unit.");
        const auto command = BuildCommand(line.word, line.argument);
        if (!command)
            return refuse(Refusal::BadList);
        built << *command;
    }

    // A cancelled list still waiting keeps its place in the queue and runs the new lines.
    const bool reuseWaiting = waitsInQueue(engine, Task::CommandList);
    // A reused slot needs no room. A new list needs a free slot among the first four.
    if (!reuseWaiting && !queueHasRoom(engine))
        return refuse(Refusal::QueueFull);

    CommandListState& cmd = state.cmd;
    for (int i = 0; i < built.size(); ++i)
        cmd.CommandList[i] = built[i];
    // For three lines this is 2. CommandListSent -1 means no line has gone out yet.
    cmd.CommandListLast = int(built.size()) - 1;
    cmd.CommandListSent = -1;
    cmd.CommandListType = type;
    cmd.CommandListOwner = owner;
    if (!reuseWaiting)
        engine.QueueTask(Task::CommandList);
    engine.NoteRequestedWork();
    return {};
}

bool CancelCommandList(ProgramState& state, const QString& owner)
{
    CommandListState& cmd = state.cmd;
    // Only the owner can cancel. A list whose type is already 0 returns false.
    if (cmd.CommandListType == 0 || cmd.CommandListOwner != owner)
        return false;
    // The lines and the queue entry stay, so CommandListBusy reports free and RequestCommandList
    // can reuse the waiting slot.
    cmd.CommandListType = 0;
    return true;
}

} // namespace kv
