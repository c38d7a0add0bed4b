#pragma once
// Shared by the window benchmarks: a user interface that answers every box
// at once, and an event loop spun until a condition holds.

#include "core/UiServices.h"

#include <QEventLoop>
#include <QTimer>
#include <functional>

namespace kv::bench {

class BenchUi : public UiServices {
public:
    std::function<void()> onMessage;
    int ShowMessageBox(double, double, int, const QString&, const QString&, const QString&, const QString&) override
    {
        return 1;
    }
    void ShowPlatformMessage(MessageIcon, const QString&, const QString&) override
    {
        if (onMessage)
            onMessage();
    }
    void SetPointer(Pointer) override {}
    void CloseMessageBox() override {}
};

// Spins the event loop until the condition holds.
inline void spinUntil(const std::function<bool()>& done)
{
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start();
    if (!done())
        loop.exec();
}

} // namespace kv::bench
