#pragma once
// The Communications menu's Dial, Hangup, Initialize Modem and Scan Daisy
// Chain entries, and the Setup menu's Security entries with the two waits of
// the remote password (the switch to the first unit before the Remote Access
// Password window, the second record after the first).

#include <QObject>
#include <QString>
#include <QTimer>

namespace kv {

class MainMenu;

// How often a full queue is met before the second record is given up.
constexpr int SecondRecordTries = 10;
inline const QString SecondRecordNotSentText =
    "The unit stayed busy: the second remote password record was not sent, so the old remote password "
    "may still be accepted. Set the Remote Access Password again.";

// The remote password's waits, each on a one-shot timer of its own, kept
// with the main window.
class RemotePasswordTimers : public QObject {
public:
    RemotePasswordTimers(MainMenu& menu, QObject* parent);
    // The one the Security entries of this main window use; null before
    // InstallConnectionMenu ran on it.
    static RemotePasswordTimers* of(MainMenu& menu);

    // The chain was switched back to its first unit: the Remote Access
    // Password window opens 2 s later.
    void armFirstUnit();
    // The unit took the first record: the second one is queued ms later.
    void armSecondRecord(int ms);

    QTimer firstUnitTimer;
    QTimer secondRecordTimer;
    void onFirstUnitTimer();
    void onSecondRecordTimer();

private:
    MainMenu& menu_;
    // Full queues met by the second record so far.
    int tries_ = 0;
};

void InstallConnectionMenu(MainMenu& menu);

} // namespace kv
