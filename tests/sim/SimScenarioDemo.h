#pragma once
// What the demo chain's units hold: a flash drive whose files show every
// viewer at work (a PRI capture of whole calls, its companion recording with
// call-progress tones and DTMF digits, a captured-signaling file and a
// saved-results file), all dated before the unit's clock, and event records
// of the days before it.

#include "sim/SimFlash.h"

#include <QByteArray>
#include <QList>
#include <memory>

namespace kvsim {

// One call of the demo capture.
struct DemoCall {
    int callRef = 0;
    QByteArray calling;
    QByteArray called;
    int connectedSeconds = -1; // -1: never answered
    int cause = 0;             // Q.931 cause value of the clearing messages
};
const QList<DemoCall>& demoCalls();

// The DTMF keys of the companion recording: the network side (heard after
// ringback, before a busy tone) and the site side.
inline const QByteArray DemoNetworkDigits = "5550199#";
inline const QByteArray DemoSiteDigits = "42*";

// The files, for the site named.
QByteArray demoCaptureFile(const QByteArray& siteName);
QByteArray demoRecordingFile();
QByteArray demoSignalingFile(const QByteArray& siteName);
QByteArray demoSavedResultsFile(const QByteArray& siteName);

// A drive holding "KVA_0001.DAT", "KVA_0001.AU", "KVB_0001.DAT" and
// "KVC_0001.DAT" made for the site.
std::shared_ptr<SimFlash> demoFlashDrive(const QByteArray& siteName);

// The unit's event memory: a power-up and a signal loss with its recovery on
// the days before the simulated unit's clock (15 March 2011, 14:30).
QList<QByteArray> demoEventRecords();

} // namespace kvsim
