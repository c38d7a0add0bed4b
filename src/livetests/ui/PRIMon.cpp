/*
 * Runs the PRI monitor window: a capture layout with the D-channel time slot, the filter settings,
 * the capture counters and the capture buttons, and a view layout with a condensed frame list
 * above an expanded frame text. activate asks the unit for the "prim" command list, and mailbox
 * then sends each reply code to its handler. settingsRead fills the controls and starts capture
 * polling, and statusArrived then updates the counters and the capture button. Each edit of a
 * setting sends one command line through write, which keeps the word pending until a Written or
 * Failed code arrives. The view layout asks for a listing, and each chosen row then asks for one
 * expanded frame; state_.live.pri holds the settings and their out-of-range words throughout.
 */
#include "livetests/ui/PRIMon.h"
#include "core/MailboxCodes.h"
#include "core/WindowNames.h"

#include "state/ProgramState.h"
#include "core/UiServices.h"
#include "core/UnitText.h"
#include "core/ui/ControlTable.h"
#include "core/ui/DialogSupport.h"
#include "link/LinkDisplay.h"
#include "link/LinkEngine.h"
#include "livetests/LiveReplies.h"
#include "core/ui/FrameTextFont.h"

#include <QAbstractButton>
#include <algorithm>
#include <array>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <utility>

