#pragma once
// Wires the connection windows and tasks into the application: the modem tasks
// 5, 6 and 8, and the windows DialDataBase, DialEntry, DialProc and ModemCntl.

class QDialog;

namespace kv {

class ProgramHost;
class ModemTasks;

// Installs the tasks with the engine and the windows with the application's
// window registry. The objects live as long as the application.
void installConnection(ProgramHost& app);

// The modem tasks of an application after installConnection; null before.
ModemTasks* modemTasksOf(ProgramHost& app);

// Every modal window of the connection windows is shown through this one call.
int runConnectionModal(ProgramHost& app, QDialog& dialog);

} // namespace kv
