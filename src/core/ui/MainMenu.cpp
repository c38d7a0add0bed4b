#include "core/ui/MainMenu.h"

#include "state/ProgramState.h"

namespace kv {

MainMenu::MainMenu(ProgramState& s, LinkEngine& e, UiServices& u, MailboxRegistry& m)
    : state(s), engine(e), ui(u), mailboxes(m)
{
    for (QTimer* t : {&Opt1Hrdw1Timer, &RptTimer, &WaitTimer})
        t->setSingleShot(true);
    Opt1Hrdw1Timer.setObjectName("Opt1Hrdw1Timer");
    RptTimer.setObjectName("RptTimer");
    WaitTimer.setObjectName("WaitTimer");
    QObject::connect(&Opt1Hrdw1Timer, &QTimer::timeout, [this] { onOpt1Timer(); });
    QObject::connect(&RptTimer, &QTimer::timeout, [this] { onRptTimer(); });
    QObject::connect(&WaitTimer, &QTimer::timeout, [this] { onWaitTimer(); });
}

void MainMenu::setEntryHandler(const QString& entry, std::function<void()> onClick)
{
    entryHandlers_[entry] = std::move(onClick);
}

void MainMenu::runEntry(const QString& entry)
{
    // A copy: the handler may replace itself.
    if (const std::function<void()> handler = entryHandlers_.value(entry))
        handler();
}

void MainMenu::setTimerHandler(QTimer& timer, std::function<void()> onTimeout)
{
    timerHandlers_[&timer] = std::move(onTimeout);
}

void MainMenu::timeout(QTimer& timer)
{
    timer.stop();
    if (const std::function<void()> handler = timerHandlers_.value(&timer))
        handler();
}

void MainMenu::open(const QString& window)
{
    if (showWindow)
        showWindow(window);
}

void MainMenu::waitBox(const QString& message, const std::function<void()>& startTask)
{
    if (showWaitBox)
        showWaitBox(message, startTask);
    else if (startTask)
        startTask();
}

void MainMenu::linkCaption(const QString& text)
{
    if (setLinkCaption)
        setLinkCaption(text);
}

void MainMenu::armOpt1Timer(int action, int ms)
{
    state.shell.Opt1TimerAction = action;
    Opt1Hrdw1Timer.start(ms);
}

void MainMenu::onOpt1Timer() { timeout(Opt1Hrdw1Timer); }
void MainMenu::onRptTimer() { timeout(RptTimer); }
void MainMenu::onWaitTimer() { timeout(WaitTimer); }

} // namespace kv
