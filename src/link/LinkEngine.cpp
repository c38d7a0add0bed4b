#include "link/LinkEngine.h"

#include "core/NumberText.h"
#include "core/SecretStore.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace kv {

LinkEngine::LinkEngine(ProgramState& state, SerialLine& serial, SocketLine& socket, UiServices& ui)
    : state_(state), serial_(serial), socket_(socket), ui_(ui), timerOwner_(std::make_unique<QObject>())
{
    schedule_ = [owner = timerOwner_.get()](int ms, std::function<void()> step) {
        QTimer::singleShot(ms, Qt::PreciseTimer, owner, std::move(step));
    };
    SetHandler(Task::Wait, [this](int f) { WaitTask(f); });
    SetHandler(Task::WaitAfterRefresh, [this](int f) { WaitTask(f); });
    serial_.onCommEvent = [this](int e) { OnComm(e); };
    serial_.onLineLost = [this] { OnLineLost(); };
    serial_.onBytesWritten = [this](qint64 n) { bytesLeft(n); };
    socket_.onBytesWritten = [this](qint64 n) { bytesLeft(n); };
    socket_.onDataArrival = [this] { OnDataArrival(); };
    socket_.onConnect = [this] { OnSocketConnect(); };
    socket_.onClose = [this] { OnSocketClose(); };
    socket_.onError = [this](int n, const QString& d) { OnSocketError(n, d); };
}

LinkEngine::~LinkEngine() = default;

void LinkEngine::SetHandler(int code, TaskHandler handler)
{
    if (code >= 0 && code < Task::Count && code != 37)
        handlers_[code] = std::move(handler);
}

// ---------------------------------------------------------------- scheduler

void LinkEngine::StartTask(int code)
{
    TaskQueue.fill(-1);
    RequestedWorkWaits = false;
    CurrentTask = code;
    DispatchTaskEvent(TaskEvent::Start);
}

int LinkEngine::QueueTask(int code)
{
    int slot = 0;
    while (slot < 4 && TaskQueue[slot] != -1)
        ++slot;
    if (slot >= 4)
        return -1;
    TaskQueue[slot] = code;
    return slot;
}

void LinkEngine::RemoveQueuedTask(int code)
{
    const auto kept = std::remove(TaskQueue.begin(), TaskQueue.end(), code);
    std::fill(kept, TaskQueue.end(), -1);
}

void LinkEngine::DropQueuedTasks()
{
    TaskQueue.fill(-1);
    RequestedWorkWaits = false;
}

void LinkEngine::NextTask()
{
    if (TaskQueue[0] == -1) {
        CurrentTask = Task::StatusPoll;
        RequestedWorkWaits = false;
    } else {
        CurrentTask = TaskQueue[0];
        for (int i = 0; i < 4; ++i)
            TaskQueue[i] = TaskQueue[i + 1];
        TaskQueue[4] = -1;
    }
    for (const auto& hook : handOverHooks_)
        hook();
    DispatchTaskEvent(TaskEvent::Start);
}

void LinkEngine::NoteRequestedWork()
{
    RequestedWorkWaits = true;
    for (const auto& hook : requestHooks_)
        hook();
}

void LinkEngine::StopAllTasks()
{
    TaskQueue.fill(-1);
    RequestedWorkWaits = false;
    CurrentTask = -1;
    TimeoutTicks = 0;
    ReceiveLimit = 0;
    state_.unit.PollPhase = 1;
}

bool LinkEngine::DispatchTaskEvent(int flags)
{
    if (flags & TaskEvent::Start) {
        TaskErrorCount = 0;
        RestartTickCount = true;
        GiveUpAllowed = true;
        ConsecutiveTimeouts = 0;
        ReceiveLimit = 0;
        ReadsListing = false;
        heardTail_ = "\r\n";
        ++taskStarts_;
    }
    // What a start event finds in the buffer is the last task's.
    const QByteArray heard = (flags & TaskEvent::Start) ? QByteArray() : ReceiveBuffer.right(2);
    const std::uint64_t starts = taskStarts_;
    TaskHandler handler;
    if (CurrentTask >= 0 && CurrentTask < Task::Count)
        handler = handlers_[CurrentTask];
    ++dispatchDepth_;
    if (handler)
        handler(flags);
    --dispatchDepth_;
    if (starts == taskStarts_ && !heard.isEmpty())
        heardTail_ = (heardTail_ + heard).right(2);
    // The handler had the text it was given; what arrived while it ran (under
    // a window's loop) was seen by no one and stays for the task now current.
    // Replies may hold passwords: what the handler had is wiped, unless a
    // task keeps it (its reply buffer then holds it until the task wipes it).
    WipeSecret(ReceiveBuffer);
    if (dispatchDepth_ == eventDepth_)
        ReceiveBuffer = std::exchange(unheard_, QByteArray());
    return bool(handler);
}

