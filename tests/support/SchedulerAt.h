#pragma once
// Points libcups at a scheduler's socket (or at a path where none listens)
// for its lifetime: CUPS_SERVER, which every new thread reads, and the
// calling thread's own choice; then puts both back.

#include "support/EnvironmentValue.h"

#include <QFile>
#include <QString>
#include <cups/cups.h>

namespace kvtest {

class SchedulerAt {
public:
    explicit SchedulerAt(const QString& socket) : server_("CUPS_SERVER", QFile::encodeName(socket))
    {
        cupsSetServer(nullptr); // this thread asks the environment again
    }
    // The thread reads the environment again at its next call, by then
    // put back.
    ~SchedulerAt() { cupsSetServer(nullptr); }
    SchedulerAt(const SchedulerAt&) = delete;
    SchedulerAt& operator=(const SchedulerAt&) = delete;

private:
    EnvironmentValue server_;
};

} // namespace kvtest
