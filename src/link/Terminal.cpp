#include "link/Terminal.h"

#include "link/LinkEngine.h"
#include "link/UnitIdentification.h"
#include "core/AnsiText.h"

namespace kv {

const QString TerminalRefusedText =
    "The terminal is not available while access is read-only or before the remote login.";
const QString TerminalEndedForLoginText =
    "Terminal mode has ended: the connected unit needs the remote login first.";

namespace {
constexpr QChar Backspace(0x08);
} // namespace

QString TerminalTextOf(const QByteArray& received)
{
    QByteArray kept;
    kept.reserve(received.size());
    for (char c : received) {
        const auto u = static_cast<unsigned char>(c);
        if (u == '\r')
            continue;
        if (u < 0x20 && u != '\n' && u != '\t' && u != 0x08)
            kept += '?';
        else if (u == 0x7F)
            kept += '?';
        else
            kept += c;
    }
    QString text = DecodeWindows1252(kept);
    // The codes that Windows-1252 leaves unused keep their C1 control meaning.
    for (QChar& ch : text)
        if (ch.unicode() >= 0x80 && ch.unicode() < 0xA0)
            ch = u'?';
    return text;
}

QString AppendTerminalText(const QString& shown, const QString& received)
{
    QString box = shown.size() > TerminalTextLimit ? shown.mid(TerminalTextCut) : shown;
    if (!received.contains(Backspace)) {
        box += received.size() > TerminalTextHardLimit ? received.right(TerminalTextHardLimit) : received;
        return box.size() > TerminalTextHardLimit ? box.right(TerminalTextHardLimit) : box;
    }
    QString added;
    added.reserve(received.size());
    for (QChar c : received) {
        if (c != Backspace)
            added += c;
        else if (!added.isEmpty())
            added.chop(1);
        else if (!box.isEmpty())
            box.chop(1);
    }
    box += added;
    if (box.size() > TerminalTextHardLimit)
        box = box.right(TerminalTextHardLimit);
    return box;
}

bool TerminalAllowed(const ProgramState& state)
{
    return !state.access.ReadOnlyAccess && !(IsRemoteSession(state) && state.access.RemoteLoginRequired);
}

TerminalSession::TerminalSession(LinkEngine& engine) : engine_(engine) {}

void TerminalSession::install()
{
    engine_.SetHandler(Task::EnterTerminal, [this](int flags) { EnterTerminalTask(flags); });
    engine_.SetHandler(Task::Terminal, [this](int flags) { TerminalTask(flags); });
}

// Drops whatever the unit still sends until the line has been quiet for three ticks.
void TerminalSession::EnterTerminalTask(int flags)
{
    ProgramState& s = engine_.state();
    if (flags & TaskEvent::Start) {
        engine_.FlushPortInput();
        s.unit.CurrentLinkState = 0;
        engine_.HandleLinkLost();
        engine_.TimeoutTicks = s.timeouts.PauseTicks;
        return;
    }
    if (flags & TaskEvent::RawData) {
        engine_.RestartTickCount = true;
        engine_.ReceiveBuffer.clear();
        return;
    }
    if (flags & (TaskEvent::Timeout | TaskEvent::ReplyComplete))
        engine_.StartTask(Task::Terminal);
}

// Never times out and never ends by itself: a queued task waits until terminal
// mode hands the line back, and that start empties the queue.
void TerminalSession::TerminalTask(int flags)
{
    if (flags & TaskEvent::Start) {
        engine_.TimeoutTicks = 0;
        return;
    }
    engine_.ShowInTerminal(engine_.ReceiveBuffer);
}

bool TerminalSession::EnterTerminalMode()
{
    ProgramState& s = engine_.state();
    if (!TerminalAllowed(s))
        return false;
    s.windows.TerminalActive = true;
    engine_.StartTask(Task::EnterTerminal);
    return true;
}

void TerminalSession::Activated()
{
    if (!engine_.state().windows.TerminalActive)
        EnterTerminalMode();
}

void TerminalSession::Deactivated()
{
    ProgramState& s = engine_.state();
    if (s.windows.TerminalActive)
        engine_.StartTask(Task::Link);
    s.windows.TerminalActive = false;
}

void TerminalSession::Unloaded()
{
    ProgramState& s = engine_.state();
    if (s.windows.TerminalActive) {
        engine_.SetRts(true);
        engine_.StartTask(Task::Link);
    }
    s.windows.TerminalActive = false;
}

bool TerminalSession::SendKey(char key)
{
    const ProgramState& s = engine_.state();
    if (!s.windows.TerminalActive)
        return false;
    const int type = s.port.ConnectionType;
    const bool serialOpen = type >= 1 && type <= 99 && engine_.serial().isOpen();
    const bool socketConnected = engine_.socket().state() == SocketState::Connected;
    if (!serialOpen && !socketConnected)
        return false;
    return engine_.SendRaw(QByteArray(1, key));
}

void TerminalSession::HandLineBackAfterDial(LinkEngine& engine)
{
    ProgramState& s = engine.state();
    if (!s.windows.TerminalActive) {
        engine.StartTask(Task::Link);
        return;
    }
    if (TerminalAllowed(s)) {
        engine.StartTask(Task::Terminal);
        return;
    }
    s.windows.TerminalActive = false;
    engine.StartTask(Task::Link);
    engine.ui().ShowPlatformMessage(MessageIcon::Exclamation, "Kelvara II - System Warning",
                                    TerminalEndedForLoginText);
}

} // namespace kv
