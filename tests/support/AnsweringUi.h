#pragma once
// The warning dialog as the user answers it, for end-to-end tests of the
// Remote Data window: alerts and questions are noted, a question is answered
// with the next of `answers` (1 Continue, 0 Cancel), then with `answer`, and
// its code is posted to "RemoteDirForm" as the dialog would. The test sets
// `state` and `mailboxes` to the program's.

#include "state/DialogState.h"
#include "state/ProgramState.h"
#include "core/Mailbox.h"
#include "support/Fakes.h"

#include <QApplication>
#include <QList>
#include <QStringList>
#include <QWidget>

namespace kvtest {

struct AnsweringUi : RecordingUi {
    kv::ProgramState* state = nullptr;
    kv::MailboxRegistry* mailboxes = nullptr;
    QStringList alerts;
    QStringList questions;
    int oldFirmwareWarnings = 0;
    // Answers to the next questions; `answer` once they are used up.
    QList<int> answers;
    int answer = 1;

    void ShowSystemWarning() override
    {
        kv::DialogState& d = state->dialogs;
        switch (kv::ChooseWarningMode(d)) {
        case kv::WarningMode::Question:
            questions << d.WarningQuestionText;
            d.WarningClosed = true;
            d.WarningAnswer = answers.isEmpty() ? answer : answers.takeFirst();
            mailboxes->post("RemoteDirForm", QString::number(d.WarningPendingCode));
            break;
        case kv::WarningMode::Warning:
            alerts << d.WarningAlertText;
            d.WarningClosed = true;
            break;
        default:
            break;
        }
    }
    void ShowOldFirmwareWarning(bool) override { ++oldFirmwareWarnings; }
};

// The shown top-level window of type T, if any.
template <typename T>
T* shownWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible())
            return t;
    return nullptr;
}

} // namespace kvtest
