#include "sim/SimScenario.h"

namespace kvsim {

void installDefaultUnits(SimChain& chain)
{
    for (int i = 0; i < chain.unitCount(); ++i) {
        SimUnit& u = chain.unit(i);
        u.siteName = "KELVARA SITE " + QByteArray::number(i + 1);
    }
}

} // namespace kvsim
