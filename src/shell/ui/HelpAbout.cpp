#include "shell/ui/HelpAbout.h"
#include "core/WindowNames.h"

#include "core/Twips.h"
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

    const QFont regular = dialogFont(8.25, false);
    lbl_Winvrt3Title = makeLabel(this, "lbl_Winvrt3Title", "Dravenholt Kelvara II", dialogFont(9.75, true),
                                 Colours::DarkGrey, false);
    setGeometryTwips(lbl_Winvrt3Title, 1470, 270, 3600, 240);
    lbl_Winvrt3Ver = makeLabel(this, "lbl_Winvrt3Ver", versionText, regular, Colours::DarkGrey, false);
    setGeometryTwips(lbl_Winvrt3Ver, 1470, 495, 3600, 240);
    lblLegalNotice = makeLabel(this, "lblLegalNotice", ProgramLegalNotice(), regular, Colours::DarkGrey);
    setGeometryTwips(lblLegalNotice, 1470, 870, 5010, 375);

    linSeparator = new QFrame(this);
    linSeparator->setObjectName("linSeparator");
    linSeparator->setFrameShape(QFrame::HLine);
    linSeparator->setFrameShadow(QFrame::Plain);
    QPalette linePal = linSeparator->palette();
    linePal.setColor(QPalette::WindowText, QColor(128, 128, 128));
    linSeparator->setPalette(linePal);
    setGeometryTwips(linSeparator, 1470, 1275, 5010, 15);

    imgVRT3icon = new QLabel(this);
    imgVRT3icon->setObjectName("imgVRT3icon");
    setGeometryTwips(imgVRT3icon, 360, 270, 615, 645);
    imgVRT3icon->setPixmap(productIcon(twipsToPixels(615), twipsToPixels(645)));

    butOK = new QPushButton("OK", this);
    butOK->setObjectName("butOK");
    butOK->setDefault(true);
    setGeometryTwips(butOK, 5160, 270, 1455, 425);
    connect(butOK, &QPushButton::clicked, this, [this] { done(0); });

    // The unit labels: captions dark grey, values navy; hidden until a unit is known.
    struct Item {
        int index;
        double left, top, width;
        bool value;
        QString text;
    };
    const Item items[] = {
        {9, 1470, 1440, 3000, false, "Currently connected to:"},
        {1, 2325, 1800, 1560, false, "Model:"},
        {5, 3930, 1800, 2600, true, QString()},
        {2, 2325, 2025, 1560, false, "Serial Number:"},
        {6, 3945, 2025, 2585, true, QString()},
        {10, 2325, 2250, 1560, false, "Interface Option:"},
        {11, 3930, 2250, 2600, true, QString()},
        {3, 2325, 2475, 1560, false, "Firmware:"},
        {7, 3930, 2475, 2600, true, QString()},
        {4, 2325, 2700, 1560, false, "Revision:"},
        {8, 3930, 2700, 2600, true, QString()},
    };
    for (const Item& it : items) {
        QLabel* l = makeLabel(this, QString("lblTestset_%1").arg(it.index), it.text, regular,
                              it.value ? Colours::Navy : Colours::DarkGrey, false);
        setGeometryTwips(l, it.left, it.top, it.width, 225);
        l->hide();
        lblTestset[it.index] = l;
    }

    imgWarn = new QLabel(this);
    imgWarn->setObjectName("imgWarn");
    setGeometryTwips(imgWarn, 1000, 1875, 870, 870);
    imgWarn->setPixmap(warningPicture(twipsToPixels(870), twipsToPixels(870)));
    lblWarn = makeLabel(this, "lblWarn", "Cannot establish a device connection", dialogFont(9.75, true),
                        Colours::Navy, false);
    setGeometryTwips(lblWarn, 2160, 2080, 4200, 300);

    // Load.
    PlaceDialog(this, mainWindow);
    const AboutUnitTexts t = FormatAboutUnit(unit);
    if (!t.showUnit)
        return;
    lblTestset[5]->setText(t.model);
    lblTestset[6]->setText(t.serialNumber);
    lblTestset[7]->setText(t.firmware);
    lblTestset[8]->setText(t.revision);
    lblTestset[11]->setText(t.interfaceOption);
    for (int i = 1; i <= 11; ++i)
        lblTestset[i]->show();
    imgWarn->hide();
    lblWarn->hide();
}

void HelpAbout::ShowModal(const QString& versionText, const UnitIdentity& unit, QWidget* mainWindow)
{
    QPointer<HelpAbout> box = new HelpAbout(versionText, unit, mainWindow);
    box->exec();
    if (box)
        box->deleteLater();
}

} // namespace kv
