#include "connection/ModemTasks.h"

#include "connection/DialView.h"
#include "core/SharedHelpers.h"
#include "link/CommandBuilder.h"
#include "link/LinkEngine.h"
#include "link/ReplyFields.h"
#include "link/Session.h"

namespace kv {

namespace {
const QByteArray CRLF("\r\n");
const QByteArray CR("\r");
const QString RefusedSettingsMessage = "The modem settings hold characters that cannot be sent to the modem.";

QByteArray lastField(const QByteArray& text, const QByteArray& separator)
{
    return GetField(text, CountFields(text, separator), separator);
}

// A field made of digits only, as a number; -1 otherwise.
int digitsValue(const QByteArray& field)
{
    if (field.isEmpty())
        return -1;
    for (char c : field)
        if (c < '0' || c > '9')
            return -1;
    return field.toInt();
}

// Result texts after dialling that end the attempt, as the modem words them
// and as their numeric codes.
struct FailureCode {
    const char* text;
    int numeric;
};
constexpr FailureCode Failures[] = {
    {"NO DIALTONE", 6}, {"BUSY", 7}, {"NO CARRIER", 3}, {"ERROR", 4}, {"NO ANSWER", 8},
};
} // namespace

bool IsSendableModemText(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() > 0xFF || (c.unicode() >= 0x80 && c.unicode() < 0xA0))
            return false;
    return IsSafeCommandArgument(text.toLatin1());
}

void GatherModemReply(QByteArray& buffer, const QByteArray& chunk)
{
    if (chunk.size() + buffer.size() >= ModemReplyLimit)
        buffer = chunk.right(ModemReplyLimit);
    else
        buffer += chunk;
}

bool ModemAnsweredOk(const QByteArray& gathered)
{
    if (lastField(gathered, CRLF).toUpper().contains("OK"))
        return true;
    const QByteArray numeric = lastField(gathered, CR);
    return numeric.size() == 1 && digitsValue(numeric) == 0;
}

ModemResult DialResult(const QByteArray& gathered, QString* failure)
{
    const QByteArray last = lastField(gathered, CRLF).toUpper();
    for (const FailureCode& f : Failures) {
        if (last.contains(f.text)) {
            if (failure)
                *failure = QString::fromLatin1(f.text);
            return ModemResult::Failed;
        }
    }
    if (gathered.toUpper().contains(CRLF + "CONNECT"))
        return ModemResult::Connect;
    const QByteArray numericField = lastField(gathered, CR);
    const int code = digitsValue(numericField);
    if (code < 0)
        return ModemResult::None;
    if (numericField.size() == 1) {
        for (const FailureCode& f : Failures) {
            if (f.numeric == code) {
                if (failure)
                    *failure = QString::fromLatin1(f.text);
                return ModemResult::Failed;
            }
        }
        return ModemResult::None;
    }
    if (numericField.size() == 2 && code >= 10)
        return ModemResult::Connect;
    return ModemResult::None;
}

ModemTasks::ModemTasks(LinkEngine& engine, ModemTaskHooks hooks) : engine_(engine), hooks_(std::move(hooks))
{
    if (!hooks_.secondsSinceMidnight)
        hooks_.secondsSinceMidnight = [] { return SecondsSinceMidnight(); };
    if (!hooks_.startRemoteSession)
        hooks_.startRemoteSession = [this] { StartNewSession(engine_.state(), true); };
}

void ModemTasks::install()
{
    engine_.SetHandler(Task::ModemDial, [this](int f) { ModemDialTask(f); });
    engine_.SetHandler(Task::ModemHangup, [this](int f) { ModemHangupTask(f); });
    engine_.SetHandler(Task::ModemInit, [this](int f) { ModemInitTask(f); });
}

// ---------------------------------------------------------------- dial

void ModemTasks::DialNumber()
{
    ProgramState& s = engine_.state();
    ConnectionState& c = s.connection;
    const ModemSettings& m = s.shell.modem;
    c.ModemReplyBuffer.clear();
    const QString dial = m.DialPrefix + m.DialSequence + m.DialSuffix;
    if (!IsSendableModemText(dial)) {
        failDial("Failed: the dial string holds characters that cannot be sent.");
        return;
    }
    engine_.SendCommand(dial.toLatin1() + CR);
    if (view_)
        view_->setStatus("Dialing: " + m.DialSequence);
    c.DialPhase = 1;
    // A dialled line is a remote session of its own.
    hooks_.startRemoteSession();
}

void ModemTasks::failDial(const QString& text)
{
    engine_.state().connection.DialPhase = 2;
    if (view_) {
        view_->setStatus(text);
        view_->showContinue();
    }
}

void ModemTasks::closeDialWindow()
{
    if (dialClosing_)
        return;
    dialClosing_ = true;
    if (view_)
        view_->closeWindow();
}

