#include "core/ui/Support.h"
#include "core/WindowNames.h"

#include "core/Twips.h"
#include "core/ui/DialogSupport.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace kv {

Support::Support(QWidget* mainWindow) : QDialog(mainWindow, fixedDialogFlags(true))
{
    setObjectName(WindowName::Support);
    setWindowTitle("Kelvara II Support");
    setFixedSizeTwips(this, 6300, 3750);

    QLabel* title = makeLabel(this, "lblTitle", "Dravenholt Kelvara II Technical Support", dialogFont(9.75, true),
                              Colours::Navy, false);
    title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setGeometryTwips(title, 300, 360, 5700, 300);

    lblContact = makeLabel(this, "lblContact",
                           "For help with the Kelvara II unit or this program, please contact the supplier "
                           "of your unit. Have the unit's serial number and firmware version ready; "
                           "Help > About Kelvara II shows them while a unit is connected.",
                           dialogFont(8.25, false), Colours::Black);
    lblContact->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setGeometryTwips(lblContact, 600, 960, 5100, 1800);

    butClose = new QPushButton("Close", this);
    butClose->setObjectName("butClose");
    butClose->setDefault(true);
    setGeometryTwips(butClose, 2520, 3120, 1695, 425);
    connect(butClose, &QPushButton::clicked, this, [this] { done(0); });

    PlaceDialog(this, mainWindow);
}

void Support::ShowModal(QWidget* mainWindow)
{
    QPointer<Support> box = new Support(mainWindow);
    box->exec();
    if (box)
        box->deleteLater();
}

} // namespace kv
