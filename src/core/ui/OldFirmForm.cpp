/*
 * Builds the fixed-size warning about old firmware. It is shown either modally, registered with
 * the modal windows while it runs, or modeless, deleting itself on close. Creating the form clears
 * the logon's pending-warning flag, so either show path counts the warning as given.
 */
#include "core/ui/OldFirmForm.h"
#include "core/WindowNames.h"

#include "state/ProgramState.h"
#include "core/Twips.h"
#include "core/ui/DialogSupport.h"
#include "core/ui/ModalWindows.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <optional>

namespace kv {

OldFirmForm::OldFirmForm(ProgramState& state, QWidget* owner) : QDialog(owner, fixedDialogFlags(true))
{
    setObjectName(WindowName::OldFirmForm);
    setWindowTitle("Kelvara II - System Warning");
    setFixedSizeTwips(this, 6345, 3930);

    lblInfo1 = makeLabel(this, "lblInfo1",
                         "This Kelvara II device has old firmware, which does not support secure remote "
                         "authentication. Remote access to recorded data and other new features will not be "
                         "available, until you update the firmware to the more recent version.",
                         dialogFont(9.75, false), Colours::Black);
    setGeometryTwips(lblInfo1, 1680, 360, 4260, 1575);

    // The firmware number is never split across lines, whatever the font's width.
    lblInfo = new KeepTogetherLabel(this, "325063- B3");
    styleLabel(lblInfo, "lblInfo", "Please upgrade the firmware to version  325063- B3  or later.",
               dialogFont(9.75, true), Colours::Navy);
    lblInfo->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setGeometryTwips(lblInfo, 600, 2160, 5505, 975);

    imgVRT3icon = new QLabel(this);
    imgVRT3icon->setObjectName("imgVRT3icon");
    setGeometryTwips(imgVRT3icon, 600, 600, 615, 645);
    imgVRT3icon->setPixmap(productIcon(twipsToPixels(615), twipsToPixels(645)));

    butOK = new QPushButton("OK", this);
    butOK->setObjectName("butOK");
    butOK->setDefault(true);
    setGeometryTwips(butOK, 2325, 3240, 1695, 465);
    // OK ends with 0, the same result as a program close, and ShowModal reads no result.
    connect(butOK, &QPushButton::clicked, this, [this] { done(0); });

    state.logon.OldFirmwareWarningPending = false;
}

void OldFirmForm::ShowModal(ProgramState& state, QWidget* owner, ModalWindows* modal)
{
    // Guarded, since the form may be destroyed while exec() runs. Then deleteLater is skipped.
    QPointer<OldFirmForm> form = new OldFirmForm(state, owner);
    {
        std::optional<ModalWindows::Scope> open;
        if (modal)
            open.emplace(*modal, WindowName::OldFirmForm, *form);
        form->exec();
    }
    if (form)
        form->deleteLater();
}

OldFirmForm* OldFirmForm::ShowModeless(ProgramState& state, QWidget* owner)
{
    auto* form = new OldFirmForm(state, owner);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->show();
    return form;
}

} // namespace kv