namespace kv {

namespace {

// The window's name, used both to register the window and as the owner of every command list it
// requests or cancels.
const QString Self = WindowName::PRIMon;
const QColor Blue(0, 0, 255);

// Sizes in twips for the two layouts; Close2Width is the width of butClose2, so centring it gives
// (6492 - 1335) / 2 = 2578.5 in the capture layout and (4925 - 1335) / 2 = 1795 in the view
// layout.
constexpr double CaptureWidth = 6492, CaptureHeight = 5784;
constexpr double ViewWidth = 4925, ViewHeight = 5790;
constexpr double Close2Width = 1335;

} // namespace

PRIMon::PRIMon(LinkEngine& engine, UiServices& ui, MailboxRegistry& mailboxes, QWidget* owner, Hooks hooks)
    : LiveWindow(Self, engine, ui, mailboxes, owner, std::move(hooks))
{
    setWindowTitle(PriMonitorText::CaptureCaption);
    setFont(dialogFont(8.25, true));
    const QFont font = QDialog::font();

    const LabelLook black{font};
    const LabelLook blue{font, Blue};
    const LabelLook blueCentred{font, Blue, Qt::AlignCenter};
    // Builds one filter entry box with a pattern validator and installs this window as its event
    // filter, so eventFilter sees its focus-outs and key presses.
    auto entry = [&](QWidget* parent, const char* name, const TwipsRect& at, const QString& pattern) {
        auto* e = makeControl<QLineEdit>(parent, name, at);
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), e));
        e->installEventFilter(this);
        return e;
    };
    using enum ControlKind;
    using namespace RowFlag;
    // The button ids, 0–1 for the layer options and 0–3 for the layer-3 options, are the values
    // passed to layerClicked and filterClicked and stored as LayerFilter and Layer3Filter.
    layerGroup_ = new QButtonGroup(this);
    filterGroup_ = new QButtonGroup(this);

    // D-channel.
    placeControls(this, {
        {Group, ssfDchan, "ssfDchan", "D-Channel", {120, 120, 2040, 900}},
        {Label, Label1, "Label1", "Time Slot:", {120, 420, 960, 255}, "ssfDchan"},
    }, black);
    cbxDchan = makeControl<QComboBox>(ssfDchan, "cbxDchan", {1140, 360, 780, 360});
    // Framing mode 1 gives 32 slots and any other mode gives 24; items read "01".."32" or
    // "01".."24", so item index = slot - 1, and that index is what gets stored as TimeSlotIndex.
    const int timeSlots = state_.logon.FramingMode == 1 ? 32 : 24;
    for (int i = 1; i <= timeSlots; ++i)
        cbxDchan->addItem(QString::number(i).rightJustified(2, u'0'));
    // activated fires only on a user's choice, so setCurrentIndex calls made while filling the
    // controls never reach timeSlotChosen.
    connect(cbxDchan, &QComboBox::activated, this, [this](int index) { timeSlotChosen(index); });

    // Capture to flash, and the filters.
    placeControls(this, {
        {Check, chkCTFL, "chkCTFL", "Capture to Flash", {240, 1200, 1920, 300}},
        {Group, ssfFilter, "ssfFilter", "Filters", {2280, 120, 4080, 2280}},
        {Label, lblLayer, "lblLayer", "Layer:", {120, 390, 660, 255}, "ssfFilter"},
        {Option, optLayer[0], "optLayer(0)", "All", {840, 360, 900, 300}, "ssfFilter", 0, InGroup{layerGroup_, 0}},
        {Option, optLayer[1], "optLayer(1)", "Layer 3 only", {1800, 360, 1800, 300}, "ssfFilter", 0,
         InGroup{layerGroup_, 1}},
        {Option, optFilter[0], "optFilter(0)", "", {180, 810, 300, 300}, "ssfFilter", 0, InGroup{filterGroup_, 0}},
        {Label, lblAll, "lblAll", "All", {480, 840, 1500, 255}, "ssfFilter"},
        {Option, optFilter[1], "optFilter(1)", "", {180, 1170, 300, 300}, "ssfFilter", 0, InGroup{filterGroup_, 1}},
        {Label, lblCRV, "lblCRV", "CRV:", {480, 1200, 1500, 255}, "ssfFilter"},
        {Option, optFilter[2], "optFilter(2)", "", {180, 1530, 300, 300}, "ssfFilter", 0, InGroup{filterGroup_, 2}},
        {Label, LblCalled, "LblCalled", "Called Number:", {480, 1560, 1500, 255}, "ssfFilter"},
        {Option, optFilter[3], "optFilter(3)", "", {180, 1890, 300, 300}, "ssfFilter", 0, InGroup{filterGroup_, 3}},
        {Label, lblCalling, "lblCalling", "Calling Number:", {480, 1920, 1500, 255}, "ssfFilter"},
    }, black);
    connect(chkCTFL, &QCheckBox::clicked, this, [this](bool ticked) { flashClicked(ticked); });
    connect(layerGroup_, &QButtonGroup::idClicked, this, [this](int id) { layerClicked(id); });
    connect(filterGroup_, &QButtonGroup::idClicked, this, [this](int id) { filterClicked(id); });
    // The pattern allows 0 to 3 digits, so part-typed values pass; a value counts as complete only
    // at three digits (focus-out) or through crvEnter.
    mskCRV = entry(ssfFilter, "mskCRV", {2040, 1140, 600, 315}, "[0-9]{0,3}");
    mskCRV->setFont(FrameTextFont());
    mskCRV->setMaxLength(3);
    connect(mskCRV, &QLineEdit::textEdited, this, [this] { crvEdited(); });
    // The called and calling number boxes take digits, '#' and '*', up to 24 characters.
    tbxCalledParty = entry(ssfFilter, "tbxCalledParty", {2040, 1500, 1920, 315}, "[0-9#*]{0,24}");
    txtCallingParty = entry(ssfFilter, "txtCallingParty", {2040, 1860, 1920, 315}, "[0-9#*]{0,24}");
    for (QLineEdit* e : {tbxCalledParty, txtCallingParty})
        e->setMaxLength(24);

    // Capture memory and the buttons under it.
    placeControls(this, {
        {Group, ssfCapture, "ssfCapture", "Capture Memory", {120, 2520, 6240, 1920}},
        {Label, lblFrmCnt, "lblFrmCnt", "Frame Count:", {120, 360, 1500, 255}, "ssfCapture"},
        {Label, lblFrmCntVal, "lblFrmCntVal", "--", {1680, 360, 1260, 255}, "ssfCapture", 0, &blue},
        {Label, lblFrmErr, "lblFrmErr", "Frame Errors:", {120, 720, 1500, 255}, "ssfCapture"},
        {Label, lblFrmErrVal, "lblFrmErrVal", "--", {1680, 720, 1260, 255}, "ssfCapture", 0, &blue},
        {Label, lblTime, "lblTime", "Elapsed Time:", {120, 1080, 1500, 255}, "ssfCapture"},
        {Label, lblTimeVal, "lblTimeVal", "--", {1680, 1080, 1260, 255}, "ssfCapture", 0, &blue},
        {Label, lblWritten, "lblWritten", "Buffers to Flash:", {3060, 360, 1620, 255}, "ssfCapture"},
        {Label, lblWrittenVal, "lblWrittenVal", "--", {4740, 360, 1380, 255}, "ssfCapture", 0, &blue},
        {Label, lblLost, "lblLost", "Buffers Lost:", {3060, 720, 1620, 255}, "ssfCapture"},
        {Label, lblLostVal, "lblLostVal", "--", {4740, 720, 1380, 255}, "ssfCapture", 0, &blue},
        {Label, lblStatus, "lblStatus", QString(), {120, 1500, 6000, 255}, "ssfCapture", 0, &blueCentred},
        {Button, butCapture, "butCapture", PriMonitorText::NoAction, {300, 4620, 1335, 420}, {}, Disabled},
        {Button, butView, "butView", "View", {1815, 4620, 1335, 420}, {}, Disabled},
        {Button, butPrint, "butPrint", "Print", {3330, 4620, 1335, 420}, {}, Disabled},
        {Button, butClose, "butClose", "Close", {4845, 4620, 1335, 420}, {}, Disabled},
        {Button, butTest, "butTest", "Test", {4845, 5100, 1335, 420}, {}, Disabled | Hidden},
        // The view layout, shown in place of the capture layout.
        {Group, ssfCondensed, "ssfCondensed", "Condensed", {120, 120, 4680, 2700}, {}, Hidden},
    }, black);
    connect(butCapture, &QPushButton::clicked, this, [this] { captureClicked(); });
    connect(butView, &QPushButton::clicked, this, [this] { viewClicked(); });
    connect(butPrint, &QPushButton::clicked, this, [this] { printClicked(); });
    connect(butClose, &QPushButton::clicked, this, [this] { done(0); });
    connect(butTest, &QPushButton::clicked, this, [this] { testClicked(); });

    // Single selection; currentRowChanged drives chooseRow, so wherever a row is set from code
    // without fetching a frame, the list's signals are blocked first.
    listCondensed = makeControl<QListWidget>(ssfCondensed, "listCondensed", {120, 300, 4440, 2280});
    listCondensed->setFont(FrameTextFont());
    listCondensed->setUniformItemSizes(true);
    listCondensed->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(listCondensed, &QListWidget::currentRowChanged, this, [this](int row) { chooseRow(row); });
    placeControls(this, {{Group, ssfExpanded, "ssfExpanded", "Expanded", {120, 2940, 4680, 2160}, {}, Hidden}});
    txtExpanded = makeControl<QPlainTextEdit>(ssfExpanded, "txtExpanded", {120, 300, 4440, 1740});
    txtExpanded->setFont(FrameTextFont());
    txtExpanded->setReadOnly(true);
    txtExpanded->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtExpanded->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // butClose2 starts hidden and centred on the capture width; viewClicked moves it to the view
    // width before showing it.
    placeControls(this, {{Button, butClose2, "butClose2", "Close",
                          {(CaptureWidth - Close2Width) / 2, 5220, Close2Width, 420}, {}, Disabled | Hidden}});
    connect(butClose2, &QPushButton::clicked, this, [this] { closeViewClicked(); });

    // Everything the unit's state or the settings read enables starts disabled.
    setSettingsEnabled(false);
    // The counter captions stay greyed until settingsRead enables them; the flash captions and
    // values wait for setFlashLabels.
    for (QWidget* w : {static_cast<QWidget*>(lblFrmCnt), static_cast<QWidget*>(lblFrmErr),
                       static_cast<QWidget*>(lblTime)})
        w->setEnabled(false);
    for (QLabel* l : {lblWritten, lblWrittenVal, lblLost, lblLostVal})
        l->setEnabled(false);

    setFixedSizeTwips(this, CaptureWidth, CaptureHeight);
    place();
}

