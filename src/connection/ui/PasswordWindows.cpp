#include "connection/ui/PasswordWindows.h"

#include "connection/PasswordRules.h"
#include "connection/Scrambler.h"
#include "core/ProgramState.h"
#include "core/UiServices.h"
#include "core/ui/DialogSupport.h"
#include "link/LinkEngine.h"
#include "link/LinkLossView.h"
#include "link/UnitIdentification.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kv {

const QString LocalLoginFailedText = "Login failed, invalid Local Password.";
const QString PasswordReadOnlyText = "Not available: you have read-only access to this unit.";
const QString NoScramblerKeyText =
    "The remote password cannot be written: no scrambler key is set up on this PC.";
const QString FirstUnitTimeoutText =
    "The first unit of the chain did not answer. The remote access password was not changed.";

namespace {
const QString SetupCaption = "Local &Password Setup";
const QString LoginCaption = "Local &Password Login";
const QString EnableAutoLogin = "Enable Auto Login on this PC";
const QString DisableAutoLogin = "Disable Auto Login on this PC";

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption, double left, double top)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    b->setFont(dialogFont(8.25, false));
    setGeometryTwips(b, left, top, 1095, 375);
    return b;
}

// A password box: at most 24 characters, shown as "*", in a fixed font.
QLineEdit* makePasswordBox(QWidget* parent, const QString& name, double left, double top, double width)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaxLength(MaxPasswordLength);
    e->setEchoMode(QLineEdit::Password);
    e->setContextMenuPolicy(Qt::NoContextMenu);
    e->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setGeometryTwips(e, left, top, width, 315);
    return e;
}

QLabel* label(QWidget* parent, const QString& name, const QString& text, double left, double top, double width,
              double height = 255, bool wrap = false)
{
    QLabel* l = makeLabel(parent, name, text, dialogFont(8.25, false), Colours::Black, wrap);
    setGeometryTwips(l, left, top, width, height);
    return l;
}

QCheckBox* checkBox(QWidget* parent, const QString& name, const QString& text, double left, double top, double width)
{
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(name);
    c->setFont(dialogFont(8.25, false));
    setGeometryTwips(c, left, top, width, 255);
    return c;
}

bool isEnter(QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

void warn(UiServices& ui, const QString& text)
{
    ui.ShowPlatformMessage(MessageIcon::Exclamation, QString(), text);
}

QByteArray typed(const QLineEdit* box)
{
    return box->text().toLatin1();
}

void setClears(PasswordWindowServices& s, bool enabled)
{
    if (!s.view)
        return;
    s.view->setControlEnabled(PanelControl::ClrResults, enabled);
    s.view->setControlEnabled(PanelControl::ClrEvntMem, enabled);
}

void setUnitPasswordCaption(PasswordWindowServices& s, const QString& caption)
{
    if (s.view)
        s.view->setMenuCaption(UnitMenu::MSUnitPwrd, caption);
}

// A new password, checked before anything is sent.
bool acceptable(UiServices& ui, const QString& password)
{
    const QString why = PasswordRefusal(password);
    if (why.isEmpty())
        return true;
    warn(ui, why);
    return false;
}

// The shared entry rules of NewPassword and RemotePass.
void applyEntry(QLineEdit* pwd, QLabel* label2, QLineEdit* confirm, QPushButton* ok)
{
    const PasswordEntry e = PasswordEntryState(pwd->text(), confirm->text());
    if (e.clearConfirm)
        confirm->clear();
    label2->setEnabled(e.confirmEnabled);
    confirm->setEnabled(e.confirmEnabled);
    ok->setEnabled(e.okEnabled);
}

// Enter in either box of NewPassword or RemotePass; the key is always swallowed.
bool entryEnter(QObject* watched, QLineEdit* pwd, QLabel* label2, QLineEdit* confirm, QPushButton* ok)
{
    if (watched == pwd) {
        if (PasswordLongEnough(pwd->text())) {
            label2->setEnabled(true);
            confirm->setEnabled(true);
            confirm->setFocus();
        }
        return true;
    }
    if (watched == confirm) {
        if (pwd->text() == confirm->text())
            ok->setFocus();
        return true;
    }
    return false;
}
} // namespace

// ---------------------------------------------------------------- NewPassword

