/*
 * Runs the download of the selected remote files as a state machine driven by the link engine's
 * event callback. start queues the task. The Start event reads the transfer profile and skips
 * files of unknown size. Each file is then asked for segment by segment with "fget" and block by
 * block with "fupl", and each decoded block goes to a sink. After the last block, "fsiz" must
 * report the listed size before the sink commits. wait_ chooses which handler takes each event,
 * and a failed try waits in Quiet before resending LastFileCommand. Every end passes through
 * endWork, which discards an open sink and moves the engine on before onEnded runs.
 */
#include "remotefiles/FileDownloadTask.h"

#include "remotefiles/RemoteFileReplies.h"
#include "remotefiles/RemoteFileSession.h"
#include "remotefiles/RemoteFileTasks.h"
#include "remotefiles/SegmentedDownload.h"

namespace kv {

namespace {
// What a reply may hold beyond its block's digits and prompt before the
// gathering stops and the block counts as bad.
constexpr qsizetype BlockSlack = 64;
// Text gathered while "fget", the size check or a quiet wait runs.
constexpr qsizetype ShortReplyLimit = 4096;
// Ticks a quiet wait may go on while the unit keeps sending.
constexpr int MaxQuietTicks = 40;

// Builds a failure message: the heading, the path in brackets on a line of its own, any extra
// lines, then the generic failure line last. For example, bracketed("File Write Error:", "/d/x")
// gives "File Write Error:\r\n[/d/x]\r\n" followed by DownloadText::Failed.
QString bracketed(const QString& first, const QString& path, const QString& rest = {})
{
    return first + "\r\n[" + path + "]\r\n" + rest + DownloadText::Failed;
}

// The system's reason for the sink's last failure, as a line of its own.
QString reasonLine(const DownloadSink* sink)
{
    // A missing sink and an error of 0 both give an empty string, so the message simply has no
    // reason line.
    const int error = sink ? sink->error() : 0;
    return error != 0 ? qt_error_string(error) + "\r\n" : QString();
}
} // namespace

FileDownloadTask::FileDownloadTask(LinkEngine& engine, MailboxRegistry& mailboxes)
    : engine_(engine), state_(engine.state()), mailboxes_(mailboxes)
{
    // The default sink gathers each file in a temporary file; makeSink can be replaced before
    // start.
    makeSink = [] { return std::make_unique<TemporaryFileSink>(); };
}

FileDownloadTask::~FileDownloadTask() = default;

void FileDownloadTask::install()
{
    // Every engine event for the download task is routed to event(), which dispatches on wait_.
    engine_.SetHandler(Task::FileDownload, [this](int flags) { event(flags); });
}

RequestResult FileDownloadTask::start(const QString& directory)
{
    RemoteFileState& r = state_.remote;
    r.BlockPhase = 0;
    r.TransferAbort = false;
    r.RemoteFileIndex = 0;
    FileBytesDone = 0;
    TotalBytesDone = 0;
    DownloadTargetDirectory = directory;
    // Trailing slashes are cut so that targetText joins with exactly one '/'. A lone "/" is kept
    // so the root stays named; for example, "/data//" becomes "/data".
    while (DownloadTargetDirectory.size() > 1 && DownloadTargetDirectory.endsWith('/'))
        DownloadTargetDirectory.chop(1);
    RequestResult result = RequestTask(engine_, Task::FileDownload);
    // RequestTask may refuse without a message, so a busy message is supplied. pending_ is set
    // only on acceptance, so busy() covers the gap until the Start event arrives.
    if (!result && result.message.isEmpty())
        result.message = "The unit is busy. Please try again.";
    pending_ = result.ok();
    return result;
}

void FileDownloadTask::stop()
{
    // Only a queued or running download gets the abort flag. event, blockDone and nextFile test
    // TransferAbort and then end quietly. Progress posting stops in every case.
    if (DownloadRunning || pending_) {
        DownloadRunning = false;
        state_.remote.TransferAbort = true;
    }
    DownloadProgressShown = false;
}

void FileDownloadTask::linkLost()
{
    if (!busy())
        return;
    // The engine's tasks went with the link.
    pending_ = false;
    active_ = false;
    if (sink_)
        sink_->discard();
    sink_.reset();
    DownloadRunning = false;
    state_.remote.BlockPhase = 0;
    if (onEnded)
        onEnded(DownloadOutcome::Failed, DownloadText::LinkLost);
}

// ---------------------------------------------------------------- helpers

QByteArray FileDownloadTask::currentName() const
{
    // value() gives an empty name, or a size of 0, once RemoteFileIndex is past the list, as
    // happens after the last file.
    return state_.remote.SelectedFileNames.value(state_.remote.RemoteFileIndex);
}

std::int64_t FileDownloadTask::currentSize() const
{
    return state_.remote.SelectedFileSizes.value(state_.remote.RemoteFileIndex);
}

QString FileDownloadTask::targetText() const
{
    return DownloadTargetDirectory + '/' + QString::fromLatin1(currentName());
}

void FileDownloadTask::post(DownloadCode code)
{
    if (DownloadProgressShown)
        mailboxes_.postIfLoaded(ProgressWindow, code);
}

void FileDownloadTask::send(const QByteArray& command, int ticks)
{
    LastFileCommand = command;
    resendTicks_ = ticks;
    // Both buffers are emptied so that no text from the previous command is read as this command's
    // answer.
    blockText_.clear();
    engine_.ReplyBuffer.clear();
    engine_.RestartTickCount = true;
    engine_.TimeoutTicks = ticks;
    // A block reply may hold two hexadecimal digits per requested byte, plus 3, plus the slack.
    // For example, BlockRequest 512 allows 1024 + 3 + 64 = 1091 bytes. Any other reply is capped
    // at ShortReplyLimit, so wait_ must be set before send is called.
    engine_.ReceiveLimit = wait_ == Wait::Block ? 2 * transfer.BlockRequest + 3 + BlockSlack : ShortReplyLimit;
    // A line that can no longer take the command is gone.
    if (!engine_.SendCommand(command + "\r"))
        fail(DownloadText::LinkLost);
}

// Files whose size the unit did not give are not fetched: they are named at
// the end. False when no file is left.
bool FileDownloadTask::skipUnreadable()
{
    RemoteFileState& r = state_.remote;
    // The count is bounded by both the declared count and the names actually held. A missing
    // size-known flag counts as known.
    const int count = std::min<int>(r.SelectedFileCount, r.SelectedFileNames.size());
    while (r.RemoteFileIndex < count && !r.SelectedSizeKnown.value(r.RemoteFileIndex, true)) {
        unreadable_ << QString::fromLatin1(currentName());
        ++r.RemoteFileIndex;
    }
    return r.RemoteFileIndex < count;
}

void FileDownloadTask::beginFile()
{
    FileRetryCount = 0;
    transfer = TransferState{};
    // Only the count of the segment split is kept here; requestSegment reads each piece itself by
    // index.
    transfer.SegmentCount = Segment(currentSize(), state_.remote.profile.SegmentSize, 0).count;
    requestSegment();
}

void FileDownloadTask::requestSegment()
{
    const TransferPiece seg = Segment(currentSize(), state_.remote.profile.SegmentSize, transfer.SegmentIndex);
    transfer.SegmentOffset = seg.offset;
    transfer.SegmentLength = seg.length;
    transfer.SegmentRequest = seg.request;
    transfer.BlockIndex = 0;
    transfer.BlockOffset = 0;
    transfer.BlockCount = Block(seg.length, state_.remote.profile.BlockSize, 0).count;
    DownloadRunning = true;
    // The retry counter restarts with each segment, so the segment's "fget" and all of its blocks
    // share one allowance.
    FileRetryCount = 0;
    state_.remote.BlockPhase = 0;
    wait_ = Wait::Segment;
    if (LinkDisplay* d = engine_.display())
        d->setLamp(7, state_.colours.AlarmLedColour);
    send(FgetCommand(seg.offset, seg.request, currentName()), state_.timeouts.ServerReplyTicks);
}

void FileDownloadTask::requestBlock()
{
    const TransferPiece block = Block(transfer.SegmentLength, state_.remote.profile.BlockSize, transfer.BlockIndex);
    transfer.BlockOffset = block.offset;
    transfer.BlockLength = block.length;
    transfer.BlockRequest = block.request;
    // BlockPhase is -1 only while a block is awaited. Every other path that sends or ends sets it
    // back to 0.
    state_.remote.BlockPhase = -1;
    wait_ = Wait::Block;
    send(FuplCommand(block.offset, block.request), state_.timeouts.BlockTicks);
}

// A failed try: the command goes again once the line has been quiet for a
// tick, within the segment's one allowance; past it the work fails.
void FileDownloadTask::resendOrFail(const QString& failure)
{
    // The counter is raised before the test, so the work fails on the FileCommandTries-th failed
    // try within the segment.
    if (++FileRetryCount >= FileCommandTries) {
        fail(failure);
        return;
    }
    // The wait that failed is recorded so quietEvent can resume it. A 1-tick time-out makes the
    // engine report a Timeout once the line has been silent for a tick.
    resumeTo_ = wait_;
    wait_ = Wait::Quiet;
    quietTicks_ = 0;
    blockText_.clear();
    engine_.ReplyBuffer.clear();
    engine_.ReceiveLimit = ShortReplyLimit;
    engine_.TimeoutTicks = 1;
    engine_.RestartTickCount = true;
}

// ---------------------------------------------------------------- events

void FileDownloadTask::event(int flags)
{
    RemoteFileState& r = state_.remote;
    if (flags & TaskEvent::Start) {
        pending_ = false;
        // A stop that arrived while the task was still queued ends quietly here, and nothing is
        // fetched.
        if (r.TransferAbort) {
            quietEnd();
            return;
        }
        active_ = true;
        // Segments and blocks as the unit of now takes them.
        r.profile = CurrentTransferProfile(state_);
        engine_.ui().SetPointer(Pointer::Default);
        engine_.GiveUpAllowed = false;
        unreadable_.clear();
        r.RemoteFileIndex = 0;
        FileBytesDone = 0;
        TotalBytesDone = 0;
        DownloadRunning = true;
        // When no selected file has a known size, the work finishes at once and names the skipped
        // files.
        if (!skipUnreadable()) {
            finishAll();
            return;
        }
        beginFile();
        return;
    }
    // Events that arrive before Start, or after the work has ended, are ignored.
    if (!active_)
        return;
    if (r.TransferAbort) {
        quietEnd();
        return;
    }
    // Raw input is echoed to the terminal before the handlers consume ReceiveBuffer.
    if ((flags & TaskEvent::RawData) && state_.windows.TerminalActive && !engine_.ReceiveBuffer.isEmpty())
        engine_.ShowInTerminal(engine_.ReceiveBuffer);
    switch (wait_) {
    case Wait::Segment:
        segmentEvent(flags);
        break;
    case Wait::Block:
        blockEvent(flags);
        break;
    case Wait::Length:
        lengthEvent(flags);
        break;
    case Wait::Quiet:
        quietEvent(flags);
        break;
    }
}

// Short replies ("fget", "fsiz") gather in the reply buffer, bounded.
static bool gatherShortReply(LinkEngine& engine, int flags)
{
    // Input is appended to ReplyBuffer. Text longer than ShortReplyLimit that is still incomplete
    // is dropped and gathering starts over. The function returns true only on ReplyComplete, after
    // KeepLastReply.
    engine.ReplyBuffer += engine.ReceiveBuffer;
    engine.ReceiveBuffer.clear();
    if (engine.ReplyBuffer.size() > ShortReplyLimit && !(flags & TaskEvent::ReplyComplete)) {
        engine.ReplyBuffer.clear(); // a long text is no answer to these
        return false;
    }
    if (!(flags & TaskEvent::ReplyComplete))
        return false;
    engine.KeepLastReply();
    return true;
}

void FileDownloadTask::segmentEvent(int flags)
{
    if (gatherShortReply(engine_, flags)) {
        const QByteArray& text = engine_.ReplyBuffer;
        // A complete reply of 40 bytes or more is ignored and left in the buffer, and the
        // segment's time-out keeps running.
        if (text.size() >= 40)
            return; // not this reply: the running time-out goes on
        // An empty cleaned reply means success. That happens when the reply is 3 bytes or fewer,
        // or holds only the file name, line ends and prompts.
        const QByteArray cleaned = text.size() <= 3 ? QByteArray() : CleanFileReply(text, currentName());
        if (cleaned.isEmpty()) {
            // The segment is staged.
            if (LinkDisplay* d = engine_.display())
                d->setLamp(7, state_.colours.OffLedColour);
            // The sink is made only at the first segment; later segments append to the same sink.
            if (transfer.SegmentIndex == 0) {
                sink_ = makeSink();
                if (!sink_ || !sink_->begin(DownloadTargetDirectory, QString::fromLatin1(currentName()))) {
                    // The folder it was to be made in: the file itself never existed.
                    fail(bracketed("Can't create temporary download file:", DownloadTargetDirectory,
                                   reasonLine(sink_.get())));
                    return;
                }
            }
            requestBlock();
            return;
        }
        // An error code, or "CONNECTED", leads to a retry. A reply ending in '?' means the command
        // was refused, and any other text fails as unexpected.
        if (IsFileErrorReply(cleaned, true))
            resendOrFail(DownloadText::Failed);
        else if (cleaned.endsWith('?'))
            fail(DownloadText::FgetRejected);
        else
            fail(DownloadText::Unexpected);
        return;
    }
    if (flags & TaskEvent::Timeout)
        fail(DownloadText::NoResponse);
}

void FileDownloadTask::blockEvent(int flags)
{
    // Block text accumulates in blockText_, not in ReplyBuffer, until the unit's prompt ends it.
    blockText_ += engine_.ReceiveBuffer;
    engine_.ReceiveBuffer.clear();
    // Made only for a block that is bad: a good one costs no text.
    const auto badBlock = [this] { return bracketed("Data Transfer Error.", targetText()); };
    const qsizetype digits = 2 * transfer.BlockRequest;
    // An overflow, or text longer than the block can hold, counts as a bad block and is retried.
    if ((flags & TaskEvent::Overflow) || blockText_.size() > digits + 3 + BlockSlack) {
        resendOrFail(badBlock());
        return;
    }
    if (blockText_.endsWith(UnitPrompt)) {
        const QByteArray text = WithoutStrayPrompts(blockText_);
        if (text == UnitPrompt) {
            blockText_.clear(); // a prompt sent twice before: the block is still to come
            return;
        }
        // DecodeBlock yields bytes only when the text is a readable block of the expected length;
        // otherwise the reply is classified below.
        if (auto bytes = DecodeBlock(text, transfer.BlockLength, transfer.BlockRequest)) {
            blockDone(*bytes);
            return;
        }
        const QByteArray cleaned = CleanFileReply(text, {});
        if (IsFileErrorReply(cleaned, true))
            resendOrFail(DownloadText::Failed);
        else if (cleaned.endsWith('?') && cleaned.size() < digits)
            fail(DownloadText::FuplRejected);
        else
            resendOrFail(badBlock());
        return;
    }
    // Silence until the block time-out fails at once, with no retry.
    if (flags & TaskEvent::Timeout) {
        fail(DownloadText::NoResponse);
        return;
    }
    // A line error or give-up restarts the time-out at FileCommandTicks and keeps waiting for the
    // same block.
    if (flags & (TaskEvent::LineError | TaskEvent::GiveUp)) {
        engine_.RestartTickCount = true;
        engine_.TimeoutTicks = state_.timeouts.FileCommandTicks;
    }
}

void FileDownloadTask::lengthEvent(int flags)
{
    if (gatherShortReply(engine_, flags)) {
        const QByteArray cleaned = CleanFileReply(engine_.ReplyBuffer, currentName());
        const auto size = FileSizeOf(cleaned);
        // An unreadable size reply is retried. Whether it was an error code or other text decides
        // which message is used if the tries run out.
        if (!size) {
            resendOrFail(IsFileErrorReply(cleaned) ? DownloadText::Failed : DownloadText::Unexpected);
            return;
        }
        // A size mismatch fails without retry, because resending "fsiz" cannot bring back the
        // listed size.
        if (*size != currentSize()) {
            fail(bracketed("Data Transfer Error.", targetText(),
                           "The file's size on the unit changed during the download.\r\n"));
            return;
        }
        fileDone();
        return;
    }
    if (flags & TaskEvent::Timeout)
        fail(DownloadText::NoResponse);
}

void FileDownloadTask::quietEvent(int flags)
{
    // Any input, or any event other than a time-out, means the line is not yet quiet. The 41st
    // such event fails the work.
    if (!(flags & TaskEvent::Timeout) || !engine_.ReceiveBuffer.isEmpty()) {
        // Still sending: what came is dropped and the wait starts again.
        engine_.ReceiveBuffer.clear();
        if (++quietTicks_ > MaxQuietTicks)
            fail(DownloadText::NoResponse);
        else
            engine_.RestartTickCount = true;
        return;
    }
    // The recorded wait is resumed and the same command is resent with its original tick count.
    // send clears the buffers first.
    wait_ = resumeTo_;
    send(LastFileCommand, resendTicks_);
}

// ---------------------------------------------------------------- progress

void FileDownloadTask::blockDone(const QByteArray& bytes)
{
    // A write failure names the temporary path when there is a sink, and otherwise the target
    // directory.
    if (!sink_ || !sink_->write(bytes)) {
        fail(bracketed("File Write Error:", sink_ ? sink_->temporaryPath() : DownloadTargetDirectory,
                       reasonLine(sink_.get())));
        return;
    }
    FileBytesDone += bytes.size();
    TotalBytesDone += bytes.size();
    post(DownloadCode::BlockWritten);
    // Posting runs mailbox code, so the work is checked to be still active and not aborted before
    // the next command is sent.
    if (!active_)
        return;
    if (state_.remote.TransferAbort) {
        quietEnd();
        return;
    }
    ++transfer.BlockIndex;
    if (transfer.BlockIndex < transfer.BlockCount) {
        requestBlock();
        return;
    }
    // Blocks advance first, then segments. For example, with 2 segments of 3 blocks each, blocks 0
    // to 2 of segment 0 are followed by requestSegment for segment 1.
    ++transfer.SegmentIndex;
    if (transfer.SegmentIndex < transfer.SegmentCount) {
        requestSegment();
        return;
    }
    // The whole file is in: the unit must still give the size it listed, or
    // the file changed under the download (the blocks carry no checksum).
    state_.remote.BlockPhase = 0;
    wait_ = Wait::Length;
    send("fsiz " + currentName(), state_.timeouts.FileInfoTicks);
}

void FileDownloadTask::fileDone()
{
    const QDateTime modified = state_.remote.SelectedFileDates.value(state_.remote.RemoteFileIndex);
    // The sink commits only when the bytes written equal the listed size. It is given the listed
    // date, or an empty QDateTime when there is none.
    if (!sink_ || sink_->bytesWritten() != currentSize() || !sink_->commit(modified)) {
        fail(bracketed("File Write Error:", targetText(), reasonLine(sink_.get())));
        return;
    }
    // The sink is released right after commit, so endWork cannot discard a file that is already in
    // place.
    sink_.reset();
    ++state_.remote.RemoteFileIndex;
    nextFile();
}

void FileDownloadTask::nextFile()
{
    if (!skipUnreadable()) {
        finishAll();
        return;
    }
    // The per-file count is reset only while the window is shown, together with the NextFile post.
    if (DownloadProgressShown) {
        FileBytesDone = 0;
        post(DownloadCode::NextFile);
    }
    if (!active_)
        return;
    // stop clears DownloadRunning as well as setting the abort flag, so either one ends the run
    // quietly between files.
    if (state_.remote.TransferAbort || !DownloadRunning) {
        quietEnd();
        return;
    }
    beginFile();
}

void FileDownloadTask::endWork()
{
    active_ = false;
    pending_ = false;
    DownloadRunning = false;
    state_.remote.BlockPhase = 0;
    if (sink_)
        sink_->discard();
    sink_.reset();
    if (LinkDisplay* d = engine_.display()) {
        d->setLamp(7, state_.colours.OffLedColour);
        d->setLinkCaption(QString());
    }
    engine_.ui().SetPointer(Pointer::Default);
    CancelCommandList(state_, RemoteFileSession::Owner);
    // The engine is advanced only when this task is its current one.
    if (engine_.CurrentTask == Task::FileDownload)
        engine_.NextTask();
}

void FileDownloadTask::finishAll()
{
    endWork();
    QString message;
    // The wording follows the count: one skipped file gives "its", several give "their".
    if (!unreadable_.isEmpty())
        message = "Not downloaded: " + unreadable_.join(", ") + "\r\nThe unit did not give "
            + (unreadable_.size() == 1 ? "its" : "their") + " size.";
    if (onEnded)
        onEnded(DownloadOutcome::Finished, message);
}

void FileDownloadTask::fail(const QString& text)
{
    // A run of several files says which of them are not there.
    QStringList missing = unreadable_;
    const RemoteFileState& r = state_.remote;
    const int count = std::min<int>(r.SelectedFileCount, r.SelectedFileNames.size());
    // A failed multi-file run lists the skipped files plus the current file and every later one
    // whose size is known.
    if (count > 1) {
        for (int i = r.RemoteFileIndex; i < count; ++i)
            if (r.SelectedSizeKnown.value(i, true))
                missing << QString::fromLatin1(r.SelectedFileNames[i]);
    }
    QString message = text;
    if (count > 1 && !missing.isEmpty())
        message += "\r\nNot downloaded: " + missing.join(", ");
    endWork();
    if (onEnded)
        onEnded(DownloadOutcome::Failed, message);
}

void FileDownloadTask::quietEnd()
{
    endWork();
    if (onEnded)
        onEnded(DownloadOutcome::Stopped, QString());
}

} // namespace kv
