#pragma once
// Readers of the unit's remote-file replies and the texts made from them: the
// file names the program may use, the listing, the drive status and what it
// means for the Remote Data window, the date and size replies, the kind
// filter of the file list, and the flash-drive information.

#include "state/RemoteFileState.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace kv {

// ---------------------------------------------------------------- names

// "KV", a kind letter A-Z, "_", four letters or digits, ".DAT" or ".AU", and
// nothing else: the only names that become commands or paths.
bool IsUsableRemoteFileName(const QByteArray& name);
// A listing line the unit means as a data file: "KV" at 1-2, "_" at 4, and
// ".DAT" at 9-12 or ".AU" at 9-11 (whether or not it is usable).
bool LooksLikeDataFile(const QByteArray& line);

// ---------------------------------------------------------------- listing

// The unit's file-error replies: the twelve codes, and "CONNECTED" too when
// withConnected is set ("fdel", "fget").
bool IsFileErrorReply(const QByteArray& cleaned, bool withConnected = false);

// Listing bounds: lines read and bytes taken; entries kept.
constexpr int MaxListingLines = 32767;
constexpr qsizetype MaxListingBytes = 8 * 1024 * 1024;
constexpr int MaxListedFiles = 32766;

struct Listing {
    QList<RemoteDirEntry> entries; // sorted ascending ignoring case
    bool cut = false;              // the listing was longer than the bounds
};
// Reads the "fdir" reply text (prompt already taken off): every line, with or
// without a summary line; directories and lines that are no data file skipped;
// an error code or an empty text give no entries.
Listing ParseDirectoryListing(const QByteArray& text);

// The kind filter of the file list: the indices of the entries listed.
// PRI captures (A, ".DAT") always; their audio (A, ".AU") with audio; saved
// results and signaling captures (C, B, ".DAT") with results; nothing else.
QList<int> FillFileList(const QList<RemoteDirEntry>& entries, bool includeAudio, bool includeResults);

// ---------------------------------------------------------------- file replies

// The reply of a file command cleaned for comparison: every occurrence of the
// file's name, every CR LF and every ">" taken out; a reply of three
// characters or fewer counts as empty.
QByteArray CleanFileReply(const QByteArray& reply, const QByteArray& name);

// "  MM/DD/YY HH:MM:SS" from a cleaned "fdat" reply (time low, time high, date
// low, date high as the FAT words' bytes); "  --/--/-- --:--:--" when it does
// not decode.
QByteArray FileDateText(const QByteArray& cleaned);
// The moment of a cleaned "fdat" reply, in local time; nothing when it does
// not decode or names no real day.
std::optional<QDateTime> FileDateTimeOf(const QByteArray& cleaned);
// The size of a cleaned "fsiz" reply (four bytes, least significant first);
// nothing when it does not decode.
std::optional<std::int32_t> FileSizeOf(const QByteArray& cleaned);
// "0K", "1K", whole K or M rounded at the half, or ">1GB".
QByteArray FileSizeText(std::int32_t size);
inline const QByteArray UnreadableSizeText(" ---   ");
inline const QByteArray UnreadableDateText("  --/--/-- --:--:--");

// ---------------------------------------------------------------- drive status

enum class DriveReaction {
    Alert,       // show the message and close
    Question,    // ask whether to halt the recording (code 2 PRI, 3 signaling)
    Proceed,     // drive ready: pause 50 ms, then list
    OldFirmware, // the status reply had another length: the old-firmware warning
};
struct DriveStatusDecision {
    DriveReaction reaction = DriveReaction::Alert;
    QString message;
    int questionCode = 0;
};
// What the Remote Data window does with the drive status it read.
DriveStatusDecision DecideDriveStatus(const RemoteFileState& remote, bool freeSpaceScanBusy);

// ---------------------------------------------------------------- flash-drive information

struct DriveInfo {
    bool labelRead = false;
    QByteArray label;
    std::optional<std::int64_t> capacity;
    std::optional<std::int64_t> freeSpace;
    bool complete = false; // the prompt arrived
};
// Takes every complete line out of the buffer into info (the first line of the
// reply is the volume label; every line is also tested for "Capacity = " and
// "Free Space = "); marks the reply complete when what is left ends with ">".
void ReadDriveInfo(QByteArray& buffer, DriveInfo& info);

// The megabyte or gigabyte value and unit of a size: below 1024 MB with one
// decimal ("512.0" "MB"); from 1024 MB on in GB with two decimals ("1.86"
// for 2,000,000,000 bytes), or one for the used space; nothing for 0.
struct ScaledSize {
    QString value;
    QString unit;
};
ScaledSize ScaledSizeText(std::int64_t bytes, bool usedSpace);

} // namespace kv
