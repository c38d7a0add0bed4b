#include "core/ui/SysWarningForm.h"
#include "core/WindowNames.h"

#include "state/ProgramState.h"
#include "core/Twips.h"
#include "core/UiServices.h"
#include "core/ui/DialogSupport.h"
#include "core/Mailbox.h"
#include "core/ui/ModalWindows.h"

#include <QLabel>
#include <QPushButton>
#include <optional>

namespace kv {

QPointer<SysWarningForm> SysWarningForm::current_;

SysWarningForm::SysWarningForm(ProgramState& state, MailboxRegistry* mailboxes, UiServices* ui, QWidget* owner)
    : QDialog(owner, fixedDialogFlags(true)), state_(state), mailboxes_(mailboxes), ui_(ui)
{
    setObjectName(WindowName::SysWarningForm);
    setWindowTitle("Kelvara II - System Warning");
    setModal(true);

    // A word longer than a line (a folder's name) breaks where the line is
    // full; the window's text fitting then gives the lines it needs.
    auto makeText = [this](const char* name, bool bold, const QColor& colour) {
        auto* l = new WrapAnywhereLabel(this);
        styleLabel(l, name, QString(), dialogFont(9.75, bold), colour);
        return l;
    };
    lblInfo_1 = makeText("lblInfo_1", false, Colours::Black);
    setGeometryTwips(lblInfo_1, 1560, 360, 5145, 1215);
    lblInfo_2 = makeText("lblInfo_2", true, Colours::DarkBlue);
    setGeometryTwips(lblInfo_2, 1800, 360, 4905, 1215);
    lblInfo_3 = makeText("lblInfo_3", true, Colours::DarkBlue);
    setGeometryTwips(lblInfo_3, 1800, 360, 5025, 1095);

    imgWarn = new QLabel(this);
    imgWarn->setObjectName("imgWarn");
    setGeometryTwips(imgWarn, 480, 360, 870, 870);
    imgWarn->setPixmap(warningPicture(twipsToPixels(870), twipsToPixels(870)));
    imgVRT3icon = new QLabel(this);
    imgVRT3icon->setObjectName("imgVRT3icon");
    setGeometryTwips(imgVRT3icon, 480, 480, 615, 645);
    imgVRT3icon->setPixmap(productIcon(twipsToPixels(615), twipsToPixels(645)));

    auto makeButton = [this](const char* name, const QString& caption, double left, double top) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        setGeometryTwips(b, left, top, 1695, 420);
        return b;
    };
    butOK = makeButton("butOK", "OK", 2760, 1850);
    butCont = makeButton("butCont", "Continue", 1800, 1500);
    butCancel = makeButton("butCancel", "Cancel", 3960, 1500);
    connect(butOK, &QPushButton::clicked, this, &SysWarningForm::onOK);
    connect(butCont, &QPushButton::clicked, this, [this] { onAnswer(1); });
    connect(butCancel, &QPushButton::clicked, this, [this] { onAnswer(0); });

    // Load.
    if (ui_)
        ui_->SetPointer(Pointer::Default);
    const DialogState& d = state_.dialogs;
    mode_ = ChooseWarningMode(d);
    lblInfo_2->hide();
    lblInfo_3->hide();
    butCont->hide();
    butCancel->hide();
    double width = 7080;
    double height = 2445;
    switch (mode_) {
    case WarningMode::Information:
    case WarningMode::None:
        imgWarn->hide();
        lblInfo_1->setText(normalizedLineBreaks(d.WarningInfoText));
        break;
    case WarningMode::Warning:
        imgVRT3icon->hide();
        lblInfo_1->hide();
        lblInfo_2->setText(normalizedLineBreaks(d.WarningAlertText));
        lblInfo_2->show();
        width = 6700;
        height = 2200;
        setGeometryTwips(butOK, 2500, 1200, 1695, 420);
        // The text's box ends where the button begins, so that a text of more
        // lines moves the button down instead of running under it.
        setGeometryTwips(lblInfo_2, 1800, 360, 4905, 1200 - 360);
        break;
    case WarningMode::Question:
        imgVRT3icon->hide();
        lblInfo_1->hide();
        butOK->hide();
        butCont->show();
        butCancel->show();
        lblInfo_3->setText(normalizedLineBreaks(d.WarningQuestionText));
        lblInfo_3->show();
        width = 7200;
        height = 2500;
        break;
    }
    setFixedSizeTwips(this, width, height);
    (mode_ == WarningMode::Question ? butCont : butOK)->setDefault(true);
    if (state_.dialogs.EthernetWarningPending > 0)
        --state_.dialogs.EthernetWarningPending;

    current_ = this;
}

SysWarningForm::~SysWarningForm()
{
    if (current_ == this)
        current_ = nullptr;
}

void SysWarningForm::done(int result)
{
    if (current_ == this)
        current_ = nullptr;
    QDialog::done(result);
}

void SysWarningForm::reject()
{
    if (mode_ != WarningMode::Question) {
        onOK();
        return;
    }
    QPointer<SysWarningForm> self(this);
    onAnswer(0);
    // Whatever the answer's handler did, the question is gone.
    if (self && isVisible())
        done(0);
}

void SysWarningForm::onOK()
{
    if (ui_)
        ui_->SetPointer(Pointer::Default);
    state_.dialogs.WarningClosed = true;
    state_.dialogs.WarningAnswer = 0;
    done(0);
}

void SysWarningForm::onAnswer(int answer)
{
    if (ui_)
        ui_->SetPointer(answer == 1 ? Pointer::Hourglass : Pointer::Default);
    state_.dialogs.WarningClosed = true;
    state_.dialogs.WarningAnswer = answer;
    QPointer<SysWarningForm> self(this);
    const bool posted = mailboxes_ && mailboxes_->post(WindowName::RemoteDirForm,
                                                       QString::number(state_.dialogs.WarningPendingCode));
    // Nobody to act on the answer: do not leave the window waiting for ever.
    if (!posted && self) {
        if (ui_)
            ui_->SetPointer(Pointer::Default);
        done(0);
    }
}

void SysWarningForm::ShowModal(ProgramState& state, MailboxRegistry* mailboxes, UiServices* ui, QWidget* owner,
                               ModalWindows* modal)
{
    QPointer<SysWarningForm> form = new SysWarningForm(state, mailboxes, ui, owner);
    {
        std::optional<ModalWindows::Scope> open;
        if (modal)
            open.emplace(*modal, form->objectName(), *form);
        form->exec();
    }
    if (form)
        form->deleteLater();
}

SysWarningForm* SysWarningForm::current()
{
    return current_.data();
}

void SysWarningForm::Unload()
{
    if (current_)
        current_->done(0);
}

} // namespace kv
