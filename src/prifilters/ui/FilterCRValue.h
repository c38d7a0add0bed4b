#pragma once
// "Filter on Call Reference Value": finds the calls whose call reference
// value equals the value in the box (or, with "Not", differs from it), each
// call shown once between two Finds.

#include "prifilters/CallRefSearch.h"
#include "prifilters/ThreeDigitEntry.h"
#include "prifilters/ui/FilterDialog.h"

#include <memory>

class QLabel;

namespace kv {

class FilterEntryBox;
class FilterNotToggle;

class FilterCRValue : public FilterDialog {
    Q_OBJECT
public:
    FilterCRValue(ProgramState& state, UiServices& ui, QWidget* mainWindow);
    ~FilterCRValue() override;

    QLabel* lblCallingNumber = nullptr; // "Call Reference Number:"
    FilterNotToggle* optCallRef = nullptr;
    FilterEntryBox* mskCallRef = nullptr;
    QGroupBox* ssfCallRefNum = nullptr;
    QLabel* lblCallRefRslt = nullptr;

    QLabel* resultLabel() const override { return lblCallRefRslt; }
    const pri::CallRefSearch& search() const { return search_; }

protected:
    bool beginFind() override;
    pri::FilterOutcome find() override;
    pri::FilterOutcome next() override;
    pri::FilterOutcome previous() override;
    int historyDepth() const override { return search_.historyDepth(); }
    void emptyHistory() override { search_.reset(); }
    QString resultText(qsizetype matchedFrame) const override;
    QString conditionText() const override;
    void setConditionEnabled(bool enabled) override;

private:
    void useSettings();

    pri::CallRefSearch search_;
    std::unique_ptr<pri::ThreeDigitEntry> entry_;
};

} // namespace kv
