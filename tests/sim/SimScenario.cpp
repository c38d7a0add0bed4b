#include "sim/SimScenario.h"

#include "sim/SimCommands.h"
#include "sim/SimDownload.h"
#include "sim/SimFlash.h"
#include "sim/SimHistory.h"
#include "sim/SimLive.h"
#include "sim/SimLogon.h"
#include "sim/SimPasswords.h"
#include "sim/SimPrint.h"
#include "sim/SimSetup.h"
#include "sim/SimSignaling.h"
#include "sim/SimSignalingCapture.h"
#include "sim/SimStatus.h"

#include <QRandomGenerator>

namespace kvsim {

void installDefaultUnits(SimChain& chain)
{
    for (int i = 0; i < chain.unitCount(); ++i) {
        SimUnit& u = chain.unit(i);
        u.siteName = "KELVARA SITE " + QByteArray::number(i + 1);
        installProfile(u, defaultProfile(i));
        auto status = installStatusReplies(u);
        auto flash = installFlashDrive(chain, i, status);
        installDownload(chain, i, flash);
        installUnitCommands(chain, i, status);
        installSetupCommands(chain, i);
        installHistoryCommands(chain, i, status);
        installLiveCommands(chain, i, status, flash);
        installSignalingCommands(chain, i, status);
        installSignalingCaptureCommands(chain, i, status, flash);
        installPrintCommands(chain, i);
    }
}

void installDemoUnits(SimChain& chain, const QByteArray& remotePassword)
{
    installDefaultUnits(chain);
    const QByteArray record = scrambledTestRecord(true, true, remotePassword);
    for (int i = 0; i < chain.unitCount(); ++i)
        installRemoteRecords(chain, i, record, record);
}

QByteArray newDemoPassword()
{
    return "demo" + QByteArray::number(QRandomGenerator::system()->bounded(1000, 10000));
}

} // namespace kvsim
