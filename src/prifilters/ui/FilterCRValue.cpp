/*
 * Builds the call reference value dialog and ties its Not toggle and three-digit box to the
 * CallRefOpt and CallRefValue settings. Each Find, Next or Previous first copies both settings
 * into the CallRefSearch, then runs that search's step, so the search always uses the current
 * inputs. beginFind checks the box before any step and corrects an out-of-range value. The result
 * line shows the matched frame's own call reference value.
 */
#include "prifilters/ui/FilterCRValue.h"
#include "core/WindowNames.h"

#include "state/ProgramState.h"
#include "core/UiServices.h"
#include "core/ui/DialogSupport.h"
#include "pricapture/FilterFrameKeys.h"
#include "prifilters/FilterTexts.h"
#include "prifilters/ui/FilterCauseCode.h"
#include "prifilters/ui/FilterControls.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace kv {

namespace {

FilterFrameLayout callRefLayout()
{
    // These are the dialog's frame sizes, used in place of the values a default FilterFrameLayout
    // carries.
    FilterFrameLayout l;
    l.width = 4800;
    l.condensedWidth = 4710;
    l.condensedHeight = 2115;
    l.expandedWidth = 4710;
    l.expandedHeight = 2475;
    return l;
}

} // namespace

FilterCRValue::FilterCRValue(ProgramState& state, UiServices& ui, QWidget* mainWindow)
    : FilterDialog(state, ui, mainWindow, WindowName::FilterCRValue, "Filter on Call Reference Value", callRefLayout()),
      search_(keys())
{
    const QFont bold = dialogFont(8.25, true);
    lblCallingNumber = makeLabel(this, "lblCallingNumber", "Call Reference Number:", bold, Colours::Black, false);
    setGeometryTwips(lblCallingNumber, 480, 239, 2130, 285);
    fitToText(lblCallingNumber, true); // clear of "Not"
    optCallRef = makeControl<FilterNotToggle>(this, "optCallRef", {2640, 203, 700, 288}, "Not");
    mskCallRef = makeControl<FilterEntryBox>(this, "mskCallRef", {3465, 195, 735, 300});
    ssfCallRefNum = makeControl<QGroupBox>(this, "ssfCallRefNum", {48, 5400, 4710, 630}, "Call Reference Value");
    lblCallRefRslt = makeLabel(ssfCallRefNum, "lblCallRefRslt", pri::NoResultText, bold, QColor(0, 0, 128), false);
    lblCallRefRslt->setAlignment(Qt::AlignCenter);
    setGeometryTwips(lblCallRefRslt, 84, 300, 4536, 228);

    GeneralSettings& g = state_.shell.general;
    optCallRef->onToggle = [this] {
        // The toggle flips its own tick and stores 1 or 0; the view is reset so the call shown no
        // longer stands for the condition.
        const bool ticked = !optCallRef->isChecked();
        optCallRef->setChecked(ticked);
        state_.shell.general.CallRefOpt = ticked ? 1 : 0;
        resetFilterView();
        butFind->setFocus();
    };
    // Above 127, a typed value becomes "000" here, whereas the cause box uses "127".
    entry_ = WireThreeDigitBox(*this, mskCallRef, g.CallRefValue, 127, "000");

    // Load: placed, the inputs set from the settings.
    placeOnMainWindow();
    entry_->load();
    mskCallRef->setEnabled(true);
    optCallRef->setChecked(g.CallRefOpt == 1);
}

FilterCRValue::~FilterCRValue()
{
    // Clearing these stops focus loss or text changes during teardown from reaching entry_.
    mskCallRef->onFocusLost = {};
    mskCallRef->onChange = {};
}

bool FilterCRValue::beginFind()
{
    const QString text = mskCallRef->text().trimmed();
    // Text that fails the digits test stops the Find, with a warning and the focus back on the
    // box.
    if (!pri::IsDigitsOnly(text.toLatin1())) {
        warn("Call Reference Number is not valid.      \r\nValid numbers are between 0 and 127.  \r\n");
        mskCallRef->setFocus();
        mskCallRef->repaint();
        return false;
    }
    GeneralSettings& g = state_.shell.general;
    // More than three digits becomes 128, so the test below clears it. Example: "200" sets the
    // value to 0 and writes "000".
    g.CallRefValue = text.size() > 3 ? 128 : text.toInt();
    if (g.CallRefValue > 127) {
        g.CallRefValue = 0;
        mskCallRef->writeText("000");
        mskCallRef->repaint();
    }
    return true;
}

void FilterCRValue::useSettings()
{
    const GeneralSettings& g = state_.shell.general;
    // This runs before every step, so a Next after a toggle or new value searches with the current
    // settings; CallRefOpt serves as the sense.
    search_.setCondition(g.CallRefValue, g.CallRefOpt);
}

pri::FilterOutcome FilterCRValue::find()
{
    useSettings();
    return search_.find();
}

pri::FilterOutcome FilterCRValue::next()
{
    useSettings();
    return search_.next();
}

pri::FilterOutcome FilterCRValue::previous()
{
    useSettings();
    return search_.previous();
}

QString FilterCRValue::resultText(qsizetype matchedFrame) const
{
    // This shows the matched frame's value, not the box's, so under "Not" the two differ.
    return QString::number(keys().callRef(matchedFrame));
}

QString FilterCRValue::conditionText() const
{
    // The box text is used as it stands, and the Not tick supplies the sense.
    return pri::FilterConditionText(pri::FilterKind::CallRefValue, mskCallRef->text(), optCallRef->isChecked());
}

void FilterCRValue::setConditionEnabled(bool enabled)
{
    optCallRef->setEnabled(enabled);
    mskCallRef->setEnabled(enabled);
}

} // namespace kv
