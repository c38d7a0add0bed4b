// kelvara-protect: enters one of the program's protected settings (the relay
// server address, the fallback remote passwords, the scrambler key and
// permutation, the relay validation line) for the current user. The value is
// read from standard input, never from the command line, and stored sealed.
//   echo -n VALUE | kelvara-protect KEY

#include "core/ProcessSignals.h"
#include "core/ProgramSettings.h"
#include "core/QSettingsStore.h"
#include "core/SecretStore.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char** argv)
{
    kv::DisableCoreDumps();
    kv::IgnoreFileSizeSignal();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2 || !kv::ProtectedSettingKeys.contains(args[1])) {
        std::fprintf(stderr, "usage: kelvara-protect KEY < value\nKEY: %s\n",
                     qPrintable(kv::ProtectedSettingKeys.join(", ")));
        return 2;
    }
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly)) {
        std::fprintf(stderr, "kelvara-protect: cannot read the value\n");
        return 1;
    }
    QString value = QString::fromUtf8(in.readAll());
    while (value.endsWith('\n') || value.endsWith('\r'))
        value.chop(1);
    kv::QSettingsStore store;
    kv::SecretStore secrets;
    const bool stored = kv::StoreProtectedSetting(store, secrets, args[1], value);
    kv::WipeSecret(value);
    if (!stored) {
        std::fprintf(stderr, "kelvara-protect: the value could not be protected; nothing was stored. %s\n",
                     qPrintable(secrets.error()));
        return 1;
    }
    if (!secrets.notice().isEmpty())
        std::fprintf(stderr, "kelvara-protect: %s\n", qPrintable(secrets.notice()));
    store.sync();
    return 0;
}
