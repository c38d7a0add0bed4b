#pragma once
// What a test builds the whole program from: settings in memory, the secret
// key and the lock file in the test's own folder, services that record what
// the program shows, and no serial devices to list. The lines are the real
// ones unless the test gives fake ones (FakeProgram).

#include "core/SecretStore.h"
#include "core/SettingsStore.h"
#include "shell/ui/Application.h"
#include "support/Fakes.h"

#include <QStringList>
#include <QTemporaryDir>

namespace kvtest {

inline kv::ApplicationParts TestProgramParts(const QTemporaryDir& dir, kv::SettingsStore& store,
                                             kv::SecretStore& secrets, kv::UiServices& ui)
{
    kv::ApplicationParts parts;
    parts.store = &store;
    parts.secrets = &secrets;
    parts.ui = &ui;
    parts.lockFilePath = dir.path() + "/kelvara-ii.lock";
    parts.availableSerialDevices = [] { return QStringList(); };
    return parts;
}

// The program's parts on fake lines, for window tests that need no unit.
struct FakeProgram {
    QTemporaryDir dir;
    kv::MemorySettingsStore store;
    kv::SecretStore secrets{dir.path() + "/secret.key"};
    FakeSerialLine serial;
    FakeSocketLine socket;
    RecordingUi ui;

    kv::ApplicationParts parts(const QStringList& serialDevices = {})
    {
        kv::ApplicationParts p = TestProgramParts(dir, store, secrets, ui);
        p.serial = &serial;
        p.socket = &socket;
        p.availableSerialDevices = [serialDevices] { return serialDevices; };
        return p;
    }
    // Serial port 1 on a fake port (it opens); the probe's first ESC gets the
    // unit's prompt at once, so the probe ends at the saved rate.
    void pointAtFakeSerial()
    {
        store.setValue("Serial Settings", "CommPort", "1");
        store.setValue("Serial Settings", "Com1", "/dev/ttyS0");
        serial.onWrite = [this, answered = false](const QByteArray& data) mutable {
            if (answered || data != QByteArray(1, kv::ESC))
                return;
            answered = true;
            serial.receive("\r\n>");
        };
    }
};

} // namespace kvtest
