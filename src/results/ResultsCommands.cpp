#include "results/ResultsCommands.h"

#include "core/MailboxCodes.h"
#include "core/WindowNames.h"
#include "link/CommandBuilder.h"
#include "link/LinkEngine.h"
#include "link/UnitCommandTasks.h"
#include "state/ProgramState.h"

namespace kv {

namespace {

using Row = UnitCommandRow;

QByteArray digits(int value, int width) { return QByteArray::number(value).rightJustified(width, '0'); }

QByteArray historyWord(const ProgramState& s, const char* day, const char* week)
{
    return s.shell.HistoryMode == 1 ? week : day;
}

bool historyActive(const ProgramState& s) { return s.commands.history.HistoryActive; }

void closeHistoryWindow(UnitCommandTasks& run, const QString& window)
{
    HistoryTaskState& history = run.state().commands.history;
    if (window == WindowName::History)
        history.HistoryActive = false;
    else
        history.GraphBusy = false;
    run.unloadWindow(window);
}

// The list and the graph gather their reply; up to 10 time-outs with data
// extend the wait, then the window closes.
UnitCommandRow gatheredRead(int code, const QString& window, const Row::Step& tell)
{
    Row row;
    row.code = code;
    row.gathers = true;
    row.noGiveUpByTimeouts = Row::Always;
    row.prepare = [](UnitCommandTasks& run) {
        run.state().commands.history.ExtensionCount = 0;
        run.engine().ReplyBuffer.clear();
    };
    row.reply = [tell](UnitCommandTasks& run, bool) {
        run.gather();
        run.engine().NextTask();
        tell(run);
    };
    row.timeout = Row::OnTimeout::Own;
    row.ownTimeout = [window](UnitCommandTasks& run) {
        const bool withText = !run.engine().ReceiveBuffer.isEmpty();
        int& extensions = run.state().commands.history.ExtensionCount;
        run.gather();
        if (withText && extensions < 10) {
            ++extensions;
            return;
        }
        closeHistoryWindow(run, window);
        run.engine().NextTask();
    };
    return row;
}

UnitCommandRow periodList()
{
    Row row = gatheredRead(Task::PeriodList, WindowName::History,
                           [](UnitCommandTasks& run) { run.post(WindowName::History, HistoryCode::PeriodList); });
    row.runs = historyActive;
    row.line = [](const ProgramState& s) { return BuildCommand(historyWord(s, "ra1p", "rahp")); };
    return row;
}

UnitCommandRow graphData()
{
    Row row = gatheredRead(Task::GraphData, WindowName::Graph,
                           [](UnitCommandTasks& run) { run.post(WindowName::Graph, GraphCode::PlotData); });
    row.runs = [](const ProgramState& s) { return s.commands.history.GraphBusy; };
    row.line = [](const ProgramState& s) -> std::optional<QByteArray> {
        if (s.unit.GraphQuantity < 0 || s.unit.GraphQuantity > 9)
            return std::nullopt;
        return BuildCommand(historyWord(s, "rv1p", "rvhp"), QByteArray::number(s.unit.GraphQuantity));
    };
    row.nothingToSend = [](UnitCommandTasks&) {}; // the time-out closes the window
    return row;
}

std::optional<QByteArray> periodLine(const ProgramState& s)
{
    const UnitCommandState& c = s.commands;
    if (c.history.HistoryActive)
        return BuildCommand(historyWord(s, "rh1p", "rhhp"), digits(c.history.SelectedPeriodIndex, 3));
    if (c.print.CurrentReportType == 5 || c.print.CurrentReportType == 6)
        return BuildCommand(c.print.CurrentReportType == 5 ? "rh1p" : "rhhp", digits(c.print.PrintPeriodIndex, 3));
    return std::nullopt;
}

// One period, for the history window or for a history report.
UnitCommandRow period()
{
    Row row;
    row.code = Task::Period;
    row.runs = [](const ProgramState& s) { return s.commands.history.HistoryActive || s.commands.print.PrintJobOpen; };
    row.gathers = true;
    row.line = periodLine;
    row.nothingToSend = [](UnitCommandTasks&) {}; // the time-out closes the window or ends the print job
    row.reply = [](UnitCommandTasks& run, bool) {
        LinkEngine& engine = run.engine();
        run.gather();
        engine.ReceiveBuffer = engine.ReplyBuffer;
        engine.ReplyBuffer.clear();
        if (historyActive(run.state()))
            run.post(WindowName::History, HistoryCode::Period);
        else
            run.post(WindowName::PrintAbt, PrintCode::Period);
        engine.NextTask();
    };
    row.timeout = Row::OnTimeout::Own;
    row.ownTimeout = [](UnitCommandTasks& run) {
        if (historyActive(run.state())) {
            closeHistoryWindow(run, WindowName::History);
            run.engine().NextTask();
            return;
        }
        // A history print whose period did not come ends with a message.
        run.post(WindowName::PrintAbt, PrintCode::Ended);
        run.engine().NextTask();
        run.message(ResultsCommandText::PeriodReadFailed);
    };
    return row;
}

// The newest period; queues itself again while the window is open.
UnitCommandRow historyRefresh()
{
    Row row;
    row.code = Task::HistoryRefresh;
    row.runs = historyActive;
    row.line = [](const ProgramState& s) { return BuildCommand(historyWord(s, "rn1p", "rnhp")); };
    row.reply = [](UnitCommandTasks& run, bool) {
        run.engine().ReplyBuffer = run.engine().ReceiveBuffer;
        run.engine().NextTask();
        run.post(WindowName::History, HistoryCode::NewPeriod);
        run.requeue(Task::HistoryRefresh);
    };
    return row;
}

// ---------------------------------------------------------------- the print fetch

int reportType(UnitCommandTasks& run) { return run.state().commands.print.CurrentReportType; }
bool priListing(int type) { return type == 8 || type == 9; }

std::optional<QByteArray> reportLine(const ProgramState& s)
{
    const int type = s.commands.print.CurrentReportType;
    const QByteArray word = ReportCommandWord(type);
    if (word.isEmpty())
        return std::nullopt;
    // The current results: "winr 00" to "winr 02".
    if (type <= 3)
        return BuildCommand(word, digits(type - 1, 2));
    return BuildCommand(word);
}

void endPrintFetch(UnitCommandTasks& run)
{
    run.post(WindowName::PrintAbt, PrintCode::Ended);
    run.engine().NextTask();
}

// The unit's output is stopped at once (the stop runs ahead of anything
// queued, so no command goes out under the rest of a listing); the PRI
// capture window then reads its settings again.
void stopPrintOutput(UnitCommandTasks& run)
{
    const bool pri = priListing(reportType(run));
    StopUnitOutputNow(run.engine());
    if (pri)
        for (const auto& step : run.priListingStoppedSteps)
            step();
}

// A report's text has come whole: hand it to the print window as its type
// asks and end the task.
void finishPrintFetch(UnitCommandTasks& run)
{
    LinkEngine& engine = run.engine();
    const int type = reportType(run);
    if (type >= 1 && type <= 3) {
        engine.ReceiveBuffer = engine.ReplyBuffer;
        engine.ReplyBuffer.clear();
        run.post(WindowName::PrintAbt, PrintCode::Results);
    } else if (type == 5 || type == 6) {
        run.post(WindowName::PrintAbt, PrintCode::PeriodList);
    } else if (priListing(type)) {
        engine.ReceiveBuffer = engine.ReplyBuffer;
        run.post(WindowName::PrintAbt, PrintCode::PriListing);
        engine.ReplyBuffer.clear();
    }
    engine.NextTask();
}

// The job ends and the unit's output is stopped: a cancel, or a report the
// unit stopped sending (it may go on later, and must not then answer the
// next command).
void endAndStopOutput(UnitCommandTasks& run)
{
    run.post(WindowName::PrintAbt, PrintCode::Ended);
    stopPrintOutput(run);
}

// A time-out of the fetch: text pages the listing on, quiet ends it after seven.
void printFetchTimeout(UnitCommandTasks& run)
{
    LinkEngine& engine = run.engine();
    StreamTaskState& st = run.state().commands.stream;
    if (run.state().commands.print.PrintCancelRequest) {
        endAndStopOutput(run);
        return;
    }
    if (engine.ReceiveBuffer.isEmpty()) {
        if (--st.NoDataCountdown <= 0) {
            const bool pri = priListing(reportType(run));
            endAndStopOutput(run);
            run.message(pri ? ResultsCommandText::ListingWentQuiet : ResultsCommandText::ReportNotSent);
        }
        return;
    }
    st.NoDataCountdown = 7;
    const bool ended = engine.ListingEnded();
    run.gather();
    if (ended) {
        finishPrintFetch(run);
        return;
    }
    if (priListing(reportType(run)))
        run.post(WindowName::PrintAbt, PrintCode::PriListing);
    if (run.overCap()) {
        run.failListing([&run] { run.post(WindowName::PrintAbt, PrintCode::Ended); });
        return;
    }
    engine.ConsecutiveTimeouts = 0;
    if (--st.LineFeedCountdown <= 0) {
        run.send("\n");
        st.LineFeedCountdown = 20;
    }
}

UnitCommandRow printFetch()
{
    Row row;
    row.code = Task::PrintFetch;
    row.runs = [](const ProgramState& s) { return s.commands.print.PrintJobOpen; };
    row.ticks = &TimeoutTable::StreamTicks;
    row.gathers = true;
    // Its time-outs count again once a cancel is asked for.
    row.noGiveUpByTimeouts = [](const ProgramState& s) { return !s.commands.print.PrintCancelRequest; };
    row.line = reportLine;
    row.prepare = [](UnitCommandTasks& run) {
        run.state().commands.stream.NoDataCountdown = 7;
        run.state().commands.stream.LineFeedCountdown = 20;
        run.engine().ReplyBuffer.clear();
    };
    row.nothingToSend = endPrintFetch;
    row.reply = [](UnitCommandTasks& run, bool) {
        if (run.state().commands.print.PrintCancelRequest) {
            endPrintFetch(run);
            return;
        }
        run.gather();
        finishPrintFetch(run);
    };
    row.timeout = Row::OnTimeout::Own;
    row.ownTimeout = printFetchTimeout;
    return row;
}

} // namespace

void AddHistoryCommands(UnitCommandTasks& tasks)
{
    tasks.addRow(periodList());
    tasks.addRow(period());
    tasks.addRow(historyRefresh());
    tasks.addRow(graphData());
}

void AddPrintFetchCommand(UnitCommandTasks& tasks) { tasks.addRow(printFetch()); }

QByteArray ReportCommandWord(int type)
{
    switch (type) {
    case 1:
    case 2:
    case 3: return "winr";
    case 5: return "ra1p";
    case 6: return "rahp";
    case 8: return "prnc";
    case 9: return "prne";
    default: return {};
    }
}

void StopPrintFetch(UnitCommandTasks& tasks)
{
    if (tasks.engine().CurrentTask == Task::PrintFetch)
        stopPrintOutput(tasks);
}

} // namespace kv
