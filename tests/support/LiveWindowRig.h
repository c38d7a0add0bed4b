#pragma once
// A live-test window end to end: the whole program offscreen against the
// simulated unit, started with ticks of 50 ms and a user who may write, and a
// way to open one window from the Application menu and work it while it is
// shown. Base is ::testing::Test, or ::testing::TestWithParam<bool> for a
// fixture run over the pseudo-terminal (true) and TCP (false).

#include "support/OutsideProgram.h"
#include "support/SimProgram.h"

#include <QDialog>
#include <QString>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace kvtest {

// Names the runs of a fixture over the line kinds.
struct LineName {
    template <class Info>
    std::string operator()(const Info& info) const { return info.param ? "Pty" : "Tcp"; }
};

template <class Base = ::testing::Test>
struct LiveWindowRig : Base, SimProgram {
    bool shown = false;

    // Starts the made program; beforeTicks runs once it has started, before
    // the front panel's timer does; then waits for the link.
    testing::AssertionResult startLive(const std::function<void()>& beforeTicks = {})
    {
        if (!app->start())
            return testing::AssertionFailure() << "the program did not start";
        if (beforeTicks)
            beforeTicks();
        app->state.timeouts.TimerIntervalMs = 50;
        app->frontpanel()->startTimer1();
        if (!linkUp())
            return testing::AssertionFailure() << "no link";
        app->state.access.ReadOnlyAccess = false;
        return testing::AssertionSuccess();
    }
    void TearDown() override
    {
        if (app && app->mainWindow())
            app->mainWindow()->close();
    }

    bool waitFor(const std::function<bool()>& f) { return kvtest::WaitUntil(f); }

    // Opens the window called name from the Application menu entry and runs
    // body while it is shown; returns once it has closed.
    template <class W>
    void withWindow(const QString& entry, const QString& name, const std::function<void(W&)>& body)
    {
        shown = false;
        app->execDialog = [&](QDialog& d) {
            if (d.objectName() != name)
                return int(QDialog::Rejected);
            shown = true;
            d.show();
            body(static_cast<W&>(d));
            if (d.isVisible())
                static_cast<W&>(d).done(0);
            return d.result();
        };
        app->mainWindow()->applicationEntry(entry);
        app->execDialog = [](QDialog&) { return int(QDialog::Rejected); };
        EXPECT_TRUE(shown) << name.toStdString();
    }
};

} // namespace kvtest
