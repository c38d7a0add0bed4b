#include "sim/SimScenario.h"

#include "sim/SimLogon.h"
#include "sim/SimStatus.h"

namespace kvsim {

void installDefaultUnits(SimChain& chain)
{
    for (int i = 0; i < chain.unitCount(); ++i) {
        SimUnit& u = chain.unit(i);
        u.siteName = "KELVARA SITE " + QByteArray::number(i + 1);
        installProfile(u, defaultProfile(i));
        installStatusReplies(u);
        // Site events: the alarms and the external alarm enabled, no notification, 15-minute
        // thresholds 900 and one-hour thresholds 3600 (120 characters).
        u.setReply("iste", QByteArray("01").repeated(6) + QByteArray("00").repeated(22)
                               + QByteArray("03840E10").repeated(8));
        // The site alarm enables take "enable" or "disable".
        for (const QByteArray word : {"slse", "flse", "yase", "base", "bzse"})
            u.setHandler(word, [word](const QByteArray& arg) {
                return arg == "enable" || arg == "disable" ? QByteArray() : word + "?";
            });
    }
}

} // namespace kvsim
