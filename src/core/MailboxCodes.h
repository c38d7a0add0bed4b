#pragma once
// The mailbox codes of each window that receives them: one enum per window
// and one table that gives each code its text (what travels through the
// mailbox and what the window's lblMailbox shows) and its name for logs.
// Tasks, command lists and handlers spell codes only through these enums.

#include <QString>
#include <QStringView>
#include <optional>

namespace kv {

template <class Code>
struct MailboxCodeEntry {
    Code code;
    const char* text;
    const char* name;
};

// Specialised for each code enum below: `table` lists its codes.
template <class Code>
struct MailboxCodes;

#define KV_MAILBOX_CODES(Enum, ...)                                                                    \
    template <>                                                                                        \
    struct MailboxCodes<Enum> {                                                                        \
        static constexpr MailboxCodeEntry<Enum> table[] = {__VA_ARGS__};                               \
    }

// The table entry of a code; null for a value the enum's table lacks.
template <class Code>
constexpr const MailboxCodeEntry<Code>* mailboxEntry(Code code)
{
    for (const auto& e : MailboxCodes<Code>::table)
        if (e.code == code)
            return &e;
    return nullptr;
}

// The text a code travels as.
template <class Code>
constexpr const char* mailboxText(Code code)
{
    const auto* e = mailboxEntry(code);
    return e ? e->text : "";
}

template <class Code>
QString mailboxString(Code code)
{
    return QString::fromLatin1(mailboxText(code));
}

// The code's name, for logs.
template <class Code>
constexpr const char* mailboxCodeName(Code code)
{
    const auto* e = mailboxEntry(code);
    return e ? e->name : "";
}

// The code a received text stands for; none for a text the window has no code for.
template <class Code>
std::optional<Code> mailboxCode(QStringView text)
{
    for (const auto& e : MailboxCodes<Code>::table)
        if (text == QLatin1StringView(e.text))
            return e.code;
    return std::nullopt;
}

// The setup windows (SetupSite ... SetupWIFI).
enum class SetupCode { Ready, Written, ClockRead, DateWritten, TimeWritten, Failed };
KV_MAILBOX_CODES(SetupCode,
                 {SetupCode::Ready, "1", "Ready"},
                 {SetupCode::Written, "2", "Written"},
                 {SetupCode::ClockRead, "3", "ClockRead"},
                 {SetupCode::DateWritten, "4", "DateWritten"},
                 {SetupCode::TimeWritten, "5", "TimeWritten"},
                 {SetupCode::Failed, "F", "Failed"});

// The PRI capture window (PRIMon).
enum class PriMonCode { SettingsRead, Status, ListingPiece, ExpandedPiece, Written, Failed };
KV_MAILBOX_CODES(PriMonCode,
                 {PriMonCode::SettingsRead, "1", "SettingsRead"},
                 {PriMonCode::Status, "2", "Status"},
                 {PriMonCode::ListingPiece, "3", "ListingPiece"},
                 {PriMonCode::ExpandedPiece, "4", "ExpandedPiece"},
                 {PriMonCode::Written, "5", "Written"},
                 {PriMonCode::Failed, "F", "Failed"});

// The signaling and bit error rate windows (FuncTraf, FuncTrafE1, BERTesting).
enum class LiveStatusCode { Status };
KV_MAILBOX_CODES(LiveStatusCode, {LiveStatusCode::Status, "1", "Status"});

// The signaling capture window (CaptSig).
enum class CaptSigCode { SettingsRead, Status, Written, Failed };
KV_MAILBOX_CODES(CaptSigCode,
                 {CaptSigCode::SettingsRead, "1", "SettingsRead"},
                 {CaptSigCode::Status, "2", "Status"},
                 {CaptSigCode::Written, "3", "Written"},
                 {CaptSigCode::Failed, "F", "Failed"});

// The single channel capture window (SigCapt).
enum class SigCaptCode { DescriptionRead, Status, ListingPiece, ChannelWritten, Failed };
KV_MAILBOX_CODES(SigCaptCode,
                 {SigCaptCode::DescriptionRead, "1", "DescriptionRead"},
                 {SigCaptCode::Status, "2", "Status"},
                 {SigCaptCode::ListingPiece, "3", "ListingPiece"},
                 {SigCaptCode::ChannelWritten, "4", "ChannelWritten"},
                 {SigCaptCode::Failed, "F", "Failed"});

// The channel scan window (ChanScan).
enum class ChanScanCode { DwellTimeRead, Status, ScanAnswered, Failed };
KV_MAILBOX_CODES(ChanScanCode,
                 {ChanScanCode::DwellTimeRead, "1", "DwellTimeRead"},
                 {ChanScanCode::Status, "2", "Status"},
                 {ChanScanCode::ScanAnswered, "4", "ScanAnswered"},
                 {ChanScanCode::Failed, "F", "Failed"});

// The history window (History).
enum class HistoryCode { PeriodList, Period, NewPeriod };
KV_MAILBOX_CODES(HistoryCode,
                 {HistoryCode::PeriodList, "1", "PeriodList"},
                 {HistoryCode::Period, "2", "Period"},
                 {HistoryCode::NewPeriod, "3", "NewPeriod"});

// The graph window (Graph).
enum class GraphCode { PlotData };
KV_MAILBOX_CODES(GraphCode, {GraphCode::PlotData, "1", "PlotData"});

// The print dialog (PrintFrm).
enum class PrintFrmCode { LinkLost };
KV_MAILBOX_CODES(PrintFrmCode, {PrintFrmCode::LinkLost, "D", "LinkLost"});

// The print job's window (PrintAbt): a reply in, a Setups section read, or the end.
enum class PrintCode {
    PeriodList,
    Period,
    GprsRead,
    Results,
    CallRead,
    MiscEventsRead,
    SiteEventsRead,
    NetworkEventsRead,
    EthernetRead,
    WifiRead,
    PriListing,
    Ended
};
KV_MAILBOX_CODES(PrintCode,
                 {PrintCode::PeriodList, "1", "PeriodList"},
                 {PrintCode::Period, "2", "Period"},
                 {PrintCode::GprsRead, "3", "GprsRead"},
                 {PrintCode::Results, "4", "Results"},
                 {PrintCode::CallRead, "5", "CallRead"},
                 {PrintCode::MiscEventsRead, "6", "MiscEventsRead"},
                 {PrintCode::SiteEventsRead, "7", "SiteEventsRead"},
                 {PrintCode::NetworkEventsRead, "8", "NetworkEventsRead"},
                 {PrintCode::EthernetRead, "9", "EthernetRead"},
                 {PrintCode::WifiRead, "10", "WifiRead"},
                 {PrintCode::PriListing, "11", "PriListing"},
                 {PrintCode::Ended, "D", "Ended"});

// The flash drive window (FlashDrive).
enum class FlashDriveCode { Read, Failed };
KV_MAILBOX_CODES(FlashDriveCode, {FlashDriveCode::Read, "1", "Read"}, {FlashDriveCode::Failed, "F", "Failed"});

// The download progress window (FileDownloadForm).
enum class DownloadCode { BlockWritten, NextFile };
KV_MAILBOX_CODES(DownloadCode, {DownloadCode::BlockWritten, "1", "BlockWritten"},
                 {DownloadCode::NextFile, "2", "NextFile"});

// The Remote Data window (RemoteDirForm). Each code's value is its number,
// as the system warning box hands an answered question back
// (DialogState::WarningPendingCode).
enum class RemoteDirCode {
    DriveStatus = 1,          // the drive status was read (or refused)
    HaltPriAnswered = 2,      // the halt question about a PRI recording was answered
    HaltSignalingAnswered = 3, // ... about a signaling recording
    PriHalted = 4,            // the PRI recording's halt was written
    SignalingHalted = 5,      // the signaling recording's halt was written
    ListFiles = 6,            // the pause before the listing is over
    Listed = 7,               // the listing is in
    DatesDone = 8,
    DatesProgress = 9,
    SizesProgress = 10,
    SizesDone = 11,
    DeleteAnswered = 12,      // the delete question was answered
    DeleteProgress = 13,
    DeleteDone = 14,
    DownloadAnswered = 15,    // the download question was answered
    DirectoryAnswered = 16,   // the question about the download folder was answered
    Failed = 'F',
};
KV_MAILBOX_CODES(RemoteDirCode,
                 {RemoteDirCode::DriveStatus, "1", "DriveStatus"},
                 {RemoteDirCode::HaltPriAnswered, "2", "HaltPriAnswered"},
                 {RemoteDirCode::HaltSignalingAnswered, "3", "HaltSignalingAnswered"},
                 {RemoteDirCode::PriHalted, "4", "PriHalted"},
                 {RemoteDirCode::SignalingHalted, "5", "SignalingHalted"},
                 {RemoteDirCode::ListFiles, "6", "ListFiles"},
                 {RemoteDirCode::Listed, "7", "Listed"},
                 {RemoteDirCode::DatesDone, "8", "DatesDone"},
                 {RemoteDirCode::DatesProgress, "9", "DatesProgress"},
                 {RemoteDirCode::SizesProgress, "10", "SizesProgress"},
                 {RemoteDirCode::SizesDone, "11", "SizesDone"},
                 {RemoteDirCode::DeleteAnswered, "12", "DeleteAnswered"},
                 {RemoteDirCode::DeleteProgress, "13", "DeleteProgress"},
                 {RemoteDirCode::DeleteDone, "14", "DeleteDone"},
                 {RemoteDirCode::DownloadAnswered, "15", "DownloadAnswered"},
                 {RemoteDirCode::DirectoryAnswered, "16", "DirectoryAnswered"},
                 {RemoteDirCode::Failed, "F", "Failed"});

} // namespace kv
