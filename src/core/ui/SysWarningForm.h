#pragma once
// "Kelvara II - System Warning": an information, a warning or a question,
// chosen by the first of the dialog state's three texts that is not empty.
// Continue and Cancel of a question post the pending code to the Remote Data
// window, whose handler unloads this window; closing a question with its close
// box or Esc answers it as Cancel, closing the others acts as OK.

#include "state/DialogState.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;

namespace kv {

struct ProgramState;
class MailboxRegistry;
class ModalWindows;
class UiServices;

class SysWarningForm : public QDialog {
    Q_OBJECT
public:
    // Loading chooses the mode from the texts and counts EthernetWarningPending
    // down. mailboxes and ui may be null.
    SysWarningForm(ProgramState& state, MailboxRegistry* mailboxes, UiServices* ui, QWidget* owner);
    ~SysWarningForm() override;

    WarningMode mode() const { return mode_; }

    // Loads the window and shows it modally.
    // Registered under its name in modal (when given) while shown.
    static void ShowModal(ProgramState& state, MailboxRegistry* mailboxes, UiServices* ui, QWidget* owner,
                          ModalWindows* modal = nullptr);
    // The window that is loaded, if any.
    static SysWarningForm* current();
    // Unloads the loaded window (the Remote Data window's mailbox handler does
    // this after Continue or Cancel).
    static void Unload();

    QLabel* lblInfo_1 = nullptr;
    QLabel* lblInfo_2 = nullptr;
    QLabel* lblInfo_3 = nullptr;
    QLabel* imgWarn = nullptr;
    QLabel* imgVRT3icon = nullptr;
    QPushButton* butOK = nullptr;
    QPushButton* butCont = nullptr;
    QPushButton* butCancel = nullptr;

    // Unloading ends the modal show; the window is then no longer current.
    void done(int result) override;
    // The close box and Esc.
    void reject() override;

private:
    void onOK();
    void onAnswer(int answer);

    ProgramState& state_;
    MailboxRegistry* mailboxes_;
    UiServices* ui_;
    WarningMode mode_ = WarningMode::None;
    static QPointer<SysWarningForm> current_;
};

} // namespace kv
