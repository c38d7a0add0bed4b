/*
 * Runs the signaling-capture window: 30 check boxes are built per side, but only the first 24, or
 * 30 when FramingMode is 1, are ever read, ticked or enabled. activate reads the held channel mask
 * with a type-16 command list, and the SettingsRead mailbox ticks the boxes from it, keeps what
 * they showed in filledMask_ and starts status polling. captureClicked sends sigm when the
 * selection changed, plus sigc, or else sigs, flips the caption at once and locks every control.
 * The Written mailbox, then Status polls, confirm the unit's new state or, after ConfirmPolls
 * polls, hand the controls back with a message. Close writes the selection only when the boxes
 * were changed.
 */
#include "livetests/ui/CaptSig.h"
#include "core/MailboxCodes.h"
#include "core/WindowNames.h"

#include "core/NumberText.h"
#include "state/ProgramState.h"
#include "core/UiServices.h"
#include "core/UnitText.h"
#include "core/ui/DialogSupport.h"
#include "link/LinkEngine.h"
#include "link/TaskRequests.h"
#include "livetests/SignalingCaptureFile.h"
#include "livetests/SingleChannelRules.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace kv {

namespace {

const QString Self = WindowName::CaptSig;
const QColor Blue(0, 0, 255);
// Bits of the unit's status flags word, tested by statusArrived and releaseControls.
constexpr std::uint16_t DrivePresent = 0x80;
constexpr std::uint16_t CaptureRunning = 0x20;

// Sizes in twips used to lay out the two channel frames and their grid.
constexpr double FrameWidth = 3450, FrameHeight = 2940;
constexpr double ColumnWidth = 660, RowHeight = 330;

} // namespace