// ---------------------------------------------------------------- opening and closing

void PRIMon::activate()
{
    // The open flag is set before the request, so it is already set if the request is refused;
    // command list 9 carries the single word "prim".
    state_.poll.PriMonitorOpen = true;
    loading(true);
    const RequestResult r = RequestCommandList(engine_, Self, 9, {{"prim", {}}});
    if (!r) {
        loading(false);
        // startClosing comes before done so that closing() is already true; numberLeft and
        // chooseRow check it and do nothing while the window goes away.
        startClosing();
        refused(r);
        done(0);
    }
}

void PRIMon::unload()
{
    // Undoes activate and everything started since: the open flag, capture polling, any command
    // list still pending and the hourglass pointer.
    state_.poll.PriMonitorOpen = false;
    setMonitorMode(PollMode::None);
    CancelCommandList(state_, Self);
    ui_.SetPointer(Pointer::Default);
    // ESC ends a listing the unit may still be sending (the listing task ends
    // at its next event, as the window is no longer open).
    if (state_.unit.LinkEstablished)
        RequestTask(engine_, Task::StopStream);
    // The link caption is cleared only when a link display exists.
    if (LinkDisplay* d = engine_.display())
        d->setLinkCaption(QString());
}

// ---------------------------------------------------------------- mailbox

void PRIMon::mailbox(const QString& code)
{
    // An unknown code gives nullopt, which matches none of the branches, so it is ignored.
    const std::optional<PriMonCode> c = mailboxCode<PriMonCode>(code);
    if (c == PriMonCode::SettingsRead)
        settingsRead();
    else if (c == PriMonCode::Status)
        statusArrived();
    else if (c == PriMonCode::ListingPiece)
        listingPiece();
    else if (c == PriMonCode::ExpandedPiece)
        expandedPiece();
    else if (c == PriMonCode::Written)
        writeAcknowledged();
    else if (c == PriMonCode::Failed)
        failed();
}

// The reply to "prim": the controls are filled and the capture group is enabled, but the settings
// controls stay disabled until a status says so (enableSettings in statusArrived).
void PRIMon::settingsRead()
{
    loading(false);
    CancelCommandList(state_, Self);
    settingsRead_ = true;
    fillFromSettings();
    ssfCapture->setEnabled(true);
    for (QLabel* l : {lblFrmCnt, lblFrmErr, lblTime})
        l->setEnabled(true);
    butClose->setEnabled(true);
    // Polling starts only now, so every status arrives after the controls hold the unit's
    // settings.
    setMonitorMode(PollMode::PriCapture);
}

void PRIMon::statusArrived()
{
    const std::optional<PriCaptureStatus> s = ReadPriCaptureStatus(state_.poll.ReplyLines[13]);
    if (!s)
        return; // not a capture status line: the labels stay as they are
    lblFrmCntVal->setText(QString::number(s->Frames));
    lblFrmErrVal->setText(QString::number(s->Errors));
    lblTimeVal->setText(ShownUnitText(s->Elapsed));
    // The flash counters appear only when the status carries them, and only while their labels are
    // enabled, that is while capture to flash is on; otherwise they show "--".
    if (s->FlashFields) {
        lblWrittenVal->setText(lblWrittenVal->isEnabled() ? QString::number(s->BuffersWritten) : "--");
        lblLostVal->setText(lblLostVal->isEnabled() ? QString::number(s->BuffersLost) : "--");
    }

    // A poll answered before the unit got "capt" tells nothing of the capture asked for.
    const std::array<int, 5>& queue = engine_.TaskQueue;
    // After Capture was pressed to start (startRequested), statuses are skipped while the Capture
    // task is current or queued, so an older state cannot reset the button just changed.
    if (button_.startRequested
        && (engine_.CurrentTask == Task::Capture || std::find(queue.begin(), queue.end(), Task::Capture) != queue.end()))
        return;
    const bool readOnly = state_.access.ReadOnlyAccess;
    // ApplyCaptureState updates button_ (caption, enabled, status) from the reported state and
    // frame count, and returns which other controls must change.
    const CaptureStatusEffect e = ApplyCaptureState(button_, s->State, s->Frames, readOnly);
    butCapture->setText(button_.caption);
    butCapture->setEnabled(button_.enabled);
    lblStatus->setText(button_.status);
    if (e.enableSettings)
        setSettingsEnabled(true);
    if (e.enableViewPrint) {
        butView->setEnabled(true);
        butPrint->setEnabled(true);
    }
    if (e.disableViewPrint) {
        butView->setEnabled(false);
        butPrint->setEnabled(false);
    }
    if (e.flashLabels)
        setFlashLabels();
    // Focus goes only to a visible button; in the view layout both buttons are hidden and focus
    // stays where it is.
    if (e.focusCapture && butCapture->isVisible())
        butCapture->setFocus();
    else if (e.focusClose && butClose->isVisible())
        butClose->setFocus();
    if (e.beep && hooks_.beep)
        hooks_.beep();
}

