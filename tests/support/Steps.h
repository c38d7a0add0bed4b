#pragma once
// Steps a window test takes in order, each as soon as what it waits for
// holds. The steps are looked at every 10 ms by a timer, which goes on inside
// the modal windows' own loops (a window shown with exec() does not return
// until it closes, so a test cannot wait for it beneath its own call).
//
//   kvtest::Steps steps;
//   steps.add("the box shown", [&] { return box && box->isVisible(); }, [&] { kvtest::PressKey("Return"); });
//   steps.add("the box closed", [&] { return !box; });
//   EXPECT_TRUE(steps.run());
//
// A step waited for in vain until the test's time-out, or a run a step
// stopped, ends every dialog still shown, so the modal loops end, and the
// failure names the step.

#include "support/OutsideProgram.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kvtest {

class Steps {
public:
    void add(std::string what, std::function<bool()> ready, std::function<void()> act = {})
    {
        steps_.push_back({std::move(what), std::move(ready), std::move(act)});
    }

    // Ends the run at once, failed for the reason given: a step that sees it
    // can never be ready says so rather than wait to the time-out.
    void stop(std::string why) { stopped_ = std::move(why); }

    // Runs the steps; false, naming the step that waited in vain, when the
    // test's time-out came first or a step stopped the run.
    testing::AssertionResult run()
    {
        const QDeadlineTimer deadline(TestTimeOut::remainingMs());
        std::string waitedFor;
        std::string seen;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, &look, [&] {
            if (!waitedFor.empty()) {
                endShownDialogs();
                return;
            }
            if (deadline.hasExpired() || !stopped_.empty()) {
                waitedFor = next_ < steps_.size() ? steps_[next_].what : "the modal windows left to close";
                seen = "active " + describe(QApplication::activeWindow()) + ", on top " +
                       describe(QApplication::activeModalWidget()) + ", focus " +
                       describe(QApplication::focusWidget()) + ", popup " +
                       describe(QApplication::activePopupWidget());
                endShownDialogs();
                return;
            }
            while (next_ < steps_.size() && steps_[next_].ready()) {
                const std::function<void()> act = steps_[next_++].act;
                if (act)
                    act();
            }
        });
        look.start(10);
        const bool done = QTest::qWaitFor(
            [&] { return next_ == steps_.size() || (!waitedFor.empty() && !QApplication::activeModalWidget()); },
            TestTimeOut::remainingMs() + 10000);
        look.stop();
        endShownDialogs();
        if (done && waitedFor.empty())
            return testing::AssertionSuccess();
        if (!stopped_.empty())
            return testing::AssertionFailure() << stopped_ << ", waiting for " << waitedFor << " (" << seen << ")";
        return testing::AssertionFailure() << "waited in vain until " << TestTimeOut::text() << " for "
                                           << (waitedFor.empty() ? "the steps' end" : waitedFor) << " (" << seen
                                           << ")";
    }

    // Runs work from the event loop, after the step that asks for it.
    static void later(std::function<void()> work) { QTimer::singleShot(0, qApp, std::move(work)); }

private:
    static std::string describe(const QWidget* w)
    {
        if (!w)
            return "none";
        return std::string(w->metaObject()->className()) + " \"" +
               (w->isWindow() ? w->windowTitle() : w->objectName()).toStdString() + "\"";
    }
    static void endShownDialogs()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
                d->done(0);
    }

    struct Step {
        std::string what;
        std::function<bool()> ready;
        std::function<void()> act;
    };
    std::vector<Step> steps_;
    size_t next_ = 0;
    std::string stopped_;
};

} // namespace kvtest
