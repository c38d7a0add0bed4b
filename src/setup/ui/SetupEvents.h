#pragma once
// "Setup Site Events" (SetupSite) and "Setup Network Events" (SetupNetwork):
// one side's five alarms, eight line and six path thresholds, and whom the
// unit notifies for each of these 19 events, on three tabs.

#include "setup/SetupCommands.h"
#include "state/UnitParameterSet.h"
#include "setup/ui/SetupWindow.h"
#include "setup/ui/ThresholdBox.h"

#include <array>

class QCheckBox;
class QComboBox;
class QTabWidget;

namespace kv {

class SetupEvents : public SetupWindow {
    Q_OBJECT
public:
    SetupEvents(EventSide side, SetupContext context);

    EventSide side() const { return side_; }

    QTabWidget* SSTab1 = nullptr;
    std::array<QCheckBox*, 5> chkAlarm{};
    std::array<QComboBox*, 5> cbxalarm{};
    std::array<QLabel*, 5> lblAlrmNtfy{};
    std::array<ThresholdBox*, 8> mskLThres{};
    std::array<QComboBox*, 8> cbxLThres{};
    std::array<QLabel*, 8> lblLthresNtfy{};
    std::array<ThresholdBox*, 6> mskPThres{};
    std::array<QComboBox*, 6> cbxPThres{};
    std::array<QLabel*, 6> lblPthresNtfy{};

protected:
    void fillControls() override;
    QList<CommandLine> prepareWrite() override;
    void commitWrite() override;
    void activated() override;

private:
    EventSettings& held();
    ThresholdBox* addThresholdRow(QWidget* page, const QString& kind, int row, const QString& caption,
                                  int maximum, QComboBox*& list, QLabel*& notAvailable);

    EventSide side_;
    ThresholdEntryState entry_;
    EventSettings pending_;
};

} // namespace kv
