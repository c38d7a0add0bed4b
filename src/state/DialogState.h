#pragma once
// The program-wide variables of the message box and the warning dialogs.

#include <QString>

namespace kv {

struct DialogState {
    // Number of the message-box button last pressed (1, 2 or 3); written only by
    // the buttons, never reset. ShowMessageBox returns the button of its own box.
    int MessageBoxResult = 0;

    // The message of the system warning dialog: the caller sets one of the three
    // and empties the other two. The first that is not empty chooses the mode.
    QString WarningInfoText;
    QString WarningAlertText;
    QString WarningQuestionText;
    // The code that Continue and Cancel post to the Remote Data window.
    int WarningPendingCode = 0;
    int WarningAnswer = 0;          // 1 after Continue, 0 after Cancel or OK
    bool WarningClosed = false;     // set by every button of the warning dialog
    // Counted down each time the warning dialog loads while above 0.
    int EthernetWarningPending = 0;

    // "Version " + major + "." + minor, built at start-up.
    QString VersionText;
};

enum class WarningMode { None, Information, Warning, Question };

// The mode in which the warning dialog opens: the first of its texts that is
// not empty, in the order information, warning, question.
inline WarningMode ChooseWarningMode(const DialogState& d)
{
    if (!d.WarningInfoText.isEmpty())
        return WarningMode::Information;
    if (!d.WarningAlertText.isEmpty())
        return WarningMode::Warning;
    if (!d.WarningQuestionText.isEmpty())
        return WarningMode::Question;
    return WarningMode::None;
}

} // namespace kv
