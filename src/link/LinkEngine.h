#pragma once
// The link engine: one current task driven by start, reply, time-out, line-error,
// give-up and raw-data events; a queue of up to four waiting tasks; the 250-ms
// tick with its time-out counting and lamps; and the port layer through which
// every text goes to the unit.
//
// Nothing here sleeps or reads a clock: ticks come from the program's timer (or
// the test), and the serial probe's waits are steps run later through the
// injectable scheduler (a precise one-shot timer unless a test gives its own).

#include "state/ProgramState.h"
#include "core/UiServices.h"
#include "link/LinkDisplay.h"
#include "link/Lines.h"

#include <QByteArray>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QObject;

namespace kv {

namespace TaskEvent {
constexpr int LineError = 0x01;
constexpr int Timeout = 0x04;
constexpr int ReplyComplete = 0x08;
constexpr int GiveUp = 0x10;
constexpr int RawData = 0x20;
// More text gathered than the current task said it can take (ReceiveLimit).
constexpr int Overflow = 0x40;
constexpr int Start = 0x80;
}

namespace Task {
constexpr int StatusPoll = 0;
constexpr int Wait = 1;
constexpr int EnterTerminal = 2;
constexpr int Terminal = 3;
constexpr int Link = 4;
constexpr int ModemDial = 5;
constexpr int ModemHangup = 6;
constexpr int ServerDisconnect = 7;
constexpr int ModemInit = 8;
constexpr int ServerConnect = 9;
constexpr int CommandList = 10;
constexpr int SetClock = 11;
constexpr int ReadClock = 12;
constexpr int PeriodList = 13;
constexpr int Period = 14;
constexpr int HistoryRefresh = 15;
constexpr int GraphData = 16;
constexpr int PrintFetch = 17;
constexpr int Capture = 18;
constexpr int View = 19;
constexpr int ViewExpanded = 20;
constexpr int StopStream = 21;
constexpr int FlashDriveInfo = 22;
constexpr int NetworkBerReset = 23;
constexpr int SiteBerReset = 24;
constexpr int NetworkBerPattern = 25;
constexpr int SiteBerPattern = 26;
constexpr int SetUnitPassword = 27;
constexpr int SkipChannel = 28;
constexpr int DwellTime = 29;
constexpr int SetRemotePassword1 = 30;
constexpr int FileDate = 31;
constexpr int FileSize = 32;
constexpr int FileDelete = 33;
constexpr int FileDownload = 34;
constexpr int SetRemotePassword2 = 35;
constexpr int WaitAfterRefresh = 36;
constexpr int ClearEventMemory = 38;
constexpr int ClearResults = 39;
// "hvf1" or "hvf0" around the remote-file work, each as its own command.
constexpr int HvfCommand = 40;
constexpr int Count = 41;
}

// CR LF ">": ends every reply of the unit.
inline const QByteArray UnitPrompt("\r\n>");
constexpr char ESC = '\x1b';

using TaskHandler = std::function<void(int flags)>;

namespace SocketError {
// A direct connection whose address cannot be used.
constexpr int AddressNotAvailable = 10049;
}

// The host of a direct connection: "192.168.001.010" -> "192.168.1.10" (groups
// are decimal, leading zeros carry no meaning). "" when the text is not 15
// characters of four groups from 0 to 255.
QString HostFromRemoteAddr(const QString& remoteAddr);

class LinkEngine {
public:
    LinkEngine(ProgramState& state, SerialLine& serial, SocketLine& socket, UiServices& ui);
    ~LinkEngine();
    LinkEngine(const LinkEngine&) = delete;
    LinkEngine& operator=(const LinkEngine&) = delete;

    ProgramState& state() { return state_; }
    SerialLine& serial() { return serial_; }
    SocketLine& socket() { return socket_; }
    UiServices& ui() { return ui_; }
    void setDisplay(LinkDisplay* display) { display_ = display; }
    LinkDisplay* display() const { return display_; }
    // Runs `step` from the event loop once `ms` have passed (0: as soon as
    // the current event is done), never inside the call.
    using Scheduler = std::function<void(int ms, std::function<void()> step)>;
    void setScheduler(Scheduler scheduler) { schedule_ = std::move(scheduler); }

