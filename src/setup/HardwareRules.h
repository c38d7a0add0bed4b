#pragma once
// The rules of the hardware-options window: the framing-format lists by mode,
// the write list of what the user changed (site name, framing mode, line code,
// relay mode and latching, framing format), and which held values a list
// commits once the unit acknowledged its lines. Held options that lie outside
// their lists are never written back unless the user chooses in that group.

#include "link/TaskRequests.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace kv {

struct LogonState;

// The hardware options as the link establishment holds them.
struct HardwareOptions {
    QByteArray SiteName;
    int FramingMode = 0;   // 0 T1, 1 E1, 2 J1
    int FramingFormat = 0; // E1: 0 Auto .. 4 MFAS+CRC; T1 and J1: 0 Auto, 1 SF, 2 ESF
    int LineCode = 0;      // 0 AMI, 1 B8ZS
    int RelayMode = 0;     // 0 alarm, 1 control
    int RelayLatching = 0; // 0 disabled, 1 enabled
};
HardwareOptions HeldHardwareOptions(const LogonState& logon);

constexpr int FramingModeE1 = 1;
constexpr int HardwareSiteNameLength = 24;

// "Auto", "FAS", "FAS+CRC", "MFAS", "MFAS+CRC" for E1; "Auto", "SF", "ESF" otherwise.
const QStringList& FramingFormatNames(int framingMode);
// The list entry shown for a held format under a mode: the value itself when
// it is in the list, "Auto" (0) for a T1 or J1 value above 2, else none (-1).
int ShownFramingFormat(int framingMode, int framingFormat);
// "HDB3" on E1, else "B8ZS" or "AMI" by the line code.
QString LineCodingCaption(int framingMode, int lineCode);

// What the window shows when OK is pressed; -1 where no choice is shown.
struct HardwareChoices {
    QString siteText;          // the site box, as typed
    int framingMode = -1;
    int lineCode = -1;
    int relayMode = -1;
    int relayLatching = -1;
    int framingFormat = -1;
    bool formatChosen = false; // the user picked a framing format
};

// One line of the write list and the held value it sets once acknowledged.
struct HardwareWrite {
    enum Field { Site, Mode, LineCode, RelayMode, RelayLatching, Format };
    Field field;
    int value = 0;
    QByteArray text; // the site name
    CommandLine line;
};

// The lines for what differs from the held options, in the unit's order:
// "site", "frmm", "lcod" (never on E1), "rlym", "rlyl", "frmg". An empty site
// box, or one that holds the held name as it is or trimmed, sends nothing;
// the format is written when the user chose it or the mode changed, and it
// differs from the held one.
QList<HardwareWrite> BuildHardwareWriteList(const HardwareOptions& held, const HardwareChoices& shown);
QList<CommandLine> HardwareCommandLines(const QList<HardwareWrite>& writes);
// Stores the value of one acknowledged line.
void CommitHardwareWrite(LogonState& logon, const HardwareWrite& write);

// The first character of a site name the unit cannot take (outside " " to
// "z"), or -1 when there is none.
int InvalidSiteCharacter(const QString& text);

} // namespace kv
