/*
 * Builds the four password windows and enforces their rules on what is sent and when.
 * PasswordEntryWindow holds the shared two-box entry: entryChanged asks PasswordEntryState which
 * controls to enable, and confirmedPassword checks the pair and PasswordRefusal. Only after that
 * do NewPassword and RemotePass send anything, through the services' write callbacks via
 * requestSent. UnitPassword compares the typed text with the unit's stored local password. In
 * setup mode it may open NewPassword, switch protection off or set the auto-login password.
 * RemoteLoginForm runs its own event loop, hides for a second after a wrong password, and ends
 * once through finish, which quits the loop that run() waits in. Typed passwords live in byte
 * arrays only briefly and are wiped with WipeSecret after use.
 */
#include "connection/ui/PasswordWindows.h"
#include "core/WindowNames.h"

#include "connection/PasswordRules.h"
#include "connection/Scrambler.h"
#include "connection/ui/ConnectionWidgets.h"
#include "state/ProgramState.h"
#include "core/SecretStore.h"
#include "core/UiServices.h"
#include "core/ui/DialogSupport.h"
#include "core/ui/FixedPitchFont.h"
#include "link/LinkEngine.h"
#include "link/LinkLossView.h"
#include "link/UnitIdentification.h"

#include <algorithm>

#include <QCheckBox>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QFontMetrics>
#include <QStyle>
#include <QPushButton>

namespace kv {

// Message texts shared with other code through the header's extern declarations;
// PasswordReadOnlyText and PasswordNotSentText are also the fallbacks in requestSent.
const QString LocalLoginFailedText = "Login failed, invalid Local Password.";
const QString PasswordReadOnlyText = "Not available: you have read-only access to this unit.";
const QString NoScramblerKeyText =
    "The remote password cannot be written: no scrambler key is set up on this PC.";
const QString FirstUnitTimeoutText =
    "The first unit of the chain did not answer. The remote access password was not changed.";
const QString RemoteLoginFirstText = "Not available: log in with the remote password first.";
const QString PasswordNotSentText = "The unit is busy: the password was not sent. Try again in a moment.";

namespace {
// SetupCaption goes back onto the unit password menu item after a setup, a login or a cancelled
// change; the two auto-login texts also act as state, since okClicked compares chkRemember's text
// with EnableAutoLogin to decide whether to store or clear the remembered password.
const QString SetupCaption = "Local &Password Setup";
const QString LoginCaption = "Local &Password Login";
const QString EnableAutoLogin = "Enable Auto Login on this PC";
const QString DisableAutoLogin = "Disable Auto Login on this PC";

// Every button in these windows comes from here, so they share the last argument and differ only
// in name, caption and position.
QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption, double left, double top)
{
    return makeConnectionButton(parent, name, caption, left, top, 1095);
}

// A password box: at most 24 characters, shown as "*", in a fixed font.
QLineEdit* makePasswordBox(QWidget* parent, const QString& name, double left, double top, double width)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    // MaxPasswordLength limits typing in new passwords; UnitPassword widens this limit afterwards
    // for a stored password that is longer.
    e->setMaxLength(MaxPasswordLength);
    e->setEchoMode(QLineEdit::Password);
    e->setContextMenuPolicy(Qt::NoContextMenu);
    // The point size is taken from the system fixed-pitch font, and the face list given to
    // FixedPitchFont starts with Fixedsys.
    e->setFont(FixedPitchFont({"Fixedsys"}, QFontDatabase::systemFont(QFontDatabase::FixedFont).pointSizeF()));
    setGeometryTwips(e, left, top, width, 315);
    return e;
}

QCheckBox* checkBox(QWidget* parent, const QString& name, const QString& text, double left, double top, double width)
{
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(name);
    c->setFont(dialogFont(8.25, false));
    // The height is set in twips first and only grows below, to the size hint.
    setGeometryTwips(c, left, top, width, 255);
    // Tall enough for its box and text at the font (a check box does not shrink them).
    c->resize(c->width(), std::max(c->height(), c->sizeHint().height()));
    return c;
}

