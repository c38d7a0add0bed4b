#include "core/EventWait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace kv {

bool RunEventsUntil(const std::function<bool()>& done, QDeadlineTimer deadline, int lookMs)
{
    // Its ticks wake the wait, so `done` and the deadline are looked at even
    // when no other event comes. The user's input waits meanwhile: a click
    // taken here could start new work while the old one is being ended.
    QTimer look;
    look.start(lookMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace kv
