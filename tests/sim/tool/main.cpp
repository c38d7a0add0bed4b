// kelvara-sim: a simulated Kelvara II chain on 127.0.0.1 and/or a pseudo-terminal,
// for trying the program without a unit.
//   kelvara-sim [--tcp PORT] [--port-file FILE] [--pty] [--pty-file FILE] [--units N]

#include "sim/SimHost.h"
#include "sim/SimScenario.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <cstdio>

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
    p.process(app);

    kvsim::SimHost host(p.value("units").toInt());
    host.withChain([](kvsim::SimChain& chain) { kvsim::installDefaultUnits(chain); });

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
        if (p.isSet("port-file"))
            writeFile(p.value("port-file"), QByteArray::number(port));
    }
    if (p.isSet("pty") || p.isSet("pty-file")) {
        const QString path = host.startPty();
        std::printf("pty %s\n", qPrintable(path));
        if (p.isSet("pty-file"))
            writeFile(p.value("pty-file"), path.toLocal8Bit());
    }
    std::fflush(stdout);
    return app.exec();
}
