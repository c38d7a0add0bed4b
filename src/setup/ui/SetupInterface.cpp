/*
 * Implements the two network-interface setup windows on a shared base. The base builds the server
 * check box and an IpPanel for addressing and port, fills them from the held Ethernet settings,
 * blocks a write the panel refuses, and gathers both into NetworkChoices. Each window's
 * prepareWrite saves the choices in pending_ and a copy of the held Ethernet settings in
 * heldBeforeWrite_, then builds its write list. commitWrite copies pending_ into the held
 * settings, and linkLost uses the same two values to explain a write that was cut short. SetupWIFI
 * adds the MAC label, the SSID, the security mode and the key, and runs its own checks before the
 * base's.
 */
#include "setup/ui/SetupInterface.h"
#include "core/WindowNames.h"

#include "core/UiServices.h"
#include "core/ui/DialogSupport.h"
#include "link/LinkEngine.h"
#include "setup/CallRules.h"
#include "setup/SetupCommands.h"
#include "setup/ui/EntryBox.h"
#include "setup/ui/SetupRows.h"
#include "state/ProgramState.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace kv {

const QString ConnectionEndedText = "The connection to the unit ended: the unit has taken its new network settings.";
const QString ConnectionEndedEarlyText = "The connection to the unit ended before the new network settings were all "
                                         "written: the unit keeps its old ones.";

namespace {
constexpr int SsidLength = 32;
// The information text of the connection warning.
const QString EthernetWarningText = "\r\nYou are currently connected via the TCP/IP Ethernet link.\r\n"
                                    "If you change Ethernet Settings your current\r\n"
                                    "connection will be terminated.\r\n";
} // namespace

InterfaceSetupWindow::InterfaceSetupWindow(const QString& name, const QString& title, int writeListType,
                                           bool ParameterReadFlags::*readFlag, SetupContext context,
                                           QByteArray addressDefault, double panelTop, double width,
                                           const QString& portCaption)
    : SetupWindow(name, title, writeListType, readFlag, context)
{
    heldOnlyOnceWritten();
    chkUseServer = new QCheckBox("Use Dravenholt Server", this);
    chkUseServer->setObjectName("chkUseServer");
    QFont bold = chkUseServer->font();
    bold.setBold(true);
    chkUseServer->setFont(bold);
    // Enter in a panel box only moves focus to OK, and only while OK is enabled, so the user still
    // confirms the write.
    auto enterToOk = [this] {
        if (sscOK->isEnabled())
            sscOK->setFocus(Qt::TabFocusReason);
    };
    panel = std::make_unique<IpPanel>(this, ctx_.state, std::move(addressDefault), panelTop, width, portCaption,
                                      enterToOk);
    // Messages raised by the panel are shown at once as exclamation boxes, unlike postMessage,
    // which defers them.
    panel->postMessage = [this](const QString& text) {
        ctx_.engine.ui().ShowPlatformMessage(MessageIcon::Exclamation, QString(), text);
    };
}

InterfaceSetupWindow::~InterfaceSetupWindow() = default;

void InterfaceSetupWindow::fillControls()
{
    chkUseServer->setChecked(ctx_.state.setup.Ethernet.ServerEnabled == 1);
    panel->fill();
}

void InterfaceSetupWindow::postMessage(const QString& text, bool information)
{
    // The text and the flag are captured by value, so they outlive the caller. Because this is the
    // context object, the call is dropped if the window is destroyed before the event loop runs
    // it.
    QTimer::singleShot(0, this, [this, text, information] {
        ctx_.engine.ui().ShowPlatformMessage(information ? MessageIcon::Information : MessageIcon::Exclamation,
                                             QString(), text);
    });
}

bool InterfaceSetupWindow::checkBeforeWrite()
{
    // When the panel is already refusing, the write is blocked without a box here. Otherwise a
    // non-empty refusal text is shown and blocks the write, and an empty one lets it go on.
    if (panel->refusing())
        return false;
    const QString why = panel->refusal();
    if (why.isEmpty())
        return true;
    ctx_.engine.ui().ShowPlatformMessage(MessageIcon::Exclamation, QString(), why);
    return false;
}

NetworkChoices InterfaceSetupWindow::networkChoices() const
{
    NetworkChoices c;
    // The server choice is stored as 1 or 0. The panel then adds its own fields to the same
    // struct.
    c.server = chkUseServer->isChecked() ? 1 : 0;
    panel->choices(c);
    return c;
}

