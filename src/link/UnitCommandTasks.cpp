#include "link/UnitCommandTasks.h"

#include "core/SecretStore.h"
#include "state/ProgramState.h"
#include "link/LinkEngine.h"
#include "link/LinkLoss.h"
#include "link/LinkLossView.h"
#include "link/ReplyFields.h"

namespace kv {

namespace {

const QByteArray LineEnd("\r\n");

} // namespace

UnitCommandTasks::UnitCommandTasks(LinkEngine& engine, MailboxRegistry& mailboxes, LinkLoss* loss)
    : engine_(engine), state_(engine.state()), mailboxes_(mailboxes), loss_(loss)
{
}

void UnitCommandTasks::install()
{
    // The stop: ESC, then one time-out of three ticks whatever the unit
    // answers. What the unit had under way may still come after the ESC:
    // while text without the prompt keeps coming, the stop waits on (the text
    // is dropped), so none of it is taken for the reply of what runs next.
    UnitCommandRow stop;
    stop.code = Task::StopStream;
    stop.ticks = &TimeoutTable::PauseTicks;
    stop.line = [](const ProgramState&) { return std::optional<QByteArray>(QByteArray(1, ESC)); };
    stop.prepare = [](UnitCommandTasks& run) {
        run.engine().GiveUpAllowed = false;
        run.state().commands.stream.StopWaitsLeft = StopTailWaits;
    };
    stop.reply = [](UnitCommandTasks&, bool) {};
    stop.timeout = UnitCommandRow::OnTimeout::Own;
    stop.ownTimeout = [](UnitCommandTasks& run) {
        int& waits = run.state().commands.stream.StopWaitsLeft;
        if (!run.engine().ReceiveBuffer.isEmpty() && waits-- > 0)
            return;
        run.engine().NextTask();
    };
    addRow(std::move(stop));

    engine_.AddHandOverHook([this] { retryRequeues(); });
    if (loss_)
        loss_->linkLostHooks.push_back([this] {
            for (const auto& step : linkLostSteps_)
                step();
        });
}

void UnitCommandTasks::addRow(UnitCommandRow row)
{
    const int code = row.code;
    rows_.insert_or_assign(code, std::move(row));
    const Row* r = &rows_.at(code);
    engine_.SetHandler(code, [this, r](int flags) { onEvent(*r, flags); });
}

QList<int> UnitCommandTasks::codes() const
{
    QList<int> all;
    for (const auto& [code, row] : rows_)
        all << code;
    return all;
}

void UnitCommandTasks::onEvent(const Row& row, int flags)
{
    if (flags & TaskEvent::GiveUp) {
        engine_.RestartLink();
        return;
    }
    if (row.runs && !row.runs(state_)) {
        engine_.NextTask();
        return;
    }
    if (row.noGiveUpByTimeouts && row.noGiveUpByTimeouts(state_))
        engine_.ConsecutiveTimeouts = 0;
    if (flags & TaskEvent::Start)
        start(row);
    else if (flags & TaskEvent::ReplyComplete)
        onReply(row, false);
    else if (flags & TaskEvent::Timeout)
        onTimeout(row);
}

std::optional<QByteArray> UnitCommandTasks::commandLine(const Row& row) const
{
    return row.line ? row.line(state_) : std::nullopt;
}

void UnitCommandTasks::start(const Row& row)
{
    engine_.TimeoutTicks = row.ticks ? state_.timeouts.*row.ticks : state_.timeouts.ReplyTimeoutTicks;
    if (row.prepare)
        row.prepare(*this);

    // Replies gathered over several events end at the prompt however their
    // pieces were cut (a time-out may fall between the last line and the
    // prompt), and the listing windows take lines out of ReplyBuffer as they
    // come: the engine watches the stream itself for the end.
    engine_.ReadsListing = row.gathers;
    if (std::optional<QByteArray> line = commandLine(row)) {
        send(*line);
        WipeSecret(*line); // it may carry a password
        if (row.sent)
            row.sent(*this);
        return;
    }
    if (row.nothingToSend)
        row.nothingToSend(*this);
    else
        engine_.NextTask();
}

void UnitCommandTasks::onReply(const Row& row, bool timedOut)
{
    if (row.reply)
        row.reply(*this, timedOut);
    else
        engine_.NextTask();
}

void UnitCommandTasks::onTimeout(const Row& row)
{
    switch (row.timeout) {
    case Row::OnTimeout::SendAgain:
        if (std::optional<QByteArray> line = commandLine(row)) {
            send(*line);
            WipeSecret(*line);
        }
        return;
    case Row::OnTimeout::StartAgain:
        start(row);
        return;
    case Row::OnTimeout::Next:
        engine_.NextTask();
        return;
    case Row::OnTimeout::AsReply:
        onReply(row, true);
        return;
    case Row::OnTimeout::Own:
        if (row.ownTimeout)
            row.ownTimeout(*this);
        return;
    }
}

void UnitCommandTasks::send(const QByteArray& line) { engine_.SendCommand(line); }

void UnitCommandTasks::gather()
{
    engine_.ReplyBuffer += engine_.ReceiveBuffer;
    engine_.KeepLastReply();
}

bool UnitCommandTasks::overCap() const { return engine_.ReplyBuffer.size() > UnconsumedTextCap; }

void UnitCommandTasks::unloadWindow(const QString& window)
{
    if (LinkLossView* v = loss_ ? loss_->view() : nullptr)
        v->unloadWindow(window);
}

void UnitCommandTasks::message(const QString& text)
{
    // Shown once this handler returned: the next task's reply keeps arriving.
    engine_.ui().PostPlatformMessage(MessageIcon::Exclamation, QString(), text);
}

void StopUnitOutputNow(LinkEngine& engine)
{
    engine.ReplyBuffer.clear();
    engine.CurrentTask = Task::StopStream;
    engine.DispatchTaskEvent(TaskEvent::Start);
}

void StopOverlongText(LinkEngine& engine)
{
    StopUnitOutputNow(engine);
    engine.ui().PostPlatformMessage(MessageIcon::Exclamation, QString(), UnitCommandText::ListingTooLong);
}

void UnitCommandTasks::failListing(const std::function<void()>& tell)
{
    engine_.ReplyBuffer.clear();
    tell();
    StopOverlongText(engine_);
}

void UnitCommandTasks::requeue(int code)
{
    if (engine_.QueueTask(code) < 0 && !pendingRequeues_.contains(code))
        pendingRequeues_ << code;
}

void UnitCommandTasks::retryRequeues()
{
    for (qsizetype i = 0; i < pendingRequeues_.size();) {
        if (engine_.QueueTask(pendingRequeues_[i]) >= 0)
            pendingRequeues_.removeAt(i);
        else
            ++i;
    }
}

bool UnitCommandTasks::replyRefused() const
{
    QByteArray received = engine_.ReceiveBuffer;
    LinkEngine::KeepLastReply(received);
    const QByteArray text = LinkEngine::EndsWithPrompt(received) ? received.chopped(UnitPrompt.size()) : received;
    return text.trimmed().endsWith('?');
}

bool UnitCommandTasks::writeAccepted() const
{
    QByteArray received = engine_.ReceiveBuffer;
    LinkEngine::KeepLastReply(received);
    return !replyRefused() && CountFields(received, LineEnd) == 2;
}

} // namespace kv
