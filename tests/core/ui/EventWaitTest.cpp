// The waits of the program's end run the events but leave the user's input
// for later: what the pointer or the keyboard does meanwhile reaches no
// window until an ordinary event loop runs again, so nothing the user does
// while the program ends can start new work. The user's input here is the
// pointer moved over a window: the platform queues it with every other
// input, where the wait must leave it.

#include "core/EventWait.h"
#include "support/OutsideProgram.h"

#include <QCursor>
#include <QEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// Counts the pointer's events as its window gets them.
struct PointerEvents : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonPress)
            ++count;
        return false;
    }
};

TEST(EventWait, TheUsersInputWaitsWhileOtherEventsGoOn)
{
    QPushButton button("Start");
    button.setGeometry(100, 100, 200, 80);
    button.show();
    ASSERT_TRUE(kvtest::WaitForWindowExposed(&button));
    PointerEvents pointer;
    button.windowHandle()->installEventFilter(&pointer);
    // Where the pointer is now, delivered, so only the next move counts.
    QCursor::setPos(button.mapToGlobal(QPoint(10, 10)));
    QTest::qWait(1);
    pointer.count = 0;

    // The user moves the pointer onto the button; a timer of the program
    // ends the wait afterwards.
    QCursor::setPos(button.mapToGlobal(button.rect().center()));
    bool timerRan = false;
    QTimer::singleShot(50, [&timerRan] { timerRan = true; });
    EXPECT_TRUE(RunEventsUntil([&timerRan] { return timerRan; }));
    EXPECT_EQ(pointer.count, 0) << "the user's input reached the window during the wait";

    // A wait that ends by its deadline leaves the input waiting too.
    EXPECT_FALSE(RunEventsUntil([] { return false; }, QDeadlineTimer(50)));
    EXPECT_EQ(pointer.count, 0);

    // Left for later, not dropped: with the next input (on the GLib event
    // dispatcher, input left waiting goes on only with newer input).
    QCursor::setPos(button.mapToGlobal(QPoint(20, 20)));
    EXPECT_TRUE(kvtest::WaitUntil([&pointer] { return pointer.count == 2; }));
}

} // namespace
