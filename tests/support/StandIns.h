#pragma once
// Stand-ins for the windows and reply readers of the configuration, report,
// live-test and remote-file windows, so that every command-list type can run
// before those windows exist: windows that record the codes they get, readers
// that answer as the real ones are documented to, and an idle task that hands
// the line to queued work after its pause, as the status poll does.

#include "link/CommandListTask.h"
#include "link/LinkEngine.h"
#include "core/Mailbox.h"

#include <QSet>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

namespace kvtest {

class StandInWindow : public kv::MailboxWindow {
public:
    explicit StandInWindow(QString name, QStringList* log = nullptr) : name(std::move(name)), log_(log) {}
    void onMailbox(const QString& code) override
    {
        codes << code;
        if (log_)
            *log_ << name + ":" + code;
        if (onCode)
            onCode(code);
    }
    QString name;
    QStringList codes;
    // What the window does with a code (a test sets it).
    std::function<void(const QString&)> onCode;

private:
    QStringList* log_;
};

// Every window that receives codes from command lists. Posting to one that is
// not open loads it unseen; `loadedUnseen` names those, in order.
class StandInWindows {
public:
    static QStringList allNames()
    {
        return {"SetupSite", "SetupNetwork", "SetupMisc", "SetupCall", "SetupHrdw", "SetupGPRS",
                "SetupIP",   "SetupWIFI",    "PrintAbt",  "PRIMon",    "CaptSig",   "SigCapt",
                "ChanScan",  "RemoteDirForm"};
    }

    explicit StandInWindows(kv::MailboxRegistry& registry) : registry_(registry)
    {
        for (const QString& name : allNames())
            registry_.registerWindow(name, [this, name]() -> kv::MailboxWindow* {
                loadedUnseen << name;
                return create(name);
            });
    }
    // Loads a window as its menu entry would.
    StandInWindow* open(const QString& name)
    {
        StandInWindow* w = create(name);
        registry_.setLoaded(name, w);
        return w;
    }
    void close(const QString& name)
    {
        registry_.setLoaded(name, nullptr);
        windows_.erase(name);
    }
    StandInWindow* get(const QString& name) const
    {
        auto it = windows_.find(name);
        return it == windows_.end() ? nullptr : it->second.get();
    }
    // "Window:code" of every code posted to any stand-in, in order.
    QStringList posts;
    QStringList loadedUnseen;

private:
    StandInWindow* create(const QString& name)
    {
        auto w = std::make_unique<StandInWindow>(name, &posts);
        StandInWindow* raw = w.get();
        windows_[name] = std::move(w);
        return raw;
    }
    kv::MailboxRegistry& registry_;
    std::map<QString, std::unique_ptr<StandInWindow>> windows_;
};

// Readers answering as documented: -1 when the unit refused (the reply ends in
// "?"), 0 for a word the reader reads, -2 for any other word. Every call is
// recorded as "Reader:word".
class StandInReaders {
public:
    kv::ReplyReaders readers()
    {
        kv::ReplyReaders r;
        r.ParseSiteEventsReply = reader("ParseSiteEventsReply", {"iste"});
        r.ParseNetworkEventsReply = reader("ParseNetworkEventsReply", {"intw"});
        r.ParseMiscEventsReply = reader("ParseMiscEventsReply", {"imsc"});
        r.ParseCallReply = reader("ParseCallReply", {"ca1n", "ca2n", "ca1i", "ca2i"});
        r.ParseFeatureReply = reader("ParseFeatureReply", {"prim", "dchn", "layf", "l3fi", "crvv", "cpnu",
                                                           "canu", "ctfl", "sigm", "scap", "capt", "scan",
                                                           "gtfs", "fdir"});
        r.ParseInterfaceReply = reader("ParseInterfaceReply", {"apnn", "usrn", "pswd", "ipad", "mask",
                                                               "gate", "port", "maca", "ipin", "srvr",
                                                               "scur", "wepk", "ssid", "dhcp"});
        return r;
    }
    QStringList calls;

private:
    kv::ReplyReader reader(const QString& name, QSet<QByteArray> words)
    {
        return [this, name, words](const QByteArray& word, const QByteArray& received) {
            calls << name + ":" + QString::fromLatin1(word);
            QByteArray text = received;
            if (text.endsWith(kv::UnitPrompt))
                text.chop(kv::UnitPrompt.size());
            if (text.endsWith('?'))
                return -1;
            return words.contains(word) ? 0 : -2;
        };
    }
};

// An idle task for code 0: pauses PauseTicks, then hands the line to whatever
// was queued meanwhile, as the status poll does between two polls.
inline void InstallStandInPoll(kv::LinkEngine& engine)
{
    engine.SetHandler(kv::Task::StatusPoll, [&engine](int flags) {
        if (flags & kv::TaskEvent::Start)
            engine.TimeoutTicks = engine.state().timeouts.PauseTicks;
        else if ((flags & kv::TaskEvent::Timeout) && engine.TaskQueue[0] != -1)
            engine.NextTask();
    });
}

} // namespace kvtest
