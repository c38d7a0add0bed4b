#pragma once
// A CUPS scheduler of the test's own: cupsd started from a throw-away folder,
// listening only on a socket in it, with the queues the test names. While it
// lives, CUPS_SERVER points libcups (and Qt's printer list) at it; the
// machine's own CUPS is never touched. Stopped through its own process.
//
// Queues: a held one (stopped, so every job waits in the spool folder with
// its document, which the test reads back) and a refusing one (not accepting
// jobs), each with the location the test gives or none, and the default
// options the test gives (as "media na_letter_8.5x11in", which the scheduler
// tells as the queue's media-default).
//
// pause() stops the scheduler where it is: it still takes connections (the
// system queues them) and answers nothing, as a hung scheduler does.
//
// Its start is waited for as long as it takes (to the test's own time-out).

#include "support/OutsideProgram.h"
#include "support/SchedulerAt.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <csignal>
#include <optional>
#include <sys/types.h>

namespace kvtest {

class PrivateCups {
public:
    enum class Queue { Held, Refusing };

    static QString program()
    {
        return QStandardPaths::findExecutable("cupsd", {"/usr/sbin", "/usr/local/sbin", "/sbin"});
    }

    explicit PrivateCups(const QList<std::pair<QString, Queue>>& queues,
                         const QHash<QString, QString>& locations = {},
                         const QHash<QString, QStringList>& options = {})
    {
        if (program().isEmpty() || !dir_.isValid())
            return;
        const QString d = dir_.path();
        for (const char* sub : {"spool", "cache", "state", "logs"})
            QDir(d).mkpath(sub);
        write("cupsd.conf", "Listen " + socketPath().toUtf8() +
                                "\nBrowsing Off\nDefaultAuthType None\n<Location />\nOrder allow,deny\nAllow all\n"
                                "</Location>\n");
        const QByteArray root = QFile::encodeName(d);
        write("cups-files.conf", "ServerRoot " + root + "\nRequestRoot " + root + "/spool\nCacheDir " + root +
                                     "/cache\nStateDir " + root + "/state\nTempDir " + root + "/spool\nErrorLog " +
                                     root + "/logs/error_log\nAccessLog " + root + "/logs/access_log\nPageLog " +
                                     root + "/logs/page_log\n");
        QByteArray printers;
        for (const auto& [name, kind] : queues) {
            printers += "<Printer " + name.toUtf8() + ">\nState " + (kind == Queue::Held ? "Stopped" : "Idle") +
                        "\nAccepting " + (kind == Queue::Refusing ? "No" : "Yes") +
                        (locations.contains(name) ? "\nLocation " + locations[name].toUtf8() : QByteArray()) +
                        "\nDeviceURI file:///dev/null\n";
            for (const QString& option : options.value(name))
                printers += "Option " + option.toUtf8() + "\n";
            printers += "</Printer>\n";
        }
        write("printers.conf", printers);
        ProgramOptions merged;
        merged.mergeOutput = true;
        process_.emplace(program(), QStringList{"-f", "-c", d + "/cupsd.conf", "-s", d + "/cups-files.conf"}, merged);
        if (!process_->start())
            return;
        // Up once it takes a connection; a scheduler that ends first did not come up.
        (void)WaitUntil([&] {
            QLocalSocket probe;
            probe.connectToServer(socketPath());
            running_ = probe.waitForConnected(200);
            return running_ || !process_->running();
        });
        if (running_)
            at_.emplace(socketPath());
    }
    ~PrivateCups()
    {
        stop();
        at_.reset();
    }
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    bool running() const { return running_; }
    // What the scheduler said, to tell why it did not come up.
    QString log()
    {
        QFile errors(dir_.filePath("logs/error_log"));
        const QString said = !process_                   ? "cupsd was not started"
                             : !process_->outcome().started ? QString::fromStdString(process_->problem())
                                                           : QString::fromUtf8(process_->outputSoFar());
        return said + (errors.open(QIODevice::ReadOnly) ? QString::fromUtf8(errors.readAll()) : QString());
    }
    QString socketPath() const { return dir_.filePath("cups.sock"); }
    // Ends the scheduler, as its service would: a job sent now finds no one
    // to take it.
    void stop()
    {
        if (!process_ || !process_->running())
            return;
        resume();
        process_->signal(SIGTERM);
        process_->finish();
        running_ = false;
    }
    void pause()
    {
        if (process_ && process_->running() && ::kill(pid_t(process_->process().processId()), SIGSTOP) == 0)
            paused_ = true;
    }
    void resume()
    {
        if (paused_ && ::kill(pid_t(process_->process().processId()), SIGCONT) == 0)
            paused_ = false;
    }
    // The documents of the jobs the queues hold, in the order they came.
    QList<QByteArray> documents() const
    {
        QList<QByteArray> out;
        for (const QFileInfo& f : QDir(dir_.filePath("spool")).entryInfoList({"d*-001"}, QDir::Files, QDir::Name)) {
            QFile file(f.filePath());
            out << (file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
        }
        return out;
    }
    QString documentPath(int index) const
    {
        const QFileInfoList files = QDir(dir_.filePath("spool")).entryInfoList({"d*-001"}, QDir::Files, QDir::Name);
        return index < files.size() ? files[index].filePath() : QString();
    }

private:
    void write(const QString& name, const QByteArray& text)
    {
        QFile f(dir_.filePath(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(text);
    }

    QTemporaryDir dir_;
    std::optional<OutsideProgram> process_;
    bool running_ = false;
    bool paused_ = false;
    std::optional<SchedulerAt> at_;
};

} // namespace kvtest
