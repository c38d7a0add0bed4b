#pragma once
// The password writes: the unit's local password (27) and the remote password,
// which goes into two records, "rmpw" (30) then "rmp2" (35).

#include <QString>
#include <functional>

namespace kv {

class UnitCommandTasks;

namespace PasswordCommandText {
inline const QString PasswordRefused = "The unit did not accept the new password.";
inline const QString NoScramblerKey =
    "The remote password cannot be sent: no scrambler key is set up on this PC.";
inline const QString RemotePasswordLinkLost =
    "The link was lost before the unit confirmed the new remote password in both of its records, so the old "
    "remote password may still be accepted. Set the Remote Access Password again.";
}

class PasswordCommands {
public:
    // Adds rows 27, 30 and 35, and what the link's loss does to a write owed.
    void install(UnitCommandTasks& tasks);

    // Arms the one-shot timer whose expiry queues task 35 ("rmp2").
    std::function<void(int ms)> armSecondRecordTimer;
};

} // namespace kv
