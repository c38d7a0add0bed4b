// libFuzzer target over the settings loaders and the secret store's reader:
// every key of the stored settings holds text from the input, as a hand-edited
// or damaged settings file would, and the protected values are opened from it.
//
// Input: NUL-separated values handed out to the keys in turn; the last piece
// also goes to the secret store as stored text and as its key file.

#include "core/ProgramSettings.h"
#include "core/SecretStore.h"
#include "core/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<QByteArray> pieces = input.split('\0');
    static const char* const keys[][2] = {
        {"Serial Settings", "CommPort"},       {"Serial Settings", "CommBaudRate"},
        {"Serial Settings", "RemoteAddr"},     {"Serial Settings", "RemotePort"},
        {"Serial Settings", "Com1"},           {"Serial Settings", "Com99"},
        {"Modem Settings", "UseServer"},       {"Modem Settings", "DialSequence"},
        {"Modem Settings", "Init"},            {"Modem Settings", "DialPrefix"},
        {"Modem Settings", "ModemEscape"},     {"General", "DownloadDirectory"},
        {"General", "Password"},               {"General", "SaveOnExit"},
        {"General", "ResultCategory"},         {"General", "CauseCode"},
        {"General", "CallRefValue"},           {"General", "ConnectTime"},
        {"General", "CalledNumber"},           {"General", "DecodeOption"},
    };
    kv::MemorySettingsStore store;
    int k = 0;
    for (const QByteArray& piece : pieces) {
        const auto& key = keys[k++ % (sizeof keys / sizeof keys[0])];
        store.setValue(key[0], key[1], QString::fromUtf8(piece));
    }

    static QTemporaryDir dir;
    const QString keyFile = dir.path() + "/secret.key";
    {
        // A new file each time: one emptied and written again is flushed on
        // close by the file system.
        QFile::remove(keyFile);
        QFile f(keyFile);
        if (f.open(QIODevice::WriteOnly))
            f.write(pieces.last());
    }
    kv::SecretStore secrets(keyFile);
    (void)secrets.unprotect(QString::fromUtf8(pieces.last()));

    kv::ProgramState state;
    kv::LoadPortSettings(store, state.port);
    kv::LoadModemSettings(store, state);
    kv::LoadGeneralSettings(store, state, secrets);
    kv::ProtectedSettings prot;
    kv::LoadProtectedSettings(store, prot, secrets);
    if (state.port.ConnectionType < 0 || state.port.ConnectionType > 100)
        std::abort();
    return 0;
}
