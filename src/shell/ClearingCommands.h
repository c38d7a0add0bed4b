#pragma once
// The controls panel's clearing of the unit's event memory (38) and results
// (39): one command each, checked, a message when the unit did not take it.

#include <QString>

namespace kv {

class UnitCommandTasks;

namespace ClearingCommandText {
inline const QString EventsNotCleared = "The unit did not clear its event memory.";
inline const QString ResultsNotCleared = "The unit did not clear its results.";
}

void AddClearingCommands(UnitCommandTasks& tasks);

} // namespace kv
