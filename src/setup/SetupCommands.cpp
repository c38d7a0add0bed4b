#include "setup/SetupCommands.h"

#include "core/NumberText.h"
#include "core/ResultsRecord.h"
#include "link/CommandListTask.h"
#include "link/LinkEngine.h"

#include <limits>

namespace kv {

namespace {

QList<CommandLine> words(std::initializer_list<const char*> list)
{
    QList<CommandLine> lines;
    for (const char* w : list)
        lines.append(CommandLine{w, {}});
    return lines;
}

const char* const WireWords[NotificationTarget::Count] = {
    "disable",    "call one",  "call two", "both calls", "relay out", "call one and relay out",
    "call two and relay out", "both calls and relay out",
};

} // namespace

QList<CommandLine> BuildSiteEventsReadList() { return words({"iste"}); }
QList<CommandLine> BuildNetworkEventsReadList() { return words({"intw"}); }
QList<CommandLine> BuildMiscEventsReadList() { return words({"imsc"}); }
QList<CommandLine> BuildCallReadList() { return words({"ca1n", "ca2n", "ca1i", "ca2i"}); }
QList<CommandLine> BuildGprsReadList() { return words({"apnn", "usrn", "pswd"}); }
QList<CommandLine> BuildEthernetReadList()
{
    return words({"ipad", "mask", "gate", "port", "dhcp", "ipin", "srvr"});
}
QList<CommandLine> BuildWifiReadList()
{
    return words({"maca", "ssid", "scur", "wepk", "ipad", "mask", "gate", "port", "dhcp", "ipin", "srvr"});
}

bool BuildReadList(int listType, QList<CommandLine>& lines)
{
    using namespace SetupListType;
    switch (listType) {
    case SiteRead: case PrintSiteRead: lines = BuildSiteEventsReadList(); return true;
    case NetworkRead: case PrintNetworkRead: lines = BuildNetworkEventsReadList(); return true;
    case MiscRead: case PrintMiscRead: lines = BuildMiscEventsReadList(); return true;
    case CallRead: case PrintCallRead: lines = BuildCallReadList(); return true;
    case GprsRead: case PrintGprsRead: lines = BuildGprsReadList(); return true;
    case EthernetRead: case PrintEthernetRead: lines = BuildEthernetReadList(); return true;
    case WifiRead: case PrintWifiRead: lines = BuildWifiReadList(); return true;
    default: return false;
    }
}

const QStringList& NotificationTargetNames()
{
    static const QStringList names{"None",      "Call One",  "Call Two",  "Both Calls",
                                   "Relay Out", "Call One and Relay Out", "Call Two and Relay Out",
                                   "Both Calls and Relay Out"};
    return names;
}

CommandLine BuildEnableCommand(int value, const QByteArray& word)
{
    return CommandLine{word, value == 1 ? "enable" : "disable"};
}

std::optional<CommandLine> BuildNotificationCommand(int value, const QByteArray& word)
{
    if (value < 0 || value >= NotificationTarget::Count)
        return std::nullopt;
    return CommandLine{word, WireWords[value]};
}

QString ThresholdText(int value)
{
    // "#,##0" with "," whatever the locale; never cut to five characters.
    return GroupedNumber(value).rightJustified(5, ' ');
}

int ThresholdValue(const QString& text)
{
    qint64 value = 0;
    for (QChar c : text) {
        if (c >= '0' && c <= '9') {
            value = value * 10 + (c.unicode() - '0');
            if (value > std::numeric_limits<int>::max())
                return std::numeric_limits<int>::max();
        }
    }
    return int(value);
}

CommandLine BuildThresholdCommand(int value, const QByteArray& word)
{
    return CommandLine{word, ThresholdText(value).trimmed().toLatin1()};
}

const QList<EventWriteRow>& EventWriteRows()
{
    using R = EventWriteRow;
    static const QList<EventWriteRow> rows{
        {R::Enable, 0, "slse", "slne"},        {R::Enable, 1, "flse", "flne"},
        {R::Enable, 2, "yase", "yane"},        {R::Enable, 3, "base", "bane"},
        {R::Enable, 4, "bzse", "bzne"},        {R::LineThreshold, 0, "l1es", "l1en"},
        {R::LineThreshold, 1, "l1ss", "l1sn"}, {R::LineThreshold, 2, "l1us", "l1un"},
        {R::LineThreshold, 3, "l10s", "l10n"}, {R::LineThreshold, 4, "lhes", "lhen"},
        {R::LineThreshold, 5, "lhss", "lhsn"}, {R::LineThreshold, 6, "lhus", "lhun"},
        {R::LineThreshold, 7, "lh0s", "lh0n"}, {R::PathThreshold, 0, "p1es", "p1en"},
        {R::PathThreshold, 1, "p1ss", "p1sn"}, {R::PathThreshold, 2, "p1us", "p1un"},
        {R::PathThreshold, 3, "phes", "phen"}, {R::PathThreshold, 4, "phss", "phsn"},
        {R::PathThreshold, 5, "phus", "phun"}, {R::AlarmTarget, 0, "nsls", "nsln"},
        {R::AlarmTarget, 1, "nfls", "nfln"},   {R::AlarmTarget, 2, "nyas", "nyan"},
        {R::AlarmTarget, 3, "nbas", "nban"},   {R::AlarmTarget, 4, "nbzs", "nbzn"},
        {R::LineTarget, 0, "n1es", "n1en"},    {R::LineTarget, 1, "n1ss", "n1sn"},
        {R::LineTarget, 2, "n1us", "n1un"},    {R::LineTarget, 3, "n10s", "n10n"},
        {R::LineTarget, 4, "nhes", "nhen"},    {R::LineTarget, 5, "nhss", "nhsn"},
        {R::LineTarget, 6, "nhus", "nhun"},    {R::LineTarget, 7, "nh0s", "nh0n"},
        {R::PathTarget, 0, "m1es", "m1en"},    {R::PathTarget, 1, "m1ss", "m1sn"},
        {R::PathTarget, 2, "m1us", "m1un"},    {R::PathTarget, 3, "mhes", "mhen"},
        {R::PathTarget, 4, "mhss", "mhsn"},    {R::PathTarget, 5, "mhus", "mhun"},
    };
    return rows;
}

int LineThresholdMaximum(int row) { return row < 4 ? QuarterHourMaximum : HourMaximum; }
int PathThresholdMaximum(int row) { return row < 3 ? QuarterHourMaximum : HourMaximum; }

namespace {

int fieldOf(const EventSettings& e, const EventWriteRow& row)
{
    switch (row.kind) {
    case EventWriteRow::Enable: return e.AlarmEnabled[row.index];
    case EventWriteRow::LineThreshold: return e.LineThreshold[row.index];
    case EventWriteRow::PathThreshold: return e.PathThreshold[row.index];
    case EventWriteRow::AlarmTarget: return e.AlarmTarget[row.index];
    case EventWriteRow::LineTarget: return e.LineTarget[row.index];
    case EventWriteRow::PathTarget: return e.PathTarget[row.index];
    }
    return 0;
}

void appendTarget(QList<CommandLine>& lines, int value, const QByteArray& word)
{
    if (auto line = BuildNotificationCommand(value, word))
        lines.append(*line);
}

} // namespace

QList<CommandLine> BuildEventWriteList(EventSide side, const EventSettings& held, const EventSettings& shown)
{
    QList<CommandLine> lines;
    for (const EventWriteRow& row : EventWriteRows()) {
        const int value = fieldOf(shown, row);
        if (value == fieldOf(held, row))
            continue;
        const QByteArray word = side == EventSide::Site ? row.siteWord : row.networkWord;
        switch (row.kind) {
        case EventWriteRow::Enable: lines.append(BuildEnableCommand(value, word)); break;
        case EventWriteRow::LineThreshold:
        case EventWriteRow::PathThreshold: lines.append(BuildThresholdCommand(value, word)); break;
        default: appendTarget(lines, value, word); break;
        }
    }
    return lines;
}

QList<CommandLine> BuildMiscWriteList(const MiscEventSettings& held, const MiscEventSettings& shown)
{
    QList<CommandLine> lines;
    if (shown.ExternalAlarmEnabled != held.ExternalAlarmEnabled)
        lines.append(BuildEnableCommand(shown.ExternalAlarmEnabled, "eaie"));
    for (int i = 0; i < 2; ++i)
        if (shown.ClockSlipThreshold[i] != held.ClockSlipThreshold[i])
            lines.append(BuildThresholdCommand(shown.ClockSlipThreshold[i], i == 0 ? "cks1" : "cksh"));
    const int now[5] = {shown.ClockSlipTarget[0], shown.ClockSlipTarget[1], shown.PowerFailureTarget,
                        shown.MemoryFullTarget, shown.ExternalAlarmTarget};
    const int before[5] = {held.ClockSlipTarget[0], held.ClockSlipTarget[1], held.PowerFailureTarget,
                           held.MemoryFullTarget, held.ExternalAlarmTarget};
    const char* const targetWords[5] = {"ncs1", "ncsh", "npfe", "nemf", "neai"};
    for (int i = 0; i < 5; ++i)
        if (now[i] != before[i])
            appendTarget(lines, now[i], targetWords[i]);
    return lines;
}

QString ParameterFailureText(int listType, const QByteArray& failingLine)
{
    const QString head = listType >= ListType::FirstWrite ? "Unable to write parameter "
                                                             : "Unable to read parameter ";
    return head + "\"" + QString::fromLatin1(failingLine.left(4)) + "\".";
}

void ShowParameterFailure(LinkEngine& engine)
{
    const CommandListState& cmd = engine.state().cmd;
    // Built now, while the list still names the failing line.
    const QString text = ParameterFailureText(cmd.CommandListType, FailingCommandWord(cmd));
    // Shown once the list's handler has returned and handed the line over;
    // no time-out runs out behind the box, and what the unit sends meanwhile
    // is received.
    engine.ui().Post([&engine, text] {
        const bool ticking = engine.TimerEnabled;
        engine.StopTaskTimer();
        engine.ui().ShowMessageBox(7780, 1800, 1, QString(), QString(), QString(), text);
        if (ticking)
            engine.StartTaskTimer();
    });
}

} // namespace kv
