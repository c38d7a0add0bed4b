/*
 * Wires a three-digit box to its ThreeDigitEntry and builds the cause code dialog.
 * WireThreeDigitBox turns the box's callbacks and the dialog's Find button into the entry's hooks,
 * and sets the box's change, typing, focus-loss and paste callbacks to run the entry. The cause
 * dialog hands its per-frame condition to searchCalls. That condition reads CauseCode and
 * CauseCodeNot from the settings at each frame it tests, so the values current at that moment are
 * the ones compared. The result line names the matched frame's first cause.
 */
#include "prifilters/ui/FilterCauseCode.h"
#include "core/WindowNames.h"

#include "state/ProgramState.h"
#include "core/ui/DialogSupport.h"
#include "prifilters/FilterTexts.h"
#include "prifilters/ui/FilterControls.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace kv {

// The box's callbacks hold a raw pointer to the returned entry, so they must not run once the
// caller's pointer is gone. The dialogs' destructors clear onFocusLost and onChange for this
// reason.
std::unique_ptr<pri::ThreeDigitEntry> WireThreeDigitBox(FilterDialog& dialog, FilterEntryBox* box, int& setting,
                                                        int limit, const QString& replacement)
{
    pri::ThreeDigitEntry::Hooks hooks;
    hooks.text = [box] { return box->text(); };
    hooks.write = [box](const QString& text) { box->writeText(text); };
    hooks.enabled = [box] { return box->isEnabled(); };
    hooks.resetView = [&dialog] { dialog.resetFilterView(); };
    hooks.findCaption = [&dialog] { dialog.butFind->setText("Find"); };
    hooks.focusFind = [&dialog] { dialog.butFind->setFocus(); };
    auto entry = std::make_unique<pri::ThreeDigitEntry>(setting, limit, replacement, std::move(hooks));
    pri::ThreeDigitEntry* e = entry.get();
    // The box itself accepts 64 characters; the three-character limit comes from typed() and
    // sanitized().
    box->setMaxLength(64);
    box->setFont(FilterDialog::entryFont());
    box->onChange = [e] { e->changed(); };
    box->onTyped = [e, box](QChar c) {
        // With a selection, its start is checked; otherwise the caret position is checked.
        return e->typed(c, box->hasSelectedText(), box->hasSelectedText() ? box->selectionStart() == 0
                                                                          : box->cursorPosition() == 0);
    };
    box->onFocusLost = [e] { e->focusLost(); };
    box->cleanArrived = [](const QString& text) { return pri::ThreeDigitEntry::sanitized(text); };
    return entry;
}

FilterCauseCode::FilterCauseCode(ProgramState& state, UiServices& ui, QWidget* mainWindow)
    : FilterDialog(state, ui, mainWindow, WindowName::FilterCauseCode, "Filter on Cause Code", FilterFrameLayout{})
{
    searchCalls([this](qsizetype i) {
        const GeneralSettings& g = state_.shell.general;
        // CauseCodeNot is passed as the sense, so only 0 or 1 can match.
        return pri::CauseMatches(keys().firstCause(i), g.CauseCode, g.CauseCodeNot);
    });
    const QFont bold = dialogFont(8.25, true);
    lblCauseCode = makeLabel(this, "lblCauseCode", "Cause Code:", bold, Colours::Black, false);
    setGeometryTwips(lblCauseCode, 996, 240, 1176, 288);
    optCauseCode = makeControl<FilterNotToggle>(this, "optCauseCode", {2300, 204, 700, 288}, "Not");
    mskCauseCode = makeControl<FilterEntryBox>(this, "mskCauseCode", {3060, 192, 492, 300});
    ssfCauseCode = makeControl<QGroupBox>(this, "ssfCauseCode", {48, 5400, 4716, 624}, "Cause Code");
    lblCauseCodeRslt = makeLabel(ssfCauseCode, "lblCauseCodeRslt", pri::NoResultText, bold, QColor(0, 0, 128), false);
    lblCauseCodeRslt->setAlignment(Qt::AlignCenter);
    setGeometryTwips(lblCauseCodeRslt, 84, 300, 4536, 228);

    GeneralSettings& g = state_.shell.general;
    optCauseCode->onToggle = [this] {
        GeneralSettings& s = state_.shell.general;
        const bool ticked = !optCauseCode->isChecked();
        optCauseCode->setChecked(ticked);
        s.CauseCodeNot = ticked ? 1 : 0;
        resetFilterView();
        butFind->setFocus();
    };
    // Above 127, a typed value becomes "127".
    entry_ = WireThreeDigitBox(*this, mskCauseCode, g.CauseCode, 127, "127");

    // Load: placed, the inputs set from the settings.
    placeOnMainWindow();
    entry_->load();
    mskCauseCode->setEnabled(true);
    // The Not tick shows only when the setting is exactly 1.
    optCauseCode->setChecked(g.CauseCodeNot == 1);
}

FilterCauseCode::~FilterCauseCode()
{
    // The box's focus-loss rule must not run into a half-destroyed dialog.
    mskCauseCode->onFocusLost = {};
    mskCauseCode->onChange = {};
}

QString FilterCauseCode::resultText(qsizetype matchedFrame) const
{
    // Example: a first cause of 16 gives "16  -  NORMAL CALL CLEARING".
    return pri::CauseResultText(keys().firstCause(matchedFrame));
}

QString FilterCauseCode::conditionText() const
{
    return pri::FilterConditionText(pri::FilterKind::CauseCode, mskCauseCode->text(), optCauseCode->isChecked());
}

void FilterCauseCode::setConditionEnabled(bool enabled)
{
    optCauseCode->setEnabled(enabled);
    mskCauseCode->setEnabled(enabled);
}

} // namespace kv
