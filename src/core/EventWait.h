#pragma once
// Waiting on the UI thread for something that ends on its own (a writer
// thread's answer, the unit's reply to work already queued) while the
// events go on: timers tick, lines receive, the engine runs its tasks.
//
// Unlike a QEventLoop or a dialog's exec(), this wait also runs while the
// program ends: once QCoreApplication::exit() was called, every event loop
// returns at once, before anything it waited for has happened.

#include <QDeadlineTimer>
#include <functional>

namespace kv {

// Runs this thread's events, but for the user's input, which waits, until
// `done` holds or the deadline passes.
// `done` is looked at after every batch of events and at least every lookMs
// (it may turn true on another thread, with no event to tell). True when
// `done` held.
bool RunEventsUntil(const std::function<bool()>& done, QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever),
                    int lookMs = 10);

} // namespace kv
