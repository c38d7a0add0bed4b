#pragma once
// Where the program reports a fault of its own making about its windows: a
// window or menu entry asked for under a name nothing has. Such a fault is
// never the user's doing; the request does nothing and the report is logged
// (the tests fail on it).

#include <QLoggingCategory>

namespace kv {
Q_DECLARE_LOGGING_CATEGORY(windowFaults)
} // namespace kv
