#pragma once
// Scripted lines, a recording user interface and a display for driving the
// engine in unit tests with explicit ticks.

#include "core/UiServices.h"
#include "link/LinkDisplay.h"
#include "link/LinkEngine.h"
#include "link/Lines.h"

#include <QList>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <map>
#include <vector>

namespace kvtest {

// What a fake line took and has not told as gone yet. Unless `hold` is set,
// every write is told as gone from inside the write.
struct FakeOutgoing {
    bool hold = false;
    qint64 waiting = 0;
    void take(qint64 bytes, const std::function<void(qint64)>& told)
    {
        waiting += bytes;
        if (!hold)
            leave(waiting, told);
    }
    // Tells that `bytes` of the waiting ones left.
    void leave(qint64 bytes, const std::function<void(qint64)>& told)
    {
        bytes = std::min(bytes, waiting);
        waiting -= bytes;
        if (bytes > 0 && told)
            told(bytes);
    }
};

class FakeSerialLine : public kv::SerialLine {
public:
    FakeOutgoing outgoing;
    // Device paths that exist, and those that are held by another program.
    QStringList devices{"/dev/ttyS0"};
    QStringList busy;
    bool openState = false;
    bool rts = false;
    bool dsr = true;
    bool readFails = false;
    int baud = 0;
    QString device;
    QByteArray input;                 // waiting to be read
    QList<QByteArray> written;        // everything written, one entry a write
    QList<int> openedAt;              // rates of every successful open
    // Called on every write: a scripted unit can put an answer into input.
    std::function<void(const QByteArray&)> onWrite;

    int open(const QString& dev, int rate) override
    {
        if (busy.contains(dev))
            return kv::PortError::PortInUse;
        if (!devices.contains(dev))
            return kv::PortError::PortMissing;
        openState = true;
        device = dev;
        baud = rate;
        openedAt << rate;
        return 0;
    }
    void close() override
    {
        openState = false;
        outgoing.waiting = 0; // never leaves
    }
    bool isOpen() const override { return openState; }
    void setRts(bool on) override { rts = on; }
    bool dsrHolding() const override { return dsr; }
    int bytesWaiting() override { return int(input.size()); }
    std::optional<QByteArray> readAll() override
    {
        if (readFails)
            return std::nullopt;
        QByteArray d = input;
        input.clear();
        return d;
    }
    bool write(const QByteArray& data) override
    {
        if (!openState)
            return false;
        written << data;
        if (onWrite)
            onWrite(data);
        outgoing.take(data.size(), onBytesWritten);
        return true;
    }
    // Delivers bytes as the port would: into the input, then a receive event.
    void receive(const QByteArray& data)
    {
        input += data;
        if (onCommEvent)
            onCommEvent(kv::CommEvent::DataReceived);
    }
    void lineError(int commEvent)
    {
        if (onCommEvent)
            onCommEvent(commEvent);
    }
};

class FakeSocketLine : public kv::SocketLine {
public:
    int socketState = kv::SocketState::Closed;
    int connectError = 0;
    QString host;
    int port = 0;
    QByteArray arrived;
    QList<QByteArray> sent;
    FakeOutgoing outgoing;
    // The unit closed its end: sends are refused while the socket still
    // reads as connected.
    bool peerClosed = false;

    int connectTo(const QString& h, int p) override
    {
        host = h;
        port = p;
        if (connectError)
            return connectError;
        socketState = kv::SocketState::Connecting;
        return 0;
    }
    int state() const override { return socketState; }
    void close() override
    {
        socketState = kv::SocketState::Closed;
        outgoing.waiting = 0; // never leaves
    }
    qint64 bytesReceived() override { return arrived.size(); }
    QByteArray readAll() override
    {
        QByteArray d = arrived;
        arrived.clear();
        return d;
    }
    bool send(const QByteArray& data) override
    {
        if (socketState != kv::SocketState::Connected || peerClosed)
            return false;
        sent << data;
        outgoing.take(data.size(), onBytesWritten);
        return true;
    }
    void receive(const QByteArray& data)
    {
        arrived += data;
        if (onDataArrival)
            onDataArrival();
    }
};

class RecordingUi : public kv::UiServices {
public:
    struct Box {
        double width, height;
        int lines;
        QString c1, c2, c3, text;
    };
    QList<Box> boxes;
    QStringList platformMessages;
    QStringList textFiles; // ShowTextFile
    QList<kv::Pointer> pointers;
    int nextAnswer = 1;
    int messageBoxesClosed = 0;
    std::function<void()> whileShown;

