#include "sim/SimPasswords.h"

#include "connection/Scrambler.h"
#include "sim/SimLogon.h"

#include <QStringList>
#include <memory>

namespace kvsim {

const SimScramblerKey& testScramblerKey()
{
    static const SimScramblerKey k = [] {
        SimScramblerKey s;
        s.key = "Tz8#qW2!pL5@mX9$kV3%nB7&cR";
        QStringList numbers;
        for (int i = 0; i < 26; ++i) {
            s.permutation[i] = (i * 11) % 26 + 1;
            numbers << QString::number(s.permutation[i]);
        }
        s.permutationText = numbers.join(',');
        return s;
    }();
    return k;
}

QByteArray scrambledTestRecord(bool mayChange, bool mayAccessData, const QByteArray& password)
{
    kv::ScramblerTables tables;
    const SimScramblerKey& k = testScramblerKey();
    kv::InitScramblerTables(tables, k.key, k.permutation);
    QByteArray record;
    record += mayChange ? '1' : '0';
    record += mayAccessData ? '1' : '0';
    return kv::ScrambleRecord(record + password, tables);
}

void installLocalPassword(SimChain& chain, int unit, const QByteArray& password)
{
    SimProfile p = defaultProfile(unit);
    p.localPassword = password;
    installProfile(chain.unit(unit), p);
}

void installRemoteRecords(SimChain& chain, int unit, const QByteArray& record1, const QByteArray& record2)
{
    SimProfile p = defaultProfile(unit);
    p.record1 = record1;
    p.record2 = record2;
    installProfile(chain.unit(unit), p);
}

void dropLineAfterRecordWrite(SimChain& chain, int unit, const QByteArray& word)
{
    SimUnit& u = chain.unit(unit);
    const SimUnit::CommandHandler write = u.command(word);
    auto armed = std::make_shared<bool>(true);
    u.setCommand(word, [&chain, write, armed](const std::optional<QByteArray>& arg) -> QByteArray {
        const QByteArray reply = write ? write(arg) : QByteArray();
        if (arg && *armed) {
            *armed = false;
            chain.sendRaw(QByteArray(), 0, true); // once the reply is out
        }
        return reply;
    });
}

} // namespace kvsim