CaptSig::CaptSig(LinkEngine& engine, UiServices& ui, MailboxRegistry& mailboxes, QWidget* owner, Hooks hooks)
    : LiveWindow(Self, engine, ui, mailboxes, owner, std::move(hooks))
{
    setWindowTitle("Capture Signaling");
    setFont(dialogFont(8.25, true));
    const QFont font = QDialog::font();
    const QFont small = dialogFont(6.75, true);
    e1_ = state_.logon.FramingMode == 1;
    channels_ = e1_ ? 30 : 24;

    auto frame = [&](const char* name, const QString& caption, double left, QCheckBox** boxes, QLabel** labels,
                     const QString& prefix, QPushButton*& all, QPushButton*& none, const char* allName,
                     const char* noneName, bool site) {
        auto* f = new QGroupBox(caption, this);
        f->setObjectName(name);
        setGeometryTwips(f, left, 120, FrameWidth, FrameHeight);
        for (int c = 1; c <= 30; ++c) {
            // Channels fill columns of six: channel 13 goes to column (13-1)/6 = 2 and row
            // (13-1)%6 = 0, so x = 180 + 2*660 = 1500 and y = 300, with its box 270 twips right of
            // the two-digit label.
            const double x = 180 + ((c - 1) / 6) * ColumnWidth;
            const double y = 300 + ((c - 1) % 6) * RowHeight;
            labels[c] = makeLabel(f, QString("lbl%1(%2)").arg(prefix).arg(c),
                                  QString::number(c).rightJustified(2, u'0'), small, Colours::Black, false);
            setGeometryTwips(labels[c], x, y + 15, 255, 225);
            boxes[c] = new QCheckBox(f);
            boxes[c]->setObjectName(QString("chk%1(%2)").arg(prefix).arg(c));
            setGeometryTwips(boxes[c], x + 270, y, 270, 255);
        }
        all = makeButton(f, allName, "Select All");
        setGeometryTwips(all, 240, 2400, 1335, 390);
        none = makeButton(f, noneName, "Clear All");
        setGeometryTwips(none, 1875, 2400, 1335, 390);
        connect(all, &QPushButton::clicked, this, [this, site] { selectAll(site, true); });
        connect(none, &QPushButton::clicked, this, [this, site] { selectAll(site, false); });
        return f;
    };
    ssfNwrk = frame("ssfNwrk", "Network Channel Enable", 120, chkNChE, lblNChE, "NChE", butNSlctAll, butNClrAll,
                    "butNSlctAll", "butNClrAll", false);
    // The site frame starts one frame width plus a 150-twip gap right of the network frame, at
    // 3720.
    ssfSite = frame("ssfSite", "Site Channel Enable", 120 + FrameWidth + 150, chkSChE, lblSChE, "SChE", butSSlctAll,
                    butSClrAll, "butSSlctAll", "butSClrAll", true);

    lblTime = makeLabel(this, "lblTime", "Elapsed Time:", font, Colours::Black, false);
    setGeometryTwips(lblTime, 120, 3240, 2280, 255);
    lblTimeVal = makeLabel(this, "lblTimeVal", "--", font, Blue, false);
    setGeometryTwips(lblTimeVal, 2460, 3240, 1920, 255);
    lblEventsCaption = makeLabel(this, "lblEventsCaption", "Captured Signal Events:", font, Colours::Black, false);
    setGeometryTwips(lblEventsCaption, 120, 3600, 2280, 255);
    lblEvents = makeLabel(this, "lblEvents", "--", font, Blue, false);
    setGeometryTwips(lblEvents, 2460, 3600, 1920, 255);

    butCapture = makeButton(this, "butCapture", "--");
    setGeometryTwips(butCapture, 4500, 3300, 1275, 390);
    butClose = makeButton(this, "butClose", "Close");
    setGeometryTwips(butClose, 5895, 3300, 1275, 390);
    connect(butCapture, &QPushButton::clicked, this, [this] { captureClicked(); });
    connect(butClose, &QPushButton::clicked, this, [this] { closeClicked(); });

    // Everything starts disabled; fillBoxes enables the readouts, and releaseControls the buttons
    // and selection, once the held mask is read.
    setSelectionControls(false);
    for (QWidget* w : {static_cast<QWidget*>(lblTime), static_cast<QWidget*>(lblTimeVal),
                       static_cast<QWidget*>(lblEventsCaption), static_cast<QWidget*>(lblEvents),
                       static_cast<QWidget*>(butCapture), static_cast<QWidget*>(butClose)})
        w->setEnabled(false);
    setFixedSizeTwips(this, 7290, 4500);
    place();
}

QByteArray CaptSig::channelMask() const
{
    // Entries past channels_ stay false, so with 24 channels the last six of each side are never
    // set in the mask.
    bool network[30] = {}, site[30] = {};
    for (int c = 1; c <= channels_; ++c) {
        network[c - 1] = chkNChE[c]->isChecked();
        site[c - 1] = chkSChE[c]->isChecked();
    }
    return BuildChannelMask(network, site, e1_);
}

QByteArray CaptSig::heldMask() const
{
    const QByteArray& held = state_.live.ChannelMask;
    bool n[30] = {}, s[30] = {};
    // ApplyChannelMask serves only as a check here and its arrays are discarded; a rejected held
    // value gives an empty result, which makes captureClicked always resend the selection, while
    // closeClicked compares with filledMask_ instead.
    return ApplyChannelMask(held, e1_, n, s) ? held : QByteArray();
}

void CaptSig::setSelectionControls(bool on)
{
    for (QGroupBox* f : {ssfNwrk, ssfSite})
        f->setEnabled(on);
    for (int c = 1; c <= 30; ++c) {
        // Boxes and labels above channels_ stay disabled even when on is true.
        const bool usable = on && c <= channels_;
        for (QWidget* w : {static_cast<QWidget*>(chkNChE[c]), static_cast<QWidget*>(chkSChE[c]),
                           static_cast<QWidget*>(lblNChE[c]), static_cast<QWidget*>(lblSChE[c])})
            w->setEnabled(usable);
    }
    for (QPushButton* b : {butNSlctAll, butNClrAll, butSSlctAll, butSClrAll})
        b->setEnabled(on);
}

