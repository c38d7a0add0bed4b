#pragma once
// The whole program pointed at the simulated unit, the way its settings would:
// over TCP on 127.0.0.1, or over a pseudo-terminal (the unit's, or a
// simulated modem's) as serial port 1, through a link in the test's folder,
// which goes when the test ends, so a freed terminal reused by another process
// is never opened.
//
// make(serial) does it all with the default units; a test that needs more
// takes the steps itself: installUnits(...), pointAtSim(serial) or
// pointSerialAt(pty), build(), then startLinked() or app->start().
// SimProgramWith<Ui> is the same with the test's own services in place of
// RecordingUi; services with a `state` pointer get the program's state.

#include "connection/SiteDatabase.h"
#include "core/SecretStore.h"
#include "core/SettingsStore.h"
#include "shell/ui/Application.h"
#include "shell/ui/MDIMenu.h"
#include "link/ui/Frontpanel.h"
#include "sim/SimHost.h"
#include "sim/SimScenario.h"
#include "support/Fakes.h"
#include "support/OutsideProgram.h"
#include "support/ProgramStart.h"
#include "support/SimLink.h"
#include "support/TestProgram.h"

#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace kvtest {

template <class Ui>
struct SimProgramWith {
    QTemporaryDir dir;
    kvsim::SimHost host;
    kv::MemorySettingsStore store;
    kv::SecretStore secrets{dir.path() + "/secret.key"};
    Ui ui;
    std::unique_ptr<kv::Application> app;

    explicit SimProgramWith(int units = 1) : host(units) {}

    // Default units, settings for the line, and the program (not started yet);
    // its modal windows answer Cancel at once.
    testing::AssertionResult make(bool serial)
    {
        installUnits();
        if (auto pointed = pointAtSim(serial); !pointed)
            return pointed;
        build();
        return testing::AssertionSuccess();
    }

    // The default units on the chain, then what the test adds or changes.
    void installUnits(const std::function<void(kvsim::SimChain&)>& more = {})
    {
        host.withChain([&](kvsim::SimChain& chain) {
            kvsim::installDefaultUnits(chain);
            if (more)
                more(chain);
        });
    }

    // Settings for direct TCP/IP to the unit on 127.0.0.1, or for its
    // pseudo-terminal as serial port 1.
    testing::AssertionResult pointAtSim(bool serial)
    {
        if (serial)
            return pointSerialAt(host.startPty());
        return PointSettingsAtSim(store, host, false);
    }

    // Serial port 1 on the pseudo-terminal through the link in the test's
    // folder; called again, it moves the link to the new terminal.
    testing::AssertionResult pointSerialAt(const QString& pty)
    {
        if (pty.isEmpty())
            return testing::AssertionFailure() << "no pseudo-terminal";
        const QString link = ptyLink();
        QFile::remove(link);
        if (!QFile::link(pty, link))
            return testing::AssertionFailure() << "no link to the pseudo-terminal";
        store.setValue("Serial Settings", "CommPort", "1");
        store.setValue("Serial Settings", "Com1", link);
        return testing::AssertionSuccess();
    }
    QString ptyLink() const { return dir.path() + "/unit-pty"; }

    // The program on the settings as they are (not started yet); its modal
    // windows answer Cancel at once until the test sets app->execDialog.
    void build()
    {
        app = std::make_unique<kv::Application>(TestProgramParts(dir, store, secrets, ui));
        app->execDialog = [](QDialog&) { return int(QDialog::Rejected); };
        if constexpr (requires { ui.state = &app->state; })
            ui.state = &app->state;
    }

    // Starts the program and waits for the link to the unit.
    testing::AssertionResult startLinked()
    {
        if (!app->start())
            return testing::AssertionFailure() << "the program did not start";
        if (!linkUp())
            return testing::AssertionFailure()
                << "no link: " << app->frontpanel()->linkCaption().toStdString();
        return testing::AssertionSuccess();
    }

    // Closes the main window as the user would and ends the program.
    void closeProgram()
    {
        if (app && app->mainWindow())
            app->mainWindow()->close();
        app.reset();
    }

    // A site database in the test's folder holding the entries, made the
    // program's (after start, which reads the path from the settings).
    testing::AssertionResult addSites(const QList<kv::SiteEntry>& sites)
    {
        app->state.connection.SiteDatabasePath = dir.path() + "/KELVARA.MDB";
        kv::SiteDatabase db;
        if (db.open(app->state.connection.SiteDatabasePath) == kv::SiteDatabase::OpenResult::Failed)
            return testing::AssertionFailure() << "the site database did not open";
        for (const kv::SiteEntry& e : sites)
            if (!db.insert(e))
                return testing::AssertionFailure() << "site " << e.site.toStdString() << " not stored";
        return testing::AssertionSuccess();
    }

    bool linkUp()
    {
        return kvtest::WaitUntil([this] { return app->state.unit.LinkEstablished; });
    }
    int count(const QString& command) { return int(host.commandLog().count(command)); }
};

struct SimProgram : SimProgramWith<RecordingUi> {
    using SimProgramWith::SimProgramWith;
};

} // namespace kvtest
