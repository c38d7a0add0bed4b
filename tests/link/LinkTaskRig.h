#pragma once
// Link establishment on fake lines: the engine with the link task and the
// link-loss routines installed, a view that records what they do to the
// panels and menus, and the simulated unit chain answering in-process (no
// thread, no clock: ticks are explicit).

#include "link/LinkLoss.h"
#include "link/LinkLossView.h"
#include "support/PanelFakes.h"
#include "link/LinkTask.h"
#include "link/UnitIdentification.h"
#include "sim/SimLogon.h"
#include "sim/SimScenario.h"
#include "support/Fakes.h"

#include <QMap>
#include <QStringList>

namespace kvtest {

class RecordingView : public kv::LinkLossView {
public:
    QMap<kv::UnitMenu, bool> menus;
    QMap<kv::UnitMenu, QString> menuCaptions;
    QMap<kv::PanelControl, bool> controls;
    QString framing = "?", lineCoding = "?", siteCaption = "?";
    int siteWidth = -1;
    bool sitePicture = false, dropDown = false;
    QStringList siteList{"?"};
    int siteSelected = -2;
    FakeEventsView events;
    FakeResultsView results;
    QStringList openWindows;        // loaded windows
    QStringList visibleWindows;
    QStringList log;                // windows touched, in order: "D PrintFrm", "unload History", "hide SetupSite"
    bool readFlagsCleared = false, usbCleared = false;
    QString waitBox;
    std::function<void()> onUnload; // runs inside unloadWindow (a window's own unload handler)

    bool menuEnabled(kv::UnitMenu m) const override { return menus.value(m, false); }
    void setMenuEnabled(kv::UnitMenu m, bool e) override { menus[m] = e; }
    QString menuCaption(kv::UnitMenu m) const override { return menuCaptions.value(m); }
    void setMenuCaption(kv::UnitMenu m, const QString& c) override { menuCaptions[m] = c; }
    void setControlEnabled(kv::PanelControl c, bool e) override { controls[c] = e; }
    void setFramingCaption(const QString& t) override { framing = t; }
    void setLineCodingCaption(const QString& t) override { lineCoding = t; }
    void setSiteWidth(int twips) override { siteWidth = twips; }
    void setSiteCaption(const QString& t) override { siteCaption = t; }
    void setSitePictureVisible(bool v) override { sitePicture = v; }
    void setSiteDropDownVisible(bool v) override { dropDown = v; }
    void fillSiteList(const QStringList& names, int selected) override
    {
        siteList = names;
        siteSelected = selected;
    }
    kv::EventsView* eventsPanel() override { return &events; }
    kv::ResultsView* resultsPanel() override { return &results; }
    bool windowOpen(const QString& w) const override { return openWindows.contains(w); }
    void postMailbox(const QString& w, const QString& code) override { log << code + " " + w; }
    void unloadWindow(const QString& w) override
    {
        log << "unload " + w;
        if (onUnload)
            onUnload();
        openWindows.removeAll(w);
        visibleWindows.removeAll(w);
    }
    bool windowVisible(const QString& w) const override { return visibleWindows.contains(w); }
    void hideWindow(const QString& w) override
    {
        log << "hide " + w;
        visibleWindows.removeAll(w);
    }
    void showWaitBox(const QString& m) override { waitBox = m; }
    void clearEventGroupReadFlags() override
    {
        readFlagsCleared = true;
        log << "read flags";
    }
    void clearUsbDrivePresent() override { usbCleared = true; }
};

// The engine over a fake serial port (or a fake socket on TCP/IP) with the
// simulated chain answering every write at once.
struct LinkRig : EngineRig {
    RecordingView view;
    kv::LinkLoss loss{engine, &view};
    kv::LinkTask task{engine, loss};
    kvsim::SimChain chain;
    // Replaces the chain when set: the bytes written -> the chunks to deliver.
    std::function<QList<QByteArray>(const QByteArray&)> unit;
    bool answering = true;
    QStringList captions; // every change of the link panel's caption
    int polls = 0;        // starts of the status poll
    qsizetype fedSerial = 0, fedSocket = 0;

    explicit LinkRig(int units = 1) : chain(units)
    {
        kvsim::installDefaultUnits(chain);
        loss.install();
        task.install();
        state.port.ConnectionType = 1;
        state.port.SerialDevices[1] = "/dev/ttyS0";
        serial.openState = true;
        engine.SetHandler(kv::Task::StatusPoll, [this](int flags) {
            if (flags & kv::TaskEvent::Start)
                ++polls;
        });
    }

    void useSocket(const QString& useServer = "NO")
    {
        serial.openState = false;
        state.port.ConnectionType = 100;
        state.port.UseServer = useServer;
        socket.socketState = kv::SocketState::Connected;
    }

    // Delivers the unit's answers to everything written so far.
    void pump()
    {
        for (int guard = 0; guard < 1000; ++guard) {
            QByteArray bytes;
            bool toSocket = false;
            if (fedSerial < serial.written.size()) {
                bytes = serial.written[fedSerial++];
            } else if (fedSocket < socket.sent.size()) {
                bytes = socket.sent[fedSocket++];
                toSocket = true;
            } else {
                return;
            }
            if (!answering)
                continue;
            QList<QByteArray> chunks;
            if (unit) {
                chunks = unit(bytes);
            } else {
                for (const kvsim::SimOutput& o : chain.feed(bytes))
                    chunks << o.bytes;
            }
            for (const QByteArray& c : chunks)
                toSocket ? socket.receive(c) : serial.receive(c);
            noteCaption();
        }
    }
    void noteCaption()
    {
        if (captions.isEmpty() || captions.last() != display.caption)
            captions << display.caption;
    }
    void run(int n)
    {
        for (int i = 0; i < n; ++i) {
            engine.OnTick();
            noteCaption();
            pump();
        }
    }
    void start()
    {
        engine.StartTask(kv::Task::Link);
        pump();
    }
    // Runs until the status poll has started (the link handed over), at most n ticks.
    bool runUntilPolling(int n = 100)
    {
        for (int i = 0; i < n && polls == 0; ++i)
            run(1);
        return polls > 0;
    }
    int linkState() const { return state.unit.CurrentLinkState; }
    QStringList log() const { return chain.commandLog; }
};

} // namespace kvtest
