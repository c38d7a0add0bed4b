#include "sim/SimLogon.h"

#include <QHash>
#include <memory>

namespace kvsim {

namespace {
QHash<const SimUnit*, std::shared_ptr<SimProfile>>& profiles()
{
    static QHash<const SimUnit*, std::shared_ptr<SimProfile>> all;
    return all;
}
} // namespace

SimProfile* unitProfile(SimUnit& unit) { return profiles().value(&unit).get(); }

SimProfile defaultProfile(int index)
{
    SimProfile p;
    p.serialLine = "SERIAL: " + QByteArray::number(10001 + index);
    // Three events: a signal loss and its recovery on the network side, a power-up.
    p.events = {"0015301401150325", "0042311402150325", "0005002203160325"};
    return p;
}

QByteArray versionReply(const SimProfile& p)
{
    // Fields 5 to 8 are what the program reads: the model from character 8, the
    // firmware at characters 11-16 with the revision from character 25, the
    // serial number from character 9 and the interface option from 19.
    return "\r\nKELVARA II\r\nREMOTE T1/E1 LINE MONITOR AND ALARM UNIT\r\n(C) KELVARA SYSTEMS\r\n"
           "MODEL: " + p.model + "\r\n"
           "FIRMWARE: " + p.firmware + "  REV:  " + p.revision + "\r\n"
           + p.serialLine + "\r\n"
           + p.interfaceLine;
}

void installProfile(SimUnit& unit, const SimProfile& profile)
{
    auto p = std::make_shared<SimProfile>(profile);
    profiles()[&unit] = p;
    unit.setHandler("vers", [p](const QByteArray&) { return versionReply(*p); });
    SimUnit* u = &unit;
    unit.setHandler("iopt", [p, u](const QByteArray&) {
        // Three lines; the last line's CR LF is the prompt's.
        return u->siteName + "\r\n" + p->localPassword + "\r\n" + p->options;
    });
    unit.setHandler("waev", [p](const QByteArray&) {
        return p->events.join("\r\n");
    });
    if (p->record1.isEmpty())
        unit.removeCommand("rmpw");
    else
        unit.setReply("rmpw", p->record1);
    if (p->record2.isEmpty())
        unit.removeCommand("rmp2");
    else
        unit.setReply("rmp2", p->record2);
    unit.setReply("lrfr", QByteArray());
}

} // namespace kvsim
