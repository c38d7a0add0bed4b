#pragma once
// Link establishment (task 4): brings the unit to its prompt, scans the daisy
// chain or selects a unit in it, reads the two remote-password records on a
// remote session and lets the remote login decide, identifies the unit, runs
// the logon reads and hands the line to the status poll.

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <optional>

namespace kv {

class LinkEngine;
class LinkLoss;
struct ProgramState;

enum class RemoteLoginOutcome {
    Accepted,  // a correct password: the window has queued task 4
    Cancelled, // the user declined: the link goes on read-only
    Closed,    // closed otherwise (close box)
};

// What link establishment needs of other parts of the program.
struct LinkTaskHooks {
    // A 52-digit record from the unit -> the 26-character record, "" when unusable.
    std::function<QByteArray(const QByteArray& digits)> unscrambleRecord;
    // Shows the remote login window modally and returns the user's answer. It
    // is called from a posted event once the link task's handler has returned,
    // never inside it; the engine keeps running beneath the window. Without
    // one, a stand-in that answers Cancel is used.
    std::function<RemoteLoginOutcome()> showRemoteLogin;
    // Whether the remote login window is shown.
    std::function<bool()> remoteLoginShown;
    // Unloads the main window, which ends the program.
    std::function<void()> unloadMainWindow;
    // The serial number asked of the relay server; a unit reached through the
    // server must report it. Without one, no comparison is made.
    std::function<QByteArray()> relaySerialNumber;
};

class LinkTask {
public:
    LinkTask(LinkEngine& engine, LinkLoss& loss, LinkTaskHooks hooks = {});

    // Registers the handler of task 4 with the engine.
    void install();
    LinkTaskHooks& hooks() { return hooks_; }

    // The handler: one event with its TaskEvent flags.
    void OnEvent(int flags);

    void ResetLink();
    void StartLinkAfterPrompt();
    void SendVersionQuery();
    void SendLinkRefresh();
    void QueryRemotePassword1();
    void QueryRemotePassword2();
    void StartConnecting();
    void StartPolling();

    int hopCount() const { return hops_; }
    int extensionCount() const { return extensions_; }

    // The remote login's Cancel, as the stand-in applies it.
    static void ApplyRemoteLoginCancel(ProgramState& state);

private:
    ProgramState& state();
    void start();
    void prepareSend();
    void send(const QByteArray& text);
    bool remoteLoginDue();
    void scanSiteReply();
    void scanPassReply();
    void selectionReply();
    void firstRecordReply();
    void secondRecordReply();
    RemoteLoginOutcome askLogin();
    void loginAnswered(RemoteLoginOutcome outcome, int session);
    void sessionRefreshed();
    void versionReply();
    // On a relay link: whether the serial number has to be compared and the
    // attached unit has not passed on the line open now; whether the unit
    // that answered the version query may be used.
    bool relayLinkChecked() const;
    bool relayUnitUnchecked() const;
    bool relayUnitAccepted();
    void initListReply();
    void initListTimeout();
    void resendInitCommand();
    QByteArray cleanedRecordReply();
    // The unit's answer to "~" ESC, and the wait for the line to go quiet
    // when other text came with it (see LinkTask.cpp).
    void resetReply();
    void resetTimeout();
    void resetSent();
    // Resets sent on the line that is open now and not yet answered.
    int resetsOwed() const;
    void hearDuringReset(const QByteArray& text);
    void promptReached();
    void awaitReply(int flags, const std::function<void()>& onReply);
    enum class SlowReply { Complete, Arriving, Lost };
    SlowReply gatherAtTimeout();
    void recordReply(int linkState);
    // Link establishment gives up on the link that windows opened ahead of
    // it wait for: they end as on link loss.
    void endAwaitedLink();
    void refuseUnit(int code, const QByteArray& expectedSerial = {});

    LinkEngine& engine_;
    LinkLoss& loss_;
    LinkTaskHooks hooks_;
    int hops_ = 0;        // "ignr" sent during the current selection
    // The logon read under way ("site", or a word of the init list) and the
    // init list's place: the link's own, never the windows' command list.
    QByteArray logonWord_;
    int initIndex_ = 0;
    // Resets in this run while windows wait for the link.
    int awaitedResets_ = 0;
    int extensions_ = 0;  // time-outs with data that extended the current logon read
    // The remote login was cancelled: this run goes on to the version query
    // without asking again.
    bool loginDeclined_ = false;
    // "~" ESC sent on line owedLine_ (the engine's count of lines opened)
    // since the unit was last taken to be at its prompt; each owes one prompt.
    int resetsOwed_ = 0;
    std::uint64_t owedLine_ = 0;
    // Since the last "~" ESC: how many characters came, the last three of
    // them, whether any came in the current reply time-out, and whether the
    // task waits for the line to go quiet (and how many time-outs it waited).
    qsizetype resetHeardBytes_ = 0;
    QByteArray resetHeardTail_;
    bool heardInSpan_ = false;
    bool draining_ = false;
    int drainSpans_ = 0;
    // Time-outs waited for a reply that was still arriving (version, records).
    int slowSpans_ = 0;
    // A prompt alone came while a remote-password record was asked.
    bool barePromptHeld_ = false;
    // The version query goes to the unit at the near end of the chain, not
    // to a unit selected behind it.
    bool atAttachedUnit_ = true;
    // The line (the engine's count of lines opened) on which the unit the
    // relay server attached reported the serial number asked of the server.
    std::optional<std::uint64_t> checkedRelayLine_;
};

} // namespace kv
