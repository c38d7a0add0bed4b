#pragma once
// What the single-command tasks read and write besides the engine: the values
// of the windows that ask for them (the typed clock, the selected history
// period, the selected frame...), grouped by the windows that own them. A
// window sets its group, then queues the task; the task never reaches a widget.

#include <QByteArray>
#include <optional>

namespace kv {

// Hardware setup window and its clock (tasks 11 and 12).
struct ClockTaskState {
    bool ClockPolling = false;  // the window shows the clock: task 12 repeats itself
    bool DateEdited = false;    // a valid date was typed: task 11 writes DateText
    bool TimeEdited = false;    // a valid time was typed: task 11 writes TimeText
    QByteArray DateText;        // the date box, "MM/DD/YY"
    QByteArray TimeText;        // the time box, "HH:MM:SS"
    int ClockPhase = 0;         // task 12: 0 "date" outstanding, 1 "time" outstanding
    int ClockWriteCode = 0;     // task 11: 4 the date was sent, 5 the time was sent
    bool ClockWriteAccepted = false; // task 11: the unit answered the write with one line, no "?"
    QByteArray ClockWriteText;  // task 11: the date or time it sent
};

// History and Graph windows (tasks 13 to 16). HistoryMode lives in ShellState.
struct HistoryTaskState {
    bool HistoryActive = false;   // History is open: tasks 13 to 15 run, 15 repeats itself
    int SelectedPeriodIndex = 0;  // History.List1's selected index: the period task 14 reads
    bool GraphBusy = false;       // Graph waits for data: task 16 runs
    int ExtensionCount = 0;       // tasks 13 and 16: time-outs with data tolerated so far
};

// Print-job window (tasks 14 and 17).
struct PrintTaskState {
    bool PrintJobOpen = false;
    bool PrintJobDone = false;
    int CurrentReportType = 0;        // 1 to 10
    int PrintPeriodIndex = 0;         // the period task 14 reads for a history report
    bool PrintCancelRequest = false;  // the print job's Cancel
};

// Live applications (tasks 18 to 21 and 23 to 29). The open flags of their
// windows live in StatusPollState (BerTestOpen and BerChangePending in
// WindowFlags); the BER patterns in LogonState.
struct LiveTaskState {
    bool StreamStopRequest = false;  // the single-channel capture's Stop: task 19 sends ESC
    int SelectedFrameIndex = 0;      // PRIMon.listCondensed's selected index: task 20 (0 to 9999)
    bool DwellTimeRefused = false;   // the unit answered the last "dwel" with "?" (task 29)
};

// Counters of the listing tasks (17, 19, 20) and of the stop (21) while one runs.
struct StreamTaskState {
    int NoDataCountdown = 0;    // quiet time-outs left before the listing is given up
    int LineFeedCountdown = 0;  // time-outs with data until the next lone LF
    int ExpandedCountdown = 0;  // task 20: time-outs left
    int StopWaitsLeft = 0;      // task 21: further time-outs it may wait while text still comes
};

// What became of a password write.
enum class PasswordWrite { None, Pending, Accepted, Refused };

// Password windows (tasks 27, 30 and 35). The unit's password is changed on
// this PC only once the unit accepted it.
struct PasswordTaskState {
    // The local password to send with task 27 ("" removes it). It becomes
    // LogonState::LocalPassword when the unit accepts it. Never logged or shown.
    std::optional<QByteArray> NewLocalPassword;
    PasswordWrite LocalPasswordWrite = PasswordWrite::None;
    // The 52-digit scrambled record sent by tasks 30 ("rmpw") and 35 ("rmp2").
    QByteArray ScrambledRemotePassword;
    PasswordWrite RemotePasswordWrite = PasswordWrite::None;  // Accepted once both records were
};

struct UnitCommandState {
    ClockTaskState clock;
    HistoryTaskState history;
    PrintTaskState print;
    LiveTaskState live;
    StreamTaskState stream;
    PasswordTaskState passwords;
};

} // namespace kv
