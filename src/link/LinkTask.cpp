#include "link/LinkTask.h"

#include "core/SecretStore.h"
#include "link/LinkEngine.h"
#include "link/LinkLoss.h"
#include "link/LinkLossView.h"
#include "link/UnitIdentification.h"

#include <algorithm>
#include <utility>

namespace kv {

namespace {
const QByteArray LinkReset("~\x1b");
const QByteArray Escape("\x1b");
constexpr int RecordLength = 52;
constexpr int MaxExtensions = 10;
constexpr int MaxInitRetries = 2;
// Reply time-outs the reset waits for late text to end before it asks again.
constexpr int MaxDrainSpans = 10;
// Resets a window opened ahead of the link waits through: as many as the
// unanswered time-outs that end a link that is up.
constexpr int MaxAwaitedResets = 6;

// The last reply in the text is the prompt alone.
bool lastReplyIsBarePrompt(QByteArray text)
{
    LinkEngine::KeepLastReply(text);
    return text == UnitPrompt;
}
} // namespace

LinkTask::LinkTask(LinkEngine& engine, LinkLoss& loss, LinkTaskHooks hooks)
    : engine_(engine), loss_(loss), hooks_(std::move(hooks))
{
}

void LinkTask::install()
{
    engine_.SetHandler(Task::Link, [this](int flags) { OnEvent(flags); });
}

ProgramState& LinkTask::state() { return engine_.state(); }

void LinkTask::ApplyRemoteLoginCancel(ProgramState& state)
{
    AccessState& a = state.access;
    a.RemoteLoginRequired = true;
    a.ReadOnlyAccess = true;
    a.RemoteMayChangePassword = false;
    a.RemoteMayAccessData = false;
    a.RemoteMayChangePassword2 = false;
    a.RemoteMayAccessData2 = false;
}

// ---------------------------------------------------------------- events

void LinkTask::OnEvent(int flags)
{
    if (flags & TaskEvent::Start) {
        start();
        return;
    }
    ProgramState& s = state();
    const bool reply = flags & TaskEvent::ReplyComplete;
    const bool timeout = flags & TaskEvent::Timeout;
    const bool giveUp = flags & TaskEvent::GiveUp;

    switch (s.unit.CurrentLinkState) {
    case LinkState::Starting:
        ResetLink();
        break;
    case LinkState::Resetting:
        s.logon.UnitResponding = false;
        if (reply) {
            resetReply();
        } else if (giveUp) {
            endAwaitedLink();
            loss_.DisableLinkForErrors();
        } else if (timeout) {
            resetTimeout();
        }
        break;
    case LinkState::ScanSite:
    case LinkState::ScanPass:
        if (reply) {
            if (s.unit.CurrentLinkState == LinkState::ScanSite)
                scanSiteReply();
            else
                scanPassReply();
        } else if (timeout) {
            // The scan ends with the names found so far.
            s.logon.ScanSitesPending = false;
            ResetLink();
        }
        break;
    case LinkState::SelectPass:
        if (reply) {
            s.unit.CurrentLinkState = LinkState::SelectWake;
            engine_.RestartTickCount = true;
            send(Escape);
        } else if (timeout) {
            s.logon.ScanSitesPending = true;
            ResetLink();
        }
        break;
    case LinkState::SelectWake:
        if (reply) {
            selectionReply();
        } else if (timeout) {
            s.logon.ScanSitesPending = true;
            ResetLink();
        }
        break;
    case LinkState::RemoteRecord1:
    case LinkState::RemoteRecord2: {
        const int linkState = s.unit.CurrentLinkState;
        awaitReply(flags, [this, linkState] { recordReply(linkState); });
        break;
    }
    case LinkState::LinkRefresh:
        awaitReply(flags, [this] { sessionRefreshed(); });
        break;
    case LinkState::VersionQuery:
        s.logon.UnitResponding = true;
        awaitReply(flags, [this] { versionReply(); });
        break;
    case LinkState::InitialReads:
        if (reply) {
            initListReply();
        } else if (giveUp) {
            endAwaitedLink();
            loss_.DisableLinkForErrors();
        } else if (timeout) {
            initListTimeout();
        }
        break;
    default:
        // Up, disabled or refused: only a new start of the task leaves these.
        break;
    }
}

void LinkTask::start()
{
    ProgramState& s = state();
    if (LinkDisplay* display = engine_.display())
        display->setRestartButtonVisible(false);
    engine_.TimeoutTicks = s.timeouts.LinkStartTicks;
    awaitedResets_ = 0;
    if (s.port.ConnectionType == 100)
        s.timeouts.ReplyTimeoutTicks =
            s.port.UseServer == "YES" ? s.timeouts.ServerReplyTicks : s.timeouts.StreamTicks;
    else
        s.timeouts.ReplyTimeoutTicks = TimeoutTable{}.ReplyTimeoutTicks; // a serial link, whatever came before
    s.unit.CurrentLinkState = LinkState::Starting;
    if (LinkLossView* view = loss_.view())
        view->clearUsbDrivePresent();
    // A remote session reads this again from "rmpw"; a local link never
    // inherits it from an earlier session.
    s.logon.OldFirmware = false;
    if (!IsRemoteSession(s))
        s.logon.OldFirmwareWarningPending = false;
    loginDeclined_ = false;
}

// The remote login enabled the unit's entries before the link was up, and a
// window opened since waits for the link with its work queued behind this
// task. When the link does not come up, that work goes with the link and the
// windows close as on link loss, the link display saying why; establishment
// itself goes on.
void LinkTask::endAwaitedLink()
{
    if (!state().unit.EntriesAheadOfLink)
        return;
    engine_.DropQueuedTasks();
    loss_.HandleLinkLost();
}

void LinkTask::refuseUnit(int code, const QByteArray& expectedSerial)
{
    endAwaitedLink();
    RefuseUnit(engine_, code, expectedSerial, loss_.view());
}

// ---------------------------------------------------------------- sending routines

void LinkTask::send(const QByteArray& text)
{
    // Sending may run the link-loss clean-up or even restart this task (a
    // serial port opened again): nothing may follow a send in the callers.
    engine_.SendCommand(text);
}

void LinkTask::prepareSend()
{
    engine_.RestartTickCount = true;
    engine_.TaskErrorCount = 0;
    WipeSecret(engine_.ReplyBuffer);
    slowSpans_ = 0;
    barePromptHeld_ = false;
}

// The version query, a record or the refresh: the reply, or a time-out that
// finds it complete, still arriving or lost. A prompt held alone was the
// answer after all when nothing followed it.
void LinkTask::awaitReply(int flags, const std::function<void()>& onReply)
{
    if (flags & TaskEvent::ReplyComplete) {
        onReply();
    } else if (flags & TaskEvent::LineError) {
        ResetLink();
    } else if (flags & TaskEvent::Timeout) {
        const SlowReply slow = gatherAtTimeout();
        if (slow == SlowReply::Complete || (slow == SlowReply::Lost && barePromptHeld_))
            onReply();
        else if (slow == SlowReply::Lost)
            ResetLink();
    }
}

// A time-out of the version query, a record or the refresh: what came since
// the last event joins the reply gathered so far. Complete when that ends with
// the prompt (cut between its CR and LF by the last time-out); still arriving
// when part of the reply came, and the task waits another reply time-out (at
// most ten, as the logon reads do); lost when nothing came.
LinkTask::SlowReply LinkTask::gatherAtTimeout()
{
    const bool arrived = !engine_.ReceiveBuffer.isEmpty();
    engine_.ReplyBuffer += std::exchange(engine_.ReceiveBuffer, QByteArray());
    if (arrived && LinkEngine::EndsWithPrompt(engine_.ReplyBuffer))
        return SlowReply::Complete;
    if (!arrived || slowSpans_ >= MaxExtensions)
        return SlowReply::Lost;
    engine_.ConsecutiveTimeouts = 0;
    ++slowSpans_;
    return SlowReply::Arriving;
}

void LinkTask::ResetLink()
{
    ProgramState& s = state();
    // Windows opened ahead of the link put their notices in the link panel
    // whenever they open: while they wait, every reset shows the link's state
    // again, as the first reset does. When they have waited through too many
    // resets they end as on link loss, which leaves the display as a link
    // that went down.
    const bool windowsWait = s.unit.EntriesAheadOfLink;
    if (windowsWait && ++awaitedResets_ > MaxAwaitedResets)
        endAwaitedLink();
    if (windowsWait || s.unit.CurrentLinkState != LinkState::Resetting) {
        if (LinkDisplay* display = engine_.display()) {
            display->setLinkCaption(s.logon.AwaitingRemoteUnit ? "Waiting..." : "Link Down");
            display->setLinkBevel(1);
            for (int lamp = 0; lamp < 8; ++lamp)
                display->setLamp(lamp, s.colours.OffLedColour);
        }
    }
    s.unit.CurrentLinkState = LinkState::Resetting;
    engine_.TimeoutTicks = s.timeouts.ReplyTimeoutTicks;
    engine_.ConsecutiveTimeouts = 0;
    engine_.RestartTickCount = true;
    WipeSecret(engine_.ReplyBuffer);
    resetHeardBytes_ = 0;
    resetHeardTail_.clear();
    heardInSpan_ = false;
    draining_ = false;
    drainSpans_ = 0;
    // Only a reset that reached the line which answers owes a prompt: one
    // that found no line open (a relay link before the server attached the
    // unit) or went out on a line since replaced is never answered here.
    if (engine_.SendCommand(LinkReset))
        resetSent();
}

void LinkTask::resetSent()
{
    if (owedLine_ != engine_.LinesOpened) {
        owedLine_ = engine_.LinesOpened;
        resetsOwed_ = 0;
    }
    resetsOwed_ = std::min(resetsOwed_ + 1, 1000);
}

int LinkTask::resetsOwed() const { return owedLine_ == engine_.LinesOpened ? resetsOwed_ : 0; }

// The unit answers in order, so on a slow line the answers to what was sent
// before the reset (a resent write, the poll, an earlier reset) may still be
// on their way when "~" ESC goes out, and any of them could be taken for the
// unit's prompt. The answer to "~" ESC is the prompt alone, and nothing is
// sent after it: when exactly that arrived and no earlier reset still owes
// its prompt, the unit is at its prompt at once. Anything else means the line
// carries older text, and the task waits until it ends: the unit is at its
// prompt when what came last was a prompt and then a whole reply time-out
// passed without a character. Nothing is sent meanwhile, so what is owed only
// shrinks.
void LinkTask::resetReply()
{
    hearDuringReset(engine_.ReceiveBuffer);
    if (!draining_ && resetsOwed() <= 1 && resetHeardBytes_ == UnitPrompt.size()) {
        promptReached();
        return;
    }
    draining_ = true;
}

void LinkTask::resetTimeout()
{
    hearDuringReset(engine_.ReceiveBuffer);
    const bool heard = std::exchange(heardInSpan_, false);
    if (heard && drainSpans_ < MaxDrainSpans) {
        draining_ = true;
        ++drainSpans_;
        engine_.ConsecutiveTimeouts = 0;
        return;
    }
    if (draining_ && !heard && resetHeardTail_ == UnitPrompt) {
        promptReached();
        return;
    }
    ResetLink();
}

void LinkTask::hearDuringReset(const QByteArray& text)
{
    if (text.isEmpty())
        return;
    resetHeardBytes_ += text.size();
    resetHeardTail_ = (resetHeardTail_ + text.right(UnitPrompt.size())).right(UnitPrompt.size());
    heardInSpan_ = true;
}

void LinkTask::promptReached()
{
    resetsOwed_ = 0;
    draining_ = false;
    hops_ = 1;
    StartLinkAfterPrompt();
}

bool LinkTask::remoteLoginDue()
{
    return IsRemoteSession(state()) && state().access.RemoteLoginRequired && !loginDeclined_;
}

void LinkTask::StartLinkAfterPrompt()
{
    ProgramState& s = state();
    LogonState& logon = s.logon;
    engine_.TaskErrorCount = 0;
    engine_.RestartTickCount = true;
    const bool laterUnit = logon.SiteCount > 1 && logon.SelectedSite != 0;
    // Through the relay server, the unit the server attached is identified on
    // the connection before any other unit of its chain is used: the chain is
    // scanned, which leads to that unit first.
    if (laterUnit && relayUnitUnchecked())
        logon.ScanSitesPending = true;
    atAttachedUnit_ = logon.ScanSitesPending || !laterUnit;
    if (logon.ScanSitesPending) {
        WipeSecret(engine_.ReplyBuffer);
        logon.SelectedSite = 0;
        logon.SiteCount = 0;
        s.unit.CurrentLinkState = LinkState::ScanSite;
        logonWord_ = "site";
        send("site\r");
    } else if (laterUnit) {
        s.unit.CurrentLinkState = LinkState::SelectPass;
        send("ignr\r");
    } else if (remoteLoginDue()) {
        QueryRemotePassword1();
    } else {
        SendVersionQuery();
    }
}

void LinkTask::SendVersionQuery()
{
    prepareSend();
    state().unit.CurrentLinkState = LinkState::VersionQuery;
    send("vers\r");
}

void LinkTask::SendLinkRefresh()
{
    if (!IsRemoteSession(state())) {
        SendVersionQuery();
        return;
    }
    prepareSend();
    engine_.TimeoutTicks = state().timeouts.ReplyTimeoutTicks;
    engine_.ConsecutiveTimeouts = 0;
    state().unit.CurrentLinkState = LinkState::LinkRefresh;
    send("lrfr\r");
}

void LinkTask::QueryRemotePassword1()
{
    if (!IsRemoteSession(state())) {
        SendVersionQuery();
        return;
    }
    prepareSend();
    state().unit.CurrentLinkState = LinkState::RemoteRecord1;
    send("rmpw\r");
}

void LinkTask::QueryRemotePassword2()
{
    if (!IsRemoteSession(state())) {
        SendVersionQuery();
        return;
    }
    prepareSend();
    state().unit.CurrentLinkState = LinkState::RemoteRecord2;
    send("rmp2\r");
}

void LinkTask::StartConnecting()
{
    ProgramState& s = state();
    s.unit.CurrentLinkState = LinkState::InitialReads;
    if (LinkDisplay* display = engine_.display())
        display->setLinkCaption("Connecting...");
    engine_.ui().SetPointer(Pointer::Hourglass);
    engine_.TaskErrorCount = 0;
    s.cmd.RetryCount = 0;
    WipeSecret(engine_.ReplyBuffer);
    engine_.RestartTickCount = true;
    initIndex_ = 0;
    logonWord_ = InitListWords[0];
    extensions_ = 0; // every run starts with the full allowance
    resendInitCommand();
}

void LinkTask::StartPolling()
{
    state().unit.CurrentLinkState = LinkState::Up;
    state().unit.PollPhase = 0;
    // The poll counts its undecodable replies in the shared retry count; the
    // resends of the logon reads are not its own: one bad reply right after
    // link-up is tolerated as any other.
    state().cmd.RetryCount = 0;
    loginDeclined_ = false;
    engine_.NextTask();
}

// ---------------------------------------------------------------- daisy chain

void LinkTask::scanSiteReply()
{
    ProgramState& s = state();
    LogonState& logon = s.logon;
    if (ParseLogonReply(s, loss_.view(), logonWord_, engine_.ReceiveBuffer) < 0)
        return; // refused: the time-out ends the scan
    if (logon.SiteCount >= 0 && logon.SiteCount < int(logon.SiteNames.size()))
        logon.SiteNames[logon.SiteCount] = logon.SiteName;
    ++logon.SiteCount;
    if (logon.SiteCount > 7) {
        logon.ScanSitesPending = false;
        ResetLink();
        logon.AwaitingRemoteUnit = false;
    } else {
        s.unit.CurrentLinkState = LinkState::ScanPass;
        engine_.RestartTickCount = true;
        send("ignr\r");
    }
}

void LinkTask::scanPassReply()
{
    ProgramState& s = state();
    if (engine_.ReceiveBuffer.startsWith('1')) {
        // The unit passed the line on to a further unit.
        s.unit.CurrentLinkState = LinkState::ScanSite;
        engine_.RestartTickCount = true;
        logonWord_ = "site";
        send("site\r");
    } else {
        s.logon.ScanSitesPending = false;
        ResetLink();
        s.logon.AwaitingRemoteUnit = false;
    }
}

void LinkTask::selectionReply()
{
    ProgramState& s = state();
    if (s.logon.SelectedSite > hops_) {
        s.unit.CurrentLinkState = LinkState::SelectPass;
        ++hops_;
        engine_.RestartTickCount = true;
        send("ignr\r");
    } else if (remoteLoginDue()) {
        QueryRemotePassword1();
    } else {
        SendVersionQuery();
    }
}

// ---------------------------------------------------------------- remote-password records

// A record is 52 digits or a refusal; the prompt alone is most likely owed by
// an earlier ESC (or the answer to an earlier write) on a slow line: it is
// held, and taken as the answer only when a second one or the time-out follows.
void LinkTask::recordReply(int linkState)
{
    engine_.ReplyBuffer += engine_.ReceiveBuffer;
    if (lastReplyIsBarePrompt(engine_.ReplyBuffer) && !barePromptHeld_) {
        barePromptHeld_ = true;
        return;
    }
    barePromptHeld_ = false;
    if (linkState == LinkState::RemoteRecord1)
        firstRecordReply();
    else
        secondRecordReply();
}

QByteArray LinkTask::cleanedRecordReply()
{
    engine_.KeepLastReply();
    QByteArray text = engine_.ReplyBuffer;
    text.replace("\r\n", "");
    text.replace(">", "");
    return text;
}

void LinkTask::firstRecordReply()
{
    ProgramState& s = state();
    AccessState& a = s.access;
    LogonState& logon = s.logon;
    const QByteArray text = cleanedRecordReply();
    if (a.RemoteLoginActive) {
        // The login window is open: the session is only kept alive.
        QueryRemotePassword2();
        return;
    }
    if (text.startsWith("rmpw?")) {
        // No remote authentication in this firmware: no "rmp2", no login, read-only.
        logon.OldFirmware = true;
        if (logon.OldFirmwareWarningArmed) {
            logon.OldFirmwareWarningArmed = false;
            logon.OldFirmwareWarningPending = true;
        } else {
            logon.OldFirmwareWarningPending = false;
        }
        a.RemoteMayChangePassword = a.RemoteMayAccessData = false;
        a.RemoteMayChangePassword2 = a.RemoteMayAccessData2 = false;
        a.ReadOnlyAccess = true;
        SendVersionQuery();
        return;
    }
    logon.OldFirmware = false;
    if (text.size() == RecordLength) {
        QByteArray record = hooks_.unscrambleRecord ? hooks_.unscrambleRecord(text) : QByteArray();
        a.RemoteMayChangePassword = record.size() >= 1 && record[0] == '1';
        a.RemoteMayAccessData = record.size() >= 2 && record[1] == '1';
        WipeSecret(a.RemotePassword1);
        a.RemotePassword1 = record.mid(2, 24);
        WipeSecret(record);
    } else {
        a.RemoteMayChangePassword = a.RemoteMayAccessData = false;
        a.RemoteMayChangePassword2 = a.RemoteMayAccessData2 = false;
        a.ReadOnlyAccess = true;
        a.RemotePassword1 = logon.FallbackRemotePassword1;
    }
    QueryRemotePassword2();
}

void LinkTask::secondRecordReply()
{
    ProgramState& s = state();
    AccessState& a = s.access;
    const QByteArray text = cleanedRecordReply();
    if (a.RemoteLoginActive) {
        SendLinkRefresh();
        return;
    }
    if (text.startsWith("rmp2?")) {
        a.RemoteMayChangePassword2 = a.RemoteMayAccessData2 = false;
        a.RemotePassword2 = s.logon.FallbackRemotePassword2;
    } else if (text.size() == RecordLength) {
        // Each record keeps its own rights: the login grants those of the
        // record whose password matched.
        QByteArray record = hooks_.unscrambleRecord ? hooks_.unscrambleRecord(text) : QByteArray();
        a.RemoteMayChangePassword2 = record.size() >= 1 && record[0] == '1';
        a.RemoteMayAccessData2 = record.size() >= 2 && record[1] == '1';
        WipeSecret(a.RemotePassword2);
        a.RemotePassword2 = record.mid(2, 24);
        WipeSecret(record);
    } else {
        a.RemoteMayChangePassword2 = a.RemoteMayAccessData2 = false;
        a.ReadOnlyAccess = true;
        a.RemotePassword2 = s.logon.FallbackRemotePassword2;
        if (hooks_.remoteLoginShown && hooks_.remoteLoginShown())
            return;
    }

    if (a.RemoteLoginAttempts < 1) {
        engine_.NextTask();
        if (hooks_.unloadMainWindow)
            hooks_.unloadMainWindow();
        return;
    }

    const int session = a.SessionNumber;
    if (!hooks_.showRemoteLogin) {
        loginAnswered(askLogin(), session);
        return;
    }
    // The window runs its own loop until the user answers: it is shown once
    // this handler has returned, so the engine goes on receiving and the
    // session is kept alive beneath it. From now on the records that come
    // are not examined: the login is under way.
    a.RemoteLoginActive = true;
    engine_.ui().Post([this, session] {
        AccessState& access = state().access;
        // A new connection begun meanwhile runs its own login.
        if (access.SessionNumber != session)
            return;
        access.RemoteLoginActive = false; // the window sets it while it is up
        loginAnswered(askLogin(), session);
    });
}

RemoteLoginOutcome LinkTask::askLogin()
{
    if (hooks_.showRemoteLogin)
        return hooks_.showRemoteLogin();
    ApplyRemoteLoginCancel(state());
    return RemoteLoginOutcome::Cancelled;
}

// The login's answer. Ticks and replies went on while the window was open, so
// this task may have moved on or ended meanwhile. A new connection begun
// meanwhile runs its own login: the answer given to this one is not its answer.
void LinkTask::loginAnswered(RemoteLoginOutcome outcome, int session)
{
    ProgramState& s = state();
    if (s.access.SessionNumber != session)
        return;
    if (engine_.CurrentTask == Task::Link) {
        loginDeclined_ = outcome == RemoteLoginOutcome::Cancelled;
        SendLinkRefresh();
    } else if (outcome == RemoteLoginOutcome::Cancelled) {
        engine_.StartTask(Task::Link);
        loginDeclined_ = true;
    }
    // Accepted with the task over: the window has queued task 4.
}

void LinkTask::sessionRefreshed()
{
    if (loginDeclined_) {
        // The user declined the login: the link comes up read-only.
        SendVersionQuery();
        return;
    }
    engine_.QueueTask(Task::WaitAfterRefresh);
    engine_.NextTask();
}

// ---------------------------------------------------------------- identification

void LinkTask::versionReply()
{
    ProgramState& s = state();
    engine_.ReplyBuffer += engine_.ReceiveBuffer;
    engine_.KeepLastReply();
    if (engine_.ReplyBuffer.startsWith("vers"))
        engine_.ReplyBuffer.remove(0, 4);
    if (engine_.ReplyBuffer == UnitPrompt) {
        // The prompt alone: wait for the reply.
        WipeSecret(engine_.ReplyBuffer);
        return;
    }
    const int result = CheckVersionReply(s, engine_.ReplyBuffer);
    if (result == VersionCheck::Accepted) {
        if (relayUnitAccepted())
            StartConnecting();
    } else if (result == VersionCheck::UnknownModel) {
        // Neither supported nor refused: the unit is reset and asked again
        // without end, but paced by the tick, so the idle program does not spin.
        s.unit.CurrentLinkState = LinkState::Starting;
        engine_.TimeoutTicks = 1;
        engine_.ConsecutiveTimeouts = 0;
        engine_.RestartTickCount = true;
    } else {
        refuseUnit(result);
    }
}

bool LinkTask::relayLinkChecked() const
{
    const PortSettings& p = engine_.state().port;
    return p.ConnectionType == 100 && p.UseServer == "YES" && hooks_.relaySerialNumber;
}

bool LinkTask::relayUnitUnchecked() const
{
    return relayLinkChecked() && checkedRelayLine_ != engine_.LinesOpened;
}

// The relay server attaches the unit asked for, the first of its daisy chain:
// that unit must report the serial number asked of the server. The other
// units of its chain carry serial numbers of their own and are reached
// through it on the same connection, once it has passed.
bool LinkTask::relayUnitAccepted()
{
    if (!relayLinkChecked() || (!atAttachedUnit_ && !relayUnitUnchecked()))
        return true;
    ProgramState& s = state();
    const QByteArray expected = hooks_.relaySerialNumber();
    bool ok = false;
    const qlonglong wanted = expected.trimmed().toLongLong(&ok, 10);
    if (!ok || wanted != s.logon.UnitSerialNumber) {
        checkedRelayLine_.reset();
        refuseUnit(VersionCheck::WrongUnit, expected);
        return false;
    }
    if (atAttachedUnit_)
        checkedRelayLine_ = engine_.LinesOpened;
    return true;
}

// ---------------------------------------------------------------- logon reads

void LinkTask::resendInitCommand()
{
    send(logonWord_ + "\r");
}

void LinkTask::initListReply()
{
    ProgramState& s = state();
    CommandListState& cmd = s.cmd;
    engine_.ReplyBuffer += engine_.ReceiveBuffer;
    engine_.KeepLastReply();
    if (ParseLogonReply(s, loss_.view(), logonWord_, engine_.ReplyBuffer) < 0) {
        if (cmd.RetryCount >= MaxInitRetries) {
            ResetLink();
        } else {
            // The old reply stays: KeepLastReply drops it when the new one arrives.
            engine_.RestartTickCount = true;
            ++cmd.RetryCount;
            resendInitCommand();
        }
    } else if (initIndex_ + 1 < int(InitListWords.size())) {
        engine_.RestartTickCount = true;
        engine_.ConsecutiveTimeouts = 0;
        logonWord_ = InitListWords[++initIndex_];
        WipeSecret(engine_.ReplyBuffer);
        engine_.TimeoutTicks = s.timeouts.ReplyTimeoutTicks;
        extensions_ = 0;
        resendInitCommand();
    } else {
        StartPolling();
    }
}

void LinkTask::initListTimeout()
{
    CommandListState& cmd = state().cmd;
    const bool arrived = !engine_.ReceiveBuffer.isEmpty();
    engine_.ReplyBuffer += engine_.ReceiveBuffer;
    engine_.KeepLastReply();
    engine_.ConsecutiveTimeouts = 0;
    if (arrived && extensions_ < MaxExtensions) {
        ++extensions_; // a slow reply: wait another reply time-out
    } else if (cmd.RetryCount >= MaxInitRetries) {
        ResetLink();
    } else {
        ++cmd.RetryCount;
        engine_.RestartTickCount = true;
        WipeSecret(engine_.ReplyBuffer);
        extensions_ = 0;
        resendInitCommand();
    }
}

} // namespace kv
