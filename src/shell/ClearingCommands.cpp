/*
 * Adds the two clearing commands to the unit command tasks. Each row sends one fixed command word.
 * Its reply handler first moves the engine to its next task, then shows the row's message when the
 * clear failed.
 */
#include "shell/ClearingCommands.h"

#include "link/CommandBuilder.h"
#include "link/LinkEngine.h"
#include "link/UnitCommandTasks.h"

namespace kv {

namespace {

UnitCommandRow clearing(int code, const QByteArray& word, const QString& notCleared)
{
    UnitCommandRow row;
    row.code = code;
    row.line = [word](const ProgramState&) { return BuildCommand(word); };
    row.reply = [notCleared](UnitCommandTasks& run, bool timedOut) {
        // A timeout counts as not cleared even when the write itself was accepted.
        const bool accepted = !timedOut && run.writeAccepted();
        run.engine().NextTask();
        if (!accepted)
            run.message(notCleared);
    };
    row.timeout = UnitCommandRow::OnTimeout::AsReply;
    return row;
}

} // namespace

void AddClearingCommands(UnitCommandTasks& tasks)
{
    tasks.addRow(clearing(Task::ClearEventMemory, "evnc", ClearingCommandText::EventsNotCleared));
    tasks.addRow(clearing(Task::ClearResults, "clrr", ClearingCommandText::ResultsNotCleared));
}

} // namespace kv
