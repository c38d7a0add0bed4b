#pragma once
// The addressing part the Ethernet and WiFi windows share: the two options
// (automatic or static addressing), the address, mask and gateway boxes with
// their entry rule, and the port box with its rule. Automatic addressing
// shows the addresses in use, disabled; static shows the held ones.

#include "setup/AddressRules.h"

#include <QString>
#include <array>
#include <functional>

class QGroupBox;
class QLabel;
class QRadioButton;
class QWidget;

namespace kv {

class EntryBox;
struct ProgramState;

class IpPanel {
public:
    // Made in `parent`, from the top given in twips; the port frame carries
    // `portCaption`. `enterToOk` moves the focus to OK when it is enabled.
    IpPanel(QWidget* parent, ProgramState& state, QByteArray addressDefault, double top, double width,
            const QString& portCaption, std::function<void()> enterToOk);

    std::array<QRadioButton*, 2> ssoDHCP{}; // 1 automatic, 0 static
    QGroupBox* frmIPAddress = nullptr;
    QLabel* lblIPAddress = nullptr;
    QLabel* lblIPMask = nullptr;
    QLabel* lblIPGateway = nullptr;
    EntryBox* mskIPAddress = nullptr;
    EntryBox* mskIPMask = nullptr;
    EntryBox* mskIPGateway = nullptr;
    QGroupBox* frmIPPort = nullptr;
    EntryBox* mskIPPort = nullptr;

    // Shows a message after the current handler has returned.
    std::function<void(const QString&)> postMessage;

    // From the held values: the option they name (its rule run) and the port.
    void fill();
    // Selecting option 1 (automatic) or 0 (static).
    void selectOption(int option);
    int option() const;
    // The values at OK (the port as it reads).
    void choices(NetworkChoices& c) const;
    // Port 0 or, with static addressing, addresses that would cut the unit
    // off: the message that refuses OK (empty when fine). Gives the box the focus.
    QString refusal();
    // A refusal of the port box is on its way.
    bool refusing() const { return refusingPort_; }

    // Bottom of the panel, in twips.
    double bottom() const { return bottom_; }

private:
    void leaveAddress(EntryBox* box);
    void leavePort();
    QByteArray& storedOf(EntryBox* box) const;
    // What OK takes for an address box: the typed text, or the held value
    // while the box is untouched.
    QByteArray addressOf(EntryBox* box) const;
    QByteArray defaultOf(EntryBox* box) const;

    ProgramState& state_;
    QByteArray addressDefault_;
    bool refusingPort_ = false;
    double bottom_ = 0;
};

} // namespace kv
