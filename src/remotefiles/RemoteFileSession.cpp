/*
 * Turns the Remote Data window's steps into command lists and task requests on the link engine,
 * and reads the "gtfs" and "fdir" replies into the remote-file state. While "fdir" runs, a receive
 * hook bounds the listing as it arrives and stops the unit with ESC past the bounds. The
 * constructor hooks the tasks' hvf callbacks: an "hvf1" that goes out marks "hvf0" owed to the
 * unit's serial number, and an answered "hvf0" clears it. endVisit and onLinkUp send an owed
 * "hvf0". beginVisit sets RemoteDirActive and resets the visit flags, and stopWork and onLinkLost
 * set TransferAbort so the running step ends quietly.
 */
#include "remotefiles/RemoteFileSession.h"

#include "remotefiles/RemoteFileReplies.h"

#include <algorithm>

namespace kv {

namespace {
// Given to a refused request that brings no message of its own.
const QString QueueFullText = "The unit is busy. Please try again.";
const QByteArray LineEnd("\r\n");
// The command-list type of "fdir"; watchListing acts only while a list of this type runs.
constexpr int ListingListType = 20;

// Passes a result through unchanged unless it was refused with an empty message.
RequestResult withMessage(RequestResult r)
{
    if (!r.ok() && r.message.isEmpty())
        r.message = QueueFullText;
    return r;
}
} // namespace

// A local serial link keeps the default profile. Otherwise the code decides: "01" to "03" change
// only the rate (2175), "04" and "05" also take 16384-byte segments and 512-byte blocks (rate 960
// or 480), "06" takes 1024-byte blocks at 1400, and any other code keeps the defaults.
TransferProfile TransferProfileFor(bool localSerialLink, const QByteArray& code)
{
    TransferProfile p;
    if (localSerialLink)
        return p;
    if (code == "01" || code == "02" || code == "03")
        p.AssumedTransferRate = 2175;
    else if (code == "04" || code == "05") {
        p.SegmentSize = 16384;
        p.BlockSize = 512;
        p.AssumedTransferRate = code == "04" ? 960 : 480;
    } else if (code == "06") {
        p.BlockSize = 1024;
        p.AssumedTransferRate = 1400;
    }
    return p;
}

TransferProfile CurrentTransferProfile(const ProgramState& state)
{
    const PortSettings& p = state.port;
    // Connection types 1 through 99 count as a local serial link unless the session is a dial-up
    // one.
    const bool localSerial = p.ConnectionType >= 1 && p.ConnectionType <= 99 && !state.access.DialUpSession;
    return TransferProfileFor(localSerial, state.logon.InterfaceOptionCode);
}

RemoteFileSession::RemoteFileSession(LinkEngine& engine, RemoteFileTasks& tasks)
    : engine_(engine), state_(engine.state()), tasks_(tasks)
{
    tasks_.onHvfSent = [this](const QByteArray& word) {
        RemoteFileState& r = state_.remote;
        if (word == "hvf1") {
            r.Hvf0Owed = true;
            // The serial number is kept so that onLinkUp can tell whether the unit that comes back
            // is the one that was told "hvf1".
            r.Hvf0OwedTo = QString::number(state_.logon.UnitSerialNumber);
            // The work ended while "hvf1" still waited: its "hvf0" follows at once.
            if (!inUse_)
                sendHvf0();
        }
    };
    // "hvf0" is owed until the unit answered it: one that went out on a line
    // already gone goes out again when the link is back.
    tasks_.onHvfAnswered = [this](const QByteArray& word) {
        if (word == "hvf0")
            state_.remote.Hvf0Owed = false;
    };
    // Runs on every receive; watchListing returns at once unless a listing is armed and running.
    engine_.AddReceiveHook([this] { watchListing(); });
}

// ---------------------------------------------------------------- reply readers

void RemoteFileSession::registerReplyBranches(FeatureReplyBranches& branches)
{
    branches.add("gtfs", [this](const QByteArray&, const QByteArray& received) {
        return ParseDriveStatusReply(received);
    });
    branches.add("fdir", [this](const QByteArray&, const QByteArray& received) {
        return ParseListingReply(received);
    });
}

int RemoteFileSession::ParseDriveStatusReply(const QByteArray& received)
{
    RemoteFileState& r = state_.remote;
    const QByteArray text = ReplyWithoutPrompt(received);
    // A reply ending in '?' is the unit rejecting "gtfs". The window is told only while it is
    // active, and only then is the pending flag cleared.
    if (text.endsWith('?')) {
        if (state_.cmd.neighbours.RemoteDirActive) {
            r.DriveStatusUnusable = true;
            r.DriveStatusRejected = true;
            r.DriveStatusPending = false;
            tasks_.postToRemoteDir(RemoteDirCode::DriveStatus);
        }
        return FeatureResult::Rejected;
    }
    r.DriveStatusPending = false;
    // Six characters is the only length kept; any other length is stored as "000000" and marked
    // unusable.
    if (text.size() == 6) {
        r.DriveStatus = text;
        r.DriveStatusUnusable = false;
    } else {
        r.DriveStatus = "000000";
        r.DriveStatusUnusable = true;
    }
    return FeatureResult::Accepted;
}

void RemoteFileSession::watchListing()
{
    ListingWatch& w = watch_;
    if (!w.armed || engine_.CurrentTask != Task::CommandList || state_.cmd.CommandListType != ListingListType)
        return;
    QByteArray& buffer = engine_.ReceiveBuffer;
    // "fdir" sent again (the buffer emptied, or the runner's retry): counted anew.
    if (buffer.size() < w.seen || state_.cmd.RetryCount != w.retry) {
        w = ListingWatch{};
        w.armed = true;
        w.retry = state_.cmd.RetryCount;
    }
    if (!w.stopped) {
        qsizetype at = 0;
        while (w.lines <= MaxListingLines && (at = buffer.indexOf(LineEnd, w.from)) >= 0) {
            w.from = at + LineEnd.size();
            if (++w.lines <= MaxListingLines)
                w.boundEnd = w.from;
        }
        // A line end may be split between two chunks.
        w.from = std::max(w.from, buffer.size() - (LineEnd.size() - 1));
        const bool overLines = w.lines > MaxListingLines;
        // The prompt's length is allowed on top of the byte bound so that a reply of exactly
        // MaxListingBytes plus its prompt is not stopped.
        const bool overBytes = buffer.size() > MaxListingBytes + UnitPrompt.size();
        // A reply that is complete is the reader's to cut.
        if ((!overLines && !overBytes) || LinkEngine::EndsWithPrompt(buffer)) {
            w.seen = buffer.size();
            return;
        }
        engine_.SendEscape();
        w.stopped = true;
        // Over the line bound, what is kept ends after the last line the reader takes, capped at
        // MaxListingBytes; over the byte bound alone, MaxListingBytes bytes are kept.
        w.kept = overLines ? std::min(w.boundEnd, MaxListingBytes) : MaxListingBytes;
    }
    // Stopped: only the last bytes of what follows are kept, so the prompt
    // that answers ESC is still seen.
    if (const qsizetype extra = buffer.size() - w.kept - UnitPrompt.size(); extra > 0)
        buffer.remove(w.kept, extra);
    w.seen = buffer.size();
}

int RemoteFileSession::ParseListingReply(const QByteArray& received)
{
    RemoteFileState& r = state_.remote;
    // Read before the watch is reset, so that later receives are no longer bounded.
    const bool stopped = watch_.stopped;
    watch_ = ListingWatch{};
    const QByteArray text = ReplyWithoutPrompt(received);
    if (text.endsWith('?'))
        return FeatureResult::Rejected;
    // After an abort the reply is accepted, but the earlier entries and flags are left untouched.
    if (r.TransferAbort)
        return FeatureResult::Accepted;
    state_.cmd.ListWithoutTimeout = false;
    Listing listing = ParseDirectoryListing(text);
    r.RemoteDirEntries = std::move(listing.entries);
    r.RemoteDirCount = int(r.RemoteDirEntries.size());
    // A cut by the reader's bounds and a stop by the watch both mark the listing cut.
    r.ListingCut = listing.cut || stopped;
    return FeatureResult::Accepted;
}

// ---------------------------------------------------------------- steps

RequestResult RemoteFileSession::requestList(int type, const QByteArray& word)
{
    // A one-command list owned by the Remote Data window, with the word and no argument.
    return withMessage(RequestCommandList(engine_, Owner, type, {{word, {}}}));
}

RequestResult RemoteFileSession::requestWalk(int code)
{
    return withMessage(RequestTask(engine_, code));
}

RequestResult RemoteFileSession::beginVisit()
{
    RemoteFileState& r = state_.remote;
    r.profile = CurrentTransferProfile(state_);
    state_.cmd.neighbours.RemoteDirActive = true;
    r.TransferAbort = false;
    r.DriveStatusUnusable = false;
    r.DriveStatusRejected = false;
    // Set before the request so the reply reader sees it; reset if the request is refused.
    r.DriveStatusPending = true;
    RequestResult result = requestList(19, "gtfs");
    if (!result)
        r.DriveStatusPending = false;
    return result;
}

RequestResult RemoteFileSession::requestListing()
{
    state_.remote.BlockPhase = 0;
    state_.remote.ListingCut = false;
    state_.cmd.ListWithoutTimeout = true;
    RequestResult result = requestList(ListingListType, "fdir");
    // The watch is armed only when the list was accepted, and ListWithoutTimeout is undone on
    // refusal.
    if (result) {
        watch_ = ListingWatch{};
        watch_.armed = true;
    } else {
        state_.cmd.ListWithoutTimeout = false;
    }
    return result;
}

RequestResult RemoteFileSession::requestHalt(int questionCode)
{
    state_.remote.BlockPhase = 0;
    // Question code 2 sends "pris" (list 34); any other code sends "sigt" (list 32).
    return questionCode == 2 ? requestList(34, "pris") : requestList(32, "sigt");
}

RequestResult RemoteFileSession::startDates()
{
    RemoteFileState& r = state_.remote;
    // The walk covers RemoteDirCount entries from the first. Texts are cleared first, so entries
    // the walk never reaches show blank.
    r.RemoteLoopCount = r.RemoteDirCount;
    r.RemoteFileIndex = 0;
    for (RemoteDirEntry& e : r.RemoteDirEntries)
        e.dateText.clear();
    return requestWalk(Task::FileDate);
}

RequestResult RemoteFileSession::startSizes()
{
    RemoteFileState& r = state_.remote;
    r.RemoteLoopCount = r.RemoteDirCount;
    r.RemoteFileIndex = 0;
    r.BlockPhase = 0;
    for (RemoteDirEntry& e : r.RemoteDirEntries) {
        e.sizeText.clear();
        e.size = 0;
    }
    return requestWalk(Task::FileSize);
}

void RemoteFileSession::selectEntries(const QList<int>& entryIndices)
{
    RemoteFileState& r = state_.remote;
    r.SelectedFileNames.clear();
    r.SelectedFileSizes.clear();
    r.SelectedSizeKnown.clear();
    r.SelectedFileDates.clear();
    r.SelectedTotalBytes = 0;
    // Indices out of range and entries with unusable names are skipped, and a repeated index is
    // taken again. The four selected lists stay the same length and in the given order.
    for (int i : entryIndices) {
        if (i < 0 || i >= r.RemoteDirEntries.size() || !r.RemoteDirEntries[i].usable)
            continue;
        const RemoteDirEntry& e = r.RemoteDirEntries[i];
        r.SelectedFileNames << e.name;
        r.SelectedFileSizes << e.size;
        r.SelectedSizeKnown << e.sizeKnown;
        r.SelectedFileDates << e.modified;
        // Entries whose size is unknown add the size stored for them.
        r.SelectedTotalBytes += e.size;
    }
    r.SelectedFileCount = int(r.SelectedFileNames.size());
}

RequestResult RemoteFileSession::startDeletion()
{
    RemoteFileState& r = state_.remote;
    // The abort flag is cleared so that the deletion walk is not ended at its start.
    r.TransferAbort = false;
    r.RemoteFileIndex = 0;
    return requestWalk(Task::FileDelete);
}

void RemoteFileSession::stopWork()
{
    RemoteFileState& r = state_.remote;
    CommandListState& cmd = state_.cmd;
    // If a step is running, the abort flag makes it end at its next event; otherwise the window's
    // list that is still queued is cancelled.
    if (r.DriveStatusPending || cmd.ListWithoutTimeout || r.FileLoopRunning) {
        r.TransferAbort = true;
        r.DriveStatusPending = false;
        cmd.ListWithoutTimeout = false;
        r.FileLoopRunning = false;
    } else {
        CancelCommandList(state_, Owner);
    }
}

void RemoteFileSession::endVisit()
{
    stopWork();
    state_.cmd.neighbours.RemoteDirActive = false;
    // inUse_ is cleared before sending, so an "hvf1" still waiting gets its "hvf0" from onHvfSent
    // as soon as it goes out.
    inUse_ = false;
    if (state_.remote.Hvf0Owed)
        sendHvf0();
}

// ---------------------------------------------------------------- "hvf1" and "hvf0"

bool RemoteFileSession::hvfApplies() const
{
    const PortSettings& p = state_.port;
    // Only interface option "01" and only on a connection type that is neither 0 nor 100, outside
    // a dial-up session.
    return state_.logon.InterfaceOptionCode == "01" && p.ConnectionType != 100 && p.ConnectionType != 0
        && !state_.access.DialUpSession;
}

bool RemoteFileSession::sendHvf1(std::function<void()> then)
{
    // Still in effect (its "hvf0" not sent yet): not sent twice. Once its
    // "hvf0" is on its way, a new one follows it.
    if (state_.remote.Hvf0Owed && tasks_.lastHvfOnItsWay() != "hvf0") {
        // The callback runs at once, and the call counts as a success without queueing anything.
        if (then)
            then();
        return true;
    }
    return tasks_.queueHvf("hvf1", std::move(then));
}

bool RemoteFileSession::sendHvf0()
{
    // While the link is down it stays owed: the next link-up sends it.
    if (!hvfApplies() || !state_.unit.LinkEstablished)
        return false;
    // One already on its way (the owed one stays owed until answered).
    if (tasks_.lastHvfOnItsWay() == "hvf0")
        return true;
    return tasks_.queueHvf("hvf0");
}

void RemoteFileSession::onLinkLost()
{
    // The engine's queue goes with the link; what the unit is owed stays owed.
    tasks_.dropQueuedHvf();
    RemoteFileState& r = state_.remote;
    // Setting the abort flag and clearing the running flags makes any walk or list reader still
    // waiting end without posting.
    r.TransferAbort = true;
    r.FileLoopRunning = false;
    r.DriveStatusPending = false;
    state_.cmd.ListWithoutTimeout = false;
}

void RemoteFileSession::onLinkUp()
{
    RemoteFileState& r = state_.remote;
    if (!r.Hvf0Owed)
        return;
    // A different serial number means another unit: nothing is sent to it.
    if (r.Hvf0OwedTo != QString::number(state_.logon.UnitSerialNumber)) {
        r.Hvf0Owed = false; // another unit: it was never told "hvf1"
        return;
    }
    sendHvf0();
}

} // namespace kv
