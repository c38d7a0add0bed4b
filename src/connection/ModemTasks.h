#pragma once
// The modem tasks of the link engine: dial (task 5), hang-up (task 6) and
// initialisation (task 8), and DialNumber. They send the modem strings of the
// "Modem Settings" section and read the Hayes result codes the modem answers.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

namespace kv {

class LinkEngine;
class DialView;

// The gathering limit of the modem's text.
constexpr int ModemReplyLimit = 130;
// Seconds the dial task waits for a result before it gives the line to link
// establishment.
constexpr int DialCountdownSeconds = 60;

// True when the text can go to the modem: no control characters (CR, LF, ESC
// and the rest) and nothing outside the single-byte character set.
bool IsSendableModemText(const QString& text);

// Appends a chunk of modem output: when the two together reach the limit, only
// the last ModemReplyLimit characters of the chunk remain.
void GatherModemReply(QByteArray& buffer, const QByteArray& chunk);

// What the modem's gathered text says after dialling.
enum class ModemResult {
    None,        // nothing recognised (yet)
    Connect,     // CR LF "CONNECT..." or a two-digit numeric connect code
    Failed,      // a failure: see the text
};
// Answer to the initialisation string (phase 0).
bool ModemAnsweredOk(const QByteArray& gathered);
// Result after dialling (phase 1); failure gets the text shown after "Failed: ".
ModemResult DialResult(const QByteArray& gathered, QString* failure = nullptr);

struct ModemTaskHooks {
    // Seconds since midnight, rounded to a whole second (the system clock by default).
    std::function<std::int32_t()> secondsSinceMidnight;
    // The controls panel's site display back to its full width.
    std::function<void()> resetSiteDisplay;
    // A message for the user, shown once the engine's current event is over.
    std::function<void(const QString&)> showMessage;
    // A new remote session begins over the dialled line (the program's
    // session start by default).
    std::function<void()> startRemoteSession;
};

class ModemTasks {
public:
    ModemTasks(LinkEngine& engine, ModemTaskHooks hooks = {});

    // Registers tasks 5, 6 and 8 with the engine.
    void install();
    ModemTaskHooks& hooks() { return hooks_; }
    // The dial progress window while it is open; null otherwise.
    void setDialView(DialView* view) { view_ = view; }
    DialView* dialView() const { return view_; }

    void ModemDialTask(int flags);
    void ModemHangupTask(int flags);
    void ModemInitTask(int flags);
    void DialNumber();

    // The message when the hang-up got no "OK".
    static QString HangupUnconfirmedMessage() { return "The modem did not confirm the hang-up."; }

private:
    struct StepScratch {
        int count = 0;
        QByteArray answer;   // what the modem said after the command
        bool refused = false;
    };
    void stepTask(int flags, bool hangup, StepScratch& scratch);
    void failDial(const QString& text);
    void closeDialWindow();

    LinkEngine& engine_;
    ModemTaskHooks hooks_;
    DialView* view_ = nullptr;
    std::int32_t dialStart_ = 0;
    bool dialClosing_ = false;
    StepScratch hangupScratch_;
    StepScratch initScratch_;
};

} // namespace kv
