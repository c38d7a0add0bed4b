/*
 * Fills a chain's units with their command sets, either with the default profile or with the demo
 * profile, records and drive. installUnit installs one unit in a fixed order, because later
 * installers take the status replies, flash drive and history that earlier ones return. The demo
 * variant also seeds each unit's history.
 */
#include "sim/SimScenario.h"

#include "sim/SimCommands.h"
#include "sim/SimDownload.h"
#include "sim/SimFlash.h"
#include "sim/SimHistory.h"
#include "sim/SimLive.h"
#include "sim/SimLogon.h"
#include "sim/SimPasswords.h"
#include "sim/SimPrint.h"
#include "sim/SimScenarioDemo.h"
#include "sim/SimSetup.h"
#include "sim/SimSignaling.h"
#include "sim/SimSignalingCapture.h"
#include "sim/SimStatus.h"

namespace kvsim {

namespace {

// Index 0 gives "KELVARA SITE 1".
QByteArray siteName(int i) { return "KELVARA SITE " + QByteArray::number(i + 1); }

// Every command set of one unit, on its profile and drive.
std::shared_ptr<SimHistory> installUnit(SimChain& chain, int i, const SimProfile& profile,
                                        std::shared_ptr<SimFlash> drive = nullptr)
{
    SimUnit& u = chain.unit(i);
    u.siteName = siteName(i);
    installProfile(u, profile);
    auto status = installStatusReplies(u);
    auto flash = installFlashDrive(chain, i, status, std::move(drive));
    installDownload(chain, i, flash);
    installUnitCommands(chain, i, status);
    installSetupCommands(chain, i);
    auto history = installHistoryCommands(chain, i, status);
    installLiveCommands(chain, i, status, flash);
    installSignalingCommands(chain, i, status);
    installSignalingCaptureCommands(chain, i, status, flash);
    installPrintCommands(chain, i);
    // The history is returned so a caller can seed it, as installDemoUnits does.
    return history;
}

} // namespace

void installDefaultUnits(SimChain& chain)
{
    for (int i = 0; i < chain.unitCount(); ++i)
        installUnit(chain, i, defaultProfile(i));
}

void installDemoUnits(SimChain& chain, const QByteArray& remotePassword)
{
    // Picked in turn by unit index, so the fourth unit gets the first option again.
    static const QByteArray options[] = {"RJ-45 ETHERNET (OPT 01)", "WIFI ETHERNET (OPT 02)",
                                         "CELLULAR (GSM) (OPT 04)"};
    // One record serves as both remote-password records of every unit.
    const QByteArray record = scrambledTestRecord(true, true, remotePassword);
    for (int i = 0; i < chain.unitCount(); ++i) {
        SimProfile p = defaultProfile(i);
        p.interfaceLine = "INTERFACE OPTION: " + options[i % 3];
        p.events = demoEventRecords();
        p.record1 = p.record2 = record;
        // A graph of the whole last day and week.
        installUnit(chain, i, p, demoFlashDrive(siteName(i)))->seed(SimHistory::Limit[0], SimHistory::Limit[1]);
    }
}

} // namespace kvsim
