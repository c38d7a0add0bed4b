#pragma once
// "Filter on Connect Time": finds the calls whose time from CONNECT to the
// first RELEASE or RELEASE COMPLETE of their call reference is shorter than
// the seconds in the box ("<") or at least that long (">="), every call
// reference watched at once, and shows the measured time.

#include "prifilters/ThreeDigitEntry.h"
#include "prifilters/ui/FilterDialog.h"

#include <memory>

class QLabel;
class QRadioButton;

namespace kv {

class FilterEntryBox;

class FilterCnctTime : public FilterDialog {
    Q_OBJECT
public:
    FilterCnctTime(ProgramState& state, UiServices& ui, QWidget* mainWindow);
    ~FilterCnctTime() override;

    QLabel* lblConnectTime = nullptr;
    QRadioButton* optConnectTime[2] = {nullptr, nullptr};
    FilterEntryBox* mskCnctTime = nullptr;
    QLabel* lblSeconds = nullptr;
    QLabel* lblConnectTimeMeas = nullptr;
    QLabel* lblConnectTimeRslt = nullptr;

    QLabel* resultLabel() const override { return lblConnectTimeRslt; }
    // The connect time each release frame ends (-1: none).
    const std::vector<std::int32_t>& measured() const { return measured_; }

protected:
    QString resultText(qsizetype matchedFrame) const override;
    QString noMatchResult() const override;
    QString conditionText() const override;
    void setConditionEnabled(bool enabled) override;

private:
    std::vector<std::int32_t> measured_;
    std::unique_ptr<pri::ThreeDigitEntry> entry_;
};

} // namespace kv