void InterfaceSetupWindow::linkLost()
{
    // Does nothing unless this window has a write outstanding. Whether the last line went out is
    // taken before the write is abandoned. The write is abandoned whatever the connection type,
    // but a message follows only for connection type 100.
    if (!writeOutstanding())
        return;
    const bool taken = lastWriteLineSent();
    writeAbandoned();
    if (ctx_.state.port.ConnectionType != 100)
        return;
    // The unit takes the new settings only with the list's last word; a link
    // lost before that word went out leaves it as it was.
    if (!taken) {
        postMessage(ConnectionEndedEarlyText);
        return;
    }
    QString text = ConnectionEndedText;
    const EthernetSettings& before = heldBeforeWrite_;
    // For example, with DHCP off, the address changed from the held one and the port unchanged,
    // the message gets only the new-address line. With DHCP on, no address line is added even if
    // the address differs.
    if (pending_.dhcp == 0 && pending_.address != before.IpAddress)
        text += "\r\nIts new IP address is " + QString::fromLatin1(pending_.address) + ".";
    if (pending_.port != before.IpPort)
        text += "\r\nIts new TCP port is " + QString::number(pending_.port) + ".";
    postMessage(text, true);
}

// ---------------------------------------------------------------- SetupIP

SetupIP::SetupIP(SetupContext context)
    : InterfaceSetupWindow(WindowName::SetupIP, "RJ-45 Ethernet Settings", SetupListType::EthernetWrite,
                           &ParameterReadFlags::EthernetSettingsRead, context, EthernetAddressDefault, 480, 6555,
                           "TCP Port Number")
{
    setFixedSizeTwips(this, 6555, 4365);
    setGeometryTwips(chkUseServer, 240, 120, 4000, 285);
    setGeometryTwips(sscOK, 3960, panel->bottom() - 705 + 180, 1095, 425);
    setGeometryTwips(sscCancel, 5160, panel->bottom() - 705 + 180, 1095, 425);
    // The port is the relay server's business while the unit uses it.
    connect(chkUseServer, &QCheckBox::toggled, this, [this](bool ticked) {
        panel->frmIPPort->setVisible(!ticked);
        panel->mskIPPort->setVisible(!ticked);
    });
    placeWindow();
}

void SetupIP::fillControls()
{
    // Resetting this on each fill lets the connection warning appear once again in every new
    // opening.
    warned_ = false;
    InterfaceSetupWindow::fillControls();
    // setChecked emits toggled only when the state actually changes, so the frame's visibility is
    // set here as well to match a refilled box.
    panel->frmIPPort->setVisible(!chkUseServer->isChecked());
}

void SetupIP::activated()
{
    placeWindow();
    ProgramState& s = ctx_.state;
    // The warning needs all of the following: write access, no warning yet in this opening,
    // connection type 100, a responding unit and a pending count above zero. The menu's interface
    // entry sets that pending count to 1.
    if (s.access.ReadOnlyAccess || warned_ || s.port.ConnectionType != 100 || !s.logon.UnitResponding
        || s.dialogs.EthernetWarningPending <= 0)
        return;
    warned_ = true;
    // The alert and question texts are cleared and only the info text is set before
    // ShowSystemWarning. This runs from the event loop after activation has finished.
    QTimer::singleShot(0, this, [this] {
        DialogState& d = ctx_.state.dialogs;
        d.WarningAlertText.clear();
        d.WarningQuestionText.clear();
        d.WarningInfoText = EthernetWarningText;
        ctx_.engine.ui().ShowSystemWarning();
    });
}

QList<CommandLine> SetupIP::prepareWrite()
{
    pending_ = networkChoices();
    // A snapshot of the held Ethernet settings is kept for linkLost, which compares the new
    // address and port against it.
    heldBeforeWrite_ = ctx_.state.setup.Ethernet;
    return BuildEthernetWriteList(ctx_.state.setup.Ethernet, pending_);
}

void SetupIP::commitWrite() { StoreNetworkChoices(ctx_.state.setup.Ethernet, pending_); }

// ---------------------------------------------------------------- SetupWIFI