// The unit took the written value; clearing pendingWrite_ keeps a later Failed from naming this
// setting.
void PRIMon::writeAcknowledged()
{
    ui_.SetPointer(Pointer::Default);
    CancelCommandList(state_, Self);
    pendingWrite_.clear();
}

// Any failure closes the window; the setting still pending, if any, is named in a posted message.
void PRIMon::failed()
{
    startClosing();
    loading(false);
    CancelCommandList(state_, Self);
    // A refused setting is said as the window closes; the box is posted, since
    // the list's handler that brought "F" is still running.
    if (!pendingWrite_.isEmpty())
        ui_.PostPlatformMessage(MessageIcon::Exclamation, QString(), PriMonitorText::WriteRefused(pendingWrite_));
    pendingWrite_.clear();
    done(0);
}

// ---------------------------------------------------------------- settings controls

void PRIMon::fillFromSettings()
{
    const PriMonitorSettings& p = state_.live.pri;
    // Every handler returns early while filling_ is set, so filling the controls writes nothing
    // back to the unit.
    filling_ = true;
    // Clamping keeps a stored value outside the button range from indexing past the arrays; a
    // LayerFilter of 5 checks optLayer[1].
    optLayer[std::clamp(p.LayerFilter, 0, 1)]->setChecked(true);
    optFilter[std::clamp(p.Layer3Filter, 0, 3)]->setChecked(true);
    mskCRV->setText(CrvBox::Text(p.CrvFilter));
    tbxCalledParty->setText(QString::fromLatin1(p.CalledNumberFilter));
    txtCallingParty->setText(QString::fromLatin1(p.CallingNumberFilter));
    chkCTFL->setChecked(p.CaptureToFlash != 0);
    // A stored index past the list is clamped to the last item; index 30 on a 24-slot list selects
    // item 23, slot "24".
    cbxDchan->setCurrentIndex(std::clamp(p.TimeSlotIndex, 0, cbxDchan->count() - 1));
    // Runs last, so a setting the unit reported out of range replaces the value just filled in.
    showOutOfRange();
    filling_ = false;
}

// OutOfRange is keyed by the setting's four-letter command word; a word is present while the
// unit's value is out of range.
bool PRIMon::outOfRange(const char* word) const { return state_.live.pri.OutOfRange.contains(word); }

// An out-of-range CRV shows as an empty box, so the placeholder text carries the unit's value.
QString PRIMon::shownCrv() const
{
    return outOfRange("crvv") ? QString() : CrvBox::Text(state_.live.pri.CrvFilter);
}

QString PRIMon::shownNumber(bool called) const
{
    if (outOfRange(called ? "cpnu" : "canu"))
        return QString();
    return QString::fromLatin1(called ? state_.live.pri.CalledNumberFilter : state_.live.pri.CallingNumberFilter);
}

// A setting out of range shows no value of its own: the unit's text stands
// greyed in its box, and the control (or its caption) reads in red with a tip,
// until the user writes a valid value.
void PRIMon::showOutOfRange()
{
    const QMap<QByteArray, QByteArray>& out = state_.live.pri.OutOfRange;
    // The previous filling_ is saved and restored at the end, so a call made while filling leaves
    // filling_ still set.
    const bool filling = std::exchange(filling_, true);
    auto mark = [&](const char* word, std::initializer_list<QWidget*> widgets) {
        const bool on = out.contains(word);
        const QString held = on ? ShownUnitText(out.value(word)) : QString();
        for (QWidget* w : widgets) {
            // The first call stores the widget's own palette; each call starts again from it, so
            // the red goes away once the setting is back in range.
            if (!w->property("plainPalette").isValid())
                w->setProperty("plainPalette", w->palette());
            QPalette pal = w->property("plainPalette").value<QPalette>();
            if (on)
                for (QPalette::ColorRole role :
                     {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText})
                    pal.setColor(role, Qt::red);
            w->setPalette(pal);
            w->setProperty("outOfRange", on);
            w->setToolTip(on ? PriMonitorText::OutOfRange(held) : QString());
        }
        // The unit's text comes back only when the word is out of range, for callers to use as
        // placeholder text.
        return on ? std::optional<QString>(held) : std::nullopt;
    };
    // An exclusive group never lets its checked button be unchecked, so exclusivity is dropped
    // briefly to leave no option chosen.
    auto uncheck = [](QButtonGroup* group) {
        group->setExclusive(false);
        for (QAbstractButton* b : group->buttons())
            b->setChecked(false);
        group->setExclusive(true);
    };
    if (const auto held = mark("dchn", {cbxDchan})) {
        cbxDchan->setPlaceholderText(*held);
        // Index -1 leaves no item chosen, so the combo box shows the unit's text as placeholder.
        cbxDchan->setCurrentIndex(-1);
    }
    if (mark("layf", {lblLayer}))
        uncheck(layerGroup_);
    if (mark("l3fi", {lblAll, lblCRV, LblCalled, lblCalling}))
        uncheck(filterGroup_);
    if (const auto held = mark("crvv", {mskCRV})) {
        mskCRV->clear();
        mskCRV->setPlaceholderText(*held);
    }
    if (const auto held = mark("cpnu", {tbxCalledParty})) {
        tbxCalledParty->clear();
        tbxCalledParty->setPlaceholderText(*held);
    }
    if (const auto held = mark("canu", {txtCallingParty})) {
        txtCallingParty->clear();
        txtCallingParty->setPlaceholderText(*held);
    }
    // An out-of-range flash setting makes the box tristate and partly checked, showing neither on
    // nor off; in range it goes back to two states.
    const bool flash = mark("ctfl", {chkCTFL}).has_value();
    chkCTFL->setTristate(flash);
    if (flash)
        chkCTFL->setCheckState(Qt::PartiallyChecked);
    filling_ = filling;
}