void ModemTasks::ModemDialTask(int flags)
{
    ProgramState& s = engine_.state();
    ConnectionState& c = s.connection;
    if (flags & TaskEvent::Start) {
        dialClosing_ = false;
        engine_.TimeoutTicks = s.timeouts.CountdownTicks;
        dialStart_ = hooks_.secondsSinceMidnight();
        if (view_)
            view_->setTimeRemaining("Time Remaining:", QString::number(DialCountdownSeconds));
        c.ModemReplyBuffer.clear();
        const QString& init = s.shell.modem.ModemInitString;
        if (init.isEmpty()) {
            DialNumber();
        } else if (!IsSendableModemText(init)) {
            failDial("Failed: the modem initialization holds characters that cannot be sent.");
        } else {
            c.DialPhase = 0;
            engine_.SendCommand(init.toLatin1() + CR);
        }
        return;
    }
    if (flags & TaskEvent::RawData) {
        const QByteArray chunk = engine_.ReceiveBuffer;
        engine_.ShowInTerminal(chunk);
        GatherModemReply(c.ModemReplyBuffer, chunk);
        if (dialClosing_)
            return;
        if (c.DialPhase == 0) {
            if (ModemAnsweredOk(c.ModemReplyBuffer))
                DialNumber();
        } else if (c.DialPhase == 1) {
            QString failure;
            switch (DialResult(c.ModemReplyBuffer, &failure)) {
            case ModemResult::Failed: failDial("Failed: " + failure); break;
            case ModemResult::Connect: closeDialWindow(); break;
            case ModemResult::None: break;
            }
        }
        return;
    }
    if (flags & TaskEvent::Timeout) {
        engine_.ConsecutiveTimeouts = 0;
        if (c.DialPhase == 2 || dialClosing_)
            return;
        const int left = DialCountdownSeconds - ElapsedSeconds(dialStart_, hooks_.secondsSinceMidnight());
        if (left <= 0) {
            closeDialWindow();
            return;
        }
        if (view_) {
            if (left == DialCountdownSeconds)
                view_->setTimeRemaining(QString(), QString());
            else
                view_->setTimeRemaining("Time Remaining:", QString::number(left));
        }
        // No answer to the initialisation string: dial all the same.
        if (c.DialPhase == 0 && left <= DialCountdownSeconds - 2)
            DialNumber();
    }
}

// ---------------------------------------------------------------- hang-up and initialisation

void ModemTasks::ModemHangupTask(int flags)
{
    stepTask(flags, true, hangupScratch_);
}

void ModemTasks::ModemInitTask(int flags)
{
    stepTask(flags, false, initScratch_);
}

// Escape 12 ticks after the start, the command 9 ticks later, the finish 9
// ticks after that: the silences are the modem's guard times.
void ModemTasks::stepTask(int flags, bool hangup, StepScratch& scratch)
{
    ProgramState& s = engine_.state();
    ConnectionState& c = s.connection;
    if (flags & TaskEvent::Start) {
        engine_.TimeoutTicks = s.timeouts.PauseTicks;
        engine_.SetRts(true);
        scratch = StepScratch{};
        c.ModemStep = 3;
        return;
    }
    if (flags & TaskEvent::RawData)
        engine_.ShowInTerminal(engine_.ReceiveBuffer);
    // What the modem answers to the command: received text waits in the
    // receive buffer until the next event.
    if (c.ModemStep == 2)
        GatherModemReply(scratch.answer, engine_.ReceiveBuffer);
    if (!(flags & TaskEvent::Timeout))
        return;
    engine_.ConsecutiveTimeouts = 0;
    const ModemSettings& m = s.shell.modem;
    switch (c.ModemStep) {
    case 3:
        c.ModemStep = 0;
        scratch.count = 0;
        return;
    case 0:
        if (scratch.count < 2) {
            ++scratch.count;
            return;
        }
        if (IsSendableModemText(m.ModemEscape))
            engine_.SendCommand(m.ModemEscape.toLatin1());
        else
            scratch.refused = true;
        c.ModemStep = 1;
        scratch.count = 0;
        return;
    case 1: {
        if (scratch.count < 2) {
            ++scratch.count;
            return;
        }
        const QString& command = hangup ? m.ModemHangup : m.ModemInitString;
        if (IsSendableModemText(command))
            engine_.SendCommand(command.toLatin1() + CR);
        else
            scratch.refused = true;
        scratch.answer.clear();
        c.ModemStep = 2;
        scratch.count = 0;
        return;
    }
    case 2:
        if (scratch.count < 2) {
            ++scratch.count;
            return;
        }
        break;
    default:
        return;
    }

    // Finish.
    c.ModemStep = 3;
    engine_.ui().CloseWaitBox();
    if (s.windows.TerminalActive) {
        engine_.StartTask(Task::Terminal);
    } else {
        if (hangup) {
            if (hooks_.resetSiteDisplay)
                hooks_.resetSiteDisplay();
            s.logon.ScanSitesPending = true;
        }
        engine_.RestartLink();
    }
    if (hooks_.showMessage) {
        if (scratch.refused)
            hooks_.showMessage(RefusedSettingsMessage);
        else if (hangup && !ModemAnsweredOk(scratch.answer))
            hooks_.showMessage(HangupUnconfirmedMessage());
    }
}

} // namespace kv
