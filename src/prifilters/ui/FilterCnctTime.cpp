/*
 * Builds the connect-time filter on the shared filter frame: the base constructor takes over the
 * frames and keys, then each frame's connect time is measured once into measured_ and the call
 * search is given a condition that compares that value with the setting. The seconds box is wired
 * to GeneralSettings::ConnectTime through the three-digit entry rules, and the "<" / ">=" pair
 * writes ConnectTimeOpt. Any change to the condition resets the view, so the next Find starts a
 * new search.
 */
#include "prifilters/ui/FilterCnctTime.h"
#include "core/WindowNames.h"

#include "state/ProgramState.h"
#include "core/ui/DialogSupport.h"
#include "prifilters/FilterMeasures.h"
#include "prifilters/FilterTexts.h"
#include "prifilters/ui/FilterCauseCode.h"
#include "prifilters/ui/FilterControls.h"

#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>

namespace kv {

namespace {

FilterFrameLayout connectTimeLayout()
{
    FilterFrameLayout l;
    l.height = 6825;
    l.moveUp = 900;
    l.upperButtonTop = 5808;
    l.lowerButtonTop = 6280;
    l.expandedTextLeft = 180;
    return l;
}

} // namespace

// measured_ can read keys() in the initializer list because the FilterDialog base, which fills
// keys_, is fully built first.
FilterCnctTime::FilterCnctTime(ProgramState& state, UiServices& ui, QWidget* mainWindow)
    : FilterDialog(state, ui, mainWindow, WindowName::FilterCnctTime, "Filter on Connect Time", connectTimeLayout()),
      measured_(pri::MeasureConnectTimes(keys()))
{
    // The condition reads the settings on each test, so it always uses the box value and option
    // current when Find or Next runs.
    searchCalls([this](qsizetype i) {
        const GeneralSettings& g = state_.shell.general;
        return pri::ConnectTimeMatches(measured_[std::size_t(i)], g.ConnectTime, g.ConnectTimeOpt);
    });
    const QFont bold = dialogFont(8.25, true);
    const QColor navy(0, 0, 128);
    lblConnectTime = makeLabel(this, "lblConnectTime", "Connect Time:", bold, Colours::Black, false);
    setGeometryTwips(lblConnectTime, 192, 240, 1296, 288);
    optConnectTime[0] = makeControl<QRadioButton>(this, "optConnectTime", {1752, 204, 432, 288}, "<");
    // Right-to-left direction puts the "<" caption on the left of its button.
    optConnectTime[0]->setLayoutDirection(Qt::RightToLeft); // caption left of its button
    fitToText(optConnectTime[0], true); // the button stays where it is
    optConnectTime[1] = makeControl<QRadioButton>(this, "optConnectTime", {2460, 204, 648, 288}, ">=");
    optConnectTime[0]->setProperty("index", 0);
    optConnectTime[1]->setProperty("index", 1);
    // The group keeps the two buttons exclusive and reports the picked one by its id, 0 for "<"
    // and 1 for ">=".
    auto* group = new QButtonGroup(this);
    group->addButton(optConnectTime[0], 0);
    group->addButton(optConnectTime[1], 1);
    mskCnctTime = makeControl<FilterEntryBox>(this, "mskCnctTime", {3132, 168, 492, 300});
    lblSeconds = makeLabel(this, "lblSeconds", "Seconds", bold, Colours::Black, false);
    setGeometryTwips(lblSeconds, 3828, 240, 744, 228);
    lblConnectTimeMeas = makeLabel(this, "lblConnectTimeMeas", "Connect Time:", bold, Colours::Black, false);
    setGeometryTwips(lblConnectTimeMeas, 1440, 5424, 1296, 204);
    lblConnectTimeRslt = makeLabel(this, "lblConnectTimeRslt", pri::NoConnectTimeText, bold, navy, false);
    setGeometryTwips(lblConnectTimeRslt, 2820, 5424, 756, 204);

    GeneralSettings& g = state_.shell.general;
    // The wiring ties the box to ConnectTime, with the limit 900 and the replacement text "900".
    entry_ = WireThreeDigitBox(*this, mskCnctTime, g.ConnectTime, 900, "900");

    // Load: placed, the inputs set from the settings.
    placeOnMainWindow();
    entry_->load();
    mskCnctTime->setEnabled(true);
    // Any ConnectTimeOpt other than 1 shows "<" as picked.
    const int opt = g.ConnectTimeOpt == 1 ? 1 : 0;
    optConnectTime[opt]->setChecked(true);
    // The handler is connected only after the initial check, so loading from the settings writes
    // nothing back. Unchecking the old button also fires this signal; only the newly checked one
    // is acted on.
    connect(group, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (!on)
            return;
        state_.shell.general.ConnectTimeOpt = id;
        resetFilterView();
    });
    // The view is reset explicitly here, because the load steps above raise no change of their
    // own.
    resetFilterView();
}

// The callbacks are cleared so no focus or text event raised while the base class tears the box
// down runs a lambda bound to this already-destroyed part of the dialog.
FilterCnctTime::~FilterCnctTime()
{
    mskCnctTime->onFocusLost = {};
    mskCnctTime->onChange = {};
}

QString FilterCnctTime::resultText(qsizetype matchedFrame) const
{
    return pri::ConnectTimeText(measured_[std::size_t(matchedFrame)]);
}

QString FilterCnctTime::noMatchResult() const
{
    return pri::NoConnectTimeText;
}

QString FilterCnctTime::conditionText() const
{
    return pri::FilterConditionText(pri::FilterKind::ConnectTime, mskCnctTime->text(),
                                    state_.shell.general.ConnectTimeOpt != 0);
}

void FilterCnctTime::setConditionEnabled(bool enabled)
{
    // The two option buttons stay enabled while a save writes.
    mskCnctTime->setEnabled(enabled);
}

} // namespace kv
