#pragma once
// The program-wide variables of the remote-file work: the drive status, the
// listed entries with their dates and sizes, the selection, the walk flags and
// the transfer profile. The Remote Data window owns their life.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <cstdint>

namespace kv {

// One listed data file of the unit's flash drive.
struct RemoteDirEntry {
    // The name as listed, cut to its first 12 characters and trailing blanks
    // removed; only a usable name ever reaches a command or a path.
    QByteArray name;
    bool usable = false;
    QByteArray dateText;        // two blanks, date, blank, time (19 characters); empty until read
    QByteArray sizeText;        // two blanks and the size text; empty until read
    std::int32_t size = 0;      // 0 when unreadable
    bool sizeKnown = false;     // "fsiz" was answered and read
    QDateTime modified;         // the unit's date of the file; invalid when unreadable

    // The 12-character name field: ".AU" names get one trailing blank; an
    // unusable name gives at most its first 40 bytes.
    QByteArray nameField() const;
    // The line of the file list: the name field, the date text and the size text;
    // an unusable name is marked and shows nothing else, its bytes read as
    // Windows-1252 with "?" for each control character.
    QString line() const;
};

// The segment, block and rate of the download, by link and interface option.
struct TransferProfile {
    int SegmentSize = 32768;
    int BlockSize = 2048;
    int AssumedTransferRate = 2400;
    int SegmentRounding[2] = {512, 255};
    int BlockRounding[2] = {256, 127};
};

struct RemoteFileState {
    QByteArray DriveStatus = "00000";
    bool DriveStatusUnusable = false;  // the last "gtfs" reply was not six characters or was refused
    bool DriveStatusRejected = false;  // the unit refused "gtfs"
    bool DriveStatusPending = false;   // the "gtfs" list runs

    QList<RemoteDirEntry> RemoteDirEntries;
    int RemoteDirCount = 0;
    bool ListingCut = false;           // the listing was longer than the program keeps

    int RemoteLoopCount = 0;
    int RemoteFileIndex = 0;
    int FileRetryCount = 0;
    bool FileLoopRunning = false;
    bool TransferAbort = false;
    QByteArray LastDateReply;
    QByteArray LastSizeReply;

    // The files chosen for deletion or download (usable names only).
    QList<QByteArray> SelectedFileNames;
    QList<std::int32_t> SelectedFileSizes;
    QList<bool> SelectedSizeKnown;
    QList<QDateTime> SelectedFileDates;
    int SelectedFileCount = 0;
    std::int64_t SelectedTotalBytes = 0;
    int ListedFileCount = 0;

    TransferProfile profile;
    int BlockPhase = 0;

    // "hvf1" went out and its "hvf0" is still owed, to the unit of that serial number.
    bool Hvf0Owed = false;
    QString Hvf0OwedTo;
};

} // namespace kv
