#pragma once
// "Filter on Cause Code": finds the calls in which a frame's first cause
// value equals the value in the box (or, with "Not", differs from it) and
// shows the cause's name in the result line.

#include "prifilters/ThreeDigitEntry.h"
#include "prifilters/ui/FilterDialog.h"

#include <memory>

class QLabel;

namespace kv {

class FilterEntryBox;
class FilterNotToggle;

// The three-digit entry rules of a filter box wired to the box and the dialog.
std::unique_ptr<pri::ThreeDigitEntry> WireThreeDigitBox(FilterDialog& dialog, FilterEntryBox* box, int& setting,
                                                        int limit, const QString& replacement);

class FilterCauseCode : public FilterDialog {
    Q_OBJECT
public:
    FilterCauseCode(ProgramState& state, UiServices& ui, QWidget* mainWindow);
    ~FilterCauseCode() override;

    QLabel* lblCauseCode = nullptr;
    FilterNotToggle* optCauseCode = nullptr;
    FilterEntryBox* mskCauseCode = nullptr;
    QGroupBox* ssfCauseCode = nullptr;
    QLabel* lblCauseCodeRslt = nullptr;

    QLabel* resultLabel() const override { return lblCauseCodeRslt; }

protected:
    QString resultText(qsizetype matchedFrame) const override;
    QString conditionText() const override;
    void setConditionEnabled(bool enabled) override;

private:
    std::unique_ptr<pri::ThreeDigitEntry> entry_;
};

} // namespace kv
