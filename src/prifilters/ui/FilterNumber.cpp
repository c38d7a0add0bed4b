/*
 * Builds the calling- or called-number filter: one class serves both sides, and side_ picks the
 * window name, captions, control names, settings and frame digits. The box keeps digits and
 * control keys, and any edit resets the view. At Find the entry is cleaned, checked and stored in
 * both the settings and searched_, the Latin-1 bytes the call search compares with each frame's
 * digits. The "Not" toggle flips the match sense kept in the settings.
 */
#include "prifilters/ui/FilterNumber.h"
#include "core/WindowNames.h"

#include "state/ProgramState.h"
#include "core/UiServices.h"
#include "core/ui/DialogSupport.h"
#include "prifilters/FilterMeasures.h"
#include "prifilters/FilterTexts.h"
#include "prifilters/ui/FilterControls.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace kv {

namespace {

FilterFrameLayout numberLayout()
{
    FilterFrameLayout l;
    l.condensedWidth = 4710;
    l.condensedHeight = 2115;
    l.expandedWidth = 4710;
    l.expandedHeight = 2475;
    return l;
}

// Printable characters that are not digits never reach the box.
bool numberKeyLands(QChar c)
{
    const ushort code = c.unicode();
    // Codes 32–47 and 58–126 are refused; everything else passes. For example, '5' (53) lands, 'a'
    // (97) and '+' (43) are dropped, and Backspace (8) lands.
    return !((code >= 32 && code <= 47) || (code >= 58 && code <= 126));
}

} // namespace

FilterNumber::FilterNumber(ProgramState& state, UiServices& ui, QWidget* mainWindow, NumberSide side)
    : FilterDialog(state, ui, mainWindow,
                   side == NumberSide::Calling ? WindowName::FilterCallingNumber : WindowName::FilterCalledNumber,
                   side == NumberSide::Calling ? "Filter on Calling Number" : "Filter on Called Number", numberLayout()),
      side_(side)
{
    // searched_ and sense() are read on each test, so a search uses the values stored by the last
    // beginFind and toggle.
    searchCalls([this](qsizetype i) { return pri::NumberMatches(digitsOf(i), searched_, sense()); });
    const bool calling = side_ == NumberSide::Calling;
    const QFont bold = dialogFont(8.25, true);
    lblNumber = makeLabel(this, "lblCallingNumber", calling ? "Calling Number:" : "Called Number:", bold,
                          Colours::Black, false);
    setGeometryTwips(lblNumber, 280, 240, calling ? 1530 : 1410, 285);
    optNumber = makeControl<FilterNotToggle>(this, calling ? "optCallingNum" : "optCalledNum", {1800, 204, 700, 288},
                                             "Not");
    mskNumber = makeControl<FilterEntryBox>(this, calling ? "mskCallingNum" : "mskCalledNum",
                                            {2640, calling ? 192.0 : 195.0, 2055, 300});
    mskNumber->setFont(entryFont());
    // The box holds at most 13 characters on the calling side and 24 on the called side.
    mskNumber->setMaxLength(calling ? 13 : 24);
    ssfNumber = makeControl<QGroupBox>(this, calling ? "ssfCallingNumber" : "ssfCalledNumber", {48, 5400, 4710, 630},
                                       calling ? "Calling Party Number" : "Called Party Number");
    lblNumberRslt = makeLabel(ssfNumber, calling ? "lblCallingNumRslt" : "lblCalledNumRslt", pri::NoResultText, bold,
                              QColor(0, 0, 128), false);
    lblNumberRslt->setAlignment(Qt::AlignCenter);
    setGeometryTwips(lblNumberRslt, 84, 300, 4536, 228);

    mskNumber->onChange = [this] { resetFilterView(); };
    mskNumber->onTyped = [this](QChar c) {
        // Enter is dropped from the box and moves the focus to Find, whose caption is set to
        // "Find" so the next click searches anew.
        if (c == u'\r') {
            butFind->setText("Find");
            butFind->setFocus();
            return false;
        }
        return numberKeyLands(c);
    };
    optNumber->onToggle = [this] {
        // The new state is the opposite of the shown one, stored as 1 for ticked and 0 otherwise.
        // The view is reset because the condition changed.
        const bool ticked = !optNumber->isChecked();
        optNumber->setChecked(ticked);
        sense() = ticked ? 1 : 0;
        resetFilterView();
        butFind->setFocus();
    };
    if (!calling)
        optNumber->onOtherKey = [this] { butFind->setFocus(); };

    // Load: placed, the inputs set from the settings.
    placeOnMainWindow();
    // searched_ is set from the stored number, so a search holds a value even before a Find has
    // run beginFind.
    searched_ = number().toLatin1();
    // writeText runs onChange even for unchanged text, and that reset is the dialog's first view
    // reset.
    mskNumber->writeText(number());
    mskNumber->setEnabled(true);
    optNumber->setChecked(sense() == 1);
}

FilterNumber::~FilterNumber()
{
    // onChange is cleared so a text change during teardown cannot reset a half-destroyed dialog.
    mskNumber->onChange = {};
}

// Returns a reference into the settings, so assigning through it, as beginFind does, updates the
// stored number.
QString& FilterNumber::number() const
{
    GeneralSettings& g = state_.shell.general;
    return side_ == NumberSide::Calling ? g.CallingNumber : g.CalledNumber;
}

int& FilterNumber::sense() const
{
    GeneralSettings& g = state_.shell.general;
    return side_ == NumberSide::Calling ? g.CallingNumOpt : g.CalledNumOpt;
}

QByteArrayView FilterNumber::digitsOf(qsizetype frame) const
{
    return side_ == NumberSide::Calling ? keys().callingDigits(frame) : keys().calledDigits(frame);
}

bool FilterNumber::beginFind()
{
    const QString cleaned = pri::CleanNumberEntry(mskNumber->text());
    if (cleaned != mskNumber->text()) {
        // Writing the cleaned text back resets the view through onChange before the search begins.
        // The repaint shows the new text at once, even if a warning box follows.
        mskNumber->writeText(cleaned);
        mskNumber->repaint();
    }
    // A refused entry keeps the focus in the box, and returning false ends the Find before any
    // search.
    if (!pri::ValidNumberEntry(cleaned)) {
        const QString first = side_ == NumberSide::Calling ? "Calling Party Number is not valid.      "
                                                           : "Called Party Number is not valid.      ";
        warn(first + "\r\nPlease enter the numbers only.  \r\n");
        mskNumber->setFocus();
        return false;
    }
    // Only a valid entry is stored, both in the settings and as the bytes the condition compares.
    number() = cleaned;
    searched_ = cleaned.toLatin1();
    return true;
}

QString FilterNumber::resultText(qsizetype matchedFrame) const
{
    return pri::NumberResultText(digitsOf(matchedFrame));
}

QString FilterNumber::conditionText() const
{
    // The "Not" state is read from the toggle itself, which onToggle keeps equal to sense().
    return pri::FilterConditionText(side_ == NumberSide::Calling ? pri::FilterKind::CallingNumber
                                                                 : pri::FilterKind::CalledNumber,
                                    mskNumber->text(), optNumber->isChecked());
}

void FilterNumber::setConditionEnabled(bool enabled)
{
    optNumber->setEnabled(enabled);
    mskNumber->setEnabled(enabled);
}

} // namespace kv
