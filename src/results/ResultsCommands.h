#pragma once
// The unit commands of the history window, the graph and the print job: the
// period list (13), one period (14, for the history window or a history
// report), the newest period (15), the graph's values (16) and the report
// text the print job fetches (17).

#include <QByteArray>
#include <QString>

namespace kv {

class UnitCommandTasks;

namespace ResultsCommandText {
inline const QString PeriodReadFailed = "The unit did not send the history period. Printing was stopped.";
inline const QString ReportNotSent = "The unit did not send the report. Printing was stopped.";
inline const QString ListingWentQuiet = "The unit stopped sending the PRI listing. Printing was stopped.";
}

// Rows 13 to 16 (the history part of the program).
void AddHistoryCommands(UnitCommandTasks& tasks);
// Row 17 (the print job).
void AddPrintFetchCommand(UnitCommandTasks& tasks);

// The word of the command that fetches a report ("winr", "ra1p", "rahp",
// "prnc", "prne"); empty for the reports fetched by no single command.
QByteArray ReportCommandWord(int type);

// The print window closed with its fetch still running: the unit's output is
// stopped now, as a cancel stops it (ESC, and the PRI capture window's
// settings read again after a PRI listing). Nothing happens when the fetch is
// not the current task.
void StopPrintFetch(UnitCommandTasks& tasks);

} // namespace kv
