// The Setups report of the print job: the hardware options at the start, then
// one section after another. A group the program holds is printed at once; a
// group it does not hold is read first with the group's read list, and the
// command list posts the section's PrintCode (or Ended) when the read is done. The
// job never reads two groups at the same time, and a user's Cancel ends it at
// the next section with nothing kept.

#include "results/PrintJob.h"
#include "core/WindowNames.h"

#include "link/CommandListTask.h"
#include "link/LinkEngine.h"
#include "link/TaskRequests.h"
#include "results/SetupsReport.h"
#include "state/ProgramState.h"

namespace kv {

namespace {

using WriteSection = void (SetupsReportWriter::*)();

struct SetupsSectionInfo {
    const char* step;
    int listType;
    bool ParameterReadFlags::*readFlag;
    PrintCode code;
    WriteSection write;
};

// In the order of PrintJob::SetupsSection.
const SetupsSectionInfo SetupsSections[] = {
    {"Retrieving RJ-45 Ethernet Settings", 13, &ParameterReadFlags::EthernetSettingsRead, PrintCode::EthernetRead,
     &SetupsReportWriter::WriteRj45Ethernet},
    {"Retrieving WIFI Ethernet Settings", 15, &ParameterReadFlags::WifiSettingsRead, PrintCode::WifiRead,
     &SetupsReportWriter::WriteWifiEthernet},
    {"Retrieving GPRS Settings", 11, &ParameterReadFlags::GprsSettingsRead, PrintCode::GprsRead,
     &SetupsReportWriter::WriteGprs},
    {"Retrieving Call Operation", 8, &ParameterReadFlags::CallOperationRead, PrintCode::CallRead,
     &SetupsReportWriter::WriteCallOperation},
    {"Retrieving Miscellaneous Events", 7, &ParameterReadFlags::MiscEventsRead, PrintCode::MiscEventsRead,
     &SetupsReportWriter::WriteMiscEvents},
    {"Retrieving Site Events", 5, &ParameterReadFlags::SiteEventsRead, PrintCode::SiteEventsRead,
     &SetupsReportWriter::WriteSiteEvents},
    {"Retrieving Network Events", 6, &ParameterReadFlags::NetworkEventsRead, PrintCode::NetworkEventsRead,
     &SetupsReportWriter::WriteNetworkEvents},
};

const SetupsSectionInfo& infoOf(int section) { return SetupsSections[section]; }

} // namespace

void PrintJob::startSetups()
{
    showStatus(QString(), QStringLiteral("Retrieving Miscellaneous Options"));
    const SetupsValues values = SetupsValuesFromStore(state_.setup, state_.logon);
    SetupsReportWriter(values, sink_).WriteHardwareOptions();

    SetupsSection next = SetupsSection::Call;
    switch (values.interfaceGroup) {
    case SetupsInterfaceGroup::Rj45Ethernet: next = SetupsSection::Rj45Ethernet; break;
    case SetupsInterfaceGroup::WifiEthernet: next = SetupsSection::WifiEthernet; break;
    case SetupsInterfaceGroup::Gprs: next = SetupsSection::Gprs; break;
    case SetupsInterfaceGroup::None:
        next = values.callLines == SetupsCallLines::Omitted ? SetupsSection::MiscEvents : SetupsSection::Call;
        break;
    }
    requestSetupsSection(next);
}

void PrintJob::requestSetupsSection(SetupsSection section)
{
    const SetupsSectionInfo& info = infoOf(int(section));
    showStatus(QString(), QString::fromLatin1(info.step));
    if (state_.shell.readFlags.*info.readFlag) {
        onSetupsSection(section);
        return;
    }
    QList<CommandLine> lines;
    if (buildReadList)
        buildReadList(info.listType, lines);
    // An empty list is refused like a busy engine: the job cannot go on.
    if (!RequestCommandList(engine_, WindowName::PrintAbt, info.listType, lines)) {
        end();
        if (message)
            message(ReportTexts::Busy);
        return;
    }
    setupsPending_ = section;
}

QString PrintJob::setupsReadFailure() const
{
    // "D" from the group's own read list (not from the link's loss): its
    // command failed after the list's retries.
    if (setupsPending_ == SetupsSection::End)
        return {};
    const CommandListState& cmd = state_.cmd;
    if (engine_.CurrentTask != Task::CommandList || cmd.CommandListOwner != WindowName::PrintAbt ||
        cmd.CommandListType != infoOf(int(setupsPending_)).listType)
        return {};
    return QStringLiteral("Unable to read parameter \"") + QString::fromLatin1(FailingCommandWord(cmd)) +
           QStringLiteral("\". Printing was stopped.");
}

void PrintJob::onSetupsCode(std::optional<PrintCode> code)
{
    if (setupsPending_ == SetupsSection::End)
        return;
    const SetupsSection section = setupsPending_;
    if (code != infoOf(int(section)).code)
        return;
    setupsPending_ = SetupsSection::End;
    onSetupsSection(section);
}

void PrintJob::onSetupsSection(SetupsSection section)
{
    const SetupsSectionInfo& info = infoOf(int(section));
    // The group is held now, whether it was just read or was held before.
    state_.shell.readFlags.*info.readFlag = true;
    if (cancelled()) {
        end();
        return;
    }
    const SetupsValues values = SetupsValuesFromStore(state_.setup, state_.logon);
    SetupsReportWriter out(values, sink_);
    out.siteEventsSheet = [this] {
        if (writer_.paged())
            writer_.pageHeader();
    };
    (out.*info.write)();

    switch (section) {
    case SetupsSection::Rj45Ethernet:
    case SetupsSection::WifiEthernet:
    case SetupsSection::Gprs:
        requestSetupsSection(values.callLines == SetupsCallLines::Omitted ? SetupsSection::MiscEvents
                                                                           : SetupsSection::Call);
        return;
    case SetupsSection::Call: requestSetupsSection(SetupsSection::MiscEvents); return;
    case SetupsSection::MiscEvents: requestSetupsSection(SetupsSection::SiteEvents); return;
    case SetupsSection::SiteEvents: requestSetupsSection(SetupsSection::NetworkEvents); return;
    case SetupsSection::NetworkEvents:
    case SetupsSection::End: finish(); return;
    }
}

} // namespace kv
