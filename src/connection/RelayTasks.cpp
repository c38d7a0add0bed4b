/*
 * Runs the relay server dialogue over the socket as two engine tasks. To connect, the attempt is
 * reset, the relay settings are checked, a new remote session starts and the socket opens; server
 * text is then gathered until it ends in ">", and step_ moves from sending the validation line (1)
 * to sending the unit id (2) to reading the outcome (3). Timer ticks count an allowance of seconds
 * down, or, after "CONNECTED>", two ticks before the window closes. To disconnect, "~" and then
 * ESC "disc\r" are sent, and the link is tidied up after a reply or enough timeouts.
 */
#include "connection/RelayTasks.h"

#include "connection/DialView.h"
#include "connection/ModemTasks.h"
#include "core/SharedHelpers.h"
#include "link/CommandBuilder.h"
#include "link/LinkEngine.h"
#include "link/Session.h"

namespace kv {

namespace {
const QByteArray CRLF("\r\n");
constexpr int RelayPort = 23;
} // namespace

// The port comes after a single colon, else 23. Example: "relay:2323" gives host "relay" and port
// 2323; "relay:0" and "relay:x" are refused, and "::1" has two colons, so it stays whole with port
// 23.
bool ParseRelayAddress(const QString& address, QString* host, int* port)
{
    QString h = address.trimmed();
    int p = RelayPort;
    const qsizetype colon = h.lastIndexOf(':');
    // "host:port", but not a bare IPv6 address with several colons.
    if (colon >= 0 && h.count(':') == 1) {
        bool ok = false;
        p = h.mid(colon + 1).toInt(&ok);
        if (!ok || p < 1 || p > 65535)
            return false;
        h = h.left(colon);
    }
    if (h.isEmpty())
        return false;
    if (host)
        *host = h;
    if (port)
        *port = p;
    return true;
}

// Exactly five digits get the "C:" prefix: "01234" is sent as "C:01234", while "1234" or "0123a"
// go as typed.
QByteArray RelayUnitId(const QString& dialSequence)
{
    const QByteArray text = dialSequence.toLatin1();
    bool digits = dialSequence.size() == 5;
    for (QChar c : dialSequence)
        digits = digits && c >= '0' && c <= '9';
    return digits ? "C:" + text : text;
}

RelayTasks::RelayTasks(LinkEngine& engine, RelayTaskHooks hooks) : engine_(engine), hooks_(std::move(hooks))
{
    // Hooks not given fall back to the shared clock and to a new session on the engine's state.
    if (!hooks_.secondsSinceMidnight)
        hooks_.secondsSinceMidnight = [] { return SecondsSinceMidnight(); };
    if (!hooks_.startRemoteSession)
        hooks_.startRemoteSession = [this] { StartNewSession(engine_.state()); };
}

void RelayTasks::install()
{
    engine_.SetHandler(Task::ServerConnect, [this](int f) { ServerConnectTask(f); });
    engine_.SetHandler(Task::ServerDisconnect, [this](int f) { ServerDisconnectTask(f); });
}

void RelayTasks::status(const QString& text, bool alarm)
{
    if (view_) {
        view_->setStatus(text);
        view_->setStatusAlarm(alarm);
    }
}

// allowance_ at 0 stops both the countdown in connectTick and the dialogue in takeServerText, so
// nothing more happens until a new start.
void RelayTasks::refuse(const QString& text)
{
    engine_.CloseLink();
    status(text, true);
    if (view_)
        view_->showContinue();
    allowance_ = 0;
}

// ---------------------------------------------------------------- connect

void RelayTasks::ServerConnectTask(int flags)
{
    if (flags & TaskEvent::Start) {
        startConnect();
        return;
    }
    if (flags & TaskEvent::RawData) {
        takeServerText();
        return;
    }
    if (!(flags & TaskEvent::Timeout))
        return;
    connectTick();
}

void RelayTasks::startConnect()
{
    resetConnectAttempt();
    QString host;
    int port = 0;
    if (!checkRelaySettings(&host, &port))
        return;
    // Whatever happens next, this is a new remote session.
    hooks_.startRemoteSession();
    // With the connect refused, step_ stays 0, so any text that still arrives is only shown in the
    // terminal.
    if (const int err = engine_.socket().connectTo(host, port)) {
        refuse("Connection Failed");
        return;
    }
    step_ = 1;
}

void RelayTasks::resetConnectAttempt()
{
    ProgramState& s = engine_.state();
    connectedCountdown_ = 0;
    engine_.TimeoutTicks = s.timeouts.CountdownTicks;
    start_ = hooks_.secondsSinceMidnight();
    // Sixty seconds, counted from start_ in connectTick.
    allowance_ = 60;
    step_ = 0;
    status("Initializing");
    if (view_)
        view_->setTimeRemaining(QString(), QString());
    s.connection.ModemReplyBuffer.clear();
    engine_.CloseLink();
}

bool RelayTasks::checkRelaySettings(QString* host, int* port)
{
    const ProgramState& s = engine_.state();
    const ProtectedSettings& secrets = s.shell.secrets;
    if (secrets.RelayValidationLine.isEmpty() || !ParseRelayAddress(secrets.RelayServerAddress, host, port)) {
        refuse(NotConfiguredText());
        return false;
    }
    // Both lines go to the server as typed: a control character in either
    // would add lines of its own, so nothing is sent.
    if (!IsSafeCommandArgument(secrets.RelayValidationLine.toLatin1())
        || !IsSafeCommandArgument(RelayUnitId(s.shell.modem.DialSequence))) {
        refuse(UnsendableText());
        return false;
    }
    return true;
}

void RelayTasks::takeServerText()
{
    QByteArray& gathered = engine_.state().connection.ModemReplyBuffer;
    const QByteArray chunk = engine_.ReceiveBuffer;
    engine_.ShowInTerminal(chunk);
    // Text is always shown, but it moves the dialogue only during steps 1 to 3, before a CONNECTED
    // countdown, and while the attempt still has an allowance.
    if (step_ < 1 || step_ > 3 || connectedCountdown_ > 0 || allowance_ == 0)
        return;
    // The server's texts may come in pieces: the dialogue moves on when
    // the text gathered so far ends in ">".
    GatherModemReply(gathered, chunk);
    if (!gathered.endsWith('>'))
        return;
    answerServerPrompt(gathered);
}

void RelayTasks::answerServerPrompt(QByteArray& gathered)
{
    ProgramState& s = engine_.state();
    const ModemSettings& m = s.shell.modem;
    if (step_ == 1) {
        gathered.clear();
        status("Validating");
        engine_.SendCommand(s.shell.secrets.RelayValidationLine.toLatin1() + CRLF);
        step_ = 2;
    } else if (step_ == 2) {
        gathered.clear();
        unitId_ = RelayUnitId(m.DialSequence);
        // A "C:" unit id cuts the allowance to 5 seconds counted from start_, not from now: an
        // attempt already 5 seconds old gives up on the next tick.
        if (unitId_.startsWith("C:"))
            allowance_ = 5;
        engine_.SendCommand(unitId_ + CRLF);
        status("Connecting to: " + m.DialSequence);
        step_ = 3;
    } else {
        readConnectOutcome(gathered);
    }
}

void RelayTasks::readConnectOutcome(const QByteArray& gathered)
{
    // step_ stays 3 and the text is not cleared here, so any other ending in ">" just waits for
    // more text to be gathered onto it.
    if (gathered.endsWith("CONNECTED>")) {
        connectedCountdown_ = 2;
    } else if (gathered.endsWith("FAILED>")) {
        refuse("KV II SN:" + QString::fromLatin1(unitId_.right(5)) + " not attached to server.");
    } else if (gathered.endsWith("BUSY\r\n>")) {
        refuse("KV II SN:" + QString::fromLatin1(unitId_.right(5)) + " is busy.");
    }
}

void RelayTasks::connectTick()
{
    if (connectedCountdown_ > 0) {
        // Two ticks: the first takes 2 to 1 and the second takes 1 to 0, which marks the remote
        // unit as awaited and closes the window.
        if (--connectedCountdown_ == 0) {
            engine_.state().logon.AwaitingRemoteUnit = true;
            if (view_)
                view_->closeWindow();
        }
        return;
    }
    engine_.ConsecutiveTimeouts = 0;
    if (allowance_ == 0)
        return;
    // Example: allowance 60, started at 100 s, now 130 s gives 30 seconds shown; at 160 s or later
    // the attempt gives up.
    const int left = allowance_ - ElapsedSeconds(start_, hooks_.secondsSinceMidnight());
    if (left <= 0) {
        giveUpConnect();
        return;
    }
    showTimeRemaining(left);
}

void RelayTasks::giveUpConnect()
{
    engine_.CloseLink();
    status("Connection Failed");
    if (view_) {
        view_->showContinue();
        view_->setTimeRemaining("Time Remaining:", "--");
    }
    allowance_ = 0;
    engine_.NextTask();
    engine_.RestartLink();
}

void RelayTasks::showTimeRemaining(int left)
{
    if (!view_)
        return;
    // Left is 60 only while no whole second has passed, and the box then stays blank.
    if (left == 60)
        view_->setTimeRemaining(QString(), QString());
    else
        view_->setTimeRemaining("Time Remaining:", QString::number(left));
}

// ---------------------------------------------------------------- disconnect

void RelayTasks::ServerDisconnectTask(int flags)
{
    ProgramState& s = engine_.state();
    if (flags & TaskEvent::Start) {
        // The start sends "~" and waits the pause ticks before the disconnect command.
        engine_.TimeoutTicks = s.timeouts.PauseTicks;
        discCount_ = 0;
        engine_.SendCommand("~");
        discState_ = 0;
        return;
    }
    if (flags & TaskEvent::RawData)
        engine_.ShowInTerminal(engine_.ReceiveBuffer);
    if (flags & TaskEvent::Timeout) {
        engine_.ConsecutiveTimeouts = 0;
        // State 0: the first timeout sends the command. State 1: discCount_ goes from 0 up to 10
        // over ten timeouts, and the eleventh tidies up. A complete reply moves state 1 to 2, and
        // in state 2 the next reply or timeout tidies up.
        if (discState_ == 0) {
            engine_.SendCommand(QByteArray(1, ESC) + "disc\r");
            discState_ = 1;
        } else if (discState_ == 1) {
            if (discCount_ <= 9)
                ++discCount_;
            else
                tidyUp();
        } else {
            tidyUp();
        }
        return;
    }
    if (flags & TaskEvent::ReplyComplete) {
        if (discState_ == 1) {
            discState_ = 2;
            discCount_ = 0;
        } else if (discState_ == 2) {
            tidyUp();
        }
    }
}

void RelayTasks::tidyUp()
{
    ProgramState& s = engine_.state();
    // The remote session ends here: the link is closed, its loss is handled, a site scan is
    // queued, and either the terminal task or link establishment starts again.
    discState_ = 3;
    s.logon.AwaitingRemoteUnit = false;
    engine_.CloseLink();
    engine_.ui().CloseWaitBox();
    engine_.HandleLinkLost();
    s.logon.ScanSitesPending = true;
    if (LinkDisplay* d = engine_.display()) {
        d->setRestartButtonVisible(false);
        d->setLinkBevel(1);
    }
    if (s.windows.TerminalActive)
        engine_.StartTask(Task::Terminal);
    else
        engine_.RestartLink();
}

} // namespace kv
