#pragma once
// Answers the remote login window in end-to-end tests: link establishment posts
// the window, which runs its own loop, so a timer looks for it and hands it to
// the test's handler each time it is seen shown.

#include "connection/ui/PasswordWindows.h"

#include <QApplication>
#include <QTimer>
#include <functional>

namespace kvtest {

struct RemoteLoginWatcher {
    std::function<void(kv::RemoteLoginForm&)> onLogin;
    QTimer timer;

    RemoteLoginWatcher()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* login = qobject_cast<kv::RemoteLoginForm*>(w); login && login->isVisible() && onLogin)
                    onLogin(*login);
        });
        timer.start(50);
    }
};

} // namespace kvtest