void PRIMon::setSettingsEnabled(bool enabled)
{
    // Read-only access keeps every settings control disabled, whatever the caller asks.
    enabled = enabled && !state_.access.ReadOnlyAccess;
    for (QWidget* w : {static_cast<QWidget*>(ssfDchan), static_cast<QWidget*>(Label1),
                       static_cast<QWidget*>(cbxDchan), static_cast<QWidget*>(chkCTFL),
                       static_cast<QWidget*>(ssfFilter), static_cast<QWidget*>(lblLayer),
                       static_cast<QWidget*>(optLayer[0]), static_cast<QWidget*>(optLayer[1])})
        w->setEnabled(enabled);
    // The layer-3 controls are enabled only when the layer filter is 1 ("Layer 3 only") and that
    // setting is in range.
    setLayer3Enabled(enabled && state_.live.pri.LayerFilter == 1 && !outOfRange("layf"));
}

// The four layer-3 options, their labels and the entry box of the current choice.
void PRIMon::setLayer3Enabled(bool enabled)
{
    enabled = enabled && !state_.access.ReadOnlyAccess;
    for (QRadioButton* o : optFilter)
        o->setEnabled(enabled);
    for (QLabel* l : {lblAll, lblCRV, LblCalled, lblCalling})
        l->setEnabled(enabled);
    // All three entry boxes are disabled first; enableLayer3Entry then enables at most the one
    // that matches the current choice.
    mskCRV->setEnabled(false);
    tbxCalledParty->setEnabled(false);
    txtCallingParty->setEnabled(false);
    if (enabled)
        enableLayer3Entry();
}

void PRIMon::enableLayer3Entry()
{
    // Choice 1 enables the CRV box, 2 the called box and 3 the calling box; 0 ("All") or an
    // out-of-range choice (-1) enables none.
    const int choice = outOfRange("l3fi") ? -1 : state_.live.pri.Layer3Filter;
    mskCRV->setEnabled(choice == 1);
    tbxCalledParty->setEnabled(choice == 2);
    txtCallingParty->setEnabled(choice == 3);
}

void PRIMon::setFlashLabels()
{
    // With flash off, the flash labels are greyed and their values reset to "--".
    const bool on = state_.live.pri.CaptureToFlash != 0;
    for (QLabel* l : {lblWritten, lblWrittenVal, lblLost, lblLostVal})
        l->setEnabled(on);
    if (!on) {
        lblWrittenVal->setText("--");
        lblLostVal->setText("--");
    }
}

bool PRIMon::write(const CommandLine& line)
{
    // Each setting goes out as command list 28 holding one line; a refusal shows its reason and
    // leaves the stored settings untouched for the caller to restore.
    const RequestResult r = RequestCommandList(engine_, Self, 28, {line});
    if (!r) {
        refused(r);
        return false;
    }
    // The word stays pending until Written or Failed arrives; the hourglass lasts as long.
    pendingWrite_ = line.word;
    ui_.SetPointer(Pointer::Hourglass);
    // Writing a setting removes its out-of-range mark; remove returns how many entries went, so
    // the marks are redrawn only when one did.
    if (state_.live.pri.OutOfRange.remove(line.word) > 0)
        showOutOfRange();
    return true;
}

void PRIMon::timeSlotChosen(int index)
{
    PriMonitorSettings& p = state_.live.pri;
    // Skips filling, a disabled box, no item, and the slot already stored; while the setting is
    // out of range, any slot is written, even the stored one.
    if (filling_ || !cbxDchan->isEnabled() || index < 0 || (index == p.TimeSlotIndex && !outOfRange("dchn")))
        return;
    // The stored index changes only when the write was accepted; otherwise the box returns to the
    // stored slot, or to blank while out of range.
    if (write(TimeSlotWrite(index)))
        p.TimeSlotIndex = index;
    else
        cbxDchan->setCurrentIndex(outOfRange("dchn") ? -1 : p.TimeSlotIndex);
}

void PRIMon::flashClicked(bool ticked)
{
    PriMonitorSettings& p = state_.live.pri;
    // ticked as 0/1 is compared with the stored value, so clicking to the state already stored
    // writes nothing unless the setting is out of range.
    if (filling_ || (int(ticked) == p.CaptureToFlash && !outOfRange("ctfl")))
        return;
    if (write(FlashWrite(ticked)))
        p.CaptureToFlash = ticked ? 1 : 0;
    else if (outOfRange("ctfl"))
        chkCTFL->setCheckState(Qt::PartiallyChecked);
    else
        chkCTFL->setChecked(p.CaptureToFlash != 0);
}

