#pragma once
// "Setup Call Operation": the destinations and pager IDs of call one and call
// two, on two tabs. What a destination is follows the unit's interface option:
// a TAP paging terminal's number (RJ-11 modem), a ten-digit cell number
// (cellular) or an e-mail address (anything else); the layout, the checks and
// the carrier presets follow it. Created on its first mailbox post and
// destroyed when the link is lost.

#include "setup/CallRules.h"
#include "setup/ui/SetupWindow.h"

#include <array>

class QListWidget;
class QTabWidget;

namespace kv {

class EntryBox;

class SetupCall : public SetupWindow {
    Q_OBJECT
public:
    explicit SetupCall(SetupContext context);

    // Destroys the window for good (link loss): a modal show ends with done(),
    // the object goes once the caller has returned.
    void unload();

    CallLayout layout() const { return layout_; }

    QTabWidget* SSTab1 = nullptr;
    std::array<QLabel*, 2> lblDestination{};     // Label2, Label4
    std::array<EntryBox*, 2> mskCallNumber{};
    std::array<QPushButton*, 2> sscDefault{};
    std::array<QListWidget*, 2> ListDefault{};
    std::array<QLabel*, 2> lblPager{};           // Label15, Label16
    std::array<EntryBox*, 2> mskPagerID{};

protected:
    void fillControls() override;
    QList<CommandLine> prepareWrite() override;
    void commitWrite() override;
    bool checkBeforeWrite() override;
    void activated() override;
    void aboutToShow() override;
    void shown() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // `refill`: the destination boxes show the held values again.
    void applyLayout(bool refill = false);
    void formDestination(int call, bool refill);
    void leaveDestination(int call);
    bool destinationValid(int call) const;
    void refuseDestination(int call);
    // Places a preset list over its destination box, whole and inside its page.
    void placePresets(int call);
    void openPresets(int call);
    void presetChosen(int call, int row);
    void hidePresets(int call);

    CallLayout layout_ = CallLayout::Email;
    bool refusing_ = false;
    bool backFromBox_ = false; // the window lost the focus to a message box
    CallValues pending_;
};

} // namespace kv
