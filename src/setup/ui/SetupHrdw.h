#pragma once
// "Setup Miscellaneous Options": the unit's site name, framing mode, line
// code, framing format and relay output, and its clock. The options come from
// link establishment (the menu entry posts Ready at once); while the window is
// shown the clock is read over and over, and a date or time is written as
// soon as the user leaves its box. OK writes the changed options; each value
// is held once the unit acknowledged its line, and the controls panel's
// line-code label and site list follow the held values only.

#include "setup/HardwareRules.h"
#include "setup/ui/SetupWindow.h"

#include <QDateTime>
#include <array>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QRadioButton;

namespace kv {

class EntryBox;

// Texts the window shows.
namespace HardwareText {
extern const QString DateHelp;
extern const QString TimeHelp;
extern const QString DateRefused; // "The unit did not accept the date."
extern const QString TimeRefused;
}

class SetupHrdw : public SetupWindow {
    Q_OBJECT
public:
    explicit SetupHrdw(SetupContext context);

    void onMailbox(const QString& code) override;

    EntryBox* mskHrdw = nullptr; // mskHrdw(0): the site name
    std::array<QRadioButton*, 3> optFrmm{};
    QGroupBox* frmLcod = nullptr;
    std::array<QRadioButton*, 2> optLcod{};
    QComboBox* cbxFrmg = nullptr;
    QLabel* lblMode = nullptr;
    std::array<QRadioButton*, 2> optRLYM{};
    QLabel* lblLatching = nullptr;
    std::array<QRadioButton*, 2> optRLYL{};
    EntryBox* mskTime = nullptr;
    EntryBox* mskDate = nullptr;
    QPushButton* sscDefault = nullptr;

    // The PC's clock, for Default (tests fix it).
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    // The controls panel: its line-code label and its site list (filled with
    // the names, the connected unit selected without a unit switch).
    std::function<void(const QString&)> setLineCodingCaption;
    std::function<void(const QStringList& names, int selected)> fillSiteList;

protected:
    void fillControls() override;
    QList<CommandLine> prepareWrite() override;
    void commitWrite() override;
    bool checkBeforeWrite() override;
    void listEnded(bool done) override;
    void activated() override;
    void hidden() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void framingModeClicked(int mode);
    void relayModeClicked(int mode);
    void showFormats(int mode);
    void clockRead();
    void clockWritten(bool date);
    void leaveClockBox(bool date);
    void defaultClicked();
    void queueClockRead();
    void queueClockWrite();
    void post(const std::function<void()>& show);
    void commit(int lines);
    HardwareChoices choices() const;

    QButtonGroup* frmm_ = nullptr;
    QButtonGroup* lcod_ = nullptr;
    QButtonGroup* rlym_ = nullptr;
    QButtonGroup* rlyl_ = nullptr;
    bool formatChosen_ = false;
    QList<HardwareWrite> pending_;
};

} // namespace kv
