#pragma once
// The status poll (task 0) and its decoder. While the link is up and nothing
// else is queued, the poll sends PollCommand, decodes the unit's status reply
// into the front panel's lamps, the Results and Events panels, the controls
// panel's framing and site labels and the flash-drive menus, hands the
// live-application lines to the live-test window that is open, pauses three
// ticks and lets queued tasks run. Work a window asked for does not wait for
// the pause: it runs as soon as the poll's reply is in, and the next poll
// still keeps the pause's distance from that reply (a task that queues itself
// again waits for the pause as before). Two undecodable replies in a row
// restart the link.
//
// Status reply lines (numbered from 0, characters from 1, numbers hexadecimal):
//   0       not read
//   1       1-4 StatusWord, 5-6 framing code, 7-8 UnitStatusFlags
//   2       the current period's key (type byte: monitor mode, result category)
//   3..11   the nine counter pairs
//   12      1-4 clock slips (signed), 5-6 site alarm byte, 7-8 network alarm byte
//   13 on   the monitor mode's data lines, then new event records (16 characters)

#include "core/EventRecord.h"
#include "core/ResultsRecord.h"
#include "link/LinkEngine.h"
#include "state/StatusPollState.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

namespace kv {

class MailboxRegistry;

// What the decoder reaches in windows and state owned elsewhere: the link-up
// display, the controls panel's labels, the parameter store's framing and site
// name, the flash-drive menus and window, the login flags, the old-firmware
// warning and the platform beep. The program wires it; every default does
// nothing.
class StatusPollShell {
public:
    enum Menu { MFlashDrive, MFlashMenu, MDownload };

    virtual ~StatusPollShell() = default;
    // At the first reply after polling starts: show the link as up (sets LinkEstablished).
    virtual void ShowLinkUpState() {}
    // ScanSitesPending := on (the daisy chain is scanned at the next link start).
    virtual void RequestSiteScan() {}

    // Parameter store: FramingMode (0 T1, 1 E1, 2 J1), FramingFormat, SiteName.
    virtual int FramingMode() const { return 0; }
    virtual int FramingFormat() const { return 0; }
    virtual void SetFramingFormat(int) {}
    virtual QString SiteName() const { return {}; }

    // ControlsForm.lblFraming and ControlsForm.Site.
    virtual QString FramingCaption() const { return {}; }
    virtual void SetFramingCaption(const QString&) {}
    virtual QString SiteCaption() const { return {}; }
    virtual void SetSiteCaption(const QString&) {}

    // MDIMenu entries "Flash Drive &Space", "Flash &Drive", "&Remote Data".
    virtual bool MenuEnabled(Menu) const { return false; }
    virtual void SetMenuEnabled(Menu, bool) {}
    // LocalLoginDone or RemoteLoginDone.
    virtual bool LoginDone() const { return false; }

    virtual void Beep() {}
    // FlashDrive: unload it; or unload, wait 100 ms, load and show it modally.
    virtual void UnloadFlashDrive() {}
    virtual void ReopenFlashDrive() {}

    // OldFirmwareWarningPending, and OldFirmForm shown modally.
    virtual bool OldFirmwareWarningPending() const { return false; }
    virtual void ClearOldFirmwareWarning() {}
    virtual void ShowOldFirmware() {}
};

// Cuts the text at each CR LF into lines 0..23 (text after the last CR LF is no
// line; unused entries become empty). Returns the number of lines, at most 23: a
// reply of 24 or more lines returns 23 with lines 0 to 23 stored.
int SplitReplyLines(const QByteArray& text, std::array<QByteArray, ReplyLineCapacity>& lines);
// The same for the engine's ReceiveBuffer into the program-wide ReplyLines.
int SplitReplyLines(LinkEngine& engine);

// The framing name that the controls panel shows for a framing code.
QString FramingName(int framingMode, int framingCode);
// True when the framing has CRC: E1 with code 2 or 4, T1 and J1 with code 2.
bool FramingHasCrc(int framingMode, int framingCode);

// The View menu's choice: PollCommand becomes "winr 0" followed by the result
// category (0 current 15-minute, 1 current hour, 2 running total); the monitor
// mode digit goes back to 0.
void SetViewPollCommand(UnitStatus& unit, int category);

// The application the status poll asks the unit to run, the digit after
// "winr ": the unit then adds that application's lines to its status reply.
// Each live-test window sets its own while it is open and None as it closes.
enum class PollMode : char {
    None = '0',
    PriCapture = '1',
    Signaling = '2',
    BitErrorRate = '3',
    SignalingCapture = '4',
    SingleChannelCapture = '5',
    ChannelScan = '6',
};
// Sets the mode digit of PollCommand; the result category stays as it is.
void SetPollMode(UnitStatus& unit, PollMode mode);

class StatusPoll {
public:
    explicit StatusPoll(LinkEngine& engine, MailboxRegistry* mailboxes = nullptr);

