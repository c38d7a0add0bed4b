#pragma once
// The remote-file session: what the Remote Data window asks of the unit, one
// step at a time, and the readers of the drive status ("gtfs") and listing
// ("fdir") replies. It owns the transfer flags, the entries and the
// selection, and it is the one place that sends "hvf1" and makes sure the
// "hvf0" that must follow goes out however the work ends (Cancel, failure,
// alert, close box, link loss).

#include "link/FeatureReply.h"
#include "core/WindowNames.h"
#include "link/TaskRequests.h"
#include "remotefiles/RemoteFileTasks.h"

#include <QObject>
#include <QTimer>
#include <functional>

namespace kv {

// The transfer profile for a link and interface option.
TransferProfile TransferProfileFor(bool localSerialLink, const QByteArray& interfaceOptionCode);
// The profile of the link and unit of now. The unit's interface option is
// known only once link establishment read its version, which after a remote
// login comes after the Remote Data window may have opened: a download and
// its time estimate take the profile when they are made.
TransferProfile CurrentTransferProfile(const ProgramState& state);

class RemoteFileSession {
public:
    RemoteFileSession(LinkEngine& engine, RemoteFileTasks& tasks);

    static inline const QString Owner = WindowName::RemoteDirForm;

    // Registers the "gtfs" and "fdir" branches of the feature reader.
    void registerReplyBranches(FeatureReplyBranches& branches);
    int ParseDriveStatusReply(const QByteArray& received);
    int ParseListingReply(const QByteArray& received);

    // ---- the steps of a visit (each may be refused: the result says why)
    // Activation: the transfer profile, the flags of a new visit, "gtfs".
    RequestResult beginVisit();
    RequestResult requestListing();
    // Halts a recording: "pris" (question 2) or "sigt" (question 3).
    RequestResult requestHalt(int questionCode);
    RequestResult startDates();
    RequestResult startSizes();
    // CollectSelectedFiles: the usable names of the given entries, in order.
    void selectEntries(const QList<int>& entryIndices);
    RequestResult startDeletion();
    // Cancel or unload: the running step ends quietly at its next event, or
    // the list still waiting is dropped.
    void stopWork();
    // The window is gone: nothing more is posted to it; an owed "hvf0" goes out.
    void endVisit();

    // ---- "hvf1" and "hvf0"
    // A unit with interface option 01 on a local serial link.
    bool hvfApplies() const;
    // Sends "hvf1" as its own command; then runs after the unit answered (at
    // once when an earlier "hvf1" is still in effect). False when the engine's
    // queue is full.
    bool sendHvf1(std::function<void()> then);
    // Sends "hvf0" (only where it applies).
    bool sendHvf0();
    // The session is in use from the open request to endVisit.
    void setInUse(bool inUse) { inUse_ = inUse; }
    bool inUse() const { return inUse_; }
    // Link loss and the next link-up.
    void onLinkLost();
    void onLinkUp();

    ProgramState& state() { return state_; }

private:
    // The listing while it arrives (bounded as the reader bounds it): complete
    // lines counted from where the last look stopped; past the bounds the
    // unit is stopped with ESC and what it sends until its prompt is dropped.
    struct ListingWatch {
        bool armed = false;
        bool stopped = false;
        int retry = 0;         // the runner's retry count when counting began
        int lines = 0;         // complete lines so far
        qsizetype from = 0;    // where the next line end is looked for
        qsizetype boundEnd = 0; // the end of the last line the reader takes
        qsizetype kept = 0;    // what stays once the unit was stopped
        qsizetype seen = 0;    // the buffer's size at the last look
    };
    void watchListing();

    RequestResult requestList(int type, const QByteArray& word);
    RequestResult requestWalk(int code);

    LinkEngine& engine_;
    ProgramState& state_;
    RemoteFileTasks& tasks_;
    bool inUse_ = false;
    ListingWatch watch_;
};

} // namespace kv
