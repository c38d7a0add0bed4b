/*
 * Builds and runs the addressing part shared by the Ethernet and WiFi windows over the Ethernet
 * settings in ProgramState. fill() picks the option from DhcpEnabled and sets the port.
 * selectOption() refills the three address boxes, with the addresses in use when addressing is
 * automatic and the held ones when it is static. Leaving an address box or the port box settles
 * its text through the address rules, and a refused port posts its message after the focus has
 * moved. choices() gathers what OK writes, and refusal() checks the port and, for static
 * addressing, the typed addresses.
 */
#include "setup/ui/IpPanel.h"

#include "core/ui/DialogSupport.h"
#include "setup/CallRules.h"
#include "setup/ui/EntryBox.h"
#include "setup/ui/SetupRows.h"
#include "state/ProgramState.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTimer>

namespace kv {

IpPanel::IpPanel(QWidget* parent, ProgramState& state, QByteArray addressDefault, double top, double width,
                 const QString& portCaption, std::function<void()> enterToOk)
    : state_(state), addressDefault_(std::move(addressDefault))
{
    auto* group = new QButtonGroup(parent);
    ssoDHCP[1] = new QRadioButton("Obtain an IP address Automatically", parent);
    ssoDHCP[1]->setObjectName("ssoDHCP(1)");
    setGeometryTwips(ssoDHCP[1], 240, top, width - 480, 285);
    ssoDHCP[0] = new QRadioButton("Use the following IP Address:", parent);
    ssoDHCP[0]->setObjectName("ssoDHCP(0)");
    setGeometryTwips(ssoDHCP[0], 240, top + 330, width - 480, 285);
    group->addButton(ssoDHCP[1], 1);
    group->addButton(ssoDHCP[0], 0);
    // idClicked comes only from clicks, so setChecked in selectOption does not run this handler
    // again.
    QObject::connect(group, &QButtonGroup::idClicked, parent, [this](int id) { selectOption(id); });

    frmIPAddress = new QGroupBox("IP Address", parent);
    frmIPAddress->setObjectName("frmIPAddress");
    setGeometryTwips(frmIPAddress, 120, top + 720, width - 240, 1320);
    const char* names[3] = {"IPAddress", "IPMask", "IPGateway"};
    const char* captions[3] = {"IP address:", "Subnet Mask:", "Default gateway:"};
    QLabel* labels[3];
    EntryBox* boxes[3];
    for (int i = 0; i < 3; ++i) {
        labels[i] = makeLabel(frmIPAddress, QString("lbl") + names[i], captions[i], dialogFont(8.25, true),
                              Colours::Black, false);
        setGeometryTwips(labels[i], 240, 300 + i * 330, 2100, 285);
        boxes[i] = new EntryBox(frmIPAddress);
        boxes[i]->setObjectName(QString("msk") + names[i]);
        // This gives twelve digit places shown with '_' when blank; leaveAddress counts the digits
        // against these twelve.
        boxes[i]->setInputMask("000.000.000.000;_");
        boxes[i]->setFont(entryBoxFont());
        setGeometryTwips(boxes[i], 2400, 270 + i * 330, 2200, 315);
        // Only digits are typed; the dots come from the mask.
        boxes[i]->accepts = [](QChar c) { return c >= '0' && c <= '9'; };
        boxes[i]->onEnter = enterToOk;
        EntryBox* box = boxes[i];
        // Each box passes itself, so leaveAddress finds its stored field and default through
        // storedOf and defaultOf.
        box->onLeave = [this, box] { leaveAddress(box); };
    }
    lblIPAddress = labels[0];
    lblIPMask = labels[1];
    lblIPGateway = labels[2];
    mskIPAddress = boxes[0];
    mskIPMask = boxes[1];
    mskIPGateway = boxes[2];

    frmIPPort = new QGroupBox(portCaption, parent);
    frmIPPort->setObjectName("frmIPPort");
    setGeometryTwips(frmIPPort, 120, top + 2100, 2400, 705);
    mskIPPort = new EntryBox(frmIPPort);
    mskIPPort->setObjectName("mskIPPort");
    mskIPPort->setInputMask("00000");
    mskIPPort->setFont(entryBoxFont());
    setGeometryTwips(mskIPPort, 240, 285, 1000, 315);
    mskIPPort->accepts = [](QChar c) { return c >= '0' && c <= '9'; };
    mskIPPort->onEnter = enterToOk;
    mskIPPort->onLeave = [this] { leavePort(); };
    // The port frame starts at top + 2100 and is 705 high, so it ends at top + 2805.
    bottom_ = top + 2805;
}

QByteArray& IpPanel::storedOf(EntryBox* box) const
{
    EthernetSettings& e = state_.setup.Ethernet;
    // Any box other than the address and mask boxes maps to the gateway.
    return box == mskIPAddress ? e.IpAddress : box == mskIPMask ? e.IpMask : e.IpGateway;
}

QByteArray IpPanel::defaultOf(EntryBox* box) const
{
    return box == mskIPAddress ? addressDefault_ : box == mskIPMask ? MaskDefault : GatewayDefault;
}

void IpPanel::fill()
{
    const EthernetSettings& e = state_.setup.Ethernet;
    // Any DhcpEnabled value other than 1 selects static addressing.
    selectOption(e.DhcpEnabled == 1 ? 1 : 0);
    mskIPPort->setText(QString::number(e.IpPort));
}

void IpPanel::selectOption(int option)
{
    const EthernetSettings& e = state_.setup.Ethernet;
    const bool automatic = option == 1;
    ssoDHCP[automatic ? 1 : 0]->setChecked(true);
    const QByteArray* inUse[3] = {&e.CurrentIpAddress, &e.CurrentIpMask, &e.CurrentIpGateway};
    QLabel* labels[3] = {lblIPAddress, lblIPMask, lblIPGateway};
    EntryBox* boxes[3] = {mskIPAddress, mskIPMask, mskIPGateway};
    for (int i = 0; i < 3; ++i) {
        labels[i]->setEnabled(!automatic);
        boxes[i]->setEnabled(!automatic);
        if (automatic) {
            // In automatic mode the disabled box shows the address in use, and touched() later
            // compares against that.
            boxes[i]->showHeld(QString::fromLatin1(*inUse[i]));
            continue;
        }
        // The held address as the unit stores it, in the box's form. One the
        // box cannot show leaves its digit places empty and is kept; one
        // never read shows the default, which counts as changed.
        const QByteArray& stored = storedOf(boxes[i]);
        boxes[i]->showHeld(QString::fromLatin1(HeldAddressForm(stored)));
        // Because setText comes after showHeld, the held form stays empty and the default is taken
        // as the user's text.
        if (stored.isEmpty())
            boxes[i]->setText(QString::fromLatin1(defaultOf(boxes[i])));
    }
}

int IpPanel::option() const { return ssoDHCP[1]->isChecked() ? 1 : 0; }

void IpPanel::leaveAddress(EntryBox* box)
{
    // Disabled boxes and boxes still showing the held value are left as they are.
    if (!box->isEnabled() || !box->touched())
        return;
    // An empty digit place gives the held address back, or the default when
    // none was ever read.
    if (DigitCount(box->text()) != 12 && !storedOf(box).isEmpty()) {
        box->restoreHeld();
        return;
    }
    // A full box, or any box whose stored value is empty, is reformed by AddressEntryText with the
    // box's default.
    box->setText(QString::fromLatin1(AddressEntryText(box->text(), {}, defaultOf(box))));
}

void IpPanel::leavePort()
{
    // While a refusal is queued, a leave caused by the refusal itself queues no second one.
    if (refusingPort_)
        return;
    // PortEntryText gives the text to show, or nothing when the port is refused.
    const std::optional<QString> text = PortEntryText(mskIPPort->text(), state_.setup.Ethernet.IpPort);
    if (text) {
        mskIPPort->setText(*text);
        return;
    }
    refusingPort_ = true;
    // The refusal is deferred with a zero timer, so it runs after the current focus change. The
    // box gets the focus back only if it is still shown.
    QTimer::singleShot(0, mskIPPort, [this] {
        if (postMessage)
            postMessage(PortZeroText);
        refusingPort_ = false;
        if (mskIPPort->isVisible()) {
            mskIPPort->setFocus(Qt::OtherFocusReason);
            mskIPPort->selectAll();
        }
    });
}

QByteArray IpPanel::addressOf(EntryBox* box) const
{
    return box->touched() ? box->text().toLatin1() : storedOf(box);
}

void IpPanel::choices(NetworkChoices& c) const
{
    c.dhcp = option();
    // An address box left as it was filled stands for the held value.
    c.address = addressOf(mskIPAddress);
    c.mask = addressOf(mskIPMask);
    c.gateway = addressOf(mskIPGateway);
    QString digits;
    // Mask blanks are skipped, so only typed digits count.
    for (QChar ch : mskIPPort->text())
        if (ch >= '0' && ch <= '9')
            digits += ch;
    // An empty port keeps the stored port, and one above 65535 is clamped: 99999, which the
    // five-place mask allows, becomes 65535.
    c.port = digits.isEmpty() ? state_.setup.Ethernet.IpPort : std::int32_t(std::min(digits.toLongLong(), 65535LL));
}

QString IpPanel::refusal()
{
    NetworkChoices c;
    choices(c);
    // The port is checked before the address boxes are settled.
    if (c.port == 0) {
        mskIPPort->setFocus(Qt::OtherFocusReason);
        return PortZeroText;
    }
    if (c.dhcp == 0) {
        // Settle the boxes as leaving them would (a box still being edited).
        for (EntryBox* box : {mskIPAddress, mskIPMask, mskIPGateway})
            leaveAddress(box);
        // Only what is to be written is checked.
        auto typed = [](EntryBox* box) { return box->touched() ? box->text().toLatin1() : QByteArray(); };
        const QString why = StaticAddressRefusal(typed(mskIPAddress), typed(mskIPMask), typed(mskIPGateway));
        // Whichever address was refused, the focus goes to the address box.
        if (!why.isEmpty())
            mskIPAddress->setFocus(Qt::OtherFocusReason);
        return why;
    }
    return {};
}

} // namespace kv