void PRIMon::layerClicked(int index)
{
    PriMonitorSettings& p = state_.live.pri;
    if (filling_ || (index == p.LayerFilter && !outOfRange("layf")))
        return;
    // On refusal the stored option is checked again and showOutOfRange re-marks it; if the setting
    // is still out of range, both options are unchecked.
    if (!write(LayerWrite(index))) {
        optLayer[std::clamp(p.LayerFilter, 0, 1)]->setChecked(true);
        showOutOfRange();
        return;
    }
    p.LayerFilter = index;
    // Choosing "Layer 3 only" (1) enables the layer-3 options; choosing "All" disables them
    // together with their entry boxes.
    setLayer3Enabled(index == 1);
}

void PRIMon::filterClicked(int index)
{
    PriMonitorSettings& p = state_.live.pri;
    if (filling_ || (index == p.Layer3Filter && !outOfRange("l3fi")))
        return;
    if (!write(Layer3Write(index))) {
        optFilter[std::clamp(p.Layer3Filter, 0, 3)]->setChecked(true);
        showOutOfRange();
        return;
    }
    p.Layer3Filter = index;
    // Enables the entry box for the choice just stored.
    enableLayer3Entry();
}

void PRIMon::crvEdited()
{
    PriMonitorSettings& p = state_.live.pri;
    // The current value passed is -1 while the CRV is out of range; a nullopt result means the
    // edit gives nothing to write yet.
    const std::optional<int> value = CrvBox::Changed(mskCRV->text(), outOfRange("crvv") ? -1 : p.CrvFilter);
    if (!value)
        return;
    // The box shows the value in CrvBox's text form before writing, and goes back to the stored
    // text if the write is refused.
    mskCRV->setText(CrvBox::Text(*value));
    if (write(CrvWrite(*value)))
        p.CrvFilter = *value;
    else
        mskCRV->setText(shownCrv());
    // Focus moves to Close, and the CRV box's focus-out then sees three characters and keeps them.
    if (butClose->isEnabled())
        butClose->setFocus();
}

void PRIMon::crvEnter()
{
    PriMonitorSettings& p = state_.live.pri;
    // CrvBox::Complete builds the full text from what is typed, at the selection start if there is
    // a selection and at the cursor if not; its digits are the value written.
    const QString text = CrvBox::Complete(mskCRV->text(), mskCRV->hasSelectedText() ? mskCRV->selectionStart()
                                                                                   : mskCRV->cursorPosition());
    const int value = text.toInt();
    mskCRV->setText(text);
    if (write(CrvWrite(value)))
        p.CrvFilter = value;
    else
        mskCRV->setText(shownCrv());
}

void PRIMon::numberEnter(bool called)
{
    QLineEdit* box = called ? tbxCalledParty : txtCallingParty;
    QByteArray& stored = called ? state_.live.pri.CalledNumberFilter : state_.live.pri.CallingNumberFilter;
    const QByteArray typed = box->text().toLatin1();
    // While entering_ is set, numberLeft returns at once, so a focus-out raised during the write
    // cannot write the number a second time.
    entering_ = true;
    const bool written = write(NumberWrite(called, typed));
    entering_ = false;
    if (written)
        stored = typed;
    else
        box->setText(shownNumber(called));
    // After a written number, shownNumber now returns the typed text (write cleared any
    // out-of-range mark), so the focus-out this causes finds no change and writes nothing.
    butClose->setFocus();
}

void PRIMon::numberLeft(bool called)
{
    QLineEdit* box = called ? tbxCalledParty : txtCallingParty;
    // A box out of range that was left empty writes nothing.
    const QString shown = shownNumber(called);
    // Nothing is written while closing, during numberEnter, for a disabled box, or when the text
    // matches what the stored setting shows.
    if (closing() || entering_ || !box->isEnabled() || box->text() == shown)
        return;
    const QByteArray typed = box->text().toLatin1();
    if (write(NumberWrite(called, typed)))
        (called ? state_.live.pri.CalledNumberFilter : state_.live.pri.CallingNumberFilter) = typed;
    else
        box->setText(shown);
}

void PRIMon::numberEscape(bool called)
{
    QLineEdit* box = called ? tbxCalledParty : txtCallingParty;
    // Escape restores the stored text, or an empty box while the setting is out of range; the
    // focus-out that follows then writes nothing.
    box->setText(shownNumber(called));
    butClose->setFocus();
}