// Breaks a check box's text into lines at blanks so each fits beside the box.
void wrapToWidth(QCheckBox* c)
{
    const QFontMetrics fm(c->font());
    // room is the width left for text: the box width less the indicator, the gap after it and a
    // further 4 pixels.
    const int room = c->width() - c->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, c)
        - c->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, c) - 4;
    QStringList lines;
    QString line;
    // Words are packed greedily: a word joins the current line unless the longer line would pass
    // room, and the first word of a line always goes in even when it alone is wider. Example: with
    // words a, b, c where "a b" fits but "a b c" does not, the text becomes "a b" then "c".
    for (const QString& word : c->text().split(' ')) {
        const QString longer = line.isEmpty() ? word : line + ' ' + word;
        if (!line.isEmpty() && fm.horizontalAdvance(longer) > room) {
            lines << line;
            line = word;
        } else {
            line = longer;
        }
    }
    // The last line is added after the loop; an empty text yields one empty line.
    lines << line;
    c->setText(lines.join('\n'));
}

// A refused request says why and leaves the window open with what was typed.
bool requestSent(UiServices& ui, const std::function<RequestResult(const QByteArray&)>& write,
                 const QByteArray& value)
{
    // A window given no write callback cannot send, so it answers as a read-only refusal with that
    // text.
    const RequestResult sent = write ? write(value) : RequestResult{Refusal::BadList, PasswordReadOnlyText};
    // A refusal without its own message shows the busy text instead.
    if (!sent)
        ShowConnectionWarning(ui, sent.message.isEmpty() ? PasswordNotSentText : sent.message);
    return sent.ok();
}

QByteArray typed(const QLineEdit* box)
{
    // toLatin1 turns characters outside Latin-1 into '?', so the bytes sent or compared are those
    // of this conversion.
    return box->text().toLatin1();
}

void setClears(PasswordWindowServices& s, bool enabled)
{
    // view is optional; without it there are no panel controls to switch.
    if (!s.view)
        return;
    // Both clear buttons follow one rule, so callers pass write access as enabled.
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
    // An empty reason from PasswordRefusal means the password passes; otherwise the reason is the
    // warning shown.
    const QString why = PasswordRefusal(password);
    if (why.isEmpty())
        return true;
    ShowConnectionWarning(ui, why);
    return false;
}

} // namespace

// ---------------------------------------------------------------- the two-box entry

PasswordEntryWindow::PasswordEntryWindow(const PasswordWindowServices& services, const QString& info,
                                         double infoHeight, const QString& passwordLabel, double rowTop,
                                         double buttonsTop)
    : QDialog(services.mainWindow, fixedDialogFlags(true)), s_(services)
{
    // lblInfo wraps over infoHeight twips; the two rows below start at rowTop, the confirm row 480
    // twips lower, each box 30 twips above its label.
    lblInfo = makeConnectionLabel(this, "lblInfo", info, 120, 120, 5055, infoHeight, true);
    // Wide enough for "Remote Password:" at the dialog font.
    Label1 = makeConnectionLabel(this, "Label1", passwordLabel, 120, rowTop, 1620);
    txtPwrd = makePasswordBox(this, "txtPwrd", 1800, rowTop - 30, 3000);
    Label2 = makeConnectionLabel(this, "Label2", "Confirm:", 120, rowTop + 480, 1620);
    txtConfirmPwrd = makePasswordBox(this, "txtConfirmPwrd", 1800, rowTop + 450, 3000);
    butOK = makeButton(this, "butOK", "OK", 1440, buttonsTop);
    butCancel = makeButton(this, "butCancel", "Cancel", 2880, buttonsTop);
    // The confirm box and OK start disabled; entryChanged enables them from what is typed.
    Label2->setEnabled(false);
    txtConfirmPwrd->setEnabled(false);
    butOK->setEnabled(false);
    // Every edit in either box reruns the entry rules.
    connect(txtPwrd, &QLineEdit::textChanged, this, &PasswordEntryWindow::entryChanged);
    connect(txtConfirmPwrd, &QLineEdit::textChanged, this, &PasswordEntryWindow::entryChanged);
    txtPwrd->installEventFilter(this);
    txtConfirmPwrd->installEventFilter(this);
}

