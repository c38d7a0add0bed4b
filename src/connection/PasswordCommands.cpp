#include "connection/PasswordCommands.h"

#include "connection/Scrambler.h"
#include "core/SecretStore.h"
#include "link/CommandBuilder.h"
#include "link/LinkEngine.h"
#include "link/LinkLoss.h"
#include "link/LinkLossView.h"
#include "link/UnitCommandTasks.h"
#include "link/UnitIdentification.h"
#include "state/ProgramState.h"

namespace kv {

namespace {

using Row = UnitCommandRow;

bool accepted(UnitCommandTasks& run, bool timedOut) { return !timedOut && run.writeAccepted(); }

// The unit took the new local password: it is the one to log in with from
// now on, and the one remembered on this PC no longer fits. A password set on
// a local link makes the link read-only until the user logs in with it; an
// empty one (protection switched off) leaves the access as it is.
void localPasswordAccepted(UnitCommandTasks& run, const QByteArray& password)
{
    ProgramState& state = run.state();
    state.logon.LocalPassword = password;
    state.logon.AutoLoginPassword.clear();
    if (password.isEmpty() || IsRemoteSession(state))
        return;
    state.access.ReadOnlyAccess = true;
    if (LinkLossView* v = run.loss() ? run.loss()->view() : nullptr) {
        v->setMenuCaption(UnitMenu::MSUnitPwrd, "Local &Password Login");
        v->setMenuEnabled(UnitMenu::MDownload, false);
        v->setControlEnabled(PanelControl::ClrResults, false);
        v->setControlEnabled(PanelControl::ClrEvntMem, false);
    }
}

UnitCommandRow localPassword()
{
    Row row;
    row.code = Task::SetUnitPassword;
    row.line = [](const ProgramState& s) -> std::optional<QByteArray> {
        if (!s.commands.passwords.NewLocalPassword)
            return std::nullopt;
        return BuildCommand("pwrd", *s.commands.passwords.NewLocalPassword);
    };
    row.sent = [](UnitCommandTasks& run) {
        run.state().commands.passwords.LocalPasswordWrite = PasswordWrite::Pending;
    };
    row.reply = [](UnitCommandTasks& run, bool timedOut) {
        PasswordTaskState& pw = run.state().commands.passwords;
        const bool ok = accepted(run, timedOut);
        if (ok) {
            localPasswordAccepted(run, pw.NewLocalPassword.value_or(QByteArray()));
            pw.LocalPasswordWrite = PasswordWrite::Accepted;
        } else {
            pw.LocalPasswordWrite = PasswordWrite::Refused;
        }
        if (pw.NewLocalPassword)
            WipeSecret(*pw.NewLocalPassword);
        pw.NewLocalPassword.reset();
        run.engine().NextTask();
        if (!ok)
            run.message(PasswordCommandText::PasswordRefused);
    };
    row.timeout = Row::OnTimeout::AsReply;
    return row;
}

UnitCommandRow remoteRecord(int code, const QByteArray& word)
{
    Row row;
    row.code = code;
    row.line = [word](const ProgramState& s) -> std::optional<QByteArray> {
        if (!IsScrambledRecord(s.commands.passwords.ScrambledRemotePassword))
            return std::nullopt;
        return BuildCommand(word, s.commands.passwords.ScrambledRemotePassword);
    };
    row.nothingToSend = [](UnitCommandTasks& run) {
        run.state().commands.passwords.RemotePasswordWrite = PasswordWrite::Refused;
        run.engine().NextTask();
        run.message(PasswordCommandText::NoScramblerKey);
    };
    row.timeout = Row::OnTimeout::AsReply;
    return row;
}

// A new remote password goes into two records, "rmpw" then "rmp2". Lost with
// the link before the unit confirmed the second, the old password may still
// open the unit through it: the user is told, and no record write waits to
// go out on whatever link comes next.
void remoteRecordsLost(UnitCommandTasks& run)
{
    PasswordTaskState& pw = run.state().commands.passwords;
    if (pw.RemotePasswordWrite != PasswordWrite::Pending)
        return;
    pw.RemotePasswordWrite = PasswordWrite::Refused;
    for (const int code : {Task::SetRemotePassword1, Task::SetRemotePassword2})
        run.engine().RemoveQueuedTask(code);
    run.message(PasswordCommandText::RemotePasswordLinkLost);
}

} // namespace

void PasswordCommands::install(UnitCommandTasks& tasks)
{
    tasks.addRow(localPassword());

    Row first = remoteRecord(Task::SetRemotePassword1, "rmpw");
    first.sent = [](UnitCommandTasks& run) {
        run.state().commands.passwords.RemotePasswordWrite = PasswordWrite::Pending;
    };
    first.reply = [this](UnitCommandTasks& run, bool timedOut) {
        const bool ok = accepted(run, timedOut);
        run.engine().NextTask();
        if (ok) {
            // The second record follows only a first one the unit took.
            if (armSecondRecordTimer)
                armSecondRecordTimer(700);
        } else {
            run.state().commands.passwords.RemotePasswordWrite = PasswordWrite::Refused;
            run.message(PasswordCommandText::PasswordRefused);
        }
    };
    tasks.addRow(std::move(first));

    Row second = remoteRecord(Task::SetRemotePassword2, "rmp2");
    second.reply = [](UnitCommandTasks& run, bool timedOut) {
        const bool ok = accepted(run, timedOut);
        run.state().commands.passwords.RemotePasswordWrite = ok ? PasswordWrite::Accepted : PasswordWrite::Refused;
        run.engine().NextTask();
        if (!ok)
            run.message(PasswordCommandText::PasswordRefused);
    };
    tasks.addRow(std::move(second));

    tasks.addLinkLostStep([&tasks] { remoteRecordsLost(tasks); });
}

} // namespace kv
