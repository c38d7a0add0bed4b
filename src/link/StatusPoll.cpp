#include "link/StatusPoll.h"
#include "core/MailboxCodes.h"
#include "core/WindowNames.h"

#include "core/NumberText.h"
#include "link/CommandBuilder.h"
#include "core/Mailbox.h"

#include <QTimer>

#include <algorithm>
#include <utility>

namespace kv {

namespace {

constexpr int MinimumStatusLines = 13;
constexpr int FirstMonitorLine = 13;

constexpr std::uint32_t RedColour = 0xFF0000;
constexpr std::uint32_t GreenColour = 0x00C000;

// Lamps painted from StatusWord by the decoder (0, 1 and 5 are the tick's).
struct DecodedLamp {
    int index;
    std::uint16_t bit;
    bool red;  // AlarmLedColour; otherwise WarningLedColour
};
constexpr DecodedLamp decodedLamps[] = {
    {2, 0x0004, true},   // network ALERT
    {3, 0x0800, false},  // status strip
    {4, 0x0010, false},  // status strip
    {6, 0x0040, true},   // site ALERT
    {7, 0x0080, true},   // USB ACTIVE
};

constexpr std::uint16_t UsbBusyBit = 0x0080;       // StatusWord: the unit is busy with its flash drive
constexpr std::uint16_t DrivePluggedBit = 0x80;    // UnitStatusFlags
constexpr std::uint16_t DriveUnsizedBits = 0x60;   // UnitStatusFlags

// The scan for new event records runs only with more lines than this, by monitor
// mode; -1: never (a single-channel capture fills the reply with its own lines).
constexpr int eventScanNeedsMoreThan[8] = {13, 14, 15, 17, 15, -1, 13, -1};

} // namespace

// ---------------------------------------------------------------- helpers

int SplitReplyLines(const QByteArray& text, std::array<QByteArray, ReplyLineCapacity>& lines)
{
    int count = 0;
    qsizetype from = 0;
    while (count < ReplyLineCapacity) {
        const qsizetype at = text.indexOf("\r\n", from);
        if (at < 0)
            break;
        lines[count++] = text.mid(from, at - from);
        from = at + 2;
    }
    for (int i = count; i < ReplyLineCapacity; ++i)
        lines[i].clear();
    return std::min(count, ReplyLineCapacity - 1);
}

int SplitReplyLines(LinkEngine& engine)
{
    return SplitReplyLines(engine.ReceiveBuffer, engine.state().poll.ReplyLines);
}

QString FramingName(int framingMode, int framingCode)
{
    if (framingCode <= 0)
        return QStringLiteral("Auto");
    if (framingMode == 1) {
        switch (framingCode) {
        case 1: return QStringLiteral("FAS");
        case 2: return QStringLiteral("FAS+CRC");
        case 3: return QStringLiteral("MFAS");
        default: return QStringLiteral("MFAS+CRC");
        }
    }
    return framingCode == 1 ? QStringLiteral("SF") : QStringLiteral("ESF");
}

bool FramingHasCrc(int framingMode, int framingCode)
{
    if (framingMode == 1)
        return framingCode == 2 || framingCode == 4;
    return framingCode == 2;
}

void SetViewPollCommand(UnitStatus& unit, int category)
{
    unit.PollCommand = "winr 0" + QByteArray::number(category & 3);
}

void SetPollMode(UnitStatus& unit, PollMode mode)
{
    QByteArray& poll = unit.PollCommand;
    if (poll.size() > 5)
        poll[5] = char(mode);
}

// ---------------------------------------------------------------- task 0

StatusPoll::StatusPoll(LinkEngine& engine, MailboxRegistry* mailboxes)
    : engine_(engine), state_(engine.state()), mailboxes_(mailboxes)
{
    defer_ = [this](std::function<void()> call) { QTimer::singleShot(0, &deferContext_, std::move(call)); };
}

void StatusPoll::install()
{
    engine_.SetHandler(Task::StatusPoll, [this](int flags) { StatusPollTask(flags); });
    // Work a window asks for while the poll pauses starts as soon as the
    // request is done, not at the pause's end. Work asked for while a poll is
    // out waits for its reply (the line carries one exchange at a time).
    engine_.AddRequestHook([this] {
        if (!mayGiveWay())
            return;
        defer_([this] {
            // Not under a handler that is still running (its window's loop):
            // the pause's end hands over then.
            if (mayGiveWay() && !engine_.HandlerRunning())
                giveWay();
        });
    });
}

bool StatusPoll::mayGiveWay() const
{
    if (engine_.CurrentTask != Task::StatusPoll || !engine_.RequestedWorkWaits || engine_.TaskQueue[0] == -1)
        return false;
    const int phase = state_.unit.PollPhase;
    return phase == 3 || (phase == 1 && holding_);
}

void StatusPoll::giveWay()
{
    holding_ = false;
    state_.unit.PollPhase = 1;
    engine_.NextTask();
}

void StatusPoll::sendPoll()
{
    // The command goes through the one command builder, like every other; a
    // command that is not a plain word and argument is not sent (the time-out
    // sends it again).
    const QByteArray& poll = state_.unit.PollCommand;
    const auto line = poll.size() > 5 && poll[4] == ' ' ? BuildCommand(poll.left(4), poll.mid(5))
                                                        : BuildCommand(poll);
    if (line)
        engine_.SendCommand(*line);
}

void StatusPoll::StatusPollTask(int flags)
{
    UnitStatus& unit = state_.unit;
    const TimeoutTable& t = state_.timeouts;

    if (flags & TaskEvent::GiveUp) {
        shell_->RequestSiteScan();
        engine_.RestartLink();
        return;
    }
    if (flags & TaskEvent::Start) {
        engine_.ReceiveBuffer.clear();
        holding_ = false;
        if (unit.PollPhase == 1 && engine_.TicksTaken < pauseEnd_) {
            // Asked-for work ran inside the pause after the last reply: the
            // poll goes out when the pause would have ended (its time-out in
            // phase 1 sends), so the unit never sees two polls closer
            // together than an idle poll's pause. Work asked for meanwhile
            // still runs at once.
            holding_ = true;
            engine_.TimeoutTicks = int(pauseEnd_ - engine_.TicksTaken);
            engine_.TickCount = 0;
            engine_.RestartTickCount = false;
            return;
        }
        if (unit.PollPhase == 0 || unit.PollPhase == 1) {
            engine_.TimeoutTicks = t.ReplyTimeoutTicks;
            sendPoll();
            if (unit.PollPhase == 1)
                unit.PollPhase = 2;
        }
        return;
    }
    if (flags & TaskEvent::ReplyComplete) {
        if (unit.PollPhase == 0) {
            const bool wasUp = unit.LinkEstablished;
            const QByteArray reply = wasUp ? QByteArray() : engine_.ReceiveBuffer;
            if (wasUp)
                DecodeStatusReply();
            shell_->ShowLinkUpState();
            if (engine_.CurrentTask != Task::StatusPoll)
                return;
            if (!wasUp)
                takeFirstReplyEvents(reply);
            holding_ = false;
            engine_.TimeoutTicks = t.LinkStartTicks;
            engine_.RestartTickCount = true;
            unit.PollPhase = 1;
        } else if (unit.PollPhase == 2) {
            decodeInPhase2();
        }
        return;
    }
    if (flags & TaskEvent::Timeout) {
        // The end of the rest of a pause is no missed reply.
        if (std::exchange(holding_, false))
            engine_.ConsecutiveTimeouts = 0;
        switch (unit.PollPhase) {
        case 0:
            engine_.NextTask();
            break;
        case 1:
        case 2:
            unit.PollPhase = 2;
            engine_.ReceiveBuffer.clear();
            engine_.TimeoutTicks = t.ReplyTimeoutTicks;
            engine_.RestartTickCount = true;
            sendPoll();
            break;
        default:
            unit.PollPhase = 1;
            engine_.NextTask();
            break;
        }
    }
}

void StatusPoll::decodeInPhase2()
{
    int& retries = state_.cmd.RetryCount;
    const bool decoded = state_.unit.LinkEstablished && DecodeStatusReply();
    if (decoded) {
        retries = 0;
    } else if (++retries >= 2) {
        engine_.RestartLink();
        return;
    }
    // A modal window opened by the decoder lets other work run meanwhile; when
    // the link was lost or restarted in between, the pause is not ours to set.
    if (engine_.CurrentTask != Task::StatusPoll)
        return;
    engine_.TimeoutTicks = state_.timeouts.PauseTicks;
    engine_.RestartTickCount = true;
    state_.unit.PollPhase = 3;
    // The first tick only restarts the count: the pause ends on the tick
    // after PauseTicks more.
    pauseEnd_ = engine_.TicksTaken + std::uint64_t(std::max(state_.timeouts.PauseTicks, 0)) + 1;
    // Work asked for while the poll was out runs now.
    if (mayGiveWay())
        giveWay();
}

// ---------------------------------------------------------------- decoder

void StatusPoll::paintLamp(int index, bool lit, std::uint32_t colour)
{
    LinkDisplay* display = engine_.display();
    if (!display)
        return;
    const std::uint32_t c = lit ? colour : state_.colours.OffLedColour;
    if (display->lamp(index) != c)
        display->setLamp(index, c);
}

bool StatusPoll::DecodeStatusWord()
{
    StatusPollState& poll = state_.poll;
    const QByteArray& line = lines_[1];

    const auto word = HexField(line, 1, 4);
    if (!word)
        return false;
    const std::uint16_t status = std::uint16_t(*word);
    state_.unit.StatusWord = status;
    for (const DecodedLamp& l : decodedLamps)
        paintLamp(l.index, status & l.bit, l.red ? state_.colours.AlarmLedColour : state_.colours.WarningLedColour);

    if (!(status & UsbBusyBit)) {
        poll.FreeSpaceScanBusy = false;
        if (poll.FlashDriveActive && poll.FlashDriveRescanPending) {
            // The flag is cleared before the window comes back, so a decode
            // that runs while it is shown does not bring it back again.
            poll.FlashDriveRescanPending = false;
            flashDriveReopenDue_ = true;
        }
    }

    const auto framing = HexField(line, 5, 2);
    if (!framing)
        return false;
    const int code = int(*framing);
    if (shell_->FramingFormat() != code)
        shell_->SetFramingFormat(code);
    const QString name = FramingName(shell_->FramingMode(), code);
    if (shell_->FramingCaption() != name)
        shell_->SetFramingCaption(name);

    const auto flags = HexField(line, 7, 2);
    if (!flags)
        return false;
    poll.UnitStatusFlags = std::uint16_t(*flags);
    return true;
}

bool StatusPoll::DecodeStatusReply()
{
    const int count = SplitReplyLines(engine_.ReceiveBuffer, lines_);
    state_.poll.ReplyLines = lines_;

    bool result = false;
    bool oldFirmwareDue = false;
    if (count >= MinimumStatusLines) {
        result = DecodeStatusWord();
        const int framingMode = shell_->FramingMode();
        // Period, framing, drive: only with a complete period key.
        if (lines_[2].size() == 12)
            decodePeriodAndDrive(framingMode);
        decodeCountersAndAlarms(framingMode);

        const int mode = reportedMode();
        takeEvents(count, mode, handOff(count, mode, true));
        oldFirmwareDue = takeOldFirmwareWarning();
    }

    refreshSiteCaption();
    showWaitingWindows(oldFirmwareDue);
    return result && count >= MinimumStatusLines;
}

void StatusPoll::decodePeriodAndDrive(int framingMode)
{
    StatusPollState& poll = state_.poll;
    const QByteArray& line1 = lines_[1];
    if (const auto framing = HexField(line1, 5, 2)) {
        poll.CrcFraming = FramingHasCrc(framingMode, int(*framing));
        if (results_)
            SetResultsText(*results_, ResultsView::Row4Label, 0, ResultQuantityText(4, poll.CrcFraming));
    }
    if (const auto flags = HexField(line1, 7, 2))
        trackDrivePlugged(*flags & DrivePluggedBit);
    updateDriveMenus();
    if (const auto caption = PeriodCaption(PeriodKey{lines_[2]}); caption && results_)
        SetResultsText(*results_, ResultsView::Caption, 0, *caption);
}

void StatusPoll::trackDrivePlugged(bool plugged)
{
    StatusPollState& poll = state_.poll;
    if (plugged && !poll.UsbDrivePresent) {
        poll.UsbDrivePresent = true;
        shell_->Beep();
    } else if (!plugged && poll.UsbDrivePresent) {
        poll.UsbDrivePresent = false;
        if (poll.FlashDriveOpen)
            shell_->UnloadFlashDrive();
        shell_->Beep();
    }
}

void StatusPoll::updateDriveMenus()
{
    const StatusPollState& poll = state_.poll;
    setMenu(StatusPollShell::MFlashDrive, poll.UsbDrivePresent && !(poll.UnitStatusFlags & DriveUnsizedBits)
                                              && !(state_.unit.StatusWord & UsbBusyBit));
    if (poll.UsbDrivePresent) {
        setMenu(StatusPollShell::MFlashMenu, true);
        // Remote Data follows the access: never offered while read-only
        // (a changed local password, a remote login without the data right).
        const bool allowed = !state_.access.ReadOnlyAccess;
        if (shell_->LoginDone() || !allowed)
            setMenu(StatusPollShell::MDownload, allowed);
    } else {
        setMenu(StatusPollShell::MFlashMenu, false);
        setMenu(StatusPollShell::MDownload, false);
    }
}

void StatusPoll::setMenu(StatusPollShell::Menu menu, bool enabled)
{
    if (shell_->MenuEnabled(menu) != enabled)
        shell_->SetMenuEnabled(menu, enabled);
}

void StatusPoll::decodeCountersAndAlarms(int framingMode)
{
    // Counters, slips, alarms and the bar; a field that does not read
    // leaves its label as it was.
    CounterReading seen;
    readCounterPairs(seen);
    readClockSlips(seen);
    readAlarms(framingMode, seen);
    updateResultsBar(seen);
}

void StatusPoll::readCounterPairs(CounterReading& seen)
{
    for (int q = 0; q < CounterRowCount; ++q) {
        const auto pair = ParseCounterLine(lines_[3 + q]);
        if (!pair)
            continue;
        seen.anyRead |= pair->network || pair->site;
        if (pair->network) {
            seen.nonZero |= *pair->network != 0;
            if (results_)
                SetResultsText(*results_, ResultsView::NetworkValue, q, FormatCounter(*pair->network));
        }
        if (pair->site) {
            seen.nonZero |= *pair->site != 0;
            if (results_)
                SetResultsText(*results_, ResultsView::SiteValue, q, FormatCounter(*pair->site));
        }
    }
}

void StatusPoll::readClockSlips(CounterReading& seen)
{
    if (const auto raw = HexField(lines_[12], 1, 4)) {
        const int slips = ClockSlipsCounted(std::int16_t(std::uint16_t(*raw)));
        seen.anyRead = true;
        seen.nonZero |= slips != 0;
        if (results_)
            SetResultsText(*results_, ResultsView::SiteValue, ClockSlipsRow, GroupedNumber(slips));
    }
}

void StatusPoll::readAlarms(int framingMode, CounterReading& seen)
{
    const QByteArray& line12 = lines_[12];
    const auto network = HexField(line12, 7, 2);
    const auto site = HexField(line12, 5, 2);
    seen.anyRead |= network || site;
    if (network)
        seen.nonZero |= (*network & AlarmBitsMask) || (*network & PowerFailureBit);
    if (site)
        seen.nonZero |= (*site & AlarmBitsMask) != 0;
    if (network && site && results_) {
        const auto rows = AlarmRows(std::uint8_t(*network), std::uint8_t(*site), framingMode == 1);
        for (int row = 0; row < 5; ++row) {
            SetResultsText(*results_, ResultsView::NetworkAlarm, row, rows[row].network);
            SetResultsText(*results_, ResultsView::SiteAlarm, row, rows[row].site);
        }
    }
    if (network && results_)
        SetResultsText(*results_, ResultsView::StatusLine, 0, PowerStatusLine(std::uint8_t(*network)));
}

void StatusPoll::updateResultsBar(const CounterReading& seen)
{
    // The bar follows only a reply of which something could be read: a
    // garbled one leaves it as it was.
    StatusPollState& poll = state_.poll;
    if (seen.nonZero) {
        // Red only for the second non-zero reply in a row.
        if (poll.PreviousPollNonZero && results_)
            SetResultsBar(*results_, RedColour);
        poll.PreviousPollNonZero = true;
    } else if (seen.anyRead) {
        poll.PreviousPollNonZero = false;
        if (results_)
            SetResultsBar(*results_, GreenColour);
    }
}

bool StatusPoll::takeOldFirmwareWarning()
{
    const AccessState& access = state_.access;
    if ((state_.port.ConnectionType == 100 || access.DialUpSession) && shell_->OldFirmwareWarningPending()) {
        shell_->ClearOldFirmwareWarning();
        return true;
    }
    return false;
}

void StatusPoll::refreshSiteCaption()
{
    const QString siteName = shell_->SiteName();
    if (shell_->SiteCaption() != siteName)
        shell_->SetSiteCaption(siteName);
}

void StatusPoll::showWaitingWindows(bool oldFirmwareDue)
{
    // The windows that wait for the user come last, when every panel is up to
    // date; a decode that runs while one is shown finds its flag cleared.
    if (flashDriveReopenDue_) {
        flashDriveReopenDue_ = false;
        shell_->ReopenFlashDrive();
    }
    if (oldFirmwareDue)
        shell_->ShowOldFirmware();
}

int StatusPoll::reportedMode() const
{
    if (const auto m = HexField(lines_[2], 5, 1))
        return int(*m & 7);
    return 0;
}

// The first reply after polling starts only shows the link up; once it has,
// the new event records that reply carries are kept too, or a record the unit
// reports once would be lost. Only when the unit has been identified and the
// link is shown up. The logon's read of the event memory came just before:
// a record it already brought is not taken a second time.
void StatusPoll::takeFirstReplyEvents(const QByteArray& reply)
{
    const UnitStatus& unit = state_.unit;
    if (!unit.LinkEstablished || unit.CurrentLinkState != LinkState::Up)
        return;
    const int count = SplitReplyLines(reply, lines_);
    if (count < MinimumStatusLines)
        return;
    const EventMemoryState& memory = state_.events;
    QHash<QByteArray, int> held;
    for (int i = 1; i <= std::min(memory.EventCount, EventMemoryCapacity); ++i)
        ++held[memory.EventMemory[i]];
    const int mode = reportedMode();
    takeEvents(count, mode, handOff(count, mode, false), &held);
}

int StatusPoll::handOff(int count, int mode, bool toWindows)
{
    StatusPollState& poll = state_.poll;
    int firstEventLine = FirstMonitorLine;
    auto post = [this, toWindows](const char* window, auto code) {
        if (toWindows && mailboxes_)
            mailboxes_->postIfLoaded(QString::fromLatin1(window), code);
    };
    if (mode == 1 && count > 13 && poll.PriMonitorOpen) {
        post(WindowName::PRIMon, PriMonCode::Status);
        firstEventLine = 14;
    }
    if (mode == 2 && count > 14 && poll.SignalingDisplayOpen) {
        post(WindowName::FuncTraf, LiveStatusCode::Status);
        firstEventLine = 15;
    }
    if (mode == 2 && count > 14 && poll.SignalingDisplayE1Open) {
        post(WindowName::FuncTrafE1, LiveStatusCode::Status);
        firstEventLine = 15;
    }
    if (mode == 3 && count > 16 && state_.windows.BerTestOpen) {
        if (toWindows)
            for (int i = 0; i < 4; ++i)
                state_.unit.BerStatusLines[i] = lines_[13 + i];
        post(WindowName::BERTesting, LiveStatusCode::Status);
        firstEventLine = 17;
    }
    if (mode == 4 && count > 14 && poll.SignalingCaptureOpen)
        post(WindowName::CaptSig, CaptSigCode::Status);
    if (mode == 5 && count > 22 && poll.SingleChannelCaptureOpen)
        post(WindowName::SigCapt, SigCaptCode::Status);
    if (mode == 6 && count > 13 && poll.ChannelScanOpen)
        post(WindowName::ChanScan, ChanScanCode::Status);
    return firstEventLine;
}

void StatusPoll::takeEvents(int count, int mode, int firstEventLine, QHash<QByteArray, int>* alreadyHeld)
{
    const int needs = eventScanNeedsMoreThan[mode];
    if (needs < 0 || count <= needs)
        return;
    for (int i = firstEventLine; i <= count && i < ReplyLineCapacity; ++i) {
        const QByteArray& line = lines_[i];
        if (line == ">")
            break;
        if (line.size() != EventRecordLength)
            continue;
        if (alreadyHeld) {
            // Each record held stands for one record reported again.
            const auto seen = alreadyHeld->find(line);
            if (seen != alreadyHeld->end() && seen.value() > 0) {
                --seen.value();
                continue;
            }
        }
        if (AppendEventRecord(state_.events, line) && events_)
            SetEventPager(*events_, state_.events.EventCount);
    }
}

} // namespace kv
