// The simulated units of the demo start (kelvara-sim --demo): the program's
// settings they write for the user, and units that are current (they know
// "rmpw") with records for the password printed on the terminal.

#include "connection/Scrambler.h"
#include "core/ProgramSettings.h"
#include "state/ProgramState.h"
#include "core/QSettingsStore.h"
#include "core/SecretStore.h"
#include "support/OutsideProgram.h"

#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kv;

TEST(DemoSimulator, WritesTheProgramsSettingsAndPrintsThePasswordOfCurrentUnits)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", home.path() + "/config");
    env.insert("XDG_DATA_HOME", home.path() + "/data");
    kvtest::ProgramOptions options;
    options.environment = env;
    kvtest::OutsideProgram sim(KELVARA_SIM_TOOL, {"--demo", "--tcp", "0", "--units", "3"}, options);
    ASSERT_TRUE(sim.start()) << sim.problem();
    // The demo's lines, which end its start.
    ASSERT_TRUE(sim.waitForOutput("and press OK")) << sim.problem();
    const QByteArray out = sim.outputSoFar();
    const auto port = QRegularExpression("tcp 127\\.0\\.0\\.1:(\\d+)").match(QString::fromLatin1(out));
    const auto pass = QRegularExpression("remote password of every unit is (\\S+)").match(QString::fromLatin1(out));
    ASSERT_TRUE(port.hasMatch() && pass.hasMatch()) << out.constData();

    // The settings the program will read: a direct link to the chain, the key sealed.
    QSettingsStore store(home.path() + "/config/Kelvara II/Kelvara II.ini");
    SecretStore secrets(home.path() + "/data/Kelvara II/secret.key");
    PortSettings link;
    LoadPortSettings(store, link);
    EXPECT_EQ(link.ConnectionType, 100);
    EXPECT_EQ(link.RemotePort, port.captured(1).toInt());
    EXPECT_EQ(store.value(Section::Modem, "UseServer", ""), "NO");
    EXPECT_FALSE(store.value(Section::General, "ScramblerKey", "").isEmpty());
    ProtectedSettings sealed;
    LoadProtectedSettings(store, sealed, secrets);
    ScramblerTables tables;
    ASSERT_TRUE(InitScramblerTables(tables, sealed.ScramblerKey.toLatin1(), sealed.ScramblerPermutation));

    // A current unit: its first record gives every right to the printed password.
    QTcpSocket socket;
    socket.connectToHost("127.0.0.1", quint16(port.captured(1).toUInt()));
    ASSERT_TRUE(kvtest::WaitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }))
        << socket.errorString().toStdString();
    socket.write("rmpw\r");
    QByteArray reply;
    ASSERT_TRUE(kvtest::WaitUntil([&] {
        reply += socket.readAll();
        return reply.endsWith("\r\n>") || socket.state() != QAbstractSocket::ConnectedState;
    }));
    reply.chop(3);
    reply.replace("\r\n", "");
    ASSERT_EQ(reply.size(), 52) << reply.constData();
    const QByteArray record = UnscrambleRecord(reply, tables);
    EXPECT_EQ(record.left(2), "11");
    EXPECT_EQ(record.mid(2).trimmed(), pass.captured(1).toLatin1());
}
