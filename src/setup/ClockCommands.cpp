#include "setup/ClockCommands.h"

#include "core/MailboxCodes.h"
#include "core/WindowNames.h"
#include "link/ClockReply.h"
#include "link/CommandBuilder.h"
#include "link/LinkEngine.h"
#include "link/UnitCommandTasks.h"
#include "state/ProgramState.h"

namespace kv {

namespace {

using Row = UnitCommandRow;

QByteArray clockWord(const ClockTaskState& clock) { return clock.ClockPhase == 1 ? "time" : "date"; }

UnitCommandRow setClock()
{
    Row row;
    row.code = Task::SetClock;
    row.line = [](const ProgramState& s) -> std::optional<QByteArray> {
        const ClockTaskState& clock = s.commands.clock;
        if (clock.DateEdited)
            return BuildCommand("date", clock.DateText);
        if (clock.TimeEdited)
            return BuildCommand("time", clock.TimeText);
        return std::nullopt;
    };
    row.prepare = [](UnitCommandTasks& run) {
        ClockTaskState& clock = run.state().commands.clock;
        clock.ClockWriteCode = clock.DateEdited ? 4 : clock.TimeEdited ? 5 : 0;
        clock.ClockWriteText = clock.DateEdited ? clock.DateText : clock.TimeText;
    };
    row.reply = [](UnitCommandTasks& run, bool timedOut) {
        // The window queues the other value's write before the hand-over.
        ClockTaskState& clock = run.state().commands.clock;
        clock.ClockWriteAccepted = !timedOut && run.writeAccepted();
        if (clock.ClockWriteCode)
            run.post(WindowName::SetupHrdw, clock.ClockWriteCode == 4 ? SetupCode::DateWritten : SetupCode::TimeWritten);
        run.engine().NextTask();
    };
    row.timeout = Row::OnTimeout::StartAgain;
    return row;
}

// "date" then "time"; the read queues itself again for as long as the window polls.
UnitCommandRow readClock()
{
    Row row;
    row.code = Task::ReadClock;
    row.runs = [](const ProgramState& s) { return s.commands.clock.ClockPolling; };
    row.line = [](const ProgramState& s) { return BuildCommand(clockWord(s.commands.clock)); };
    row.prepare = [](UnitCommandTasks& run) { run.state().commands.clock.ClockPhase = 0; };
    row.reply = [](UnitCommandTasks& run, bool) {
        ClockTaskState& clock = run.state().commands.clock;
        LinkEngine& engine = run.engine();
        const bool valid = ParseClockReply(run.state().setup, clockWord(clock), engine.ReceiveBuffer) == 0;
        if (valid && clock.ClockPhase == 0) {
            clock.ClockPhase = 1;
            engine.RestartTickCount = true;
            run.send(*BuildCommand("time"));
            return;
        }
        engine.NextTask();
        if (valid)
            run.post(WindowName::SetupHrdw, SetupCode::ClockRead);
        run.requeue(Task::ReadClock);
    };
    return row;
}

} // namespace

void AddClockCommands(UnitCommandTasks& tasks)
{
    tasks.addRow(setClock());
    tasks.addRow(readClock());
}

} // namespace kv
