// kelvara-sim: a simulated Kelvara II chain on 127.0.0.1 and/or a pseudo-terminal,
// for trying the program without a unit.
//   kelvara-sim [--tcp PORT] [--port-file FILE] [--pty] [--pty-file FILE] [--units N]
//               [--modem] [--modem-file FILE] [--dial NUMBER=RESULT]... [--dial-default RESULT]
// With --modem the chain sits behind a simulated Hayes modem on a pseudo-terminal
// of its own; RESULT is connect, busy, nodialtone, nocarrier, noanswer or silence.
//               [--relay] [--relay-port-file FILE] --validation-file FILE
// With --relay a simulated relay server on 127.0.0.1 joins "C:" + the first
// unit's serial number to the chain; the validation line it accepts is the
// first line of the file (never printed).
//               [--demo]
// With --demo (and --tcp) the units are the demo chain's, current ones with
// remote-password records for the password "demo": the program's settings of
// the user (port, scrambler key) are written for this chain and the password
// is printed.

#include "core/ProgramSettings.h"
#include "state/ProgramState.h"
#include "core/QSettingsStore.h"
#include "core/SecretStore.h"
#include "sim/SimHost.h"
#include "sim/SimPasswords.h"
#include "sim/SimModem.h"
#include "sim/SimRelay.h"
#include "sim/SimScenario.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <memory>
#include <optional>
#include <cstdio>

namespace {

// The program's settings of this user for the demo chain: a direct TCP/IP link
// to it, and the scrambler key its records were made with (stored sealed, as
// the program keeps it).
bool writeDemoSettings(quint16 port)
{
    kv::QSettingsStore store;
    kv::SecretStore secrets;
    kv::PortSettings link;
    link.ConnectionType = 100;
    link.RemoteAddr = "127.000.000.001";
    link.RemotePort = port;
    kv::SavePortSettings(store, link);
    store.setValue(kv::Section::Modem, "UseServer", "NO");
    const kvsim::SimScramblerKey& k = kvsim::testScramblerKey();
    return kv::StoreProtectedSetting(store, secrets, "ScramblerKey", QString::fromLatin1(k.key))
        && kv::StoreProtectedSetting(store, secrets, "ScramblerPermutation", k.permutationText);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.addHelpOption();
    p.addOption({"tcp", "Listen on 127.0.0.1 at this port (0: any free port).", "port"});
    p.addOption({"port-file", "Write the TCP port here once listening.", "file"});
    p.addOption({"pty", "Open a pseudo-terminal and print its path."});
    p.addOption({"pty-file", "Write the pseudo-terminal path here.", "file"});
    p.addOption({"units", "Units in the daisy chain (1 to 8).", "n", "1"});
    p.addOption({"modem", "Put the chain behind a simulated modem on a pseudo-terminal and print its path."});
    p.addOption({"modem-file", "Write the modem's pseudo-terminal path here.", "file"});
    p.addOption({"dial", "What a dialled number answers (NUMBER=RESULT).", "number=result"});
    p.addOption({"dial-default", "What other numbers answer.", "result", "connect"});
    p.addOption({"relay", "Run a simulated relay server on 127.0.0.1 in front of the chain."});
    p.addOption({"relay-port-file", "Write the relay server's port here.", "file"});
    p.addOption({"validation-file", "The relay server's validation line: the file's first line.", "file"});
    p.addOption({"demo", "Current units with remote passwords; write the user's program settings for them."});
    p.process(app);

    const bool demo = p.isSet("demo");
    kvsim::SimHost host(p.value("units").toInt());
    host.withChain([&](kvsim::SimChain& chain) {
        if (demo)
            kvsim::installDemoUnits(chain);
        else
            kvsim::installDefaultUnits(chain);
    });

    auto writeFile = [](const QString& name, const QByteArray& text) {
        QFile f(name);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(text);
    };
    if (p.isSet("tcp")) {
        const quint16 port = host.startTcp(quint16(p.value("tcp").toUInt()));
        if (port == 0) {
            std::fprintf(stderr, "kelvara-sim: cannot listen on 127.0.0.1\n");
            return 1;
        }
        std::printf("tcp 127.0.0.1:%u\n", unsigned(port));
        if (demo && !writeDemoSettings(port)) {
            std::fprintf(stderr, "kelvara-sim: cannot store the program's settings for the demo\n");
            return 1;
        }
        if (p.isSet("port-file"))
            writeFile(p.value("port-file"), QByteArray::number(port));
    }
    if (demo)
        std::printf("demo: the remote password of every unit is %s\n"
                    "demo: type it at \"Remote Login\" and press OK\n",
                    kvsim::DemoPassword.constData());
    if (p.isSet("pty") || p.isSet("pty-file")) {
        const QString path = host.startPty();
        std::printf("pty %s\n", qPrintable(path));
        if (p.isSet("pty-file"))
            writeFile(p.value("pty-file"), path.toLocal8Bit());
    }
    kvsim::SimModem modem;
    if (p.isSet("modem") || p.isSet("modem-file")) {
        auto answerFor = [&host](const QString& result) -> std::optional<kvsim::DialAnswer> {
            using A = kvsim::DialAnswer;
            const QString r = result.trimmed().toLower();
            if (r == "connect")
                return A::connectTo(host);
            const QHash<QString, A::Kind> kinds = {{"busy", A::Busy}, {"nodialtone", A::NoDialtone},
                                                   {"nocarrier", A::NoCarrier}, {"noanswer", A::NoAnswer},
                                                   {"silence", A::Silence}};
            if (!kinds.contains(r))
                return std::nullopt;
            return A::result(kinds.value(r));
        };
        const auto fallback = answerFor(p.value("dial-default"));
        if (!fallback) {
            std::fprintf(stderr, "kelvara-sim: unknown dial result %s\n", qPrintable(p.value("dial-default")));
            return 1;
        }
        modem.setDefaultAnswer(*fallback);
        for (const QString& entry : p.values("dial")) {
            const qsizetype eq = entry.indexOf('=');
            const auto answer = eq > 0 ? answerFor(entry.mid(eq + 1)) : std::nullopt;
            if (!answer) {
                std::fprintf(stderr, "kelvara-sim: --dial wants NUMBER=RESULT, not %s\n", qPrintable(entry));
                return 1;
            }
            modem.setDialAnswer(entry.left(eq).toLatin1(), *answer);
        }
        const QString path = modem.startPty();
        std::printf("modem %s\n", qPrintable(path));
        if (p.isSet("modem-file"))
            writeFile(p.value("modem-file"), path.toLocal8Bit());
    }
    std::unique_ptr<kvsim::SimRelay> relay;
    if (p.isSet("relay") || p.isSet("relay-port-file")) {
        QFile f(p.value("validation-file"));
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "kelvara-sim: the relay server needs --validation-file\n");
            return 1;
        }
        const QByteArray line = f.readLine().trimmed();
        relay = std::make_unique<kvsim::SimRelay>(line);
        relay->attach("C:10001", host);
        const quint16 port = relay->start();
        if (port == 0) {
            std::fprintf(stderr, "kelvara-sim: the relay server cannot listen on 127.0.0.1\n");
            return 1;
        }
        std::printf("relay 127.0.0.1:%u\n", unsigned(port));
        if (p.isSet("relay-port-file"))
            writeFile(p.value("relay-port-file"), QByteArray::number(port));
    }
    std::fflush(stdout);
    return app.exec();
}
