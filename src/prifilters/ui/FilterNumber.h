#pragma once
// "Filter on Calling Number" and "Filter on Called Number": one window whose
// differences are data. Find cleans the entry (blanks at either end, "(",
// ")", blanks, ":", "-", "*", "#"), puts it back, refuses anything but 1 to
// 15 digits with a warning, and stores it; Next and Previous search for the
// number the last Find stored. A frame's number is read only from its own
// element's lines; numbers compare as values (leading zeros do not count).

#include "prifilters/ui/FilterDialog.h"

class QLabel;

namespace kv {

class FilterEntryBox;
class FilterNotToggle;

enum class NumberSide { Calling, Called };

class FilterNumber : public FilterDialog {
    Q_OBJECT
public:
    FilterNumber(ProgramState& state, UiServices& ui, QWidget* mainWindow, NumberSide side);
    ~FilterNumber() override;

    NumberSide side() const { return side_; }

    QLabel* lblNumber = nullptr;   // "lblCallingNumber" on both windows
    FilterNotToggle* optNumber = nullptr; // optCallingNum / optCalledNum
    FilterEntryBox* mskNumber = nullptr;  // mskCallingNum / mskCalledNum
    QGroupBox* ssfNumber = nullptr;       // ssfCallingNumber / ssfCalledNumber
    QLabel* lblNumberRslt = nullptr;      // lblCallingNumRslt / lblCalledNumRslt

    QLabel* resultLabel() const override { return lblNumberRslt; }

protected:
    bool beginFind() override;
    QString resultText(qsizetype matchedFrame) const override;
    QString conditionText() const override;
    void setConditionEnabled(bool enabled) override;

private:
    QString& number() const;
    int& sense() const;
    QByteArrayView digitsOf(qsizetype frame) const;

    NumberSide side_;
    QByteArray searched_; // the number of the last Find
};

} // namespace kv