    // Registers the task-0 handler with the engine.
    void install();

    void setShell(StatusPollShell* shell) { shell_ = shell ? shell : &noShell_; }
    void setResultsView(ResultsView* view) { results_ = view; }
    void setEventsView(EventsView* view) { events_ = view; }
    void setMailboxes(MailboxRegistry* mailboxes) { mailboxes_ = mailboxes; }
    // How a call is made once the event being handled is done: a zero-time
    // timer unless a test holds the calls and makes them itself.
    using Deferral = std::function<void(std::function<void()>)>;
    void setDeferral(Deferral defer) { defer_ = std::move(defer); }

    // The task-0 handler.
    void StatusPollTask(int flags);
    // Line 1: StatusWord with lamps 2, 3, 4, 6 and 7, framing code, status flags.
    // True when all three fields were read.
    bool DecodeStatusWord();
    // The whole reply in ReceiveBuffer. True when it had at least 13 lines and
    // line 1 was read.
    bool DecodeStatusReply();

private:
    void sendPoll();
    void decodeInPhase2();
    void paintLamp(int index, bool lit, std::uint32_t colour);
    // The steps of DecodeStatusReply, in the order it takes them.
    // Line 1's CRC flag and drive state, the flash-drive menus, the period caption.
    void decodePeriodAndDrive(int framingMode);
    void trackDrivePlugged(bool plugged);
    void updateDriveMenus();
    void setMenu(StatusPollShell::Menu menu, bool enabled);
    // What the counter, slip and alarm fields showed: the bar follows it.
    struct CounterReading {
        bool nonZero = false;
        bool anyRead = false;
    };
    // Lines 3 to 12 into the Results panel, then its bar.
    void decodeCountersAndAlarms(int framingMode);
    void readCounterPairs(CounterReading& seen);
    void readClockSlips(CounterReading& seen);
    void readAlarms(int framingMode, CounterReading& seen);
    void updateResultsBar(const CounterReading& seen);
    // The application mode the reply reports (line 2, character 5).
    int reportedMode() const;
    // Hands the application's lines to its window when it is open (and toWindows
    // is set); returns the line where the event records begin.
    int handOff(int count, int mode, bool toWindows);
    // The new event records from firstEventLine on; a record found in
    // alreadyHeld is counted off there instead of being taken.
    void takeEvents(int count, int mode, int firstEventLine, QHash<QByteArray, int>* alreadyHeld = nullptr);
    void takeFirstReplyEvents(const QByteArray& reply);
    // True when the old-firmware warning is due now; clears its flag.
    bool takeOldFirmwareWarning();
    void refreshSiteCaption();
    // The flash-drive window and the old-firmware warning, last of all.
    void showWaitingWindows(bool oldFirmwareDue);
    // Pausing, with work a window asked for in the queue: the work runs now.
    bool mayGiveWay() const;
    void giveWay();

    LinkEngine& engine_;
    ProgramState& state_;
    MailboxRegistry* mailboxes_;
    StatusPollShell noShell_;
    StatusPollShell* shell_ = &noShell_;
    ResultsView* results_ = nullptr;
    EventsView* events_ = nullptr;
    // The lines of the reply being decoded.
    std::array<QByteArray, ReplyLineCapacity> lines_;
    bool flashDriveReopenDue_ = false;
    // The tick (TicksTaken) at which the pause after the last decoded reply
    // ends: no poll goes out before it.
    std::uint64_t pauseEnd_ = 0;
    // Phase 1 waiting out the rest of that pause before it sends.
    bool holding_ = false;
    QObject deferContext_;
    Deferral defer_;
};

} // namespace kv