NewPassword::NewPassword(PasswordWindowServices services)
    : QDialog(services.mainWindow, fixedDialogFlags(true)), s_(std::move(services))
{
    setObjectName("NewPassword");
    const bool changing = s_.state.access.ChangingLocalPassword;
    setWindowTitle(changing ? "Change Local Password" : "Enable Local Password Protection");
    setFixedSizeTwips(this, 5415, 3105);
    lblInfo = label(this, "lblInfo",
                    "Local Password protects against an unauthorized configuration change when connected to the "
                    "device via the local serial port connection.   Local Password is case sensitive and must be "
                    "at least 5 chars long.",
                    120, 120, 5055, 1095, true);
    Label1 = label(this, "Label1", changing ? "New Password:" : "Local Password:", 240, 1380, 1455);
    txtPwrd = makePasswordBox(this, "txtPwrd", 1800, 1350, 3000);
    Label2 = label(this, "Label2", "Confirm:", 240, 1860, 1455);
    txtConfirmPwrd = makePasswordBox(this, "txtConfirmPwrd", 1800, 1830, 3000);
    butOK = makeButton(this, "butOK", "OK", 1440, 2460);
    butCancel = makeButton(this, "butCancel", "Cancel", 2880, 2460);
    Label2->setEnabled(false);
    txtConfirmPwrd->setEnabled(false);
    butOK->setEnabled(false);
    connect(txtPwrd, &QLineEdit::textChanged, this, &NewPassword::entryChanged);
    connect(txtConfirmPwrd, &QLineEdit::textChanged, this, &NewPassword::entryChanged);
    txtPwrd->installEventFilter(this);
    txtConfirmPwrd->installEventFilter(this);
    connect(butOK, &QPushButton::clicked, this, &NewPassword::okClicked);
    connect(butCancel, &QPushButton::clicked, this, &NewPassword::cancelClicked);
    PlaceDialog(this, s_.mainWindow);
}

void NewPassword::entryChanged()
{
    applyEntry(txtPwrd, Label2, txtConfirmPwrd, butOK);
}

bool NewPassword::eventFilter(QObject* watched, QEvent* event)
{
    if (isEnter(event) && entryEnter(watched, txtPwrd, Label2, txtConfirmPwrd, butOK))
        return true;
    return QDialog::eventFilter(watched, event);
}

void NewPassword::okClicked()
{
    const QString text = txtPwrd->text();
    if (!PasswordEntryState(text, txtConfirmPwrd->text()).okEnabled || !acceptable(s_.ui, text))
        return;
    const QByteArray password = text.toLatin1();
    const RequestResult sent = s_.writeLocalPassword ? s_.writeLocalPassword(password)
                                                     : RequestResult{Refusal::BadList, PasswordReadOnlyText};
    if (!sent) {
        if (!sent.message.isEmpty())
            warn(s_.ui, sent.message);
        return;
    }
    ProgramState& st = s_.state;
    st.logon.LocalPassword = password;
    setUnitPasswordCaption(s_, LoginCaption);
    st.logon.AutoLoginPassword.clear();
    st.access.ReadOnlyAccess = true;
    setClears(s_, false);
    done(QDialog::Accepted);
}

void NewPassword::cancelClicked()
{
    setUnitPasswordCaption(s_, SetupCaption);
    done(QDialog::Rejected);
}

void NewPassword::done(int result)
{
    s_.state.access.ChangingLocalPassword = false;
    txtPwrd->clear();
    txtConfirmPwrd->clear();
    QDialog::done(result);
}

// ---------------------------------------------------------------- UnitPassword

