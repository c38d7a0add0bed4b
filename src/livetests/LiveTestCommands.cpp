#include "livetests/LiveTestCommands.h"

#include "core/MailboxCodes.h"
#include "core/WindowNames.h"
#include "link/CommandBuilder.h"
#include "link/LinkEngine.h"
#include "link/TaskRequests.h"
#include "link/UnitCommandTasks.h"
#include "state/ProgramState.h"

#include <iterator>

namespace kv {

namespace {

using Row = UnitCommandRow;

bool priMonitorOpen(const ProgramState& s) { return s.poll.PriMonitorOpen; }

UnitCommandRow plainCommand(int code, const QByteArray& word)
{
    Row row;
    row.code = code;
    row.line = [word](const ProgramState&) { return BuildCommand(word); };
    return row;
}

// ---------------------------------------------------------------- the frame listings

// A piece of a frame listing, or its failure, to the open windows that list frames.
enum class Listing { Piece, Failed };
void postToListingWindows(UnitCommandTasks& run, Listing what)
{
    const bool piece = what == Listing::Piece;
    if (run.state().poll.PriMonitorOpen)
        run.post(WindowName::PRIMon, piece ? PriMonCode::ListingPiece : PriMonCode::Failed);
    if (run.state().poll.SingleChannelCaptureOpen)
        run.post(WindowName::SigCapt, piece ? SigCaptCode::ListingPiece : SigCaptCode::Failed);
}

// A time-out of the listing: text is passed on and paged every 40 time-outs,
// quiet ends it after seven; a stop asked for sends ESC each time.
void viewTimeout(UnitCommandTasks& run)
{
    LinkEngine& engine = run.engine();
    StreamTaskState& st = run.state().commands.stream;
    if (!engine.ReceiveBuffer.isEmpty()) {
        st.NoDataCountdown = 7;
        const bool ended = engine.ListingEnded();
        run.gather();
        postToListingWindows(run, Listing::Piece);
        if (ended) {
            engine.NextTask();
            return;
        }
        if (run.overCap()) {
            run.failListing([&run] { postToListingWindows(run, Listing::Failed); });
            return;
        }
        if (--st.LineFeedCountdown <= 0) {
            run.send("\n");
            st.LineFeedCountdown = 40;
        }
    } else if (--st.NoDataCountdown <= 0) {
        postToListingWindows(run, Listing::Failed);
        engine.NextTask();
        return;
    }
    if (run.state().commands.live.StreamStopRequest)
        engine.SendEscape();
}

UnitCommandRow view()
{
    Row row = plainCommand(Task::View, "view");
    row.runs = [](const ProgramState& s) { return s.poll.PriMonitorOpen || s.poll.SingleChannelCaptureOpen; };
    row.ticks = &TimeoutTable::StreamTicks;
    row.gathers = true;
    row.noGiveUpByTimeouts = Row::Always;
    row.prepare = [](UnitCommandTasks& run) {
        // The windows empty ReplyBuffer before they queue the listing and take lines from it.
        run.state().commands.live.StreamStopRequest = false;
        run.state().commands.stream.NoDataCountdown = 7;
        run.state().commands.stream.LineFeedCountdown = 40;
    };
    row.reply = [](UnitCommandTasks& run, bool) {
        run.gather();
        postToListingWindows(run, Listing::Piece);
        run.engine().NextTask();
    };
    row.timeout = Row::OnTimeout::Own;
    row.ownTimeout = viewTimeout;
    return row;
}

void failExpanded(UnitCommandTasks& run) { run.post(WindowName::PRIMon, PriMonCode::Failed); }

// A time-out of the expanded view: text is passed on; ten time-outs end it.
void viewExpandedTimeout(UnitCommandTasks& run)
{
    LinkEngine& engine = run.engine();
    if (!engine.ReceiveBuffer.isEmpty()) {
        const bool ended = engine.ListingEnded();
        run.gather();
        run.post(WindowName::PRIMon, PriMonCode::ExpandedPiece);
        if (ended) {
            engine.NextTask();
            return;
        }
        if (run.overCap()) {
            run.failListing([&run] { failExpanded(run); });
            return;
        }
    }
    if (--run.state().commands.stream.ExpandedCountdown <= 0) {
        failExpanded(run);
        engine.NextTask();
    }
}

UnitCommandRow viewExpanded()
{
    Row row;
    row.code = Task::ViewExpanded;
    row.runs = priMonitorOpen;
    row.ticks = &TimeoutTable::LinkStartTicks;
    row.gathers = true;
    row.noGiveUpByTimeouts = Row::Always;
    row.line = [](const ProgramState& s) -> std::optional<QByteArray> {
        // At least four digits, never cut: a listing holds more than 9,999 rows.
        const int frame = s.commands.live.SelectedFrameIndex;
        if (frame < 0)
            return std::nullopt;
        return BuildCommand("vexp", QByteArray::number(frame).rightJustified(4, '0'));
    };
    row.prepare = [](UnitCommandTasks& run) { run.state().commands.stream.ExpandedCountdown = 10; };
    row.nothingToSend = [](UnitCommandTasks& run) {
        failExpanded(run);
        run.message(LiveCommandText::FrameOutOfRange);
        run.engine().NextTask();
    };
    row.reply = [](UnitCommandTasks& run, bool) {
        run.gather();
        run.post(WindowName::PRIMon, PriMonCode::ExpandedPiece);
        run.engine().NextTask();
    };
    row.timeout = Row::OnTimeout::Own;
    row.ownTimeout = viewExpandedTimeout;
    return row;
}

// ---------------------------------------------------------------- the bit-error-rate test

UnitCommandRow berCommand(int code, std::function<std::optional<QByteArray>(const ProgramState&)> line, bool pattern)
{
    Row row;
    row.code = code;
    row.line = std::move(line);
    row.reply = [pattern](UnitCommandTasks& run, bool timedOut) {
        // The pending change ends either way, with the window open or not (a
        // flag left set would blank every later opening); a reply the unit
        // refused is said (a time-out is not: the unit may simply be slow).
        run.state().windows.BerChangePending = false;
        const bool refusedByUnit = !timedOut && !run.writeAccepted();
        run.engine().NextTask();
        if (refusedByUnit)
            run.message(pattern ? LiveCommandText::PatternRefused : LiveCommandText::ResetRefused);
    };
    row.timeout = Row::OnTimeout::AsReply;
    return row;
}

UnitCommandRow berReset(int code, const QByteArray& word)
{
    return berCommand(code, [word](const ProgramState&) { return BuildCommand(word); }, false);
}

UnitCommandRow berPattern(int code, const QByteArray& word, int LogonState::*pattern)
{
    return berCommand(
        code, [word, pattern](const ProgramState& s) { return BuildCommand(word, BerPatternWord(s.logon.*pattern)); },
        true);
}

// ---------------------------------------------------------------- the channel scan

UnitCommandRow dwellTime()
{
    Row row;
    row.code = Task::DwellTime;
    row.line = [](const ProgramState& s) { return BuildCommand("dwel", DwellTimeWord(s.live.DwellTimeIndex)); };
    row.reply = [](UnitCommandTasks& run, bool) {
        // A refused choice is not the unit's: the window reads the unit's own.
        run.state().commands.live.DwellTimeRefused = run.replyRefused();
        run.engine().NextTask();
        if (run.state().poll.ChannelScanOpen)
            run.post(WindowName::ChanScan, ChanScanCode::ScanAnswered);
    };
    return row;
}

} // namespace

QByteArray BerPatternWord(int index)
{
    static const char* const words[] = {"auto", "63", "127", "511", "2047", "2e15-1", "2e20-1", "qrss",
                                        "2e23-1", "all 0's", "1:7", "2 in 8", "3 in 24", "alt 1/0", "all 1's"};
    if (index >= 0 && index < int(std::size(words)))
        return words[index];
    return "t1-daly";
}

QByteArray DwellTimeWord(int index)
{
    switch (index) {
    case 0: return "CONTINUOUS";
    case 1: return "15 SECONDS";
    case 2: return "30 SECONDS";
    default: return "60 SECONDS";
    }
}

void AddLiveTestCommands(UnitCommandTasks& tasks)
{
    tasks.addRow(plainCommand(Task::Capture, "capt"));
    tasks.addRow(view());
    tasks.addRow(viewExpanded());
    tasks.addRow(berReset(Task::NetworkBerReset, "nbcr"));
    tasks.addRow(berReset(Task::SiteBerReset, "sbcr"));
    tasks.addRow(berPattern(Task::NetworkBerPattern, "nbps", &LogonState::NetworkBerPattern));
    tasks.addRow(berPattern(Task::SiteBerPattern, "sbps", &LogonState::SiteBerPattern));
    tasks.addRow(plainCommand(Task::SkipChannel, "skip"));
    tasks.addRow(dwellTime());
    // The PRI window reads its settings again after a stopped PRI listing; a
    // list another window has waiting is left alone (the read is then skipped).
    tasks.priListingStoppedSteps.push_back([&tasks] {
        if (tasks.state().poll.PriMonitorOpen)
            RequestCommandList(tasks.engine(), WindowName::PRIMon, 9, {{"prim", {}}});
    });
}

} // namespace kv
