#pragma once
// Message boxes, the wait box, the warning dialogs and the mouse pointer for
// the program's windows.

#include "core/UiServices.h"

#include <memory>

class QWidget;

namespace kv {

struct ProgramState;
class MailboxRegistry;
class ModalWindows;

class QtUiServices : public UiServices {
public:
    explicit QtUiServices(QWidget* mainWindow = nullptr);
    ~QtUiServices() override;
    void setMainWindow(QWidget* w) { mainWindow_ = w; }
    // The program's state (message-box result, wait-box flag, warning texts).
    void setState(ProgramState* state) { state_ = state; }
    // Where the warning dialog's Continue and Cancel are posted.
    void setMailboxes(MailboxRegistry* mailboxes) { mailboxes_ = mailboxes; }
    // Where every box and dialog shown here registers while it is shown, so
    // the link-loss clean-up reaches it.
    void setModalWindows(ModalWindows* modal) { modal_ = modal; }
    // The registered name of the platform's boxes.
    static inline const QString PlatformBoxName = QStringLiteral("MsgBox");

    int ShowMessageBox(double widthTwips, double heightTwips, int lines, const QString& caption1,
                       const QString& caption2, const QString& caption3, const QString& text) override;
    void ShowPlatformMessage(MessageIcon icon, const QString& title, const QString& text) override;
    void SetPointer(Pointer pointer) override;
    void CloseMessageBox() override;
    void ShowWaitBox(const QString& text, const std::function<void()>& startTask) override;
    void CloseWaitBox() override;
    void ShowSystemWarning() override;
    void ShowOldFirmwareWarning(bool modal) override;
    bool ShowTextFile(const QString& path) override;

private:
    ProgramState& state();

    QWidget* mainWindow_;
    ProgramState* state_ = nullptr;
    MailboxRegistry* mailboxes_ = nullptr;
    ModalWindows* modal_ = nullptr;
    std::unique_ptr<ProgramState> fallbackState_;
    bool overridden_ = false;
};

} // namespace kv