void CaptSig::selectAll(bool site, bool on)
{
    QCheckBox* const* boxes = site ? chkSChE : chkNChE;
    for (int c = 1; c <= channels_; ++c)
        boxes[c]->setChecked(on);
}

// ---------------------------------------------------------------- opening and closing

void CaptSig::activate()
{
    state_.poll.SignalingCaptureOpen = true;
    loading(true);
    // A refused read closes the window at once.
    const RequestResult r = RequestCommandList(engine_, Self, 16, {{"sigm", {}}});
    if (!r) {
        refused(r);
        done(0);
    }
}

void CaptSig::unload()
{
    state_.poll.SignalingCaptureOpen = false;
    setMonitorMode(PollMode::None);
    // A read still waiting is dropped; a Capture, Stop or selection already
    // asked for still reaches the unit.
    if (state_.cmd.CommandListType == 16)
        CancelCommandList(state_, Self);
    loading(false);
}

void CaptSig::closeClicked()
{
    if (!butClose->isEnabled())
        return;
    const QByteArray mask = channelMask();
    // Unknown to the program, the unit's selection is written only when the
    // user changed the boxes.
    const QByteArray held = heldMask();
    // Example: held mask unreadable, boxes filled all unticked; closing with nothing ticked equals
    // filledMask_ and sends nothing, while ticking channel 3 sends the new mask.
    if (mask != (held.isEmpty() ? filledMask_ : held)) {
        state_.poll.SignalingCaptureOpen = false;
        const RequestResult r = RequestCommandList(engine_, Self, 32, {{"sigm", mask}});
        if (r) {
            // On acceptance the written mask becomes the held one; on refusal the message carries
            // the request's reason or a busy text, and the window closes either way.
            state_.live.ChannelMask = mask;
        } else {
            const QString why = r.message.isEmpty() ? QString("The unit is busy.") : r.message;
            ui_.PostPlatformMessage(MessageIcon::Exclamation, QString(), SelectionNotSentText + "\n" + why);
        }
    }
    done(0);
}

// ---------------------------------------------------------------- mailbox

void CaptSig::mailbox(const QString& code)
{
    const std::optional<CaptSigCode> c = mailboxCode<CaptSigCode>(code);
    if (c == CaptSigCode::SettingsRead)
        fillBoxes();
    else if (c == CaptSigCode::Status)
        statusArrived();
    else if (c == CaptSigCode::Written) {
        // Only once the write is acknowledged does a poll that disagrees with the caption count
        // towards ConfirmPolls.
        if (waiting_ == Waiting::Sent)
            waiting_ = Waiting::Confirming;
    } else if (c == CaptSigCode::Failed)
        failed();
}

void CaptSig::fillBoxes()
{
    loading(false);
    // The read list has its answer, so it is cancelled here.
    CancelCommandList(state_, Self);
    bool network[30] = {}, site[30] = {};
    // A held selection that is no mask ticks nothing.
    const bool known = ApplyChannelMask(state_.live.ChannelMask, e1_, network, site);
    for (int c = 1; c <= channels_; ++c) {
        chkNChE[c]->setChecked(network[c - 1]);
        chkSChE[c]->setChecked(site[c - 1]);
    }
    filledMask_ = channelMask();
    releaseControls();
    // The boxes do not show what the unit would record: said, and Capture
    // then writes the selection shown before it starts.
    if (!known && chkNChE[1]->isEnabled())
        ui_.PostPlatformMessage(MessageIcon::Exclamation, QString(), MaskUnreadText);
    for (QWidget* w : {static_cast<QWidget*>(lblTime), static_cast<QWidget*>(lblTimeVal),
                       static_cast<QWidget*>(lblEventsCaption), static_cast<QWidget*>(lblEvents)})
        w->setEnabled(true);
    setMonitorMode(PollMode::SignalingCapture);
}

