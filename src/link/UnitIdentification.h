#pragma once
// Identification of the unit ("vers"), the refusal of a unit the program does
// not support, and the logon reads: the init list ("iopt", "waev") and the
// reader of their replies and of the daisy-chain scan's "site" reply.

#include "state/ProgramState.h"

#include <QByteArray>
#include <QString>
#include <array>

namespace kv {

class LinkEngine;
class LinkLossView;

namespace VersionCheck {
constexpr int Accepted = 0;
constexpr int UnknownModel = -1;     // neither supported nor refused: ask again
constexpr int RefusedModel = -2;
constexpr int BadFirmware = -3;      // firmware not supported, or an unreadable revision
constexpr int BadSerial = -4;
constexpr int OldRevision = -5;      // older than A1
// Not a result of the version check: a unit reached through the relay server
// that reports another serial number than the one asked for.
constexpr int WrongUnit = -6;
}

namespace LogonReply {
constexpr int Stored = 0;
constexpr int Refused = -1;          // the reply ends in "?"
constexpr int Malformed = -2;
}

inline constexpr int SupportedFirmware = 325063;
inline constexpr int LowestRevision = 0x4101; // A1

// Checks the reply to "vers" (leading "vers" removed, final prompt still
// attached) and stores the unit identity. Returns a VersionCheck code.
int CheckVersionReply(ProgramState& state, const QByteArray& reply);

// The refusal message for a code of -2 to -6 (lines separated by CR).
// expectedSerial is the serial number asked of the relay server (code -6 only).
QString RefusalMessage(const LogonState& logon, int code, const QByteArray& expectedSerial = {});

// Shows the refusal and leaves the link disabled (link state 12).
// The clear buttons of view (when given) are disabled: nothing may be asked of the unit.
void RefuseUnit(LinkEngine& engine, int code, const QByteArray& expectedSerial = {}, LinkLossView* view = nullptr);

// The init list: "iopt", "waev". Link establishment keeps it apart from the
// windows' command list, so a list a window asked for while the link was
// coming up is still whole when its turn comes.
inline constexpr std::array<const char*, 2> InitListWords{"iopt", "waev"};

// Checks and stores the reply to a logon command word ("site", "iopt" or
// "waev"). text is the whole reply with its final prompt. Returns a
// LogonReply code. view may be null.
int ParseLogonReply(ProgramState& state, LinkLossView* view, const QByteArray& word, const QByteArray& text);

// True on a modem call or a TCP/IP link.
inline bool IsRemoteSession(const ProgramState& state)
{
    return state.port.ConnectionType == 100 || state.access.DialUpSession;
}

} // namespace kv