UnitPassword::UnitPassword(PasswordWindowServices services)
    : QDialog(services.mainWindow, fixedDialogFlags(true)), s_(std::move(services))
{
    setObjectName("UnitPassword");
    setFixedSizeTwips(this, 4575, 2580);
    chkChangePass = checkBox(this, "chkChangePass", "Change Password", 360, 240, 3855);
    Label1 = label(this, "Label1", "Local Password:", 240, 270, 1455);
    txtPwrd = makePasswordBox(this, "txtPwrd", 1740, 240, 2580);
    chkDisable = checkBox(this, "chkDisable", "Disable Local Password Protection", 360, 720, 3855);
    chkRemember = checkBox(this, "chkRemember", EnableAutoLogin, 360, 1200, 3855);
    chkRemember->setEnabled(false);
    butOK = makeButton(this, "butOK", "OK", 1080, 1920);
    butCancel = makeButton(this, "butCancel", "Cancel", 2400, 1920);
    connect(butOK, &QPushButton::clicked, this, &UnitPassword::okClicked);
    connect(butCancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    txtPwrd->installEventFilter(this);
    PlaceDialog(this, s_.mainWindow);

    const ProgramState& st = s_.state;
    loginMode_ = st.access.ReadOnlyAccess;
    chkChangePass->setChecked(false);
    if (loginMode_) {
        setWindowTitle("Local Login");
        Label1->setVisible(true);
        txtPwrd->setVisible(true);
        txtPwrd->setEnabled(true);
        for (QCheckBox* c : {chkChangePass, chkDisable, chkRemember}) {
            c->setEnabled(false);
            c->setVisible(false);
        }
        butOK->setEnabled(false);
        connect(txtPwrd, &QLineEdit::textChanged, this, [this] { butOK->setEnabled(!txtPwrd->text().isEmpty()); });
    } else {
        setWindowTitle("Local Password Setup");
        // The box holds the unit's password, so OK always passes the check.
        txtPwrd->setText(QString::fromLatin1(st.logon.LocalPassword));
        txtPwrd->setVisible(false);
        txtPwrd->setEnabled(false);
        Label1->setVisible(false);
        for (QCheckBox* c : {chkChangePass, chkDisable, chkRemember}) {
            c->setEnabled(true);
            c->setVisible(true);
        }
        if (st.logon.LocalPassword == st.logon.AutoLoginPassword)
            chkRemember->setText(DisableAutoLogin);
        for (QCheckBox* c : {chkChangePass, chkDisable, chkRemember})
            connect(c, &QCheckBox::toggled, this, [this, c](bool on) {
                if (on)
                    exclusive(c);
            });
    }
}

void UnitPassword::exclusive(QCheckBox* ticked)
{
    for (QCheckBox* c : {chkChangePass, chkDisable, chkRemember})
        if (c != ticked)
            c->setChecked(false);
}

bool UnitPassword::passwordMatches() const
{
    return !txtPwrd->text().isEmpty() && typed(txtPwrd) == s_.state.logon.LocalPassword;
}

void UnitPassword::loginFailed()
{
    s_.ui.ShowPlatformMessage(MessageIcon::Exclamation, QString(), LocalLoginFailedText);
    txtPwrd->setFocus();
}

bool UnitPassword::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtPwrd && isEnter(event)) {
        if (passwordMatches())
            butOK->setFocus();
        else
            loginFailed();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void UnitPassword::okClicked()
{
    ProgramState& st = s_.state;
    if (!passwordMatches()) {
        loginFailed();
        return;
    }
    if (!loginMode_ && chkDisable->isChecked()) {
        // Sent first: a refused write changes nothing here.
        const RequestResult sent = s_.writeLocalPassword ? s_.writeLocalPassword(QByteArray())
                                                         : RequestResult{Refusal::BadList, PasswordReadOnlyText};
        if (!sent) {
            if (!sent.message.isEmpty())
                warn(s_.ui, sent.message);
            return;
        }
    }
    st.access.LocalLoginDone = true;
    setUnitPasswordCaption(s_, SetupCaption);
    if (s_.view)
        s_.view->setMenuEnabled(UnitMenu::MDownload, st.poll.UsbDrivePresent);
    if (!loginMode_ && chkChangePass->isChecked()) {
        st.access.ChangingLocalPassword = true;
        hide();
        NewPassword change(s_);
        if (s_.runModal)
            s_.runModal("NewPassword", change);
        else
            change.exec();
        done(QDialog::Accepted);
        return;
    }
    if (!loginMode_ && chkDisable->isChecked()) {
        st.logon.LocalPassword.clear();
        st.logon.AutoLoginPassword.clear();
    }
    if (!loginMode_ && chkRemember->isChecked())
        st.logon.AutoLoginPassword = chkRemember->text() == EnableAutoLogin ? st.logon.LocalPassword : QByteArray();
    st.access.ReadOnlyAccess = false;
    setClears(s_, true);
    done(QDialog::Accepted);
}

void UnitPassword::done(int result)
{
    txtPwrd->clear();
    QDialog::done(result);
}

// ---------------------------------------------------------------- RemoteLoginForm

RemoteLoginForm::RemoteLoginForm(PasswordWindowServices services)
    : QDialog(services.mainWindow, fixedDialogFlags(true)), s_(std::move(services))
{
    setObjectName("RemoteLoginForm");
    setWindowTitle("Kelvara II - Remote Login");
    setModal(true);
    setFixedSizeTwips(this, 4695, 2025);
    lblInfo = label(this, "lblInfo", "Remote Password is case sensitive", 240, 120, 4215);
    Label1 = label(this, "Label1", "Remote Password:", 240, 630, 1455);
    txtPwrd = makePasswordBox(this, "txtPwrd", 1740, 600, 2700);
    butOK = makeButton(this, "butOK", "OK", 1080, 1200);
    butCancel = makeButton(this, "butCancel", "Cancel", 2400, 1200);
    connect(butOK, &QPushButton::clicked, this, &RemoteLoginForm::okClicked);
    connect(butCancel, &QPushButton::clicked, this, &RemoteLoginForm::cancelClicked);
    txtPwrd->installEventFilter(this);
    RetryTimer.setObjectName("RetryTimer");
    RetryTimer.setSingleShot(true);
    RetryTimer.setInterval(1000);
    connect(&RetryTimer, &QTimer::timeout, this, &RemoteLoginForm::showAgain);
    if (s_.mainWindow)
        move(s_.mainWindow->geometry().center() - rect().center());
}

RemoteLoginOutcome RemoteLoginForm::run()
{
    AccessState& a = s_.state.access;
    if (a.RemoteLoginAttempts < 1) {
        endProgram_ = true;
        return RemoteLoginOutcome::Cancelled;
    }
    a.RemoteLoginShown = true;
    a.RemoteLoginActive = true;
    show();
    txtPwrd->setFocus();
    if (!finished_)
        loop_.exec();
    return outcome_;
}

bool RemoteLoginForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtPwrd && isEnter(event)) {
        if (!txtPwrd->text().isEmpty()) {
            butOK->setFocus();
            okClicked();
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void RemoteLoginForm::okClicked()
{
    if (finished_ || RetryTimer.isActive())
        return;
    switch (SubmitRemotePassword(s_.state.access, typed(txtPwrd))) {
    case RemoteLoginStep::Ignored:
        txtPwrd->setFocus();
        return;
    case RemoteLoginStep::TryAgain:
        // Away for a second while the link goes on; back empty.
        hide();
        txtPwrd->clear();
        RetryTimer.start();
        return;
    case RemoteLoginStep::EndProgram:
        endProgram_ = true;
        finish(RemoteLoginOutcome::Cancelled);
        return;
    case RemoteLoginStep::Accepted: {
        const AccessState& a = s_.state.access;
        s_.engine.QueueTask(Task::Link);
        if (LinkLossView* v = s_.view) {
            v->setMenuEnabled(UnitMenu::MSUnitPwrd, false);
            v->setMenuEnabled(UnitMenu::MRemotePass, a.RemoteMayChangePassword);
            v->setMenuEnabled(UnitMenu::MDownload, !a.ReadOnlyAccess);
        }
        setClears(s_, !a.ReadOnlyAccess);
        finish(RemoteLoginOutcome::Accepted);
        return;
    }
    }
}

void RemoteLoginForm::showAgain()
{
    if (finished_)
        return;
    txtPwrd->clear();
    show();
    activateWindow();
    txtPwrd->setFocus();
}

void RemoteLoginForm::cancelClicked()
{
    if (finished_)
        return;
    CancelRemoteLogin(s_.state.access);
    finish(RemoteLoginOutcome::Cancelled);
}

void RemoteLoginForm::closeEvent(QCloseEvent* event)
{
    // The close box acts as Cancel.
    event->ignore();
    cancelClicked();
}

void RemoteLoginForm::done(int result)
{
    // Closed by the program (link loss, new settings): as Cancel.
    if (!finished_) {
        CancelRemoteLogin(s_.state.access);
        finish(RemoteLoginOutcome::Cancelled);
    }
    QDialog::done(result);
}

void RemoteLoginForm::finish(RemoteLoginOutcome outcome)
{
    if (finished_)
        return;
    finished_ = true;
    outcome_ = outcome;
    RetryTimer.stop();
    txtPwrd->clear();
    RemoteLoginClosed(s_.state.access);
    hide();
    loop_.quit();
}

// ---------------------------------------------------------------- RemotePass

RemotePass::RemotePass(PasswordWindowServices services)
    : QDialog(services.mainWindow, fixedDialogFlags(true)), s_(std::move(services))
{
    setObjectName("RemotePass");
    setWindowTitle("Remote Access Password");
    const bool remote = IsRemoteSession(s_.state);
    setFixedSizeTwips(this, 5415, remote ? 3160 : 4200);
    lblInfo = label(this, "lblInfo",
                    "Remote Password protects from unauthorized information access when connected to the device via "
                    "ethernet, wireless or modem connection. Remote Password is case sensitive and must be at least "
                    "5 chars long.",
                    120, 120, 5055, 975, true);
    Label1 = label(this, "Label1", "Remote Password:", 240, 1200, 1455);
    txtPwrd = makePasswordBox(this, "txtPwrd", 1800, 1170, 3000);
    Label2 = label(this, "Label2", "Confirm:", 240, 1680, 1455);
    txtConfirmPwrd = makePasswordBox(this, "txtConfirmPwrd", 1800, 1650, 3000);
    chkAllowChange = checkBox(this, "chkAllowChange", "Remote user allowed to change his password", 240, 2160, 4935);
    chkAllowConfig = checkBox(this, "chkAllowConfig",
                              "Remote user is permitted to download recorded data, clear events and change "
                              "configuration",
                              240, 2520, 4935);
    chkAllowConfig->setMinimumHeight(0);
    setGeometryTwips(chkAllowConfig, 240, 2520, 4935, 495);
    const double buttonsTop = remote ? 2100 : 3240;
    butOK = makeButton(this, "butOK", "OK", 1440, buttonsTop);
    butCancel = makeButton(this, "butCancel", "Cancel", 2880, buttonsTop);
    Label2->setEnabled(false);
    txtConfirmPwrd->setEnabled(false);
    butOK->setEnabled(false);
    // On a remote link the boxes are hidden but keep the rights of the login.
    chkAllowChange->setVisible(!remote);
    chkAllowConfig->setVisible(!remote);
    chkAllowChange->setChecked(s_.state.access.RemoteMayChangePassword);
    chkAllowConfig->setChecked(s_.state.access.RemoteMayAccessData);
    connect(txtPwrd, &QLineEdit::textChanged, this, &RemotePass::entryChanged);
    connect(txtConfirmPwrd, &QLineEdit::textChanged, this, &RemotePass::entryChanged);
    txtPwrd->installEventFilter(this);
    txtConfirmPwrd->installEventFilter(this);
    connect(butOK, &QPushButton::clicked, this, &RemotePass::okClicked);
    connect(butCancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    PlaceDialog(this, s_.mainWindow);
}

void RemotePass::entryChanged()
{
    applyEntry(txtPwrd, Label2, txtConfirmPwrd, butOK);
}

bool RemotePass::eventFilter(QObject* watched, QEvent* event)
{
    if (isEnter(event) && entryEnter(watched, txtPwrd, Label2, txtConfirmPwrd, butOK))
        return true;
    return QDialog::eventFilter(watched, event);
}

void RemotePass::okClicked()
{
    const QString text = txtPwrd->text();
    if (!PasswordEntryState(text, txtConfirmPwrd->text()).okEnabled || !acceptable(s_.ui, text))
        return;
    ProgramState& st = s_.state;
    if (!st.scrambler.ready) {
        warn(s_.ui, NoScramblerKeyText);
        return;
    }
    const QByteArray record =
        BuildRemotePasswordRecord(chkAllowChange->isChecked(), chkAllowConfig->isChecked(), text.toLatin1());
    const QByteArray digits = ScrambleRecord(record, st.scrambler);
    if (digits.size() != ScrambledRecordLength) {
        warn(s_.ui, NoScramblerKeyText);
        return;
    }
    const RequestResult sent = s_.writeRemoteRecord ? s_.writeRemoteRecord(digits)
                                                    : RequestResult{Refusal::BadList, PasswordReadOnlyText};
    if (!sent) {
        if (!sent.message.isEmpty())
            warn(s_.ui, sent.message);
        return;
    }
    // Forgotten until the records are read again at the next remote login.
    st.access.RemotePassword1.clear();
    st.access.RemotePassword2.clear();
    done(QDialog::Accepted);
}

void RemotePass::done(int result)
{
    txtPwrd->clear();
    txtConfirmPwrd->clear();
    QDialog::done(result);
}

} // namespace kv
