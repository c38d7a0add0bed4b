#pragma once
// Points libcups at a scheduler's socket (or at a path where none listens)
// for its lifetime: CUPS_SERVER, which every new thread reads, and the
// calling thread's own choice; then puts both back.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cups/cups.h>
#include <optional>

namespace kvtest {

class SchedulerAt {
public:
    explicit SchedulerAt(const QString& socket)
    {
        if (qEnvironmentVariableIsSet("CUPS_SERVER"))
            saved_ = qgetenv("CUPS_SERVER");
        qputenv("CUPS_SERVER", QFile::encodeName(socket));
        cupsSetServer(nullptr); // this thread asks the environment again
    }
    ~SchedulerAt()
    {
        if (saved_)
            qputenv("CUPS_SERVER", *saved_);
        else
            qunsetenv("CUPS_SERVER");
        cupsSetServer(nullptr);
    }
    SchedulerAt(const SchedulerAt&) = delete;
    SchedulerAt& operator=(const SchedulerAt&) = delete;

private:
    std::optional<QByteArray> saved_;
};

} // namespace kvtest
