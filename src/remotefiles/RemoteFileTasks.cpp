/*
 * Runs the engine tasks of remote files. One walker serves the date, size and delete walks, which
 * differ only by their row in kWalks. On Start, a walk skips to the first usable name and sends
 * "word name\r". On each complete reply, it cleans the reply, resends on an error code up to
 * FileCommandTries times, stores the result in the entry and moves on. It ends by posting its done
 * code, Failed, or nothing once TransferAbort is set. The flash-drive task sends "idde" and posts
 * what it gathered. The "hvf" words wait in hvf_, matched in order against the HvfCommand places
 * in the engine's queue.
 */
#include "remotefiles/RemoteFileTasks.h"
#include "core/MailboxCodes.h"
#include "core/WindowNames.h"

#include "remotefiles/RemoteFileReplies.h"
#include "link/UnitCommandTasks.h"

#include <algorithm>
#include <utility>

namespace kv {

// The row of one walk: its task code, command word, which kind it is, and the codes it posts for
// progress and at the end.
struct RemoteFileTasks::Walk {
    int code;
    const char* word;
    bool dates;     // task 31
    bool sizes;     // task 32
    bool deletion;  // task 33
    RemoteDirCode progress;
    RemoteDirCode done;
};

RemoteFileTasks::RemoteFileTasks(LinkEngine& engine, MailboxRegistry& mailboxes)
    : engine_(engine), state_(engine.state()), mailboxes_(mailboxes)
{
}

namespace {
// The handlers keep pointers to these rows, which live as long as the program.
const RemoteFileTasks::Walk kWalks[] = {
    {Task::FileDate, "fdat", true, false, false, RemoteDirCode::DatesProgress, RemoteDirCode::DatesDone},
    {Task::FileSize, "fsiz", false, true, false, RemoteDirCode::SizesProgress, RemoteDirCode::SizesDone},
    {Task::FileDelete, "fdel", false, false, true, RemoteDirCode::DeleteProgress, RemoteDirCode::DeleteDone},
};
} // namespace

void RemoteFileTasks::install()
{
    for (const Walk& w : kWalks) {
        const Walk* walk = &w;
        engine_.SetHandler(w.code, [this, walk](int flags) { walkEvent(*walk, flags); });
    }
    engine_.SetHandler(Task::FlashDriveInfo, [this](int flags) { flashDriveInfoEvent(flags); });
    engine_.SetHandler(Task::HvfCommand, [this](int flags) { hvfEvent(flags); });
}

void RemoteFileTasks::postToRemoteDir(RemoteDirCode code)
{
    if (state_.cmd.neighbours.RemoteDirActive)
        mailboxes_.post(WindowName::RemoteDirForm, code);
}

// ---------------------------------------------------------------- walks

QByteArray RemoteFileTasks::currentName(const Walk& walk) const
{
    const RemoteFileState& r = state_.remote;
    if (walk.deletion)
        return r.SelectedFileNames.value(r.RemoteFileIndex);
    if (r.RemoteFileIndex < 0 || r.RemoteFileIndex >= r.RemoteDirEntries.size())
        return {};
    return r.RemoteDirEntries[r.RemoteFileIndex].name;
}

// Moves past the entries that cannot be asked about (names that are not
// usable get no command); false when none is left.
bool RemoteFileTasks::nextEntry(const Walk& walk)
{
    RemoteFileState& r = state_.remote;
    // The bound is the smaller of the count and the list's size, so a stale count never indexes
    // past the list.
    const int last = walk.deletion ? std::min<int>(r.SelectedFileCount, r.SelectedFileNames.size())
                                   : std::min<int>(r.RemoteLoopCount, r.RemoteDirEntries.size());
    while (r.RemoteFileIndex < last && !IsUsableRemoteFileName(currentName(walk)))
        ++r.RemoteFileIndex;
    return r.RemoteFileIndex < last;
}

void RemoteFileTasks::sendFileCommand(const Walk& walk)
{
    // Cleared for every command, resends included, so that a retry's reply is read alone.
    engine_.ReplyBuffer.clear();
    engine_.RestartTickCount = true;
    // Deletes wait FileCommandTicks; date and size queries wait FileInfoTicks and also light lamp
    // 7.
    engine_.TimeoutTicks = walk.deletion ? state_.timeouts.FileCommandTicks : state_.timeouts.FileInfoTicks;
    if (!walk.deletion)
        if (LinkDisplay* d = engine_.display())
            d->setLamp(7, state_.colours.AlarmLedColour);
    engine_.SendCommand(QByteArray(walk.word) + " " + currentName(walk) + "\r");
}

void RemoteFileTasks::endWalk(std::optional<RemoteDirCode> code)
{
    state_.remote.FileLoopRunning = false;
    engine_.NextTask();
    if (code)
        postToRemoteDir(*code);
}

void RemoteFileTasks::walkEvent(const Walk& walk, int flags)
{
    RemoteFileState& r = state_.remote;
    if (flags & TaskEvent::Start) {
        // An abort before the first command ends the walk without posting.
        if (r.TransferAbort) {
            endWalk(std::nullopt);
            return;
        }
        failureMessage.clear();
        r.FileLoopRunning = true;
        r.FileRetryCount = 0;
        if (!nextEntry(walk)) {
            endWalk(walk.done);
            return;
        }
        sendFileCommand(walk);
        return;
    }

    if (flags & (TaskEvent::ReplyComplete | TaskEvent::RawData)) {
        if (r.TransferAbort) {
            endWalk(std::nullopt);
            return;
        }
        // Raw data only lets an abort end the walk sooner; nothing is read until the reply is
        // complete.
        if (!(flags & TaskEvent::ReplyComplete))
            return;
        engine_.ReplyBuffer += engine_.ReceiveBuffer;
        engine_.KeepLastReply();
        const QByteArray name = currentName(walk);
        const QByteArray cleaned = CleanFileReply(engine_.ReplyBuffer, name);
        if (walk.dates)
            r.LastDateReply = cleaned;
        if (walk.sizes)
            r.LastSizeReply = cleaned;

        const bool error = IsFileErrorReply(cleaned, walk.deletion);
        // With six tries, errors one to five resend the same command; the sixth error is taken as
        // the file's result.
        if (error && ++r.FileRetryCount < FileCommandTries) {
            sendFileCommand(walk);
            return;
        }
        const int index = r.RemoteFileIndex;
        bool stopAfterThis = false;
        if (walk.dates) {
            RemoteDirEntry& e = r.RemoteDirEntries[index];
            if (error) {
                // The date walk does not go on past a file whose date cannot be read.
                e.dateText = QByteArray(19, ' ');
                stopAfterThis = true;
                failureMessage = "The unit could not read the date of " + QString::fromLatin1(name)
                    + ".\r\nPlease try again.";
            } else {
                e.dateText = FileDateText(cleaned);
                e.modified = FileDateTimeOf(cleaned).value_or(QDateTime());
            }
        } else if (walk.sizes) {
            RemoteDirEntry& e = r.RemoteDirEntries[index];
            // An error leaves the size unknown and the text nine spaces wide; a reply that does
            // not decode shows the unreadable text instead.
            const auto size = error ? std::nullopt : FileSizeOf(cleaned);
            e.size = size.value_or(0);
            e.sizeKnown = size.has_value();
            e.sizeText = error ? QByteArray(9, ' ') : "  " + (size ? FileSizeText(*size) : UnreadableSizeText);
        }
        // A file the unit would not delete stays on the drive; the walk goes on.
        r.FileRetryCount = 0;
        ++r.RemoteFileIndex;
        const int walked = walk.deletion ? r.SelectedFileCount : r.RemoteLoopCount;
        // Progress is posted only on walks of more than 30 files, after every tenth one (10, 20,
        // …).
        if (walked > 30 && r.RemoteFileIndex % 10 == 0)
            postToRemoteDir(walk.progress);
        // If the post led the window to end the walk, nothing more is sent or posted.
        if (engine_.CurrentTask != walk.code)
            return; // the window ended the walk
        if (stopAfterThis) {
            endWalk(RemoteDirCode::Failed);
            return;
        }
        if (!nextEntry(walk)) {
            endWalk(walk.done);
            return;
        }
        // stopWork and onLinkLost clear FileLoopRunning; the walk then ends quietly.
        if (!r.FileLoopRunning) {
            endWalk(std::nullopt);
            return;
        }
        sendFileCommand(walk);
        return;
    }

    if (flags & TaskEvent::Timeout) {
        // A time-out after an abort ends quietly. Otherwise it posts Failed with an empty message,
        // meaning the unit did not answer.
        const bool quiet = r.TransferAbort;
        if (!quiet)
            failureMessage.clear();
        endWalk(quiet ? std::nullopt : std::optional(RemoteDirCode::Failed));
        return;
    }

    // Any other event ends the walk only once it has been aborted.
    if (r.TransferAbort)
        endWalk(std::nullopt);
}

// ---------------------------------------------------------------- flash-drive information

void RemoteFileTasks::flashDriveInfoEvent(int flags)
{
    if (flags & TaskEvent::Start) {
        // With no flash drive open, the task is skipped.
        if (!state_.poll.FlashDriveOpen) {
            engine_.NextTask();
            return;
        }
        engine_.GiveUpAllowed = false;
        engine_.TimeoutTicks = state_.timeouts.FileCommandTicks;
        engine_.ReplyBuffer.clear();
        engine_.SendCommand("idde\r");
        return;
    }
    if (flags & TaskEvent::GiveUp) {
        // GiveUp is handled by restarting the link.
        engine_.RestartLink();
        return;
    }
    if (flags & TaskEvent::ReplyComplete) {
        engine_.ReplyBuffer += engine_.ReceiveBuffer;
        engine_.KeepLastReply();
        engine_.NextTask();
        mailboxes_.postIfLoaded(WindowName::FlashDrive, FlashDriveCode::Read);
        return;
    }
    if (flags & TaskEvent::Timeout) {
        if (!engine_.ReceiveBuffer.isEmpty()) {
            // Part of the answer: shown, and the task waits for the rest, up
            // to the most text a gathering task holds.
            if (engine_.ReplyBuffer.size() + engine_.ReceiveBuffer.size() > UnconsumedTextCap) {
                engine_.ReplyBuffer.clear();
                mailboxes_.postIfLoaded(WindowName::FlashDrive, FlashDriveCode::Failed);
                StopOverlongText(engine_);
                return;
            }
            engine_.ReplyBuffer += engine_.ReceiveBuffer;
            mailboxes_.postIfLoaded(WindowName::FlashDrive, FlashDriveCode::Read);
            return;
        }
        // A time-out with nothing received ends the task and posts Failed.
        engine_.NextTask();
        mailboxes_.postIfLoaded(WindowName::FlashDrive, FlashDriveCode::Failed);
    }
}

// ---------------------------------------------------------------- "hvf1" and "hvf0"

// A new link start empties the engine's queue, with or without the link-loss
// clean-up: the words whose places went with it are forgotten (the oldest),
// so the command sent is always the one its place was queued for.
void RemoteFileTasks::forgetDroppedHvf(int places)
{
    while (hvf_.size() > places)
        hvf_.removeFirst();
}

int RemoteFileTasks::queuedHvfPlaces() const
{
    // The number of "hvf" places still in the engine's queue.
    return int(std::count(engine_.TaskQueue.begin(), engine_.TaskQueue.end(), Task::HvfCommand));
}

bool RemoteFileTasks::queueHvf(const QByteArray& word, std::function<void()> whenDone)
{
    // Synced first, so the new word lines up after only the places still queued. It is appended
    // only once its place is queued, so a full queue leaves hvf_ unchanged.
    forgetDroppedHvf(queuedHvfPlaces());
    if (engine_.QueueTask(Task::HvfCommand) < 0)
        return false;
    hvf_.append({word, std::move(whenDone)});
    engine_.NoteRequestedWork();
    return true;
}

QByteArray RemoteFileTasks::lastHvfOnItsWay() const
{
    const int places = queuedHvfPlaces();
    // A queued place gives the newest waiting word; otherwise the word that is out, while the
    // "hvf" task runs.
    if (places > 0 && !hvf_.isEmpty())
        return hvf_.last().word;
    return engine_.CurrentTask == Task::HvfCommand ? hvfOut_ : QByteArray();
}

void RemoteFileTasks::hvfEvent(int flags)
{
    if (flags & TaskEvent::Start) {
        // This start took its place off the queue.
        forgetDroppedHvf(queuedHvfPlaces() + 1);
        if (hvf_.isEmpty()) {
            // A place whose word was dropped is passed over.
            engine_.NextTask();
            return;
        }
        const Pending p = hvf_.takeFirst();
        hvfDone_ = p.whenDone;
        hvfOut_ = p.word;
        engine_.ReplyBuffer.clear();
        engine_.TimeoutTicks = state_.timeouts.StreamTicks;
        engine_.GiveUpAllowed = false;
        engine_.SendCommand(p.word + "\r");
        if (onHvfSent)
            onHvfSent(p.word);
        return;
    }
    if (flags & (TaskEvent::ReplyComplete | TaskEvent::Timeout | TaskEvent::GiveUp)) {
        // The callback and word are taken and cleared before NextTask. Only a complete reply
        // counts as answered, so after a time-out or give-up an owed "hvf0" stays owed.
        auto done = std::move(hvfDone_);
        hvfDone_ = {};
        const QByteArray word = std::exchange(hvfOut_, QByteArray());
        if ((flags & TaskEvent::ReplyComplete) && onHvfAnswered)
            onHvfAnswered(word);
        engine_.NextTask();
        if (done)
            done();
    }
}

} // namespace kv
