#include "setup/ui/IpPanel.h"

#include "core/ui/DialogSupport.h"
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
        boxes[i]->setInputMask("000.000.000.000;_");
        boxes[i]->setFont(entryBoxFont());
        setGeometryTwips(boxes[i], 2400, 270 + i * 330, 2200, 315);
        boxes[i]->accepts = [](QChar c) { return c >= '0' && c <= '9'; };
        boxes[i]->onEnter = enterToOk;
        EntryBox* box = boxes[i];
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
    bottom_ = top + 2805;
}

QByteArray& IpPanel::storedOf(EntryBox* box) const
{
    EthernetSettings& e = state_.setup.Ethernet;
    return box == mskIPAddress ? e.IpAddress : box == mskIPMask ? e.IpMask : e.IpGateway;
}

QByteArray IpPanel::defaultOf(EntryBox* box) const
{
    return box == mskIPAddress ? addressDefault_ : box == mskIPMask ? MaskDefault : GatewayDefault;
}

void IpPanel::fill()
{
    const EthernetSettings& e = state_.setup.Ethernet;
    selectOption(e.DhcpEnabled == 1 ? 1 : 0);
    mskIPPort->setText(QString::number(e.IpPort));
}

void IpPanel::selectOption(int option)
{
    const EthernetSettings& e = state_.setup.Ethernet;
    const bool automatic = option == 1;
    ssoDHCP[automatic ? 1 : 0]->setChecked(true);
    const QByteArray* shown[3] = {&e.IpAddress, &e.IpMask, &e.IpGateway};
    const QByteArray* inUse[3] = {&e.CurrentIpAddress, &e.CurrentIpMask, &e.CurrentIpGateway};
    QLabel* labels[3] = {lblIPAddress, lblIPMask, lblIPGateway};
    EntryBox* boxes[3] = {mskIPAddress, mskIPMask, mskIPGateway};
    for (int i = 0; i < 3; ++i) {
        labels[i]->setEnabled(!automatic);
        boxes[i]->setText(QString::fromLatin1(automatic ? *inUse[i] : *shown[i]));
        boxes[i]->setEnabled(!automatic);
    }
    // An empty or unreadable held address shows the default (it counts as changed).
    if (!automatic)
        for (EntryBox* box : boxes)
            if (!IsDottedAddress(storedOf(box)))
                box->setText(QString::fromLatin1(defaultOf(box)));
}

int IpPanel::option() const { return ssoDHCP[1]->isChecked() ? 1 : 0; }

void IpPanel::leaveAddress(EntryBox* box)
{
    if (!box->isEnabled())
        return;
    box->setText(QString::fromLatin1(AddressEntryText(box->text(), storedOf(box), defaultOf(box))));
}

void IpPanel::leavePort()
{
    if (refusingPort_)
        return;
    const std::optional<QString> text = PortEntryText(mskIPPort->text(), state_.setup.Ethernet.IpPort);
    if (text) {
        mskIPPort->setText(*text);
        return;
    }
    refusingPort_ = true;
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

void IpPanel::choices(NetworkChoices& c) const
{
    c.dhcp = option();
    c.address = mskIPAddress->text().toLatin1();
    c.mask = mskIPMask->text().toLatin1();
    c.gateway = mskIPGateway->text().toLatin1();
    QString digits;
    for (QChar ch : mskIPPort->text())
        if (ch >= '0' && ch <= '9')
            digits += ch;
    c.port = digits.isEmpty() ? state_.setup.Ethernet.IpPort : std::int32_t(std::min(digits.toLongLong(), 65535LL));
}

QString IpPanel::refusal()
{
    NetworkChoices c;
    choices(c);
    if (c.port == 0) {
        mskIPPort->setFocus(Qt::OtherFocusReason);
        return PortZeroText;
    }
    if (c.dhcp == 0) {
        // Settle the boxes as leaving them would (a box still being edited).
        for (EntryBox* box : {mskIPAddress, mskIPMask, mskIPGateway})
            leaveAddress(box);
        choices(c);
        const QString why = StaticAddressRefusal(c.address, c.mask, c.gateway);
        if (!why.isEmpty())
            mskIPAddress->setFocus(Qt::OtherFocusReason);
        return why;
    }
    return {};
}

} // namespace kv
