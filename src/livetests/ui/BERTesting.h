#pragma once
// "Bit Error Rate Testing": the unit's bit-error-rate test on the network and
// the site side. The user chooses each side's pattern and resets its
// counters; every status poll in application 3 brings each side's pattern
// sync, error indication, bit errors and in-sync seconds.

#include "livetests/ui/LiveWindow.h"

class QComboBox;
class QGroupBox;
class QPushButton;

namespace kv {

class Lamp;

class BERTesting : public LiveWindow {
    Q_OBJECT
public:
    BERTesting(LinkEngine& engine, UiServices& ui, MailboxRegistry& mailboxes, QWidget* owner, Hooks hooks);

    QGroupBox* ssfNetwork = nullptr;
    QGroupBox* ssfSite = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* cbxnbps = nullptr;
    QComboBox* cbxsbps = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    Lamp* LEDStat[2] = {};
    QLabel* lblBITerrs = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* NtwkBitErrors = nullptr;
    QLabel* SiteBitErrors = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* NtwkInSyncSeconds = nullptr;
    QLabel* SiteInSyncSeconds = nullptr;
    QPushButton* sscNtwkReset = nullptr;
    QPushButton* sscSiteReset = nullptr;
    QPushButton* sscClose = nullptr;

    // A pattern chosen in a side's list (also reached by its activation).
    void patternChosen(bool site, int index);
    void resetClicked(bool site);

protected:
    void activate() override;
    void mailbox(const QString& code) override;
    void unload() override;

private:
    struct Side {
        QComboBox* list;
        QLabel* errors;
        QLabel* seconds;
        QPushButton* reset;
        Lamp* lamp;
    };
    Side side(bool site) const;
    int& storedPattern(bool site);
    // Labels "- -" in black, Reset disabled, the lamp grey: a change is pending.
    void suspend(bool site);
    void selectPattern(bool site, int index);
    void statusArrived();

    bool selecting_ = false;  // the program selects a list entry: nothing is sent
    // A reset or pattern change was asked for and no status has been read
    // since it ended: the lamps keep their grey.
    bool awaitingStatus_ = false;
};

} // namespace kv