// An event from outside (received text, a tick, a line error) that comes while
// a handler is still running below it, inside a window's loop: it works on the
// text no handler has heard yet, never on that handler's own buffer, and what
// it leaves unheard is kept for later.
template <typename Body>
void LinkEngine::outsideEvent(Body&& body)
{
    if (dispatchDepth_ == 0) {
        body();
        return;
    }
    const int outerEventDepth = std::exchange(eventDepth_, dispatchDepth_);
    QByteArray handlerText = std::exchange(ReceiveBuffer, std::exchange(unheard_, QByteArray()));
    body();
    unheard_ = std::exchange(ReceiveBuffer, std::move(handlerText));
    eventDepth_ = outerEventDepth;
}

void LinkEngine::KeepLastReply(QByteArray& buffer)
{
    // The piece between the last two prompts is the last reply. Nothing else
    // is copied, and what goes is wiped: a reply may hold a password.
    const qsizetype prompt = UnitPrompt.size();
    const qsizetype last = buffer.size() < 7 ? -1 : buffer.lastIndexOf(UnitPrompt);
    const qsizetype previous = last >= prompt ? buffer.lastIndexOf(UnitPrompt, last - prompt) : -1;
    if (previous < 0)
        return;
    QByteArray kept = buffer.sliced(previous + prompt, last - previous);
    WipeSecret(buffer);
    buffer = std::move(kept);
}

bool LinkEngine::ListingEnded() const
{
    if (ReceiveBuffer.size() >= UnitPrompt.size())
        return EndsWithPrompt(ReceiveBuffer);
    return EndsWithPrompt(heardTail_ + ReceiveBuffer);
}

void LinkEngine::WaitTask(int flags)
{
    if (flags & TaskEvent::Start) {
        TimeoutTicks = state_.timeouts.PauseTicks;
        return;
    }
    if (flags & (TaskEvent::Timeout | TaskEvent::GiveUp))
        NextTask();
}

void LinkEngine::InitLinkModule(const std::function<void()>& loadSettings)
{
    state_.windows.TerminalActive = false;
    CloseLink();
    state_.unit.GraphQuantity = -1;
    StopAllTasks();
    state_.unit.CurrentLinkState = 0;
    state_.timeouts = TimeoutTable{};
    if (loadSettings)
        loadSettings();
    TimeoutTicks = 2;
    state_.colours = LedColours{};
}

// ---------------------------------------------------------------- receive

// The events of text just appended to the receive buffer: reply complete when
// it ends with the prompt, raw data while dialling or in the terminal.
int LinkEngine::ReceivedFlags()
{
    for (const auto& hook : receiveHooks_)
        hook();
    int flags = 0;
    if (ReadsListing ? ListingEnded() : EndsWithPrompt(ReceiveBuffer)) {
        flags = TaskEvent::ReplyComplete;
        ConsecutiveTimeouts = 0;
    }
    LastCommError = 0;
    if (state_.windows.DialWindowOpen || state_.windows.TerminalActive)
        flags |= TaskEvent::RawData;
    if (ReceiveLimit > 0 && ReceiveBuffer.size() > ReceiveLimit)
        flags |= TaskEvent::Overflow;
    return flags;
}

void LinkEngine::OnComm(int commEvent)
{
    if (probe_.running) {
        if (commEvent == CommEvent::DataReceived)
            probeInput();
        return;
    }
    outsideEvent([&] { takeCommEvent(commEvent); });
}

void LinkEngine::takeCommEvent(int commEvent)
{
    int flags = 0;
    switch (commEvent) {
    case CommEvent::DataReceived: {
        if (auto data = serial_.readAll()) {
            ReceiveBuffer += *data;
            WipeSecret(*data);
        }
        flags = ReceivedFlags();
        break;
    }
    case CommEvent::Framing:
    case CommEvent::Overrun:
    case CommEvent::RxOver:
    case CommEvent::Parity:
    case CommEvent::Dcb:
        LastCommError = commEvent;
        ++TaskErrorCount;
        flags = TaskErrorCount > 4 ? (TaskEvent::LineError | TaskEvent::GiveUp) : TaskEvent::LineError;
        break;
    default:
        LastCommError = 0;
        break;
    }
    if (flags)
        DispatchTaskEvent(flags);
}

void LinkEngine::OnDataArrival()
{
    outsideEvent([&] {
        QByteArray data = socket_.readAll();
        ReceiveBuffer += data;
        WipeSecret(data);
        if (const int flags = ReceivedFlags())
            DispatchTaskEvent(flags);
    });
}