SetupWIFI::SetupWIFI(SetupContext context)
    : InterfaceSetupWindow(WindowName::SetupWIFI, "WIFI Ethernet Settings", SetupListType::WifiWrite,
                           &ParameterReadFlags::WifiSettingsRead, context, WifiAddressDefault, 2460, 6585,
                           "IP Port Number")
{
    setFixedSizeTwips(this, 6585, 6120);
    const QFont bold = dialogFont(8.25, true);
    lblMACAddr = makeLabel(this, "lblMACAddr", "MAC Address:", bold, Colours::Black, false);
    setGeometryTwips(lblMACAddr, 240, 120, 1500, 255);
    lblMACAddrVal = makeLabel(this, "lblMACAddrVal", "- -", bold, QColor(0, 0, 255), false);
    // Plain text keeps the MAC address, which comes from the unit, from being read as rich text.
    lblMACAddrVal->setTextFormat(Qt::PlainText);
    setGeometryTwips(lblMACAddrVal, 1800, 120, 4500, 255);
    setGeometryTwips(chkUseServer, 240, 450, 4000, 285);

    ssfNtwkName = new QGroupBox("Network Name (SSID)", this);
    ssfNtwkName->setObjectName("ssfNtwkName");
    setGeometryTwips(ssfNtwkName, 120, 780, 6345, 705);
    mskSSID = new EntryBox(ssfNtwkName);
    mskSSID->setObjectName("mskSSID");
    mskSSID->setMaxLength(SsidLength);
    mskSSID->setFont(entryBoxFont());
    setGeometryTwips(mskSSID, 240, 285, 4700, 315);

    ssfNtwkKey = new QGroupBox("Network Key", this);
    ssfNtwkKey->setObjectName("ssfNtwkKey");
    setGeometryTwips(ssfNtwkKey, 120, 1560, 6345, 810);
    cbxScur = new QComboBox(ssfNtwkKey);
    cbxScur->setObjectName("cbxScur");
    cbxScur->addItems(SecurityModeNames());
    cbxScur->setFont(entryBoxFont());
    setGeometryTwips(cbxScur, 240, 300, 1500, 330);
    mskWEPKey = new EntryBox(ssfNtwkKey);
    mskWEPKey->setObjectName("mskWEPKey");
    mskWEPKey->setEchoMode(QLineEdit::Password);
    mskWEPKey->setFont(entryBoxFont());
    setGeometryTwips(mskWEPKey, 1860, 300, 4300, 330);
    // The key box accepts only 0–9, a–f and A–F, and each accepted character is turned to upper
    // case.
    mskWEPKey->accepts = [](QChar c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    };
    mskWEPKey->transform = [](QChar c) { return c.toUpper(); };

    setGeometryTwips(sscOK, 3960, panel->bottom() + 240, 1095, 425);
    setGeometryTwips(sscCancel, 5160, panel->bottom() + 240, 1095, 425);

    auto enterToOk = [this] {
        if (sscOK->isEnabled())
            sscOK->setFocus(Qt::TabFocusReason);
    };
    mskSSID->onEnter = enterToOk;
    mskWEPKey->onEnter = enterToOk;
    // Leaving the name box empty calls restoreHeld, and leaving the key box empty refills the
    // stored key under the box's current length limit.
    mskSSID->onLeave = [this] {
        if (mskSSID->text().isEmpty())
            mskSSID->restoreHeld();
    };
    mskWEPKey->onLeave = [this] {
        if (mskWEPKey->text().isEmpty())
            showStoredKey(mskWEPKey->maxLength());
    };
    // QComboBox::activated fires only on a user choice, so the setCurrentIndex call in
    // fillControls never clears or replaces the held key.
    connect(cbxScur, &QComboBox::activated, this, [this](int mode) { modeChosen(mode); });

    // Tab follows the window from top to bottom.
    const IpPanel& p = *panel;
    QWidget* const order[] = {chkUseServer,      mskSSID,         cbxScur,          mskWEPKey,
                              p.ssoDHCP[1],      p.ssoDHCP[0],    p.mskIPAddress,   p.mskIPMask,
                              p.mskIPGateway,    p.mskIPPort,     sscOK,            sscCancel};
    // Links each widget to the next, pair by pair, so Tab walks the array from chkUseServer to
    // sscCancel.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    placeWindow();
}

// For example, with a limit of 10 and a 26-character stored key, the box gets a length limit of 10
// and stays empty.
void SetupWIFI::showStoredKey(int limit)
{
    // A stored key is never cut: one longer than the limit leaves the box empty.
    const QByteArray& key = ctx_.state.setup.Wifi.NetworkKey;
    mskWEPKey->setMaxLength(limit);
    mskWEPKey->setText(key.size() <= limit ? QString::fromLatin1(key) : QString());
}