bool PRIMon::eventFilter(QObject* watched, QEvent* event)
{
    // Only the three filter boxes are handled here; every other object gets the dialog's default
    // filtering.
    const bool crv = watched == mskCRV;
    const bool called = watched == tbxCalledParty;
    const bool calling = watched == txtCallingParty;
    if (!crv && !called && !calling)
        return QDialog::eventFilter(watched, event);

    if (event->type() == QEvent::FocusOut) {
        // A CRV box left with fewer than three digits goes back to the stored text, with nothing
        // written; a number box writes its text on leaving, through numberLeft.
        if (crv && mskCRV->text().size() != 3)
            mskCRV->setText(shownCrv());
        else if (!crv)
            numberLeft(called);
        // false lets the focus-out still reach the box.
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Tab and Shift+Tab move on, as from any other box.
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
        return false;
    // Keys that type nothing (arrows, Home, End, Delete) edit as usual.
    if (!enter && key->key() != Qt::Key_Escape && (text.isEmpty() || key->key() == Qt::Key_Delete))
        return false;
    // Backspace edits as usual in all three boxes.
    if (key->key() == Qt::Key_Backspace)
        return false;

    if (crv) {
        // A full CRV box with no selection swallows each typed key; since this check comes first,
        // Enter and Escape are swallowed too while the box is full.
        const bool full = mskCRV->text().size() >= 3 && !mskCRV->hasSelectedText();
        if (full)
            return true;
        if (enter) {
            crvEnter();
            return true;
        }
        // true swallows the key, so CrvBox::Accepts decides whether the typed character may go in.
        return !CrvBox::Accepts(mskCRV->text(), mskCRV->hasSelectedText(), text.at(0));
    }

    QLineEdit* box = static_cast<QLineEdit*>(watched);
    // In a number box, Escape restores the stored text and Enter writes the typed text, and
    // neither key reaches the box.
    if (key->key() == Qt::Key_Escape) {
        numberEscape(called);
        return true;
    }
    if (enter) {
        numberEnter(called);
        return true;
    }
    // A digit, '#' or '*' goes through only while the box holds fewer than 24 characters; any
    // other character is swallowed.
    const QChar c = text.at(0).toUpper();
    if ((c.isDigit() || c == u'#' || c == u'*') && box->text().size() < 24)
        return false;
    return true;
}

// ---------------------------------------------------------------- capture

void PRIMon::captureClicked()
{
    // The enabled states are saved before everything is disabled, so a refused request can restore
    // them exactly.
    butClose->setFocus();
    const bool viewWas = butView->isEnabled();
    const bool printWas = butPrint->isEnabled();
    const bool settingsWere = cbxDchan->isEnabled();
    button_.enabled = false;
    butCapture->setEnabled(false);
    butView->setEnabled(false);
    butPrint->setEnabled(false);
    setSettingsEnabled(false);
    const RequestResult r = RequestTask(engine_, Task::Capture);
    if (r) {
        // startRequested is set only when the button asked to start a capture, which is what makes
        // statusArrived skip statuses older than the capture.
        button_.startRequested = button_.caption == PriMonitorText::Capture;
        return;
    }
    // Refused: nothing was sent, the controls come back as they were.
    button_.enabled = true;
    butCapture->setEnabled(true);
    butView->setEnabled(viewWas);
    butPrint->setEnabled(printWas);
    setSettingsEnabled(settingsWere);
    refused(r);
}

// The test command goes through write like any setting: it sets the pending word and the hourglass
// pointer.
void PRIMon::testClicked() { write({"tst1", std::nullopt}); }

void PRIMon::printClicked()
{
    // Report type 8 is set before the print hook runs; without a hook, nothing else happens.
    state_.commands.print.CurrentReportType = 8;
    if (hooks_.print)
        hooks_.print();
}

// ---------------------------------------------------------------- view layout

void PRIMon::viewClicked()
{
    // Switches to the view layout: the capture controls are hidden, the window shrinks, and
    // butClose2 is centred at 1795 twips in the view width.
    for (QWidget* w : {static_cast<QWidget*>(ssfDchan), static_cast<QWidget*>(ssfFilter),
                       static_cast<QWidget*>(ssfCapture), static_cast<QWidget*>(butCapture),
                       static_cast<QWidget*>(butClose), static_cast<QWidget*>(butPrint),
                       static_cast<QWidget*>(butView), static_cast<QWidget*>(chkCTFL)})
        w->hide();
    setFixedSizeTwips(this, ViewWidth, ViewHeight);
    setGeometryTwips(butClose2, (ViewWidth - Close2Width) / 2, 5220, Close2Width, 420);
    // butClose2 stays disabled until an expanded frame has fully arrived.
    butClose2->setEnabled(false);
    butClose2->show();
    setWindowTitle(PriMonitorText::ViewCaption);
    place();
    ssfCondensed->show();
    ssfExpanded->show();
    {
        // Signals are blocked while the list is emptied, so chooseRow does not see the row change.
        const QSignalBlocker block(listCondensed);
        listCondensed->clear();
    }
    // The list stays disabled while the listing arrives: a click would empty
    // the reply buffer under it.
    listCondensed->setEnabled(false);
    txtExpanded->clear();
    // The reply buffer and the listing stream start empty, so this listing's first piece holds no
    // leftovers.
    engine_.ReplyBuffer.clear();
    listing_.reset();
    listingTruncated_ = false;
    // lastListRow_ is set to -1 once the listing ends, so the chooseRow(0) made there is not
    // ignored.
    lastListRow_ = 0;
    loading(true);
    const RequestResult r = RequestTask(engine_, Task::View);
    if (!r) {
        // A refused View request returns straight to the capture layout.
        loading(false);
        closeViewClicked();
        refused(r);
    }
}

void PRIMon::listingPiece()
{
    // take consumes the complete lines in the reply buffer and reports whether the listing has
    // ended.
    const ListingStream::Piece piece = listing_.take(engine_.ReplyBuffer);
    if (!piece.lines.isEmpty() && !listingTruncated_) {
        const int before = listCondensed->count();
        // room is how many rows still fit under ListingRowCap; with cap - 2 rows listed and five
        // new lines, two are added and then the truncation notice, which is why one extra slot is
        // reserved.
        const int room = std::max(0, ListingRowCap - before);
        QStringList rows;
        rows.reserve(std::min<qsizetype>(room, piece.lines.size()) + 1);
        for (const QByteArray& line : piece.lines) {
            if (rows.size() == room) {
                // Past the cap the unit is stopped (ESC at the listing's next time-out).
                listingTruncated_ = true;
                rows << PriMonitorText::ListingTruncated;
                state_.commands.live.StreamStopRequest = true;
                break;
            }
            // Once truncated, later pieces add no rows but are still read until the listing ends;
            // each row is indented by one space.
            rows << " " + ShownUnitText(line);
        }
        const QSignalBlocker block(listCondensed);
        listCondensed->addItems(rows);
        // The newest rows stay in view; the row selected is the one asked for
        // last, so nothing is fetched.
        if (listCondensed->count() > 7) {
            // With more than seven rows the current row is set to count - 5, for example row 15 of
            // 20; it is also stored in lastListRow_, so chooseRow ignores that row.
            lastListRow_ = listCondensed->count() - 5;
            listCondensed->setCurrentRow(lastListRow_);
        }
    }
    if (!piece.ended)
        return;
    // The listing has ended: the stop request is cleared and the command list cancelled.
    lastListRow_ = -1;
    state_.commands.live.StreamStopRequest = false;
    CancelCommandList(state_, Self);
    if (listCondensed->count() > 0) {
        {
            // Row 0 is set with signals blocked and chooseRow is then called directly, so the
            // first frame is fetched even when row 0 was already current and no change signal
            // would fire.
            const QSignalBlocker block(listCondensed);
            listCondensed->setCurrentRow(0);
        }
        chooseRow(0);
        return;
    }
    // Nothing matched: back to the capture layout.
    closeViewClicked();
    // The message is also stored in button_.status, which statusArrived writes to lblStatus.
    lblStatus->setText(PriMonitorText::NoFrames);
    button_.status = PriMonitorText::NoFrames;
    if (hooks_.beep)
        hooks_.beep();
    loading(false);
    // The layer-3 controls come back only for "Layer 3 only" and without read-only access; loading
    // ends here only because no frame is fetched.
    if (state_.live.pri.LayerFilter == 1 && !state_.access.ReadOnlyAccess)
        setLayer3Enabled(true);
}

void PRIMon::chooseRow(int row)
{
    // Ignores no row, the row already shown or asked for, and a closing window.
    if (row < 0 || row == lastListRow_ || closing())
        return;
    lastListRow_ = row;
    // The list stays disabled while the frame arrives; expandedPiece enables it again.
    listCondensed->setEnabled(false);
    engine_.ReplyBuffer.clear();
    expanded_.reset();
    expandedLines_ = 0;
    expandedFirstLine_.clear();
    txtExpanded->clear();
    butClose2->setEnabled(false);
    loading(true);
    // The row number is the frame index the View Expanded task asks the unit for.
    state_.commands.live.SelectedFrameIndex = row;
    const RequestResult r = RequestTask(engine_, Task::ViewExpanded);
    if (!r) {
        loading(false);
        // -1 lets the same row be chosen again after the refusal.
        lastListRow_ = -1;
        listCondensed->setEnabled(true);
        butClose2->setEnabled(true);
        // Posted: the listing's end chooses the first row from inside its handler.
        ui_.PostPlatformMessage(MessageIcon::Exclamation, QString(), refusalText(r));
    }
}

void PRIMon::expandedPiece()
{
    const ListingStream::Piece piece = expanded_.take(engine_.ReplyBuffer);
    if (!piece.lines.isEmpty()) {
        QString text;
        for (const QByteArray& line : piece.lines) {
            // The first line is kept so that a one-line reply can be checked for the unit's
            // refusal.
            if (expandedLines_++ == 0)
                expandedFirstLine_ = line;
            text += " " + ShownUnitText(line) + "\n";
        }
        // Each piece is added at the end of the text, after what came before.
        QTextCursor end = txtExpanded->textCursor();
        end.movePosition(QTextCursor::End);
        end.insertText(text);
    }
    if (!piece.ended)
        return;
    // The unit refused the frame number ("vexp?").
    if (expandedLines_ == 1 && expandedFirstLine_.trimmed().endsWith('?')) {
        txtExpanded->setPlainText(PriMonitorText::FrameNotAvailable);
    } else {
        QString all = txtExpanded->toPlainText();
        // The last line's own newline is removed, so the text does not end in an empty line.
        if (all.endsWith('\n')) {
            all.chop(1);
            txtExpanded->setPlainText(all);
        }
    }
    // The reply buffer and stream are reset for the next row, and the list is enabled again to
    // choose one.
    engine_.ReplyBuffer.clear();
    expanded_.reset();
    butClose2->setEnabled(true);
    loading(false);
    listCondensed->setEnabled(true);
    listCondensed->setFocus();
}

// Returns to the capture layout; the list keeps its rows until the next view clears them.
void PRIMon::closeViewClicked() { captureLayout(); }

void PRIMon::captureLayout()
{
    // Reverses viewClicked: the capture controls are shown, the window grows back, and butClose2
    // is recentred on the capture width and hidden.
    for (QWidget* w : {static_cast<QWidget*>(ssfDchan), static_cast<QWidget*>(ssfFilter),
                       static_cast<QWidget*>(ssfCapture), static_cast<QWidget*>(butCapture),
                       static_cast<QWidget*>(butClose), static_cast<QWidget*>(butPrint),
                       static_cast<QWidget*>(butView), static_cast<QWidget*>(chkCTFL)})
        w->show();
    ssfCondensed->hide();
    ssfExpanded->hide();
    setFixedSizeTwips(this, CaptureWidth, CaptureHeight);
    setGeometryTwips(butClose2, (CaptureWidth - Close2Width) / 2, 5220, Close2Width, 420);
    butClose2->hide();
    setWindowTitle(PriMonitorText::CaptureCaption);
    place();
}

} // namespace kv