void PasswordEntryWindow::entryChanged()
{
    // PasswordEntryState decides everything here: whether the confirm text must go, whether it can
    // be typed and whether OK is usable.
    const PasswordEntry e = PasswordEntryState(txtPwrd->text(), txtConfirmPwrd->text());
    if (e.clearConfirm)
        txtConfirmPwrd->clear();
    Label2->setEnabled(e.confirmEnabled);
    txtConfirmPwrd->setEnabled(e.confirmEnabled);
    butOK->setEnabled(e.okEnabled);
}

// Enter in either box is always swallowed.
bool PasswordEntryWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the first box opens the confirm box and moves into it only once PasswordLongEnough
    // holds; otherwise nothing else happens.
    if (IsEnterKey(event) && watched == txtPwrd) {
        if (PasswordLongEnough(txtPwrd->text())) {
            Label2->setEnabled(true);
            txtConfirmPwrd->setEnabled(true);
            txtConfirmPwrd->setFocus();
        }
        return true;
    }
    // Enter in the confirm box moves the focus to OK only on an exact match; it never presses OK.
    if (IsEnterKey(event) && watched == txtConfirmPwrd) {
        if (txtPwrd->text() == txtConfirmPwrd->text())
            butOK->setFocus();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

std::optional<QByteArray> PasswordEntryWindow::confirmedPassword()
{
    const QString text = txtPwrd->text();
    // The entry rules are checked again at OK, then PasswordRefusal; acceptable shows the warning
    // when it refuses.
    if (!PasswordEntryState(text, txtConfirmPwrd->text()).okEnabled || !acceptable(s_.ui, text))
        return std::nullopt;
    return text.toLatin1();
}

void PasswordEntryWindow::done(int result)
{
    // Both boxes are emptied on every close, accepted or not, so no typed text stays in the
    // window.
    txtPwrd->clear();
    txtConfirmPwrd->clear();
    QDialog::done(result);
}

// ---------------------------------------------------------------- NewPassword

NewPassword::NewPassword(PasswordWindowServices services)
    : PasswordEntryWindow(services,
                          "Local Password protects against an unauthorized configuration change when connected to "
                          "the device via the local serial port connection.   Local Password is case sensitive and "
                          "must be at least 5 chars long.",
                          1095, services.state.access.ChangingLocalPassword ? "New Password:" : "Local Password:",
                          1380, 2460)
{
    setObjectName(WindowName::NewPassword);
    // ChangingLocalPassword, set by UnitPassword before opening this window for a change, picks
    // the title and the label.
    setWindowTitle(s_.state.access.ChangingLocalPassword ? "Change Local Password"
                                                         : "Enable Local Password Protection");
    setFixedSizeTwips(this, 5415, 3105);
    connect(butOK, &QPushButton::clicked, this, &NewPassword::okClicked);
    connect(butCancel, &QPushButton::clicked, this, &NewPassword::cancelClicked);
    PlaceDialog(this, s_.mainWindow);
}

void NewPassword::okClicked()
{
    // The unit's password, the remembered one and the access change once the
    // unit has taken the new one (task 27's reply); the unit may refuse it.
    const std::optional<QByteArray> password = confirmedPassword();
    // After a refusal requestSent has already warned, and the window stays open with the boxes
    // filled.
    if (!password || !requestSent(s_.ui, s_.writeLocalPassword, *password))
        return;
    done(QDialog::Accepted);
}

void NewPassword::cancelClicked()
{
    // Cancel puts the setup caption back on the menu item before closing.
    setUnitPasswordCaption(s_, SetupCaption);
    done(QDialog::Rejected);
}

void NewPassword::done(int result)
{
    // Reset on every close, so a later NewPassword not opened for a change shows the enable
    // wording.
    s_.state.access.ChangingLocalPassword = false;
    PasswordEntryWindow::done(result);
}

// ---------------------------------------------------------------- UnitPassword

UnitPassword::UnitPassword(PasswordWindowServices services)
    : QDialog(services.mainWindow, fixedDialogFlags(true)), s_(std::move(services))
{
    setObjectName(WindowName::UnitPassword);
    setFixedSizeTwips(this, 4575, 2580);
    chkChangePass = checkBox(this, "chkChangePass", "Change Password", 360, 240, 3855);
    Label1 = makeConnectionLabel(this, "Label1", "Local Password:", 240, 270, 1455);
    txtPwrd = makePasswordBox(this, "txtPwrd", 1740, 240, 2580);
    chkDisable = checkBox(this, "chkDisable", "Disable Local Password Protection", 360, 720, 3855);
    chkRemember = checkBox(this, "chkRemember", EnableAutoLogin, 360, 1200, 3855);
    // Starts disabled; setup mode enables it below with the other boxes.
    chkRemember->setEnabled(false);
    butOK = makeButton(this, "butOK", "OK", 1080, 1920);
    butCancel = makeButton(this, "butCancel", "Cancel", 2400, 1920);
    connect(butOK, &QPushButton::clicked, this, &UnitPassword::okClicked);
    connect(butCancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    txtPwrd->installEventFilter(this);
    PlaceDialog(this, s_.mainWindow);

    const ProgramState& st = s_.state;
    // With read-only access the window is a login prompt; a matching password lifts read-only
    // access in okClicked.
    loginMode_ = st.access.ReadOnlyAccess;
    // A password the unit holds is accepted whole, even one longer than this
    // program lets anyone set: the box never cuts it.
    txtPwrd->setMaxLength(int(std::clamp<qsizetype>(st.logon.LocalPassword.size(), MaxPasswordLength, 32767)));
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
        // In login mode OK is usable only while the box holds text.
        butOK->setEnabled(false);
        connect(txtPwrd, &QLineEdit::textChanged, this, [this] { butOK->setEnabled(!txtPwrd->text().isEmpty()); });
    } else {
        setWindowTitle("Local Password Setup");
        // The box holds the unit's password, so OK always passes the check.
        txtPwrd->setText(QString::fromLatin1(st.logon.LocalPassword));
        // Hidden as well, so in setup mode only the check boxes and buttons show.
        txtPwrd->setVisible(false);
        txtPwrd->setEnabled(false);
        Label1->setVisible(false);
        for (QCheckBox* c : {chkChangePass, chkDisable, chkRemember}) {
            c->setEnabled(true);
            c->setVisible(true);
        }
        // When the remembered password is the unit's own, the box offers to switch auto login off;
        // okClicked reads this text back to choose.
        if (st.logon.LocalPassword == st.logon.AutoLoginPassword)
            chkRemember->setText(DisableAutoLogin);
        // Ticking one box unticks the others, so at most one action is chosen; unticking does
        // nothing, so none may be ticked.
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
    // An empty box never matches, even against an empty stored password.
    if (txtPwrd->text().isEmpty())
        return false;
    QByteArray password = typed(txtPwrd);
    const bool matches = password == s_.state.logon.LocalPassword;
    // The typed copy is wiped right after the comparison.
    WipeSecret(password);
    return matches;
}

void UnitPassword::loginFailed()
{
    s_.ui.ShowPlatformMessage(MessageIcon::Exclamation, QString(), LocalLoginFailedText);
    txtPwrd->setFocus();
}

bool UnitPassword::eventFilter(QObject* watched, QEvent* event)
{
    // Enter checks the password at once: a match moves to OK, a mismatch shows the failure and
    // keeps the focus in the box.
    if (watched == txtPwrd && IsEnterKey(event)) {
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
    // Every path needs the stored password; in setup mode the hidden box already holds it, so this
    // check passes there.
    if (!passwordMatches()) {
        loginFailed();
        return;
    }
    // Switching the protection off: the unit's password and the remembered one
    // are cleared once the unit has taken the empty one (task 27's reply).
    if (!loginMode_ && chkDisable->isChecked() && !requestSent(s_.ui, s_.writeLocalPassword, QByteArray()))
        return;
    // From here on the local login counts as done, whatever else OK chooses below.
    st.access.LocalLoginDone = true;
    setUnitPasswordCaption(s_, SetupCaption);
    // Download follows whether a USB drive is present.
    if (s_.view)
        s_.view->setMenuEnabled(UnitMenu::MDownload, st.poll.UsbDrivePresent);
    // For a change this window hides, and the nested NewPassword runs modally, through runModal
    // when given; this window then closes as accepted whatever NewPassword returned, skipping the
    // remember and read-only steps below.
    if (!loginMode_ && chkChangePass->isChecked()) {
        st.access.ChangingLocalPassword = true;
        hide();
        NewPassword change(s_);
        if (s_.runModal)
            s_.runModal(WindowName::NewPassword, change);
        else
            change.exec();
        done(QDialog::Accepted);
        return;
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
    setObjectName(WindowName::RemoteLoginForm);
    setWindowTitle("Kelvara II - Remote Login");
    setModal(true);
    setFixedSizeTwips(this, 4695, 2025);
    lblInfo = makeConnectionLabel(this, "lblInfo", "Remote Password is case sensitive", 240, 120, 4215);
    Label1 = makeConnectionLabel(this, "Label1", "Remote Password:", 120, 630, 1590);
    txtPwrd = makePasswordBox(this, "txtPwrd", 1740, 600, 2700);
    butOK = makeButton(this, "butOK", "OK", 1080, 1200);
    butCancel = makeButton(this, "butCancel", "Cancel", 2400, 1200);
    connect(butOK, &QPushButton::clicked, this, &RemoteLoginForm::okClicked);
    connect(butCancel, &QPushButton::clicked, this, &RemoteLoginForm::cancelClicked);
    txtPwrd->installEventFilter(this);
    // Single-shot with a one-second interval: okClicked starts it after a wrong password, and
    // showAgain brings the window back.
    RetryTimer.setObjectName("RetryTimer");
    RetryTimer.setSingleShot(true);
    RetryTimer.setInterval(1000);
    connect(&RetryTimer, &QTimer::timeout, this, &RemoteLoginForm::showAgain);
    // Centred on the main window rather than placed by PlaceDialog.
    if (s_.mainWindow)
        move(s_.mainWindow->geometry().center() - rect().center());
}

RemoteLoginOutcome RemoteLoginForm::run()
{
    AccessState& a = s_.state.access;
    // With no attempts left the window is never shown: the outcome is Cancelled and endProgram()
    // reports true.
    if (a.RemoteLoginAttempts < 1) {
        endProgram_ = true;
        return RemoteLoginOutcome::Cancelled;
    }
    a.RemoteLoginShown = true;
    a.RemoteLoginActive = true;
    show();
    txtPwrd->setFocus();
    // The loop starts only if finish has not run yet, because a quit issued before exec would not
    // end a later exec.
    if (!finished_)
        loop_.exec();
    return outcome_;
}

bool RemoteLoginForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtPwrd && IsEnterKey(event)) {
        // Here Enter submits at once, unlike in the other windows; an empty box is ignored.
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
    // Nothing is submitted after the end or while the window is away for its retry second.
    if (finished_ || RetryTimer.isActive())
        return;
    QByteArray password = typed(txtPwrd);
    // SubmitRemotePassword decides the step from the access state; the typed bytes are wiped
    // straight after.
    const RemoteLoginStep step = SubmitRemotePassword(s_.state.access, password);
    WipeSecret(password);
    switch (step) {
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
        // Acceptance queues the link task before the menus are set.
        s_.engine.QueueTask(Task::Link);
        // The entries open windows before the link is up: they wait for it.
        s_.state.unit.EntriesAheadOfLink = !s_.state.unit.LinkEstablished;
        if (LinkLossView* v = s_.view) {
            // The local password item is switched off; changing the remote password follows the
            // right granted at login, and download follows write access.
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
    // A finish during the retry second stops the timer; this guard covers a timeout that was
    // already queued.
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
    // Cancel goes through CancelRemoteLogin first, then the single finish path.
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
        // The access state is cancelled only if no outcome was set yet; otherwise the window
        // simply closes.
        CancelRemoteLogin(s_.state.access);
        finish(RemoteLoginOutcome::Cancelled);
    }
    QDialog::done(result);
}

void RemoteLoginForm::finish(RemoteLoginOutcome outcome)
{
    // Runs once; later calls from done, Cancel or the retry path do nothing.
    if (finished_)
        return;
    finished_ = true;
    outcome_ = outcome;
    RetryTimer.stop();
    txtPwrd->clear();
    // The access state hears of the close before the window hides and run() returns.
    RemoteLoginClosed(s_.state.access);
    hide();
    loop_.quit();
}

// ---------------------------------------------------------------- RemotePass

RemotePass::RemotePass(PasswordWindowServices services)
    : PasswordEntryWindow(services,
                          "Remote Password protects from unauthorized information access when connected to the "
                          "device via ethernet, wireless or modem connection. Remote Password is case sensitive "
                          "and must be at least 5 chars long.",
                          975, "Remote Password:", 1200, IsRemoteSession(services.state) ? 2100 : 3240)
{
    setObjectName(WindowName::RemotePass);
    setWindowTitle("Remote Access Password");
    // On a remote session the window is shorter (3160 against 4200 twips) and the buttons sit
    // higher, since the rights boxes are hidden.
    const bool remote = IsRemoteSession(s_.state);
    setFixedSizeTwips(this, 5415, remote ? 3160 : 4200);
    chkAllowChange = checkBox(this, "chkAllowChange", "Remote user allowed to change his password", 240, 2160, 4935);
    chkAllowConfig = checkBox(this, "chkAllowConfig",
                              "Remote user is permitted to download recorded data, clear events and change "
                              "configuration",
                              240, 2520, 4935);
    chkAllowConfig->setMinimumHeight(0);
    // Placed again at 495 twips high, which gives room for the two lines that wrapToWidth makes.
    setGeometryTwips(chkAllowConfig, 240, 2520, 4935, 495);
    // Two lines: a check box does not wrap its text itself.
    wrapToWidth(chkAllowConfig);
    // On a remote link the boxes are hidden but keep the rights of the login.
    chkAllowChange->setVisible(!remote);
    chkAllowConfig->setVisible(!remote);
    // Both boxes start from the current rights, so OK without touching them keeps those rights.
    chkAllowChange->setChecked(s_.state.access.RemoteMayChangePassword);
    chkAllowConfig->setChecked(s_.state.access.RemoteMayAccessData);
    connect(butOK, &QPushButton::clicked, this, &RemotePass::okClicked);
    connect(butCancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    PlaceDialog(this, s_.mainWindow);
}

void RemotePass::okClicked()
{
    std::optional<QByteArray> password = confirmedPassword();
    if (!password)
        return;
    ProgramState& st = s_.state;
    // Without a ready scrambler no record can be sent; the password is wiped and the window stays
    // open.
    if (!st.scrambler.ready) {
        WipeSecret(*password);
        ShowConnectionWarning(s_.ui, NoScramblerKeyText);
        return;
    }
    // The rights and the password go into one record; each clear copy is wiped as soon as the next
    // form exists.
    QByteArray record =
        BuildRemotePasswordRecord(chkAllowChange->isChecked(), chkAllowConfig->isChecked(), *password);
    WipeSecret(*password);
    const QByteArray digits = ScrambleRecord(record, st.scrambler);
    WipeSecret(record);
    // A scrambled result of any other length is treated as a missing key.
    if (digits.size() != ScrambledRecordLength) {
        ShowConnectionWarning(s_.ui, NoScramblerKeyText);
        return;
    }
    // A refusal keeps the window open; only an accepted request forgets the cached remote
    // passwords.
    if (!requestSent(s_.ui, s_.writeRemoteRecord, digits))
        return;
    // Forgotten until the records are read again at the next remote login.
    WipeSecret(st.access.RemotePassword1);
    WipeSecret(st.access.RemotePassword2);
    done(QDialog::Accepted);
}

} // namespace kv
