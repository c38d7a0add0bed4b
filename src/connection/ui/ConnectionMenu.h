#pragma once
// The Communications menu's Dial, Hangup, Initialize Modem and Scan Daisy
// Chain entries, and the Setup menu's Security entries with the main window's
// timers they use (the remote password's second record, the switch to the
// first unit before the Remote Access Password window).

#include <QString>

namespace kv {

class MainMenu;

// How often a full queue is met before the second record is given up.
constexpr int SecondRecordTries = 10;
inline const QString SecondRecordNotSentText =
    "The unit stayed busy: the second remote password record was not sent, so the old remote password "
    "may still be accepted. Set the Remote Access Password again.";

void InstallConnectionMenu(MainMenu& menu);

} // namespace kv