// Caption and controls as the unit's last status shows its capture.
void CaptSig::releaseControls()
{
    const bool readOnly = state_.access.ReadOnlyAccess;
    const bool running = state_.poll.UnitStatusFlags & CaptureRunning;
    // While a capture runs, and always with read-only access, the caption reads Stop and the
    // selection is locked; read-only also disables the button, so it shows Stop greyed.
    butCapture->setText(running || readOnly ? "Stop" : "Capture");
    setSelectionControls(!(running || readOnly));
    butCapture->setEnabled(!readOnly);
    butClose->setEnabled(true);
    ui_.SetPointer(Pointer::Default);
    // Returning waiting_ to None ends any confirmation count.
    waiting_ = Waiting::None;
}

void CaptSig::statusArrived()
{
    const std::uint16_t flags = state_.poll.UnitStatusFlags;
    // Without the drive bit the window closes with a message.
    if (!(flags & DrivePresent)) {
        ui_.PostPlatformMessage(MessageIcon::Exclamation, QString(), NoDriveText);
        ui_.SetPointer(Pointer::Default);
        done(0);
        return;
    }
    const bool running = flags & CaptureRunning;
    const QString caption = butCapture->text();
    // captureClicked flips the caption before the unit acts, so a caption matching the running bit
    // confirms the command. Example: after Capture the caption is Stop; a poll with 0x20 set
    // confirms it, while five polls without it while Confirming release the controls, re-caption
    // from the real flags and report NotStartedText.
    const bool confirmed = (caption == "Capture" && !running) || (caption == "Stop" && running);
    // A disabled Close marks a click still awaiting its result, so the controls are released once
    // and later matching polls leave them alone.
    if (confirmed && !butClose->isEnabled()) {
        releaseControls();
    } else if (!confirmed && waiting_ == Waiting::Confirming && ++unconfirmedPolls_ >= ConfirmPolls) {
        releaseControls();
        ui_.PostPlatformMessage(MessageIcon::Exclamation, QString(),
                                capturing_ ? NotStartedText : NotStoppedText);
    }
    if (confirmed)
        waiting_ = Waiting::None;

    const auto& lines = state_.poll.ReplyLines;
    lblTimeVal->setText(ShownUnitText(lines[13]));
    const std::optional<std::uint32_t> events = ReadHexNumber(lines[14]);
    lblEvents->setText(events ? GroupedNumber(*events) : QString("N/A"));
}

void CaptSig::failed()
{
    // A failed command list clears loading, cancels the list and closes the window.
    loading(false);
    CancelCommandList(state_, Self);
    done(0);
}

// ---------------------------------------------------------------- commands

void CaptSig::captureClicked()
{
    if (!butCapture->isEnabled())
        return;
    // The caption picks the command: Capture starts the recording, Stop ends it.
    const bool start = butCapture->text() == "Capture";
    QList<CommandLine> lines;
    QByteArray mask;
    if (start) {
        mask = channelMask();
        // The selection goes before sigc only when it differs from the held mask, which is always
        // the case when the held one is unreadable.
        if (mask != heldMask())
            lines << CommandLine{"sigm", mask};
        lines << CommandLine{"sigc", {}};
    } else {
        lines << CommandLine{"sigs", {}};
    }
    const RequestResult r = RequestCommandList(engine_, Self, 32, lines);
    if (!r) {
        refused(r);
        return;
    }
    // Two lines mean sigm went out, so the sent mask becomes the held one.
    if (lines.size() == 2)
        state_.live.ChannelMask = mask;
    // Everything stays locked until statusArrived confirms or gives up; the counter restarts for
    // this click.
    setSelectionControls(false);
    butCapture->setEnabled(false);
    butClose->setEnabled(false);
    butCapture->setText(start ? "Stop" : "Capture");
    capturing_ = start;
    waiting_ = Waiting::Sent;
    unconfirmedPolls_ = 0;
    ui_.SetPointer(Pointer::Hourglass);
}

} // namespace kv
