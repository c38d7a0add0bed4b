#pragma once
// Terminal mode: the user talks to the unit directly. The link engine's normal
// work stops and the line belongs to task 2 (enter the terminal: drop what the
// unit still sends until the line has been quiet for three ticks) and task 3
// (show what the unit sends). Leaving hands the line back to link
// establishment. The window (TermScrn) draws; everything it decides is here.

#include <QByteArray>
#include <QString>

namespace kv {

class LinkEngine;
struct ProgramState;

// Above this many characters the text box is cut before new text is added.
constexpr int TerminalTextLimit = 4095;
// The characters dropped from the start of the text box by that cut.
constexpr int TerminalTextCut = 2047;
// However large single chunks are, the text box never holds more than this.
constexpr int TerminalTextHardLimit = 8192;

// Received bytes as terminal text: Windows-1252 characters; LF ends a line and
// CR is dropped (the unit ends lines with CR LF); backspace and tab are kept;
// every other control character shows as "?".
QString TerminalTextOf(const QByteArray& received);

// The text box after showing new text: the shown text cut when it holds more
// than TerminalTextLimit characters, then each backspace of the new text worked
// out from the left (it takes the character before it in the new text, or else
// the last character shown), then the rest added at the end. Tasks hand
// received bytes to the window through LinkEngine::ShowInTerminal.
QString AppendTerminalText(const QString& shown, const QString& received);

// Raw keys reach the unit's command line with no check of their own: the
// terminal is closed while access is read-only and before a remote session's
// remote login.
bool TerminalAllowed(const ProgramState& state);
extern const QString TerminalRefusedText;
extern const QString TerminalEndedForLoginText;

class TerminalSession {
public:
    explicit TerminalSession(LinkEngine& engine);

    // Installs the handlers of tasks 2 and 3.
    void install();

    // The window's events. EnterTerminalMode returns false (and does nothing)
    // when terminal mode is not allowed.
    bool EnterTerminalMode();
    void Activated();
    void Deactivated();
    void Unloaded();
    // One typed character, sent as it is while terminal mode holds an open
    // line. Returns whether it went out.
    bool SendKey(char key);

    // The dial window closed: the line goes back to the terminal while terminal
    // mode is on and allowed; a call that now needs its remote login ends
    // terminal mode with a message and starts link establishment instead.
    static void HandLineBackAfterDial(LinkEngine& engine);

private:
    void EnterTerminalTask(int flags);
    void TerminalTask(int flags);

    LinkEngine& engine_;
};

} // namespace kv
