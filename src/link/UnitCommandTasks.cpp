#include "link/UnitCommandTasks.h"
#include "core/WindowNames.h"

#include "core/SecretStore.h"

#include "state/ProgramState.h"
#include "link/CommandBuilder.h"
#include "link/LinkEngine.h"
#include "link/LinkLoss.h"
#include "link/LinkLossView.h"
#include "core/Mailbox.h"
#include "link/ReplyFields.h"
#include "link/TaskRequests.h"
#include "link/UnitIdentification.h"
#include "link/ClockReply.h"

#include <iterator>

namespace kv {

namespace {

const QByteArray LineEnd("\r\n");

// The flag a member runs while.
enum class Runs { Always, ClockPolling, HistoryActive, HistoryOrPrint, GraphBusy, PrintJobOpen, ListingWindow,
                  PriMonitorOpen };

// What a complete reply does.
enum class OnReply {
    Next,            // hand over
    SetClock,        // SetupHrdw DateWritten or TimeWritten
    ReadClock,       // "date" then "time", then SetupHrdw ClockRead; queues itself again
    PeriodList,      // gathered: History PeriodList
    Period,          // gathered into ReceiveBuffer: History or PrintAbt Period
    HistoryRefresh,  // History NewPeriod; queues itself again
    GraphData,       // gathered: Graph PlotData
    PrintFetch,      // by report type
    View,            // gathered: ListingPiece to the listing windows
    ViewExpanded,    // gathered: PRIMon ExpandedPiece
    Ignore,          // the stop task waits for its time-out
    BerDone,         // BerChangePending cleared while the BER window is open
    DwellTime,       // ChanScan ScanAnswered
    LocalPassword,   // checked write: the new password becomes the unit's
    RemoteRecord1,   // checked write: arms the "rmp2" timer
    RemoteRecord2,   // checked write: both records hold the new password
    ClearEvents,     // checked write
    ClearResults,    // checked write
};

// What a time-out does.
enum class OnTimeout {
    SendAgain,     // the same line once more (give-up at the sixth in a row)
    Next,          // hand over
    AsReply,       // what the reply would have done
    Extend,        // tasks 13 and 16: up to 10 time-outs with data, then close the window
    Period,        // task 14: close History, or end the print job
    PrintFetch,    // task 17
    View,          // task 19
    ViewExpanded,  // task 20
};

} // namespace

struct UnitCommandRow {
    int code;
    Runs runs;
    int TimeoutTable::*ticks; // nullptr: ReplyTimeoutTicks
    OnReply reply;
    OnTimeout timeout;
    bool gathers;             // builds its reply over several events
    bool noGiveUpByTimeouts;  // every event sets ConsecutiveTimeouts to 0
};

namespace {

using R = Runs;
using P = OnReply;
using T = OnTimeout;
using TT = TimeoutTable;
constexpr int TimeoutTable::*RT = nullptr;

// The family. Give-up by time-outs strikes only the members that send again.
const UnitCommandRow Members[] = {
    {Task::SetClock, R::Always, RT, P::SetClock, T::SendAgain, false, false},
    {Task::ReadClock, R::ClockPolling, RT, P::ReadClock, T::SendAgain, false, false},
    {Task::PeriodList, R::HistoryActive, RT, P::PeriodList, T::Extend, true, true},
    {Task::Period, R::HistoryOrPrint, RT, P::Period, T::Period, true, false},
    {Task::HistoryRefresh, R::HistoryActive, RT, P::HistoryRefresh, T::SendAgain, false, false},
    {Task::GraphData, R::GraphBusy, RT, P::GraphData, T::Extend, true, true},
    {Task::PrintFetch, R::PrintJobOpen, &TT::StreamTicks, P::PrintFetch, T::PrintFetch, true, true},
    {Task::Capture, R::Always, RT, P::Next, T::SendAgain, false, false},
    {Task::View, R::ListingWindow, &TT::StreamTicks, P::View, T::View, true, true},
    {Task::ViewExpanded, R::PriMonitorOpen, &TT::LinkStartTicks, P::ViewExpanded, T::ViewExpanded, true, true},
    {Task::StopStream, R::Always, &TT::PauseTicks, P::Ignore, T::Next, false, false},
    {Task::NetworkBerReset, R::Always, RT, P::BerDone, T::AsReply, false, false},
    {Task::SiteBerReset, R::Always, RT, P::BerDone, T::AsReply, false, false},
    {Task::NetworkBerPattern, R::Always, RT, P::BerDone, T::AsReply, false, false},
    {Task::SiteBerPattern, R::Always, RT, P::BerDone, T::AsReply, false, false},
    {Task::SetUnitPassword, R::Always, RT, P::LocalPassword, T::AsReply, false, false},
    {Task::SkipChannel, R::Always, RT, P::Next, T::SendAgain, false, false},
    {Task::DwellTime, R::Always, RT, P::DwellTime, T::SendAgain, false, false},
    {Task::SetRemotePassword1, R::Always, RT, P::RemoteRecord1, T::AsReply, false, false},
    {Task::SetRemotePassword2, R::Always, RT, P::RemoteRecord2, T::AsReply, false, false},
    {Task::ClearEventMemory, R::Always, RT, P::ClearEvents, T::AsReply, false, false},
    {Task::ClearResults, R::Always, RT, P::ClearResults, T::AsReply, false, false},
};

QByteArray digits(int value, int width) { return QByteArray::number(value).rightJustified(width, '0'); }

QByteArray historyWord(int mode, const char* day, const char* week) { return mode == 1 ? week : day; }

bool isHexRecord(const QByteArray& record)
{
    if (record.size() != 52)
        return false;
    for (char c : record)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

} // namespace

QByteArray BerPatternWord(int index)
{
    static const char* const words[] = {"auto", "63", "127", "511", "2047", "2e15-1", "2e20-1", "qrss",
                                        "2e23-1", "all 0's", "1:7", "2 in 8", "3 in 24", "alt 1/0", "all 1's"};
    if (index >= 0 && index < int(std::size(words)))
        return words[index];
    return "t1-daly";
}

QByteArray DwellTimeWord(int index)
{
    switch (index) {
    case 0: return "CONTINUOUS";
    case 1: return "15 SECONDS";
    case 2: return "30 SECONDS";
    default: return "60 SECONDS";
    }
}

std::optional<QByteArray> UnitCommandLine(int code, const ProgramState& s)
{
    const UnitCommandState& c = s.commands;
    const int mode = s.shell.HistoryMode;
    switch (code) {
    case Task::SetClock:
        if (c.clock.DateEdited)
            return BuildCommand("date", c.clock.DateText);
        if (c.clock.TimeEdited)
            return BuildCommand("time", c.clock.TimeText);
        return std::nullopt;
    case Task::ReadClock: return BuildCommand(c.clock.ClockPhase == 1 ? "time" : "date");
    case Task::PeriodList: return BuildCommand(historyWord(mode, "ra1p", "rahp"));
    case Task::Period:
        if (c.history.HistoryActive)
            return BuildCommand(historyWord(mode, "rh1p", "rhhp"), digits(c.history.SelectedPeriodIndex, 3));
        if (c.print.CurrentReportType == 5 || c.print.CurrentReportType == 6)
            return BuildCommand(c.print.CurrentReportType == 5 ? "rh1p" : "rhhp", digits(c.print.PrintPeriodIndex, 3));
        return std::nullopt;
    case Task::HistoryRefresh: return BuildCommand(historyWord(mode, "rn1p", "rnhp"));
    case Task::GraphData:
        if (s.unit.GraphQuantity < 0 || s.unit.GraphQuantity > 9)
            return std::nullopt;
        return BuildCommand(historyWord(mode, "rv1p", "rvhp"), QByteArray::number(s.unit.GraphQuantity));
    case Task::PrintFetch:
        switch (c.print.CurrentReportType) {
        case 1: return BuildCommand("winr", "00");
        case 2: return BuildCommand("winr", "01");
        case 3: return BuildCommand("winr", "02");
        case 5: return BuildCommand("ra1p");
        case 6: return BuildCommand("rahp");
        case 8: return BuildCommand("prnc");
        case 9: return BuildCommand("prne");
        default: return std::nullopt;
        }
    case Task::Capture: return BuildCommand("capt");
    case Task::View: return BuildCommand("view");
    case Task::ViewExpanded:
        // At least four digits, never cut: a listing holds more than 9,999 rows.
        if (c.live.SelectedFrameIndex < 0)
            return std::nullopt;
        return BuildCommand("vexp", digits(c.live.SelectedFrameIndex, 4));
    case Task::StopStream: return QByteArray(1, ESC);
    case Task::NetworkBerReset: return BuildCommand("nbcr");
    case Task::SiteBerReset: return BuildCommand("sbcr");
    case Task::NetworkBerPattern: return BuildCommand("nbps", BerPatternWord(s.logon.NetworkBerPattern));
    case Task::SiteBerPattern: return BuildCommand("sbps", BerPatternWord(s.logon.SiteBerPattern));
    case Task::SetUnitPassword:
        if (!c.passwords.NewLocalPassword)
            return std::nullopt;
        return BuildCommand("pwrd", *c.passwords.NewLocalPassword);
    case Task::SkipChannel: return BuildCommand("skip");
    case Task::DwellTime: return BuildCommand("dwel", DwellTimeWord(s.live.DwellTimeIndex));
    case Task::SetRemotePassword1:
    case Task::SetRemotePassword2:
        if (!isHexRecord(c.passwords.ScrambledRemotePassword))
            return std::nullopt;
        return BuildCommand(code == Task::SetRemotePassword1 ? "rmpw" : "rmp2", c.passwords.ScrambledRemotePassword);
    case Task::ClearEventMemory: return BuildCommand("evnc");
    case Task::ClearResults: return BuildCommand("clrr");
    default: return std::nullopt;
    }
}

// ---------------------------------------------------------------- skeleton

UnitCommandTasks::UnitCommandTasks(LinkEngine& engine, MailboxRegistry& mailboxes, LinkLoss* loss,
                                   UnitCommandHooks h)
    : hooks(std::move(h)), engine_(engine), state_(engine.state()), mailboxes_(mailboxes), loss_(loss)
{
}

QList<int> UnitCommandTasks::Codes()
{
    QList<int> codes;
    for (const UnitCommandRow& row : Members)
        codes << row.code;
    return codes;
}

QList<int> UnitCommandTasks::install()
{
    for (const UnitCommandRow& row : Members) {
        const UnitCommandRow* r = &row;
        engine_.SetHandler(row.code, [this, r](int flags) { onEvent(*r, flags); });
    }
    engine_.AddHandOverHook([this] { retryRequeues(); });
    if (loss_)
        loss_->linkLostHooks.push_back([this] { remoteRecordsLost(); });
    return Codes();
}

// A new remote password goes into two records, "rmpw" then "rmp2". Lost with
// the link before the unit confirmed the second, the old password may still
// open the unit through it: the user is told, and no record write waits to
// go out on whatever link comes next.
void UnitCommandTasks::remoteRecordsLost()
{
    PasswordTaskState& pw = state_.commands.passwords;
    if (pw.RemotePasswordWrite != PasswordWrite::Pending)
        return;
    pw.RemotePasswordWrite = PasswordWrite::Refused;
    for (const int code : {Task::SetRemotePassword1, Task::SetRemotePassword2})
        engine_.RemoveQueuedTask(code);
    message(UnitCommandText::RemotePasswordLinkLost);
}

bool UnitCommandTasks::runs(const Row& row) const
{
    const UnitCommandState& c = state_.commands;
    const StatusPollState& poll = state_.poll;
    switch (row.runs) {
    case Runs::Always: return true;
    case Runs::ClockPolling: return c.clock.ClockPolling;
    case Runs::HistoryActive: return c.history.HistoryActive;
    case Runs::HistoryOrPrint: return c.history.HistoryActive || c.print.PrintJobOpen;
    case Runs::GraphBusy: return c.history.GraphBusy;
    case Runs::PrintJobOpen: return c.print.PrintJobOpen;
    case Runs::ListingWindow: return poll.PriMonitorOpen || poll.SingleChannelCaptureOpen;
    case Runs::PriMonitorOpen: return poll.PriMonitorOpen;
    }
    return false;
}

void UnitCommandTasks::onEvent(const Row& row, int flags)
{
    if (flags & TaskEvent::GiveUp) {
        engine_.RestartLink();
        return;
    }
    if (!runs(row)) {
        engine_.NextTask();
        return;
    }
    // Task 17 counts its time-outs again once a cancel is asked for.
    if (row.noGiveUpByTimeouts && !(row.code == Task::PrintFetch && state_.commands.print.PrintCancelRequest))
        engine_.ConsecutiveTimeouts = 0;
    if (flags & TaskEvent::Start)
        start(row);
    else if (flags & TaskEvent::ReplyComplete)
        onReply(row, false);
    else if (flags & TaskEvent::Timeout)
        onTimeout(row);
}

void UnitCommandTasks::send(const QByteArray& line) { engine_.SendCommand(line); }

void UnitCommandTasks::start(const Row& row)
{
    UnitCommandState& c = state_.commands;
    engine_.TimeoutTicks = row.ticks ? state_.timeouts.*row.ticks : state_.timeouts.ReplyTimeoutTicks;

    switch (row.code) {
    case Task::ReadClock: c.clock.ClockPhase = 0; break;
    case Task::SetClock:
        c.clock.ClockWriteCode = c.clock.DateEdited ? 4 : c.clock.TimeEdited ? 5 : 0;
        c.clock.ClockWriteText = c.clock.DateEdited ? c.clock.DateText : c.clock.TimeText;
        break;
    case Task::PeriodList:
    case Task::GraphData:
        c.history.ExtensionCount = 0;
        engine_.ReplyBuffer.clear();
        break;
    case Task::PrintFetch:
        c.stream.NoDataCountdown = 7;
        c.stream.LineFeedCountdown = 20;
        engine_.ReplyBuffer.clear();
        break;
    case Task::View:
        // The windows empty ReplyBuffer before they queue the listing and take lines from it.
        c.live.StreamStopRequest = false;
        c.stream.NoDataCountdown = 7;
        c.stream.LineFeedCountdown = 40;
        break;
    case Task::ViewExpanded: c.stream.ExpandedCountdown = 10; break;
    case Task::StopStream: engine_.GiveUpAllowed = false; break;
    default: break;
    }

    // Replies gathered over several events end at the prompt however their
    // pieces were cut (a time-out may fall between the last line and the
    // prompt), and the listing windows take lines out of ReplyBuffer as they
    // come: the engine watches the stream itself for the end.
    engine_.ReadsListing = row.gathers;
    std::optional<QByteArray> line = UnitCommandLine(row.code, state_);
    if (line) {
        send(*line);
        WipeSecret(*line); // it may carry a password
        if (row.code == Task::SetUnitPassword)
            c.passwords.LocalPasswordWrite = PasswordWrite::Pending;
        if (row.code == Task::SetRemotePassword1)
            c.passwords.RemotePasswordWrite = PasswordWrite::Pending;
        return;
    }

    // Nothing to send.
    switch (row.code) {
    case Task::Period:
    case Task::GraphData:
        return; // the time-out closes the window or ends the print job
    case Task::PrintFetch:
        post(WindowName::PrintAbt, PrintCode::Ended);
        break;
    case Task::ViewExpanded:
        post(WindowName::PRIMon, PriMonCode::Failed);
        message(UnitCommandText::FrameOutOfRange);
        break;
    case Task::SetRemotePassword1:
    case Task::SetRemotePassword2:
        c.passwords.RemotePasswordWrite = PasswordWrite::Refused;
        engine_.NextTask();
        message(UnitCommandText::NoScramblerKey);
        return;
    default:
        break;
    }
    engine_.NextTask();
}

void UnitCommandTasks::gather()
{
    engine_.ReplyBuffer += engine_.ReceiveBuffer;
    engine_.KeepLastReply();
}

bool UnitCommandTasks::overCap() const { return engine_.ReplyBuffer.size() > UnconsumedTextCap; }

void UnitCommandTasks::postToListingWindows(Listing what)
{
    const bool piece = what == Listing::Piece;
    if (state_.poll.PriMonitorOpen)
        post(WindowName::PRIMon, piece ? PriMonCode::ListingPiece : PriMonCode::Failed);
    if (state_.poll.SingleChannelCaptureOpen)
        post(WindowName::SigCapt, piece ? SigCaptCode::ListingPiece : SigCaptCode::Failed);
}

void UnitCommandTasks::closeWindow(const QString& window)
{
    UnitCommandState& c = state_.commands;
    if (window == WindowName::History)
        c.history.HistoryActive = false;
    else if (window == WindowName::Graph)
        c.history.GraphBusy = false;
    if (LinkLossView* v = loss_ ? loss_->view() : nullptr)
        v->unloadWindow(window);
}

// The unit took the new local password: it is the one to log in with from
// now on, and the one remembered on this PC no longer fits. A password set on
// a local link makes the link read-only until the user logs in with it; an
// empty one (protection switched off) leaves the access as it is.
void UnitCommandTasks::localPasswordAccepted(const QByteArray& password)
{
    LogonState& logon = state_.logon;
    logon.LocalPassword = password;
    logon.AutoLoginPassword.clear();
    if (password.isEmpty() || IsRemoteSession(state_))
        return;
    state_.access.ReadOnlyAccess = true;
    if (LinkLossView* v = loss_ ? loss_->view() : nullptr) {
        v->setMenuCaption(UnitMenu::MSUnitPwrd, "Local &Password Login");
        v->setMenuEnabled(UnitMenu::MDownload, false);
        v->setControlEnabled(PanelControl::ClrResults, false);
        v->setControlEnabled(PanelControl::ClrEvntMem, false);
    }
}

void UnitCommandTasks::message(const QString& text)
{
    // Shown once this handler returned: the next task's reply keeps arriving.
    engine_.ui().PostPlatformMessage(MessageIcon::Exclamation, QString(), text);
}

void StopOverlongText(LinkEngine& engine)
{
    engine.ReplyBuffer.clear();
    engine.CurrentTask = Task::StopStream;
    engine.DispatchTaskEvent(TaskEvent::Start);
    engine.ui().PostPlatformMessage(MessageIcon::Exclamation, QString(), UnitCommandText::ListingTooLong);
}

void UnitCommandTasks::failListing(const std::function<void()>& tell)
{
    engine_.ReplyBuffer.clear();
    tell();
    StopOverlongText(engine_);
}

void UnitCommandTasks::requeue(int code)
{
    if (engine_.QueueTask(code) < 0 && !pendingRequeues_.contains(code))
        pendingRequeues_ << code;
}

void UnitCommandTasks::retryRequeues()
{
    for (qsizetype i = 0; i < pendingRequeues_.size();) {
        if (engine_.QueueTask(pendingRequeues_[i]) >= 0)
            pendingRequeues_.removeAt(i);
        else
            ++i;
    }
}

// The unit refused the command: its reply ends with "?".
bool UnitCommandTasks::replyRefused() const
{
    QByteArray received = engine_.ReceiveBuffer;
    LinkEngine::KeepLastReply(received);
    const QByteArray text = LinkEngine::EndsWithPrompt(received) ? received.chopped(UnitPrompt.size()) : received;
    return text.trimmed().endsWith('?');
}

// A one-line write check: not refused ("?") and one line before the prompt.
bool UnitCommandTasks::writeAccepted() const
{
    QByteArray received = engine_.ReceiveBuffer;
    LinkEngine::KeepLastReply(received);
    return !replyRefused() && CountFields(received, LineEnd) == 2;
}

void UnitCommandTasks::onReply(const Row& row, bool timedOut)
{
    UnitCommandState& c = state_.commands;
    PasswordTaskState& pw = c.passwords;
    const bool accepted = !timedOut && writeAccepted();

    switch (row.reply) {
    case OnReply::Next:
        engine_.NextTask();
        return;
    case OnReply::SetClock: {
        // The window queues the other value's write before the hand-over.
        c.clock.ClockWriteAccepted = accepted;
        if (c.clock.ClockWriteCode)
            post(WindowName::SetupHrdw,
                 c.clock.ClockWriteCode == 4 ? SetupCode::DateWritten : SetupCode::TimeWritten);
        engine_.NextTask();
        return;
    }
    case OnReply::ReadClock: {
        const QByteArray word = c.clock.ClockPhase == 1 ? "time" : "date";
        const bool valid = ParseClockReply(state_.setup, word, engine_.ReceiveBuffer) == 0;
        if (valid && c.clock.ClockPhase == 0) {
            c.clock.ClockPhase = 1;
            engine_.RestartTickCount = true;
            send(*BuildCommand("time"));
            return;
        }
        engine_.NextTask();
        if (valid)
            post(WindowName::SetupHrdw, SetupCode::ClockRead);
        requeue(Task::ReadClock);
        return;
    }
    case OnReply::PeriodList:
        gather();
        engine_.NextTask();
        post(WindowName::History, HistoryCode::PeriodList);
        return;
    case OnReply::Period: {
        gather();
        engine_.ReceiveBuffer = engine_.ReplyBuffer;
        engine_.ReplyBuffer.clear();
        const bool history = c.history.HistoryActive;
        if (history)
            post(WindowName::History, HistoryCode::Period);
        else
            post(WindowName::PrintAbt, PrintCode::Period);
        engine_.NextTask();
        return;
    }
    case OnReply::HistoryRefresh:
        engine_.ReplyBuffer = engine_.ReceiveBuffer;
        engine_.NextTask();
        post(WindowName::History, HistoryCode::NewPeriod);
        requeue(Task::HistoryRefresh);
        return;
    case OnReply::GraphData:
        gather();
        engine_.NextTask();
        post(WindowName::Graph, GraphCode::PlotData);
        return;
    case OnReply::PrintFetch: {
        if (c.print.PrintCancelRequest) {
            post(WindowName::PrintAbt, PrintCode::Ended);
            engine_.NextTask();
            return;
        }
        gather();
        finishPrintFetch();
        return;
    }
    case OnReply::View:
        gather();
        postToListingWindows(Listing::Piece);
        engine_.NextTask();
        return;
    case OnReply::ViewExpanded:
        gather();
        post(WindowName::PRIMon, PriMonCode::ExpandedPiece);
        engine_.NextTask();
        return;
    case OnReply::Ignore:
        return;
    case OnReply::BerDone: {
        // The pending change ends either way, with the window open or not (a
        // flag left set would blank every later opening); a reply the unit
        // refused is said (a time-out is not: the unit may simply be slow).
        state_.windows.BerChangePending = false;
        const bool refusedByUnit = !timedOut && !writeAccepted();
        const bool pattern = row.code == Task::NetworkBerPattern || row.code == Task::SiteBerPattern;
        engine_.NextTask();
        if (refusedByUnit)
            message(pattern ? UnitCommandText::PatternRefused : UnitCommandText::ResetRefused);
        return;
    }
    case OnReply::DwellTime:
        // A refused choice is not the unit's: the window reads the unit's own.
        c.live.DwellTimeRefused = replyRefused();
        engine_.NextTask();
        if (state_.poll.ChannelScanOpen)
            post(WindowName::ChanScan, ChanScanCode::ScanAnswered);
        return;
    case OnReply::LocalPassword:
        if (accepted) {
            localPasswordAccepted(pw.NewLocalPassword.value_or(QByteArray()));
            pw.LocalPasswordWrite = PasswordWrite::Accepted;
        } else {
            pw.LocalPasswordWrite = PasswordWrite::Refused;
        }
        if (pw.NewLocalPassword)
            WipeSecret(*pw.NewLocalPassword);
        pw.NewLocalPassword.reset();
        engine_.NextTask();
        if (!accepted)
            message(UnitCommandText::PasswordRefused);
        return;
    case OnReply::RemoteRecord1:
        engine_.NextTask();
        if (accepted) {
            // The second record follows only a first one the unit took.
            if (hooks.armSecondRecordTimer)
                hooks.armSecondRecordTimer(700);
        } else {
            pw.RemotePasswordWrite = PasswordWrite::Refused;
            message(UnitCommandText::PasswordRefused);
        }
        return;
    case OnReply::RemoteRecord2:
        pw.RemotePasswordWrite = accepted ? PasswordWrite::Accepted : PasswordWrite::Refused;
        engine_.NextTask();
        if (!accepted)
            message(UnitCommandText::PasswordRefused);
        return;
    case OnReply::ClearEvents:
    case OnReply::ClearResults:
        engine_.NextTask();
        if (!accepted)
            message(row.reply == OnReply::ClearEvents ? UnitCommandText::EventsNotCleared
                                                      : UnitCommandText::ResultsNotCleared);
        return;
    }
}

// A report's text has come whole: hand it to the print window as its type
// asks and end the task.
void UnitCommandTasks::finishPrintFetch()
{
    const int type = state_.commands.print.CurrentReportType;
    if (type >= 1 && type <= 3) {
        engine_.ReceiveBuffer = engine_.ReplyBuffer;
        engine_.ReplyBuffer.clear();
        post(WindowName::PrintAbt, PrintCode::Results);
    } else if (type == 5 || type == 6) {
        post(WindowName::PrintAbt, PrintCode::PeriodList);
    } else if (type == 8 || type == 9) {
        engine_.ReceiveBuffer = engine_.ReplyBuffer;
        post(WindowName::PrintAbt, PrintCode::PriListing);
        engine_.ReplyBuffer.clear();
    }
    engine_.NextTask();
}

void UnitCommandTasks::onTimeout(const Row& row)
{
    UnitCommandState& c = state_.commands;
    StreamTaskState& st = c.stream;
    const bool withText = !engine_.ReceiveBuffer.isEmpty();

    switch (row.timeout) {
    case OnTimeout::SendAgain:
        if (row.code == Task::SetClock) {
            start(row);
            return;
        }
        if (std::optional<QByteArray> line = UnitCommandLine(row.code, state_)) {
            send(*line);
            WipeSecret(*line);
        }
        return;
    case OnTimeout::Next:
        engine_.NextTask();
        return;
    case OnTimeout::AsReply:
        onReply(row, true);
        return;
    case OnTimeout::Extend:
        gather();
        if (withText && c.history.ExtensionCount < 10) {
            ++c.history.ExtensionCount;
            return;
        }
        closeWindow(row.code == Task::PeriodList ? WindowName::History : WindowName::Graph);
        engine_.NextTask();
        return;
    case OnTimeout::Period:
        if (c.history.HistoryActive) {
            closeWindow(WindowName::History);
            engine_.NextTask();
            return;
        }
        // A history print whose period did not come ends with a message.
        post(WindowName::PrintAbt, PrintCode::Ended);
        engine_.NextTask();
        message(UnitCommandText::PeriodReadFailed);
        return;
    case OnTimeout::PrintFetch: {
        if (c.print.PrintCancelRequest) {
            post(WindowName::PrintAbt, PrintCode::Ended);
            engine_.QueueTask(Task::StopStream);
            // The PRI window reads its settings again after a stopped PRI
            // listing; a list another window has waiting is left alone (the
            // read is then skipped).
            const int type = c.print.CurrentReportType;
            if ((type == 8 || type == 9) && state_.poll.PriMonitorOpen)
                RequestCommandList(engine_, WindowName::PRIMon, 9, {{"prim", {}}});
            engine_.NextTask();
            return;
        }
        if (!withText) {
            if (--st.NoDataCountdown <= 0) {
                post(WindowName::PrintAbt, PrintCode::Ended);
                engine_.NextTask();
            }
            return;
        }
        st.NoDataCountdown = 7;
        const bool ended = engine_.ListingEnded();
        gather();
        if (ended) {
            finishPrintFetch();
            return;
        }
        const int type = c.print.CurrentReportType;
        if (type == 8 || type == 9)
            post(WindowName::PrintAbt, PrintCode::PriListing);
        if (overCap()) {
            failListing([this] { post(WindowName::PrintAbt, PrintCode::Ended); });
            return;
        }
        engine_.ConsecutiveTimeouts = 0;
        if (--st.LineFeedCountdown <= 0) {
            send("\n");
            st.LineFeedCountdown = 20;
        }
        return;
    }
    case OnTimeout::View:
        if (withText) {
            st.NoDataCountdown = 7;
            const bool ended = engine_.ListingEnded();
            gather();
            postToListingWindows(Listing::Piece);
            if (ended) {
                engine_.NextTask();
                return;
            }
            if (overCap()) {
                failListing([this] { postToListingWindows(Listing::Failed); });
                return;
            }
            if (--st.LineFeedCountdown <= 0) {
                send("\n");
                st.LineFeedCountdown = 40;
            }
        } else if (--st.NoDataCountdown <= 0) {
            postToListingWindows(Listing::Failed);
            engine_.NextTask();
            return;
        }
        if (c.live.StreamStopRequest)
            engine_.SendEscape();
        return;
    case OnTimeout::ViewExpanded:
        if (withText) {
            const bool ended = engine_.ListingEnded();
            gather();
            post(WindowName::PRIMon, PriMonCode::ExpandedPiece);
            if (ended) {
                engine_.NextTask();
                return;
            }
            if (overCap()) {
                failListing([this] { post(WindowName::PRIMon, PriMonCode::Failed); });
                return;
            }
        }
        if (--st.ExpandedCountdown <= 0) {
            post(WindowName::PRIMon, PriMonCode::Failed);
            engine_.NextTask();
        }
        return;
    }
}

} // namespace kv
