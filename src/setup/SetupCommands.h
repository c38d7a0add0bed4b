#pragma once
// The command lists of the setup windows: the read lists of each parameter
// group, the enable, notification and threshold arguments of the write
// commands, the write lists of the event windows, and the failure box.

#include "link/TaskRequests.h"
#include "state/UnitParameterSet.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace kv {

class LinkEngine;

// Command-list types of the setup windows.
namespace SetupListType {
constexpr int SiteRead = 1, NetworkRead = 2, MiscRead = 3, CallRead = 4;
constexpr int PrintSiteRead = 5, PrintNetworkRead = 6, PrintMiscRead = 7, PrintCallRead = 8;
constexpr int GprsRead = 10, PrintGprsRead = 11, EthernetRead = 12, PrintEthernetRead = 13;
constexpr int WifiRead = 14, PrintWifiRead = 15;
constexpr int SiteWrite = 23, NetworkWrite = 24, MiscWrite = 25, CallWrite = 26, HardwareWrite = 27;
constexpr int GprsWrite = 29, EthernetWrite = 30, WifiWrite = 31;
}

// ---- read lists: the group's words in order (bare words; a read has no argument)
QList<CommandLine> BuildSiteEventsReadList();
QList<CommandLine> BuildNetworkEventsReadList();
QList<CommandLine> BuildMiscEventsReadList();
QList<CommandLine> BuildCallReadList();
QList<CommandLine> BuildGprsReadList();
QList<CommandLine> BuildEthernetReadList();
QList<CommandLine> BuildWifiReadList();
// The read list of a read list type (1 to 8, 10 to 15); false for any other type.
bool BuildReadList(int listType, QList<CommandLine>& lines);

// ---- write arguments
// The eight notification names, in value order (the lists' entries).
const QStringList& NotificationTargetNames();
// "word enable" for 1, "word disable" for any other value.
CommandLine BuildEnableCommand(int value, const QByteArray& word);
// The word with the target's wire words ("call one", "relay out", "disable"
// for None...); nothing for a value outside 0 to 7.
std::optional<CommandLine> BuildNotificationCommand(int value, const QByteArray& word);

// ---- threshold boxes
// The five-character form of a threshold: "#,##0" with "," as the thousands
// separator whatever the locale, blanks on the left. A value that needs more
// than five characters is shown in full, never cut.
QString ThresholdText(int value);
// The number in a box's text: its digits, blanks and separators ignored; 0
// when there is no digit. Very long texts saturate instead of overflowing.
int ThresholdValue(const QString& text);
// The 15-minute and one-hour maxima of the threshold boxes.
constexpr int QuarterHourMaximum = 900;
constexpr int HourMaximum = 3600;
// A threshold written as its box shows it ("3,600").
CommandLine BuildThresholdCommand(int value, const QByteArray& word);

// ---- event windows
enum class EventSide { Site, Network };

// One row of the write list of the site and network windows.
struct EventWriteRow {
    enum Kind { Enable, LineThreshold, PathThreshold, AlarmTarget, LineTarget, PathTarget };
    Kind kind;
    int index;
    const char* siteWord;
    const char* networkWord;
};
// The 38 rows, in the order of comparison and of the commands.
const QList<EventWriteRow>& EventWriteRows();
// The maximum of line threshold row i (0..7) or path threshold row i (0..5).
int LineThresholdMaximum(int row);
int PathThresholdMaximum(int row);

// The commands for every field of `shown` that differs from `held`, in row order.
QList<CommandLine> BuildEventWriteList(EventSide side, const EventSettings& held, const EventSettings& shown);
// The same for the miscellaneous events: "eaie", "cks1", "cksh", "ncs1",
// "ncsh", "npfe", "nemf", "neai".
QList<CommandLine> BuildMiscWriteList(const MiscEventSettings& held, const MiscEventSettings& shown);

// ---- failure box
// 'Unable to read parameter "iste".' or 'Unable to write parameter "ncs1".':
// the word of the list line that failed, read or write by the list type.
QString ParameterFailureText(int listType, const QByteArray& failingLine);
// Posts the failure box of the current list (type and index): it shows once
// the caller's handler has returned, with the link timer stopped until its
// button is pressed. The text is taken at the call.
void ShowParameterFailure(LinkEngine& engine);

} // namespace kv