    int ShowMessageBox(double w, double h, int lines, const QString& c1, const QString& c2,
                       const QString& c3, const QString& text) override
    {
        boxes.append({w, h, lines, c1, c2, c3, text});
        if (whileShown)
            whileShown();
        return nextAnswer;
    }
    void ShowPlatformMessage(kv::MessageIcon, const QString& title, const QString& text) override
    {
        platformMessages << (title + "|" + text);
        if (whileShown)
            whileShown();
    }
    void SetPointer(kv::Pointer p) override { pointers << p; }
    bool ShowTextFile(const QString& path) override
    {
        textFiles << path;
        return true;
    }
    void CloseMessageBox() override { ++messageBoxesClosed; }
    // Posted windows show at once unless `holdPosts` keeps them until
    // showPosted(), as the program's event loop does after the handler returns.
    bool holdPosts = false;
    QList<std::function<void()>> posted;
    void Post(std::function<void()> show) override
    {
        if (holdPosts)
            posted << std::move(show);
        else
            show();
    }
    void showPosted()
    {
        while (!posted.isEmpty())
            posted.takeFirst()();
    }
};

class FakeDisplay : public kv::LinkDisplay {
public:
    std::uint32_t lamps[8]{};
    QString caption;
    int bevel = 1;
    bool restartVisible = false;

    void setLamp(int i, std::uint32_t c) override { lamps[i] = c; }
    std::uint32_t lamp(int i) const override { return lamps[i]; }
    void setLinkCaption(const QString& t) override { caption = t; }
    QString linkCaption() const override { return caption; }
    int linkBevel() const override { return bevel; }
    void setLinkBevel(int b) override { bevel = b; }
    bool restartButtonVisible() const override { return restartVisible; }
    void setRestartButtonVisible(bool v) override { restartVisible = v; }
};

// The engine's scheduler with the test's own clock: a step asked for runs
// when the test moves the clock past its time.
struct FakeTimers {
    qint64 now = 0;
    // Every delay asked for, in order.
    QList<int> asked;

    void schedule(int ms, std::function<void()> step)
    {
        asked << ms;
        due_.push_back({now + ms, next_++, std::move(step)});
    }
    // Moves the clock on by ms, running in time order every step due by then,
    // those the steps themselves ask for included.
    void advance(qint64 ms)
    {
        const qint64 until = now + ms;
        while (true) {
            auto first = std::min_element(due_.begin(), due_.end(), [](const Due& a, const Due& b) {
                return a.at != b.at ? a.at < b.at : a.order < b.order;
            });
            if (first == due_.end() || first->at > until)
                break;
            Due step = std::move(*first);
            due_.erase(first);
            now = step.at;
            step.step();
        }
        now = until;
    }
    // Runs every step due now (the zero-time ones).
    void runDue() { advance(0); }
    // Runs steps in time order until none is left or `done` says so.
    void runUntil(const std::function<bool()>& done, qint64 limitMs = 600000)
    {
        const qint64 until = now + limitMs;
        while (!done() && !due_.empty() && now < until) {
            qint64 at = until;
            for (const Due& d : due_)
                at = std::min(at, d.at);
            advance(at - now);
        }
    }

private:
    struct Due {
        qint64 at;
        std::uint64_t order;
        std::function<void()> step;
    };
    std::vector<Due> due_;
    std::uint64_t next_ = 0;
};

// An engine over fake lines with a recording handler for any task code.
struct EngineRig {
    kv::ProgramState state;
    FakeSerialLine serial;
    FakeSocketLine socket;
    RecordingUi ui;
    FakeDisplay display;
    kv::LinkEngine engine{state, serial, socket, ui};
    FakeTimers timers;
    // (task code, flags) of every handler call made through record().
    QList<std::pair<int, int>> events;

    EngineRig()
    {
        engine.setDisplay(&display);
        engine.setScheduler([this](int ms, std::function<void()> step) { timers.schedule(ms, std::move(step)); });
        engine.StartTaskTimer();
    }
    // Installs a handler for the code that only records its events.
    void record(int code, std::function<void(int)> then = {})
    {
        engine.SetHandler(code, [this, code, then](int flags) {
            events.append({code, flags});
            if (then)
                then(flags);
        });
    }
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            engine.OnTick();
    }
    // The unit's reply on the serial line: the text and its prompt.
    void reply(const QByteArray& text) { serial.receive(text + "\r\n>"); }
    // What the engine wrote, a string a write.
    QStringList written() const
    {
        QStringList out;
        for (const QByteArray& w : serial.written)
            out << QString::fromLatin1(w);
        return out;
    }
};

} // namespace kvtest
