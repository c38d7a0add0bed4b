#pragma once
// "Channel Scan": the unit searches the channels one after another and dwells
// on a channel it stops at. The window starts and stops the scan, skips the
// dwelt channel, sets the dwell time, and shows the state every status poll
// reports (application 6): a red chaser lamp while searching, the dwelt
// channel's lamp and the seconds left while dwelling.

#include "livetests/ui/LiveWindow.h"

#include <QTimer>
#include <cstdint>

class QComboBox;
class QGroupBox;
class QPushButton;

namespace kv {

class Lamp;

class ChanScan : public LiveWindow {
    Q_OBJECT
public:
    ChanScan(LinkEngine& engine, UiServices& ui, MailboxRegistry& mailboxes, QWidget* owner, Hooks hooks);

    static inline const QString DwellRefusedText =
        "The unit did not accept the dwell time; the list shows the unit's own.";

    QLabel* lblDwellTime = nullptr;
    QComboBox* cbxDwellTime = nullptr;
    QGroupBox* SSFrame1 = nullptr;
    Lamp* LEDStat[30] = {};
    QLabel* lblChan[30] = {};
    QLabel* lblStatus = nullptr;
    QPushButton* butSkip = nullptr;
    QPushButton* butScan = nullptr;
    QPushButton* butClose = nullptr;
    QTimer Timer1;

    int lastLedIndex() const { return lastLed_; }
    int chaserIndex() const { return chaser_; }
    // The lamp that is red now (-1: none).
    int redLamp() const;

    void scanClicked();
    void skipClicked();
    void dwellChosen(int index);
    void chaserTick();

protected:
    void activate() override;
    void mailbox(const QString& code) override;
    void unload() override;

private:
    void statusArrived();
    void paint(int index, bool red);
    void allGrey();
    void setDwellControls(bool on);

    int lastLed_ = 23;
    int chaser_ = 0;
    bool selecting_ = false;
};

} // namespace kv