void SetupWIFI::modeChosen(int mode)
{
    mskWEPKey->clear();
    // The key box is enabled only for modes 1 and 2. The stored key is then shown only if it fits
    // the new mode's length limit.
    mskWEPKey->setEnabled(mode == 1 || mode == 2);
    showStoredKey(SecurityKeyLength(mode));
}

void SetupWIFI::fillControls()
{
    const WifiSettings& w = ctx_.state.setup.Wifi;
    // A copy is cleaned: control characters and DEL become '?', and the held MAC stays unchanged.
    QByteArray mac = w.MacAddress;
    for (char& c : mac)
        if (uchar(c) < 0x20 || uchar(c) == 0x7F)
            c = '?'; // unit text never splits the label
    lblMACAddrVal->setText(QString::fromLatin1(mac));
    InterfaceSetupWindow::fillControls();
    mskSSID->setMaxLength(SsidLength);
    mskSSID->showHeld(QString::fromLatin1(w.Ssid));
    // A held mode outside 0–2 becomes -1, which leaves the combo box with no selection and keeps
    // the key box disabled.
    const int mode = w.SecurityMode >= 0 && w.SecurityMode <= 2 ? w.SecurityMode : -1;
    cbxScur->setCurrentIndex(mode);
    // The held key is shown in full, whatever the mode's limit.
    mskWEPKey->clear();
    mskWEPKey->setMaxLength(SecurityKeyLength(mode));
    mskWEPKey->showHeld(QString::fromLatin1(w.NetworkKey));
    mskWEPKey->setEnabled(mode == 1 || mode == 2);
}

bool SetupWIFI::checkBeforeWrite()
{
    // The key is checked when it or the mode was changed: a held key the
    // unit already uses is not.
    const int mode = cbxScur->currentIndex();
    // For example, if the held mode is 1 and the user picks 2 without touching the key, the text
    // still in the box is checked against mode 2.
    const bool keyChanged = mskWEPKey->touched() || mode != ctx_.state.setup.Wifi.SecurityMode;
    const QString keyRefusal = keyChanged ? WepKeyRefusal(mode, mskWEPKey->text()) : QString();
    if (!keyRefusal.isEmpty()) {
        ctx_.engine.ui().ShowPlatformMessage(MessageIcon::Exclamation, QString(), keyRefusal);
        // On a refusal, the box is refilled with the stored key under the chosen mode's limit and
        // given focus, and the write is blocked.
        showStoredKey(SecurityKeyLength(mode));
        mskWEPKey->setFocus(Qt::OtherFocusReason);
        return false;
    }
    const QString nameRefusal =
        mskSSID->touched() ? NonPrintableRefusal(mskSSID->text(), "Network Name (SSID)") : QString();
    if (!nameRefusal.isEmpty()) {
        ctx_.engine.ui().ShowPlatformMessage(MessageIcon::Exclamation, QString(), nameRefusal);
        mskSSID->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // The panel's own checks run last, after the key and the name have passed.
    return InterfaceSetupWindow::checkBeforeWrite();
}

QList<CommandLine> SetupWIFI::prepareWrite()
{
    pending_ = networkChoices();
    const WifiSettings& held = ctx_.state.setup.Wifi;
    // Boxes the user did not touch fall back to the held values, so an unchanged SSID or key is
    // sent as it is held. keyEntered follows the key box's enabled state, which is true only for
    // modes 1 and 2.
    pending_.ssid = mskSSID->touched() ? mskSSID->text().toLatin1() : held.Ssid;
    pending_.securityMode = cbxScur->currentIndex();
    pending_.keyEntered = mskWEPKey->isEnabled();
    pending_.key = mskWEPKey->touched() ? mskWEPKey->text().toLatin1() : held.NetworkKey;
    // The Ethernet settings, not the WiFi ones, are kept here, because linkLost compares the
    // address and the port against them.
    heldBeforeWrite_ = ctx_.state.setup.Ethernet;
    return BuildWifiWriteList(ctx_.state.setup.Ethernet, ctx_.state.setup.Wifi, pending_);
}

void SetupWIFI::commitWrite()
{
    StoreNetworkChoices(ctx_.state.setup.Ethernet, pending_);
    // Both held groups take the written choices: the addressing and the server use go to Ethernet,
    // and the name, the mode and the key go to WiFi.
    StoreWifiChoices(ctx_.state.setup.Wifi, pending_);
}

} // namespace kv
