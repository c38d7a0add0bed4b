#pragma once
// The password windows: NewPassword (enable or change the local password),
// UnitPassword (local login, or the local password setup), RemoteLoginForm
// (the remote login during link establishment) and RemotePass (the remote
// access password and the remote user's rights). Typed passwords are never
// logged or shown; every box is emptied when its window closes.

#include "link/LinkTask.h"
#include "link/TaskRequests.h"

#include <QDialog>
#include <QEventLoop>
#include <QTimer>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kv {

struct ProgramState;
class UiServices;
class LinkEngine;
class LinkLossView;

// What the password windows need of the program.
struct PasswordWindowServices {
    ProgramState& state;
    LinkEngine& engine;
    UiServices& ui;
    LinkLossView* view = nullptr;   // menus and the controls panel
    QWidget* mainWindow = nullptr;
    // Sends the local password with task 27 ("" removes it).
    std::function<RequestResult(const QByteArray& password)> writeLocalPassword{};
    // Sends the 52-digit record with task 30, then 35.
    std::function<RequestResult(const QByteArray& digits)> writeRemoteRecord{};
    // Runs a window modally while it is registered for the link-loss clean-up.
    std::function<int(const QString& name, QDialog& dialog)> runModal{};
};

// The two-box entry that NewPassword and RemotePass share: a password of at
// least five characters typed twice (case counts); the confirmation box and
// OK follow the entry rules, Enter moves on, and both boxes are emptied when
// the window closes.
class PasswordEntryWindow : public QDialog {
    Q_OBJECT
public:
    QLabel* lblInfo = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* txtPwrd = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* txtConfirmPwrd = nullptr;
    QPushButton* butOK = nullptr;
    QPushButton* butCancel = nullptr;

protected:
    // The controls: the information text, the two boxes from the row top
    // (twips) on, and the buttons; OK and the confirmation start disabled.
    PasswordEntryWindow(const PasswordWindowServices& services, const QString& info, double infoHeight,
                        const QString& passwordLabel, double rowTop, double buttonsTop);
    // The confirmed password when it may be used; after a message, nothing.
    std::optional<QByteArray> confirmedPassword();
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    PasswordWindowServices s_;

private:
    void entryChanged();
};

class NewPassword : public PasswordEntryWindow {
    Q_OBJECT
public:
    explicit NewPassword(PasswordWindowServices services);

    void okClicked();
    void cancelClicked();

protected:
    void reject() override { cancelClicked(); }
    void done(int result) override;
};

class UnitPassword : public QDialog {
    Q_OBJECT
public:
    explicit UnitPassword(PasswordWindowServices services);
    bool loginMode() const { return loginMode_; }

    QCheckBox* chkChangePass = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* txtPwrd = nullptr;
    QCheckBox* chkDisable = nullptr;
    QCheckBox* chkRemember = nullptr;
    QPushButton* butOK = nullptr;
    QPushButton* butCancel = nullptr;

    void okClicked();

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool passwordMatches() const;
    void loginFailed();
    void exclusive(QCheckBox* ticked);
    PasswordWindowServices s_;
    bool loginMode_ = false;
};

class RemoteLoginForm : public QDialog {
    Q_OBJECT
public:
    explicit RemoteLoginForm(PasswordWindowServices services);

    // Shows the window until it closes. It hides itself for a second after a
    // wrong password and comes back, so it runs its own loop.
    RemoteLoginOutcome run();
    // True when the last attempt failed: the program is to end.
    bool endProgram() const { return endProgram_; }

    QLabel* lblInfo = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* txtPwrd = nullptr;
    QPushButton* butOK = nullptr;
    QPushButton* butCancel = nullptr;
    // Brings the window back after a wrong password.
    QTimer RetryTimer;

    void okClicked();
    void cancelClicked();

protected:
    void reject() override { cancelClicked(); }
    void done(int result) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finish(RemoteLoginOutcome outcome);
    void showAgain();
    PasswordWindowServices s_;
    QEventLoop loop_;
    bool finished_ = false;
    bool endProgram_ = false;
    RemoteLoginOutcome outcome_ = RemoteLoginOutcome::Cancelled;
};

class RemotePass : public PasswordEntryWindow {
    Q_OBJECT
public:
    explicit RemotePass(PasswordWindowServices services);

    QCheckBox* chkAllowChange = nullptr;
    QCheckBox* chkAllowConfig = nullptr;

    void okClicked();
};

// Texts of the password windows.
extern const QString LocalLoginFailedText;
extern const QString PasswordReadOnlyText;
extern const QString NoScramblerKeyText;
extern const QString FirstUnitTimeoutText;
extern const QString RemoteLoginFirstText;
extern const QString PasswordNotSentText;

} // namespace kv