// A socket closed by the far end or a serial device gone: a link that was up
// is lost at once (the running task ends, the link-loss clean-up runs and
// establishment starts again), not when a time-out notices the silence. A
// serial port is opened again by the next send, as after any close.
void LinkEngine::OnLineLost()
{
    if (!state_.unit.LinkEstablished || probe_.running)
        return;
    // A task that ends the connection itself (the relay server's disconnect,
    // the modem's hang-up) or a dialogue in progress owns what follows.
    switch (CurrentTask) {
    case Task::ServerDisconnect:
    case Task::ServerConnect:
    case Task::ModemHangup:
    case Task::ModemDial:
    case Task::ModemInit:
        return;
    default:
        break;
    }
    if (state_.windows.WaitBoxOpen || state_.windows.DialWindowOpen)
        return;
    outsideEvent([&] { RestartLink(); });
}

// ---------------------------------------------------------------- tick

static bool berLampLit(const QByteArray& status, bool blinkPhase)
{
    if (status.size() < 6)
        return false;
    const int sync = HexDigitValue(status[3]);
    const int blink = HexDigitValue(status[5]);
    if (sync < 0 || blink < 0)
        return false;
    return sync == 1 && ((blink % 2) == 0 || blinkPhase);
}

void LinkEngine::OnTick()
{
    if (TimerEnabled)
        outsideEvent([&] { takeTick(); });
}

void LinkEngine::takeTick()
{
    ++TicksTaken;
    // The serial probe owns the line: no task times out meanwhile.
    if (probe_.running) {
        BlinkPhase = !BlinkPhase;
        paintLamps();
        return;
    }
    if (TimeoutTicks > 0)
        ++TickCount;
    if (RestartTickCount) {
        TickCount = 0;
        RestartTickCount = false;
    }
    if (TimeoutTicks > 0 && TickCount >= TimeoutTicks) {
        int flags = TaskEvent::Timeout;
        if (LastCommError != 0) {
            ++TaskErrorCount;
            flags = TaskErrorCount > 4 ? 0x15 : 0x05;
        }
        ++ConsecutiveTimeouts;
        if (ConsecutiveTimeouts > 5 && GiveUpAllowed)
            flags |= TaskEvent::GiveUp;
        DispatchTaskEvent(flags);
        TickCount = 0;
    }
    BlinkPhase = !BlinkPhase;
    paintLamps();
}

void LinkEngine::paintLamps()
{
    const UnitStatus& unit = state_.unit;
    const LedColours& c = state_.colours;
    if (display_) {
        struct Lamp { int index; std::uint32_t colour; std::uint16_t steady, blink; };
        static const Lamp lamps[] = {{0, 0, 0x0100, 0x0001}, {1, 1, 0x0200, 0x0002}, {5, 1, 0x2000, 0x0020}};
        for (const Lamp& l : lamps) {
            const bool lit = unit.LinkEstablished
                && ((unit.StatusWord & l.steady) || ((unit.StatusWord & l.blink) && BlinkPhase));
            const std::uint32_t on = l.colour == 0 ? c.WarningLedColour : c.OkLedColour;
            display_->setLamp(l.index, lit ? on : c.OffLedColour);
        }
    }
    if (unit.LinkEstablished && state_.windows.BerTestOpen && !state_.windows.BerChangePending && paintBerLamp) {
        paintBerLamp(0, berLampLit(unit.BerStatusLines[0], BlinkPhase) ? c.OkLedColour : c.OffLedColour);
        paintBerLamp(1, berLampLit(unit.BerStatusLines[2], BlinkPhase) ? c.OkLedColour : c.OffLedColour);
    }
    if (display_) {
        if (display_->restartButtonVisible()) {
            if (++PanelBlinkCount >= state_.timeouts.LinkStartTicks) {
                PanelBlinkCount = 0;
                display_->setLinkBevel(display_->linkBevel() == 1 ? 2 : 1);
            }
        } else {
            PanelBlinkCount = 0;
        }
    }
}

// ---------------------------------------------------------------- link loss

void LinkEngine::HandleLinkLost()
{
    if (onHandleLinkLost) {
        onHandleLinkLost();
        return;
    }
    state_.unit.LinkEstablished = false;
    if (display_)
        display_->setLinkCaption("Kelvara Link Down");
}

void LinkEngine::ShowInTerminal(const QByteArray& text)
{
    if (state_.windows.TerminalActive && onTerminalText)
        onTerminalText(text);
}

void LinkEngine::RestartLink()
{
    if (onRestartLink) {
        onRestartLink();
        return;
    }
    StartTask(Task::Link);
    ui_.SetPointer(Pointer::Default);
    HandleLinkLost();
}

} // namespace kv