    // ---- engine state ----
    int CurrentTask = -1;
    std::array<int, 5> TaskQueue{-1, -1, -1, -1, -1};
    int TaskErrorCount = 0;
    int ConsecutiveTimeouts = 0;
    bool GiveUpAllowed = false;
    bool RestartTickCount = false;
    int TimeoutTicks = 0;
    int LastCommError = 0;
    QByteArray ReceiveBuffer;
    QByteArray ReplyBuffer;
    // When above 0, received text longer than this raises Overflow at once
    // instead of waiting for the prompt; every task start sets it back to 0.
    qsizetype ReceiveLimit = 0;
    // The current task reads a listing: its lines each end with CR LF, so a
    // ">" right after a line end, or as the first thing received, is the
    // prompt, even when that line end came in an earlier piece (a pause
    // before the prompt) or there are no lines at all. Every task start sets
    // it back to false.
    bool ReadsListing = false;
    int TickCount = 0;
    // Ticks taken since the engine was made (a clock in ticks for whoever
    // spaces its work by them; never reset).
    std::uint64_t TicksTaken = 0;
    // Lines opened so far: a serial port opened, a socket connected. Text
    // written before the latest one went to a line that is gone, and nothing
    // will answer it on this one.
    std::uint64_t LinesOpened = 0;
    // Where a text a line took ends among the bytes handed to that line.
    struct SendMark {
        std::uint64_t line = 0; // LinesOpened when it was handed over
        std::uint64_t end = 0;  // bytes handed to that line up to its end
    };
    // The mark of the latest text a line took.
    SendMark LastSend;
    int PanelBlinkCount = 0;
    bool BlinkPhase = false;
    bool TimerEnabled = false;

    // ---- scheduler ----
    void SetHandler(int code, TaskHandler handler);
    void StartTask(int code);
    int QueueTask(int code);
    // Takes every waiting entry of the code out of the queue, keeping the
    // order of the others.
    // Empties the queue: the work waiting there goes with the link.
    void DropQueuedTasks();
    void RemoveQueuedTask(int code);
    void NextTask();
    // Runs at every hand-over (NextTask), once the next task left the queue and
    // before it starts: a task that could not queue itself again retries here.
    void AddHandOverHook(std::function<void()> hook) { handOverHooks_.push_back(std::move(hook)); }
    // Runs each time received text was added to ReceiveBuffer, before the
    // current task hears of it: a reply that may grow without end (a unit's
    // listing) is watched here while it arrives.
    void AddReceiveHook(std::function<void()> hook) { receiveHooks_.push_back(std::move(hook)); }
    // Work a window asked for is waiting in the queue (RequestTask,
    // RequestCommandList, the remote-file commands), as opposed to a task that
    // queued itself again to repeat: the status poll gives way to it without
    // waiting for the end of its pause. Runs the request hooks. Cleared when
    // the queue is emptied or the poll becomes current.
    void NoteRequestedWork();
    bool RequestedWorkWaits = false;
    // Run by NoteRequestedWork, inside the request: a hook never starts the
    // work itself from here (its caller is still setting the work up), it
    // arranges a call once the current event is done.
    void AddRequestHook(std::function<void()> hook) { requestHooks_.push_back(std::move(hook)); }
    void StopAllTasks();
    bool DispatchTaskEvent(int flags);
    static void KeepLastReply(QByteArray& buffer);
    void KeepLastReply() { KeepLastReply(ReplyBuffer); }
    void KeepLastReceivedReply() { KeepLastReply(ReceiveBuffer); }
    static bool EndsWithPrompt(const QByteArray& text) { return text.endsWith(UnitPrompt); }
    // Whether what the current task heard since its start, followed by the
    // text now received, ends with the prompt; the command sent counts as a
    // line end, so a reply of the prompt alone ends too.
    bool ListingEnded() const;

    // Reset at start-up; loadSettings reads the three settings sections.
    void InitLinkModule(const std::function<void()>& loadSettings = {});
    void StartTaskTimer() { TimerEnabled = true; }
    void StopTaskTimer() { TimerEnabled = false; }

    // ---- events ----
    void OnComm(int commEvent);
    void OnDataArrival();
    void OnTick();
    void OnSocketConnect();
    void OnSocketClose();
    // The line went away under the program: a link that was up is lost now.
    void OnLineLost();
    void OnSocketError(int number, const QString& description);

    // ---- port layer ----
    // Opening ends with a call of `done`: at once for no connection and
    // TCP/IP, once the serial probe has ended for a serial port. False (and
    // `done` never called) when the serial probe runs already.
    // OpenPort's result: -1, an open error number, or 0 (nothing to open).
    bool OpenPort(std::function<void(int result)> done);
    // Whether the configured link is open (a serial port open, a socket
    // connecting or connected, the relay server configured).
    bool OpenLink(std::function<void(bool open)> done);
    // Closes the serial port or the socket; a running serial probe stops.
    void CloseLink();
    // True when the line took the text; it has gone to the unit only once
    // HasLeft(LastSend) says so.
    bool SendCommand(const QByteArray& text);
    // Every byte up to the mark left for the unit on the mark's line, before
    // that line closed (a line opened since then answers no mark of the old one).
    bool HasLeft(const SendMark& mark) const { return mark.line == LinesOpened && bytesLeft_ >= mark.end; }
    // Runs each time the line tells of bytes that left for the unit.
    void AddBytesLeftHook(std::function<void()> hook) { bytesLeftHooks_.push_back(std::move(hook)); }
    // Sends as typed: no waiting input is discarded first and a closed port is
    // not reopened (the terminal window's keys). False when nothing was sent.
    bool SendRaw(const QByteArray& text);
    void SetRts(bool on);
    void FlushPortInput();
    void SendEscape();
    QByteArray ReadPortInput();
    int SetupSerialPort(int portNumber, int baud);
    // The message of a link that cannot be opened; an address that cannot be
    // used names `remoteAddr` (the one of the settings when null).
    void ShowPortOpenError(int errorNumber, int portNumber, const QString& remoteAddr = QString());
    static int BaudRateOf(int baudRateIndex);
    // The serial probe on the given port: at each rate in turn it sends ESC
    // and waits up to a second for the unit's prompt, ending the wait as soon
    // as the prompt came; without an answer the port stays open at 57600.
    // Everything runs from the event loop. `done` gets -1 or an open error
    // number, from the event loop, unless the probe is stopped first. False
    // (nothing started) when a probe runs already. While it runs the probe
    // owns the serial line: no task time-out is counted, no other text goes
    // out, and what the line receives is the probe's.
    bool ProbeSerialPort(int portNumber, bool keepsErrorNumber, std::function<void(int result)> done);
    bool SerialProbeRunning() const { return probe_.running; }
    // Stops a running probe (also one whose end is still to be told): the
    // port it opened is closed, its `done` is never called and BaudRateIndex
    // stays as it was.
    void StopSerialProbe();

