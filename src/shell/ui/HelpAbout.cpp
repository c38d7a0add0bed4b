/*
 * Builds the fixed-size About dialog from twip coordinates. It shows the title, version, legal
 * notice, a separator and the product icon, then the OK button, the unit-identity labels (created
 * hidden) and a no-connection warning (created visible). When FormatAboutUnit reports a unit to
 * show, its texts fill the value labels, all unit labels are shown and the warning is hidden;
 * otherwise the dialog keeps the warning. ShowModal builds, runs and disposes of one dialog per
 * call.
 */
#include "shell/ui/HelpAbout.h"
#include "core/WindowNames.h"

#include "core/Twips.h"
#include "core/ui/ControlTable.h"
#include "core/ui/DialogSupport.h"

#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QPushButton>

namespace kv {

HelpAbout::HelpAbout(const QString& versionText, const UnitIdentity& unit, QWidget* mainWindow)
    : QDialog(mainWindow, fixedDialogFlags(true))
{
    setObjectName(WindowName::HelpAbout);
    setWindowTitle("About Kelvara II");
    setFixedSizeTwips(this, 6900, 3240);

    using enum ControlKind;
    using namespace RowFlag;
    const QFont regular = dialogFont(8.25, false);
    const LabelLook title{dialogFont(9.75, true), Colours::DarkGrey};
    const LabelLook text{regular, Colours::DarkGrey};
    const LabelLook notice{regular, Colours::DarkGrey, Qt::AlignLeft | Qt::AlignTop, true};
    const LabelLook value{regular, Colours::Navy};
    const LabelLook warning{dialogFont(9.75, true), Colours::Navy};

    // Entries that give no look of their own take text (regular, dark grey); the title and notice
    // entries point at their own LabelLook instead.
    placeControls(this, {
        {Label, lbl_Winvrt3Title, "lbl_Winvrt3Title", "Dravenholt Kelvara II", {1470, 270, 3600, 240}, {}, 0, &title},
        {Label, lbl_Winvrt3Ver, "lbl_Winvrt3Ver", versionText, {1470, 495, 3600, 240}},
        {Label, lblLegalNotice, "lblLegalNotice", ProgramLegalNotice(), {1470, 870, 5010, 375}, {}, 0, &notice},
        {Frame, linSeparator, "linSeparator", "", {1470, 1275, 5010, 15}},
    }, text);
    // A plain horizontal frame line is drawn in the WindowText colour, so setting that role to
    // mid-grey colours the separator.
    linSeparator->setFrameShape(QFrame::HLine);
    linSeparator->setFrameShadow(QFrame::Plain);
    QPalette linePal = linSeparator->palette();
    linePal.setColor(QPalette::WindowText, QColor(128, 128, 128));
    linSeparator->setPalette(linePal);

    imgVRT3icon = makeControl<QLabel>(this, "imgVRT3icon", {360, 270, 615, 645});
    imgVRT3icon->setPixmap(productIcon(twipsToPixels(615), twipsToPixels(645)));

    // The unit labels: captions dark grey, values navy; hidden until a unit is known.
    placeControls(this, {
        {Button, butOK, "butOK", "OK", {5160, 270, 1455, 425}, {}, DialogButton | DefaultButton},
        {Label, lblTestset[9], "lblTestset_9", "Currently connected to:", {1470, 1440, 3000, 225}, {}, Hidden},
        {Label, lblTestset[1], "lblTestset_1", "Model:", {2325, 1800, 1560, 225}, {}, Hidden},
        {Label, lblTestset[5], "lblTestset_5", "", {3930, 1800, 2600, 225}, {}, Hidden, &value},
        {Label, lblTestset[2], "lblTestset_2", "Serial Number:", {2325, 2025, 1560, 225}, {}, Hidden},
        {Label, lblTestset[6], "lblTestset_6", "", {3945, 2025, 2585, 225}, {}, Hidden, &value},
        {Label, lblTestset[10], "lblTestset_10", "Interface Option:", {2325, 2250, 1560, 225}, {}, Hidden},
        {Label, lblTestset[11], "lblTestset_11", "", {3930, 2250, 2600, 225}, {}, Hidden, &value},
        {Label, lblTestset[3], "lblTestset_3", "Firmware:", {2325, 2475, 1560, 225}, {}, Hidden},
        {Label, lblTestset[7], "lblTestset_7", "", {3930, 2475, 2600, 225}, {}, Hidden, &value},
        {Label, lblTestset[4], "lblTestset_4", "Revision:", {2325, 2700, 1560, 225}, {}, Hidden},
        {Label, lblTestset[8], "lblTestset_8", "", {3930, 2700, 2600, 225}, {}, Hidden, &value},
    }, text);
    // OK ends the modal loop with result 0; ShowModal ignores the value exec returns.
    connect(butOK, &QPushButton::clicked, this, [this] { done(0); });

    imgWarn = makeControl<QLabel>(this, "imgWarn", {1000, 1875, 870, 870});
    imgWarn->setPixmap(warningPicture(twipsToPixels(870), twipsToPixels(870)));
    placeControls(this, {
        {Label, lblWarn, "lblWarn", "Cannot establish a device connection", {2160, 2080, 4200, 300}, {}, 0, &warning},
    });

    // Load.
    PlaceDialog(this, mainWindow);
    // Placement happens before the early return below, so the dialog is positioned whether or not
    // a unit is shown.
    const AboutUnitTexts t = FormatAboutUnit(unit);
    // Without a unit, the identity labels stay hidden and the warning icon and text stay visible,
    // as they were created.
    if (!t.showUnit)
        return;
    lblTestset[5]->setText(t.model);
    lblTestset[6]->setText(t.serialNumber);
    lblTestset[7]->setText(t.firmware);
    lblTestset[8]->setText(t.revision);
    lblTestset[11]->setText(t.interfaceOption);
    // Shows captions and values together, including lblTestset[9], whose caption was fixed at
    // creation; slot 0 holds no label and is skipped.
    for (int i = 1; i <= 11; ++i)
        lblTestset[i]->show();
    imgWarn->hide();
    lblWarn->hide();
}

void HelpAbout::ShowModal(const QString& versionText, const UnitIdentity& unit, QWidget* mainWindow)
{
    // The QPointer turns null if the dialog is destroyed while exec runs, for instance along with
    // its parent, so deleteLater is only called on a live dialog.
    QPointer<HelpAbout> box = new HelpAbout(versionText, unit, mainWindow);
    box->exec();
    if (box)
        box->deleteLater();
}

} // namespace kv
