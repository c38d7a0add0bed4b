/*
 * Runs one print job as a sequence of steps driven by the print window's mailbox codes. start()
 * writes the first header, then either queues a link task or writes a report that needs no
 * request. Each code's handler reads the engine's buffer, writes through the ReportWriter and then
 * asks for the next task or closes the job. finish() keeps the sink's output, while end() and
 * abandon() discard it; each sets done_ and PrintJobDone in the shared print state, and mailbox()
 * ignores any code after done_. PRI text and the captured-signaling listing are laid out in timed
 * steps from a zero-interval single-shot timer, which calls ended once a step has closed the job.
 */
#include "results/PrintJob.h"
#include "core/MailboxCodes.h"

#include "core/EventRecord.h"
#include "state/ProgramState.h"
#include "link/ClockReply.h"
#include "link/LinkEngine.h"
#include "link/StatusPoll.h"
#include "link/TaskRequests.h"
#include "results/ResultsCommands.h"

#include <QElapsedTimer>

namespace kv {

QString ReportNotKeptText(const QString& filePath, const QString& why)
{
    // Example: an empty path with an empty reason gives "The report could not be printed."; path
    // "r.txt" with reason "disk full" gives "The report could not be written to r.txt: disk full".
    return (filePath.isEmpty() ? QStringLiteral("The report could not be printed")
                               : QStringLiteral("The report could not be written to ") + filePath) +
           (why.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + why);
}

PrintJob::PrintJob(LinkEngine& engine, ReportSink& sink, const PrintJobSetup& setup)
    : engine_(engine), state_(engine.state()), sink_(sink), setup_(setup),
      writer_(sink, setup.reportType, ReportText(engine.state().logon.SiteName), setup.jobTime)
{
    // The shared print flags are reset here, so a Cancel or done flag left by an earlier job does
    // not act on this one.
    PrintTaskState& p = state_.commands.print;
    p.PrintJobOpen = true;
    p.PrintJobDone = false;
    p.PrintPeriodIndex = 0;
    p.PrintCancelRequest = false;
    if (setup_.reportType == 4)
        writer_.ownHeader = WriteEventsHeader;
    // A zero interval with single shot runs each layout step on a later turn of the event loop;
    // the lambda lays out the signaling listing while one exists, else PRI text, and reports ended
    // only when that step closed the job.
    layOutStep_.setInterval(0);
    layOutStep_.setSingleShot(true);
    QObject::connect(&layOutStep_, &QTimer::timeout, [this] {
        if (signaling_)
            layOutSignaling();
        else
            layOutPri();
        if (done_ && ended)
            ended();
    });
}

// Cancel only sets this flag; the handlers test it between requests and layout steps, which is
// where the job actually ends.
bool PrintJob::cancelled() const { return state_.commands.print.PrintCancelRequest; }

PrintStatusInput PrintJob::statusInput() const
{
    PrintStatusInput in;
    in.reportType = setup_.reportType;
    in.toFile = setup_.toFile;
    in.filePath = setup_.filePath;
    in.printerName = setup_.printerName;
    in.printerPort = setup_.printerPort;
    return in;
}

QString PrintJob::targetLine() const { return PrintTargetLine(statusInput()); }

void PrintJob::showSheets(int sheet, int sheetCount) { showStatus(QString(), QString(), sheet, sheetCount); }

void PrintJob::showStatus(const QString& step, const QString& extra, int sheet, int sheetCount)
{
    PrintStatusInput in = statusInput();
    in.step = step;
    in.periodIndex = state_.commands.print.PrintPeriodIndex;
    in.periodCount = periodCount_;
    in.sheet = sheet;
    in.sheetCount = sheetCount;
    status_ = PrintStatusText(in);
    // The extra text, such as "Retrieving Available Periods", follows the status after a blank
    // line.
    if (!extra.isEmpty())
        status_ += QStringLiteral("\n\n") + extra;
    if (statusChanged)
        statusChanged(status_);
}

void PrintJob::finish()
{
    // The finish, end and refused paths all guard on done_, so only the first of them touches the
    // sink.
    if (done_)
        return;
    done_ = true;
    layOutStep_.stop();
    state_.commands.print.PrintJobDone = true;
    // completed_ is set only when the sink closes; on failure the message names the file only for
    // a file job, else the printer wording is used.
    if (sink_.close()) {
        completed_ = true;
    } else if (message) {
        message(ReportNotKeptText(setup_.toFile ? setup_.filePath : QString(), sink_.error()));
    }
}

void PrintJob::end()
{
    if (done_)
        return;
    done_ = true;
    layOutStep_.stop();
    state_.commands.print.PrintJobDone = true;
    // The output is discarded and completed_ stays false.
    sink_.abort();
}

void PrintJob::refused()
{
    end();
    if (message)
        message(ReportTexts::Refused);
}

void PrintJob::abandon()
{
    // Unlike end(), this also runs when the job is already done, so the timer stops and the cancel
    // flag is cleared either way.
    layOutStep_.stop();
    if (!done_) {
        done_ = true;
        sink_.abort();
    }
    PrintTaskState& p = state_.commands.print;
    p.PrintJobDone = true;
    // A cancel asked for is over with the job.
    p.PrintCancelRequest = false;
}

void PrintJob::request(int task)
{
    // When the task cannot be queued, the job ends without output and the user is told the link is
    // busy.
    if (RequestTask(engine_, task))
        return;
    end();
    if (message)
        message(ReportTexts::Busy);
}

void PrintJob::start()
{
    showStatus();
    // The captured-signaling listing writes its own first header: it carries
    // the listing's date.
    if (setup_.reportType != 10)
        writer_.pageHeader();
    // periodCount_ stays 0 until a period list arrives, so the history percentage stays hidden
    // until then.
    periodCount_ = 0;
    switch (setup_.reportType) {
    case 1:
    case 2:
    case 3:
    case 8:
    case 9:
        request(Task::PrintFetch);
        return;
    case 5:
    case 6:
        showStatus(QString(), QStringLiteral("Retrieving Available Periods"));
        request(Task::PrintFetch);
        return;
    case 4:
        // Captured events come from the event memory already held, so no request is made and the
        // job finishes at once.
        WriteCapturedEvents(writer_, state_.events);
        finish();
        return;
    case 10: {
        const CaptureInfo& c = state_.live.capture;
        signaling_ = std::make_unique<SignalingListing>(
            writer_, SignalingCapture{c.CaptureStartTime, c.CapturedChannel, c.CapturedFraming,
                                      state_.live.CapturedSignalingEvents});
        // When the capture is not written whole in this first step, layOutSignaling starts the
        // timer for the rest.
        layOutSignaling(); // a short capture is written whole at once
        return;
    }
    case 7:
        startSetups();
        return;
    default:
        // An unknown report type ends with no output and no message.
        end();
        return;
    }
}

void PrintJob::cancel() { state_.commands.print.PrintCancelRequest = true; }

void PrintJob::mailbox(const QString& code)
{
    const std::optional<PrintCode> c = mailboxCode<PrintCode>(code);
    if (done_)
        return;
    if (c == PrintCode::Ended) {
        // The reason is read before end() runs; an empty reason ends the job silently.
        const QString why = setupsReadFailure();
        end();
        if (!why.isEmpty() && message)
            message(why);
    } else if (c == PrintCode::Results)
        onResults();
    else if (c == PrintCode::PeriodList)
        onPeriodList();
    else if (c == PrintCode::Period)
        onPeriod();
    else if (c == PrintCode::PriListing)
        onPri();
    else if (setup_.reportType == 7)
        onSetupsCode(c);
}

void PrintJob::onResults()
{
    // The results code belongs only to the current-results reports 1 to 3.
    if (setup_.reportType < 1 || setup_.reportType > 3)
        return;
    if (IsRefusedReply(engine_.ReceiveBuffer)) {
        refused();
        return;
    }
    ReplyLineArray lines;
    const int count = SplitReplyLines(engine_.ReceiveBuffer, lines);
    // The first 13 lines form the results page; a reply with fewer lines writes no page but still
    // finishes the job.
    if (count >= 13)
        WriteResultsPage(writer_, lines, state_.poll.CrcFraming);
    // Lines after the page that have exactly the event-record length are added to the event
    // memory, and the events pager follows each accepted record.
    for (int i = 13; i < count; ++i) {
        if (lines[i].size() != EventRecordLength)
            continue;
        if (AppendEventRecord(state_.events, lines[i]) && eventsView)
            SetEventPager(*eventsView, state_.events.EventCount);
    }
    finish();
}

void PrintJob::onPeriodList()
{
    if (setup_.reportType != 5 && setup_.reportType != 6)
        return;
    if (IsRefusedReply(engine_.ReplyBuffer)) {
        refused();
        return;
    }
    // The list comes in ReplyBuffer while each period comes in ReceiveBuffer; the count is what
    // CountListedPeriods accepts, capped at MaxPrintedPeriods.
    periodCount_ = CountListedPeriods(engine_.ReplyBuffer);
    if (periodCount_ == 0) {
        WriteNoPeriods(writer_);
        finish();
        return;
    }
    // The Period task is then asked for period indexes 0 up to periodCount_ - 1, one reply at a
    // time.
    state_.commands.print.PrintPeriodIndex = 0;
    if (cancelled()) {
        end();
        return;
    }
    request(Task::Period);
}

void PrintJob::onPeriod()
{
    if (setup_.reportType != 5 && setup_.reportType != 6)
        return;
    PrintTaskState& p = state_.commands.print;
    if (IsRefusedReply(engine_.ReceiveBuffer)) {
        refused();
        return;
    }
    ReplyLineArray lines;
    // A reply that does not split into exactly 12 lines writes no page, but it still counts as a
    // period, so the job moves on.
    if (SplitReplyLines(engine_.ReceiveBuffer, lines) == 12)
        WriteResultsPage(writer_, lines, state_.poll.CrcFraming);
    ++periodsOnPage_;
    writer_.line(QString());
    writer_.line(QString());
    // Example: with 3 periods the job finishes after the reply for index 2.
    if (p.PrintPeriodIndex >= periodCount_ - 1) {
        finish();
        return;
    }
    // periodsOnPage_ counts 1, 2, 3; after the third, a paged sink starts a new page, and the
    // count resets for a file too.
    if (periodsOnPage_ > 2) {
        if (writer_.paged())
            writer_.pageHeader();
        periodsOnPage_ = 0;
    }
    // The status uses the index before it is raised. With 4 periods, the first reply shows 0%
    // (hidden) and the second shows 25%.
    showStatus();
    ++p.PrintPeriodIndex;
    if (cancelled()) {
        end();
        return;
    }
    request(Task::Period);
}

void PrintJob::notePriLines(const QByteArray& buffer)
{
    // Only the first two lines with text matter: a second one makes a listing.
    qsizetype from = 0;
    // Whole lines are removed from the buffer after each piece, so each line is seen once, and the
    // count of text lines carries over from piece to piece.
    while (priTextLines_ < 2) {
        const qsizetype end = buffer.indexOf("\r\n", from);
        if (end < 0)
            return;
        const QByteArray line = buffer.mid(from, end - from).trimmed();
        from = end + 2;
        if (line.isEmpty())
            continue;
        if (priTextLines_++ == 0)
            priFirstLine_ = line;
    }
}

bool PrintJob::priRefused() const
{
    // The unit refused the command only when its whole reply is the refusal
    // line, the command word and "?". A listing line ending in "?" is data:
    // the unit writes control characters of a frame as "?".
    const QByteArray refusal = ReportCommandWord(setup_.reportType) + '?';
    // Tested only once the listing has ended, so a refusal needs the whole reply to be that single
    // line, compared without regard to case.
    return priTextLines_ == 1 && priFirstLine_.compare(refusal, Qt::CaseInsensitive) == 0;
}

void PrintJob::onPri()
{
    if (setup_.reportType != 8 && setup_.reportType != 9)
        return;
    QByteArray& buffer = engine_.ReplyBuffer;
    notePriLines(buffer);
    // The whole lines are the job's now; a partial last line stays in
    // ReplyBuffer for the next piece. The piece keeps the buffer's bytes as
    // they are: a long listing is not copied (the engine may hold them too).
    const qsizetype whole = buffer.lastIndexOf("\r\n") + 2;
    if (whole >= 2) {
        priPieces_.append({buffer, whole});
        buffer = QByteArray(buffer.constData() + whole, buffer.size() - whole);
    }
    // Once the whole lines are taken, a buffer holding only the prompt ">" marks the end of the
    // listing.
    if (buffer == ">")
        priEnded_ = true;
    // Laid out in steps of the job's own: the engine's step that brought the
    // piece has done its share of work already.
    if ((!priPieces_.isEmpty() || priEnded_) && !layOutStep_.isActive())
        layOutStep_.start();
}

void PrintJob::layOutPri()
{
    if (done_)
        return;
    // Once the listing is whole no fetch is left to answer a Cancel: the
    // job ends here.
    if (priEnded_ && cancelled()) {
        end();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    QString step;
    const auto noteStep = [&step](const QString& s) { step = s; };
    // Lines a turn between looks at the clock.
    const qsizetype batch = linesPerStep > 0 ? linesPerStep : 256;
    while (!priPieces_.isEmpty()) {
        const PriPiece& piece = priPieces_.first();
        priAt_ = WritePriLines(writer_, QByteArrayView(piece.text).first(piece.end), priAt_, batch, noteStep);
        // WritePriLines returns the offset just past the last line it wrote; reaching piece.end
        // means every whole line of that piece is written.
        if (priAt_ >= piece.end) { // only whole lines: the piece is laid out
            priPieces_.removeFirst();
            priAt_ = 0;
        }
        if (linesPerStep > 0 || clock.elapsed() >= stepMs)
            break;
    }
    // The status shows the last frame noted during this step, and only when one was noted.
    if (!step.isEmpty())
        showStatus(step);
    if (!priPieces_.isEmpty()) {
        layOutStep_.start();
        return;
    }
    // With nothing left to lay out and the listing not yet ended, the job waits for the next piece
    // from the mailbox.
    if (!priEnded_)
        return;
    if (priRefused())
        refused();
    else
        finish();
}

void PrintJob::layOutSignaling()
{
    if (done_)
        return;
    // Tested at every step, so a Cancel stops the listing between batches.
    if (cancelled()) {
        end();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    // Events a turn between looks at the clock.
    const qsizetype batch = linesPerStep > 0 ? linesPerStep : 256;
    // The first batch is always written; further batches follow only when there is no fixed line
    // count and time remains in the step.
    bool whole = signaling_->write(batch);
    while (!whole && linesPerStep <= 0 && clock.elapsed() < stepMs)
        whole = signaling_->write(batch);
    if (!whole) {
        layOutStep_.start();
        return;
    }
    // The listing is dropped before finish(); its destructor clears the writer's ownHeader.
    signaling_.reset();
    finish();
}

} // namespace kv