    // ---- link loss (the clean-up is installed by the link-loss code) ----
    void HandleLinkLost();
    void RestartLink();
    std::function<void()> onHandleLinkLost;
    std::function<void()> onRestartLink;
    std::function<void()> onUnloadDialWindow;
    // Received text for the terminal window while terminal mode is on (the
    // terminal task, and the modem, relay-server and remote-file tasks).
    void ShowInTerminal(const QByteArray& text);
    std::function<void(const QByteArray&)> onTerminalText;
    // Paints a lamp of the bit-error-rate window (index 0 network, 1 site).
    std::function<void(int lamp, std::uint32_t colour)> paintBerLamp;

    // True while a task handler runs (and any window it shows): a window the
    // handler needs is posted, never shown from inside it.
    bool HandlerRunning() const { return dispatchDepth_ > 0; }

private:
    void WaitTask(int flags);
    template <typename Body>
    void outsideEvent(Body&& body);
    void takeCommEvent(int commEvent);
    void takeTick();
    bool WriteToOpenLine(const QByteArray& text, bool discardWaiting);
    // Writes through the open serial port or the connected socket, keeping
    // count of what each line took.
    bool writeSerial(const QByteArray& text);
    bool sendSocket(const QByteArray& text);
    void tookBytes(qsizetype bytes);
    void bytesLeft(qint64 bytes);
    void lineOpened();
    // Runs the receive hooks, then returns the events of the text received.
    int ReceivedFlags();
    // The probe's steps.
    void probeRate();
    void probeOpen(int baud);
    void probeInput();
    void probeWaitOver(std::uint64_t step);
    void probeAnswered();
    void probeEnd(int result, int baudRateIndex);
    void probeLater(int ms, void (LinkEngine::*step)());
    void paintLamps();

    ProgramState& state_;
    SerialLine& serial_;
    SocketLine& socket_;
    UiServices& ui_;
    // Handlers running, one inside another; the depth at which the event being
    // handled came in; text received under a handler that no handler heard.
    int dispatchDepth_ = 0;
    int eventDepth_ = 0;
    QByteArray unheard_;
    // The last two bytes the current task heard (CR LF at its start), and
    // a count of task starts that tells whether the task is still the one.
    QByteArray heardTail_;
    std::uint64_t taskStarts_ = 0;
    LinkDisplay* display_ = nullptr;
    Scheduler schedule_;
    // What the default scheduler's timers belong to: they go with the engine.
    std::unique_ptr<QObject> timerOwner_;
    struct SerialProbe {
        bool running = false;
        int port = 0;
        bool keepsErrorNumber = false;
        // 0: the saved rate; 1 to 3: the rates by index; 4: the fall-back to 57600.
        int stage = 0;
        // Waiting for the answer to the ESC sent at this stage.
        bool waiting = false;
        // Ended: the end is still to be told (a stop meanwhile changes nothing).
        bool ending = false;
        QByteArray heard;
        std::function<void(int)> done;
    } probe_;
    // Counts the probe's steps: a step scheduled before a later one began
    // (the answer came, the probe stopped) does nothing.
    std::uint64_t probeStep_ = 0;
    std::array<TaskHandler, Task::Count> handlers_;
    std::vector<std::function<void()>> handOverHooks_;
    std::vector<std::function<void()>> receiveHooks_;
    std::vector<std::function<void()>> requestHooks_;
    std::vector<std::function<void()>> bytesLeftHooks_;
    // Bytes handed to the line opened last, and how many of them it told as gone.
    std::uint64_t bytesHanded_ = 0;
    std::uint64_t bytesLeft_ = 0;
    QString lastDevice_;
    int lastBaud_ = 57600;
};

} // namespace kv
