#pragma once
// "RJ-45 Ethernet Settings" (SetupIP) and "WIFI Ethernet Settings"
// (SetupWIFI): the relay-server use, the addressing and the port of a unit
// with a network interface, and for WiFi the network name, security mode and
// key. A write list ends with "ipwr" or "wifw", which makes the unit take the
// new settings; on a TCP/IP link that ends the connection, so a list that
// does not end with "2" leaves the group to be read again and the user is
// told why the connection ended.

#include "setup/AddressRules.h"
#include "setup/ui/IpPanel.h"
#include "setup/ui/SetupWindow.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;

namespace kv {

class EntryBox;

// What a lost TCP/IP link during a write list is told as: the unit took the
// new settings (the first line of the message), or the list did not reach
// its last word and the unit keeps its old ones.
extern const QString ConnectionEndedText;
extern const QString ConnectionEndedEarlyText;

class InterfaceSetupWindow : public SetupWindow {
    Q_OBJECT
public:
    InterfaceSetupWindow(const QString& name, const QString& title, int writeListType,
                         bool ParameterReadFlags::*readFlag, SetupContext context, QByteArray addressDefault,
                         double panelTop, double width, const QString& portCaption);
    ~InterfaceSetupWindow() override;

    // The link was lost: a write list of the window cut short by it is
    // explained, whether the window is still shown or was closed meanwhile.
    void linkLost();

    QCheckBox* chkUseServer = nullptr;
    std::unique_ptr<IpPanel> panel;

protected:
    void fillControls() override;
    bool checkBeforeWrite() override;
    // Shows a box once the current handler has returned.
    void postMessage(const QString& text, bool information = false);
    // The server box and the panel's values.
    NetworkChoices networkChoices() const;

    NetworkChoices pending_;
    EthernetSettings heldBeforeWrite_;
};

class SetupIP : public InterfaceSetupWindow {
    Q_OBJECT
public:
    explicit SetupIP(SetupContext context);

protected:
    void fillControls() override;
    QList<CommandLine> prepareWrite() override;
    void commitWrite() override;
    void activated() override;

private:
    bool warned_ = false; // the connection warning was shown in this opening
};

class SetupWIFI : public InterfaceSetupWindow {
    Q_OBJECT
public:
    explicit SetupWIFI(SetupContext context);

    QLabel* lblMACAddr = nullptr;
    QLabel* lblMACAddrVal = nullptr;
    QGroupBox* ssfNtwkName = nullptr;
    EntryBox* mskSSID = nullptr;
    QGroupBox* ssfNtwkKey = nullptr;
    QComboBox* cbxScur = nullptr;
    EntryBox* mskWEPKey = nullptr;

protected:
    void fillControls() override;
    bool checkBeforeWrite() override;
    QList<CommandLine> prepareWrite() override;
    void commitWrite() override;

private:
    void modeChosen(int mode);
    void showStoredKey(int limit);
};

} // namespace kv
