#pragma once
// The whole program pointed at the simulated unit, the way its settings would:
// over TCP on 127.0.0.1, or over the unit's pseudo-terminal as serial port 1
// (through a link in the test's folder, which goes when the test ends, so a
// freed terminal reused by another process is never opened).

#include "core/SecretStore.h"
#include "core/SettingsStore.h"
#include "core/ui/Application.h"
#include "sim/SimHost.h"
#include "sim/SimScenario.h"
#include "support/Fakes.h"
#include "support/SimLink.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace kvtest {

struct SimProgram {
    QTemporaryDir dir;
    kvsim::SimHost host;
    kv::MemorySettingsStore store;
    kv::SecretStore secrets{dir.path() + "/secret.key"};
    RecordingUi ui;
    std::unique_ptr<kv::Application> app;

    explicit SimProgram(int units = 1) : host(units) {}

    // Default units, settings for the line, and the program (not started yet);
    // its modal windows answer Cancel at once.
    testing::AssertionResult make(bool serial)
    {
        host.withChain([](kvsim::SimChain& chain) { kvsim::installDefaultUnits(chain); });
        if (auto pointed = PointSettingsAtSim(store, host, serial); !pointed)
            return pointed;
        if (serial) {
            const QString link = dir.path() + "/unit-pty";
            if (!QFile::link(store.value("Serial Settings", "Com1", ""), link))
                return testing::AssertionFailure() << "no link to the pseudo-terminal";
            store.setValue("Serial Settings", "Com1", link);
        }
        kv::ApplicationParts parts;
        parts.store = &store;
        parts.secrets = &secrets;
        parts.ui = &ui;
        parts.lockFilePath = dir.path() + "/kelvara-ii.lock";
        parts.availableSerialDevices = [] { return QStringList(); };
        app = std::make_unique<kv::Application>(parts);
        app->execDialog = [](QDialog&) { return int(QDialog::Rejected); };
        return testing::AssertionSuccess();
    }

    bool linkUp(int ms = 30000)
    {
        return QTest::qWaitFor([this] { return app->state.unit.LinkEstablished; }, ms);
    }
    int count(const QString& command) { return int(host.commandLog().count(command)); }
};

} // namespace kvtest
