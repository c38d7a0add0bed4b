#pragma once
// "Setup Miscellaneous Events": the notification of a power failure and of a
// full event memory, the external alarm input, and the two clock-slip
// thresholds with their notifications.

#include "state/UnitParameterSet.h"
#include "setup/ui/SetupWindow.h"
#include "setup/ui/ThresholdBox.h"

#include <array>

class QCheckBox;
class QComboBox;

namespace kv {

class SetupMisc : public SetupWindow {
    Q_OBJECT
public:
    explicit SetupMisc(SetupContext context);

    std::array<QComboBox*, 3> cbxMiscThres{};   // power failure, memory full, external alarm
    QCheckBox* chkAlarm = nullptr;              // chkAlarm(0): the external alarm input
    QLabel* lblAlrmNtfy = nullptr;
    std::array<QLabel*, 2> lblClkSlip{};
    std::array<ThresholdBox*, 2> mskClkThres{};
    std::array<QComboBox*, 2> cbxClkThres{};
    std::array<QLabel*, 2> lblClkThresNtfy{};

protected:
    void fillControls() override;
    QList<CommandLine> prepareWrite() override;
    void commitWrite() override;

private:
    ThresholdEntryState entry_;
    MiscEventSettings pending_;
};

} // namespace kv
