/*
 * Runs the single channel signaling capture window over the unit link. On activation it sets the
 * single channel poll mode and asks for "scap". Each mailbox code is routed to one handler. Status
 * polls refresh the elapsed time and event count. While the unit reports a capture running, the
 * newest events come straight from the reply lines. Once no capture runs, a "view" stream fills
 * the shared event list in ProgramState, and the list widget shows eight of those events from
 * index top_. The flags awaitingToggle_, retrieving_ and selecting_ decide which replies and
 * widget signals are acted on.
 */
#include "livetests/ui/SigCapt.h"
#include "core/MailboxCodes.h"
#include "core/WindowNames.h"

#include "core/NumberText.h"
#include "state/ProgramState.h"
#include "core/UiServices.h"
#include "core/ui/ControlTable.h"
#include "core/ui/DialogSupport.h"
#include "link/LinkEngine.h"
#include "link/TaskRequests.h"
#include "livetests/ui/SpinButton.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>

namespace kv {

namespace {

const QString Self = WindowName::SigCapt;
const QColor Blue(0, 0, 255);
// Rows visible at once: the widget always holds events[top_] to events[top_ + 7], and scrolling
// changes top_ and rebuilds the rows rather than scrolling the widget.
constexpr int Rows = 8;
// Widths in twips; the narrow list leaves 4140 - 3804 = 336 twips beside it for VScroll1.
constexpr double ListWide = 4140, ListNarrow = 3804;

} // namespace

SigCapt::SigCapt(LinkEngine& engine, UiServices& ui, MailboxRegistry& mailboxes, QWidget* owner, Hooks hooks)
    : LiveWindow(Self, engine, ui, mailboxes, owner, std::move(hooks))
{
    setWindowTitle("Single Channel Capture Signaling");
    setFont(dialogFont(8.25, true));
    const QFont font = QDialog::font();
    using enum ControlKind;
    using namespace RowFlag;
    const LabelLook black{font};
    const LabelLook blue{font, Blue};
    const LabelLook blueCentred{font, Blue, Qt::AlignCenter};
    const LabelLook fixed{fixedFont(9, false)};

    placeControls(this, {
        {Label, lblDS1, "lblDS1", "Channel Number:", {240, 180, 1560, 255}},
        {List, cbxChNum, "cbxChNum", "", {1860, 120, 780, 330}},
    }, black);
    // FramingMode 1 gives 30 entries, any other value 24; item i - 1 reads as channel i, two
    // digits wide ("01").
    const int channels = state_.logon.FramingMode == 1 ? 30 : 24;
    for (int i = 1; i <= channels; ++i)
        cbxChNum->addItem(QString::number(i).rightJustified(2, u'0'));
    spinChNum = makeControl<SpinButton>(this, "spinChNum", {2700, 120, 300, 330});
    connect(cbxChNum, &QComboBox::activated, this, [this](int i) { channelChosen(i); });
    connect(spinChNum, &SpinButton::stepped, this, [this](int d) { spinStepped(d); });

    placeControls(this, {
        {Group, ssfCapture, "ssfCapture", "Captured Signaling", {120, 540, 4860, 4080}},
        {Label, {}, "Label1", "Captured Events:", {120, 300, 1800, 255}, "ssfCapture"},
        {Label, lblEventCntRslt, "lblEventCntRslt", "--", {1980, 300, 1500, 255}, "ssfCapture", 0, &blue},
        {Label, {}, "Label2", "Elapsed Time:", {120, 570, 1800, 255}, "ssfCapture"},
        {Label, lblElapsedTimeRslt, "lblElapsedTimeRslt", "--", {1980, 570, 1500, 255}, "ssfCapture", 0, &blue},
        {Label, {}, "Label3", "Channel Number:", {120, 840, 1800, 255}, "ssfCapture"},
        {Label, lblChannelRslt, "lblChannelRslt", "--", {1980, 840, 1500, 255}, "ssfCapture", 0, &blue},
        {Label, {}, "Label4", "Network", {2160, 1140, 900, 255}, "ssfCapture"},
        {Label, {}, "Label5", "Site", {3240, 1140, 700, 255}, "ssfCapture"},
        {Label, lblTime, "lblTime", "", {180, 1410, ListWide, 255}, "ssfCapture", 0, &fixed},
    }, black);
    listCaptured = makeControl<QListWidget>(ssfCapture, "listCaptured", {120, 1680, ListWide, 2000});
    listCaptured->setFont(fixed.font);
    listCaptured->setUniformItemSizes(true);
    listCaptured->setSelectionMode(QAbstractItemView::SingleSelection);
    listCaptured->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listCaptured->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The filter lets Up and Down at the first or last visible row move top_, since the widget
    // itself only ever holds Rows items.
    listCaptured->installEventFilter(this);
    connect(listCaptured, &QListWidget::currentRowChanged, this, [this](int row) { rowSelected(row); });
    // The bar's x is 120 + 3804 = 3924, the right edge of the narrow list, so it shows only when
    // showScrollBar(true) narrows the list.
    VScroll1 = makeControl<QScrollBar>(ssfCapture, "VScroll1", {120 + ListNarrow, 1680, ListWide - ListNarrow, 2000},
                                       Qt::Vertical);
    connect(VScroll1, &QScrollBar::valueChanged, this, [this](int v) { scrolled(v); });

    placeControls(this, {
        {Label, lblStatus, "lblStatus", "", {120, 3740, 4620, 255}, "ssfCapture", 0, &blueCentred},
        {Button, butCapture, "butCapture", "Cancel", {5160, 600, 1335, 390}, {}, Disabled},
        {Button, butMark, "butMark", "Mark", {5160, 1140, 1335, 390}, {}, Disabled},
        {Button, butPrint, "butPrint", "Print", {5160, 1680, 1335, 390}, {}, Disabled},
        {Button, butClose, "butClose", "Close", {5160, 4200, 1335, 390}, {}, Disabled},
    }, black);
    connect(butCapture, &QPushButton::clicked, this, [this] { captureClicked(); });
    connect(butMark, &QPushButton::clicked, this, [this] { markClicked(); });
    connect(butPrint, &QPushButton::clicked, this, [this] { printClicked(); });
    connect(butClose, &QPushButton::clicked, this, [this] { done(0); });

    // The window opens without the bar and with channel selection off; descriptionRead and the end
    // of a listing turn them on.
    showScrollBar(false);
    setChannelControls(false);
    setFixedSizeTwips(this, 6675, 4800);
    place();
}

QList<QByteArray>& SigCapt::events() { return state_.live.CapturedSignalingEvents; }

void SigCapt::setChannelControls(bool on)
{
    // Read-only access keeps the channel controls disabled whatever the caller asks.
    on = on && !state_.access.ReadOnlyAccess;
    for (QWidget* w : {static_cast<QWidget*>(lblDS1), static_cast<QWidget*>(cbxChNum),
                       static_cast<QWidget*>(spinChNum)})
        w->setEnabled(on);
}

void SigCapt::setCaption(const QString& caption) { butCapture->setText(caption); }

void SigCapt::showScrollBar(bool on)
{
    VScroll1->setVisible(on);
    setGeometryTwips(listCaptured, 120, 1680, on ? ListNarrow : ListWide, 2000);
}

// ---------------------------------------------------------------- opening and closing

void SigCapt::activate()
{
    state_.poll.SingleChannelCaptureOpen = true;
    setMonitorMode(PollMode::SingleChannelCapture);
    lastUnitEventCount_ = 0;
    events().clear();
    events().reserve(CapturedEventSlots);
    loading(true);
    // Command list 17 with "scap" reads the capture description; a refusal is reported and closes
    // the window at once.
    const RequestResult r = RequestCommandList(engine_, Self, 17, {{"scap", {}}});
    if (!r) {
        refused(r);
        done(0);
    }
}

void SigCapt::unload()
{
    state_.poll.SingleChannelCaptureOpen = false;
    setMonitorMode(PollMode::None);
    CancelCommandList(state_, Self);
    loading(false);
    // ESC ends a listing the unit may still be sending.
    if (state_.unit.LinkEstablished)
        RequestTask(engine_, Task::StopStream);
    events().clear();
    // squeeze releases the memory reserved in activate, not just the items.
    events().squeeze();
}

// ---------------------------------------------------------------- mailbox

void SigCapt::mailbox(const QString& code)
{
    // A code that is not a SigCaptCode, or none of the five handled, is ignored.
    const std::optional<SigCaptCode> c = mailboxCode<SigCaptCode>(code);
    if (c == SigCaptCode::DescriptionRead)
        descriptionRead();
    else if (c == SigCaptCode::Status)
        statusArrived();
    else if (c == SigCaptCode::ListingPiece)
        listingPiece();
    else if (c == SigCaptCode::ChannelWritten)
        channelWritten();
    else if (c == SigCaptCode::Failed)
        failed();
}

void SigCapt::descriptionRead()
{
    CancelCommandList(state_, Self);
    awaitingToggle_ = false;
    const CaptureInfo& c = state_.live.capture;
    // fourBit_ is false only for the exact framing text "  SF"; it shapes both the header line and
    // every row.
    fourBit_ = c.CapturedFraming != "  SF";
    lblTime->setText(CaptureHeaderLine(c.CaptureStartTime, fourBit_));
    lblChannelRslt->setText(QString::number(c.CapturedChannel).rightJustified(2, u'0'));
    ui_.SetPointer(Pointer::Default);
    // Selecting through selectChannel sets the combo without writing the channel back to the unit.
    selectChannel(c.SelectedCaptureChannel);
}

void SigCapt::selectChannel(int index)
{
    // A channel past the list (E1 allows 32) keeps the selection.
    if (index < 0 || index >= cbxChNum->count())
        return;
    // channelChosen returns early while selecting_ is set, so a program-made selection sends no
    // "chnm".
    selecting_ = true;
    cbxChNum->setCurrentIndex(index);
    selecting_ = false;
}

void SigCapt::statusArrived()
{
    const auto& lines = state_.poll.ReplyLines;
    lblElapsedTimeRslt->setText(ElapsedText(ReadHexNumber(lines[13]).value_or(0)));
    if (const auto count = ReadHexNumber(lines[14]))
        unitEventCount_ = int(std::min<std::uint32_t>(*count, 0x7FFFFFFF));
    lblEventCntRslt->setText(GroupedNumber(unitEventCount_));

    // After Capture or Stop is sent, only the counters change until descriptionRead clears
    // awaitingToggle_.
    if (awaitingToggle_)
        return;
    const bool readOnly = state_.access.ReadOnlyAccess;
    // Status flag 0x04 set is treated as a capture running: caption Stop, Close allowed.
    if (state_.poll.UnitStatusFlags & 0x04) {
        lblStatus->clear();
        setCaption("Stop");
        butCapture->setEnabled(!readOnly);
        butClose->setEnabled(true);
        ui_.SetPointer(Pointer::Default);
        if (unitEventCount_ != lastUnitEventCount_) {
            QList<QByteArray>& held = events();
            held.clear();
            for (int line = 22; line >= 15; --line)
                if (!IsEmptyEventSlot(lines[line]) && ReadSignalingEvent(lines[line]))
                    held << lines[line];
            marked_ = -1;
            top_ = 0;
            showScrollBar(false);
            showRows();
        }
        lastUnitEventCount_ = unitEventCount_;
        return;
    }
    const QString caption = butCapture->text();
    // With no capture running, a retrieval starts only from Cancel, Stop or "--"; the Capture
    // caption set when a listing ends keeps later polls from starting another.
    if (!retrieving_ && (caption == "Cancel" || caption == "Stop" || caption == "--"))
        startRetrieval();
}

void SigCapt::startRetrieval()
{
    // The reply buffer, parser and list are reset before asking, so the first piece starts a fresh
    // listing; the blocker keeps rowSelected from running during the clear.
    engine_.ReplyBuffer.clear();
    listing_.reset();
    events().clear();
    {
        const QSignalBlocker block(listCaptured);
        listCaptured->clear();
    }
    // A refused listing (a full queue) is asked again at the next poll.
    if (!RequestTask(engine_, Task::View))
        return;
    retrieving_ = true;
    lblStatus->setText(RetrievingText);
}

void SigCapt::listingPiece()
{
    if (!retrieving_)
        return;
    // take appends the events parsed from the buffer to events() and reports how many were added,
    // whether the stream ended and whether it overflowed.
    const SignalingEventListing::Piece piece = listing_.take(engine_.ReplyBuffer, events());
    if (piece.overflow)
        state_.commands.live.StreamStopRequest = true; // ESC at the listing's next time-out
    setCaption("Cancel");
    butCapture->setEnabled(!state_.access.ReadOnlyAccess);
    const int count = int(events().size());
    if (!piece.ended) {
        // While streaming, the view follows the newest events: with 20 held, top_ becomes 12 and
        // rows show events 12 to 19.
        if (count > Rows && piece.added > 0) {
            top_ = count - Rows;
            showRows();
            lblStatus->setText("RETRIEVING EVENT " + GroupedNumber(count) + " of " + GroupedNumber(unitEventCount_));
        }
        return;
    }
    retrieving_ = false;
    engine_.ReplyBuffer.clear();
    top_ = 0;
    marked_ = -1;
    showScrollBar(count > Rows);
    if (count > Rows) {
        selecting_ = true;
        // The bar ranges over the possible tops, e.g. 20 events give 0 to 12; selecting_ keeps
        // scrolled from repainting meanwhile.
        VScroll1->setRange(0, count - Rows);
        VScroll1->setValue(0);
        selecting_ = false;
    }
    showRows();
    // Holding exactly UnitEventCapacity events is shown as a full buffer.
    lblStatus->setText(count == UnitEventCapacity ? BufferFullText : QString());
    butClose->setEnabled(true);
    butPrint->setEnabled(true);
    setChannelControls(true);
    setCaption("Capture");
    butCapture->setEnabled(!state_.access.ReadOnlyAccess);
    ui_.SetPointer(Pointer::Default);
    if (hooks_.beep)
        hooks_.beep();
}

void SigCapt::channelWritten()
{
    ui_.SetPointer(Pointer::Default);
    CancelCommandList(state_, Self);
}

void SigCapt::failed()
{
    ui_.SetPointer(Pointer::Default);
    CancelCommandList(state_, Self);
    done(0);
}

// ---------------------------------------------------------------- rows

void SigCapt::showRows()
{
    const QList<QByteArray>& held = events();
    const QDateTime& start = state_.live.capture.CaptureStartTime;
    QStringList rows;
    // Fewer than eight held events give fewer rows; an unreadable event keeps an empty row so row
    // r still maps to index top_ + r.
    for (int r = 0; r < Rows && top_ + r < held.size(); ++r) {
        const int index = top_ + r;
        const std::optional<SignalingEvent> e = ReadSignalingEvent(held[index]);
        rows << (e ? SignalingEventRow(*e, start, index == marked_, fourBit_) : QString());
    }
    const QSignalBlocker block(listCaptured);
    listCaptured->clear();
    listCaptured->addItems(rows);
}

void SigCapt::rowSelected(int row)
{
    // Selection changes while the window closes are ignored.
    if (row < 0 || closing())
        return;
    const QList<QByteArray>& held = events();
    const int index = top_ + row;
    if (index >= held.size())
        return;
    butMark->setEnabled(true);
    const std::optional<SignalingEvent> e = ReadSignalingEvent(held[index]);
    if (!e)
        return;
    const QString date = EventDate(state_.live.capture.CaptureStartTime, e->milliseconds);
    const QString header = lblTime->text();
    // The first eight characters of the header are replaced by the selected event's date, only
    // when they differ.
    if (header.size() >= 8 && header.left(8) != date)
        lblTime->setText(date + header.mid(8));
    // With a marked event, the status shows the time from it to the selection; Mark is disabled
    // when both times are equal.
    if (marked_ >= 0 && marked_ < held.size()) {
        const std::optional<SignalingEvent> m = ReadSignalingEvent(held[marked_]);
        if (m) {
            lblStatus->setText("Delta Time: " + FormatDeltaTime(m->milliseconds, e->milliseconds));
            butMark->setEnabled(m->milliseconds != e->milliseconds);
        }
    }
}

void SigCapt::markClicked()
{
    const int row = listCaptured->currentRow();
    if (row < 0)
        return;
    // marked_ is an index into events(), not a row. The rebuild in showRows clears the selection,
    // so it is set again afterwards.
    marked_ = top_ + row;
    showRows();
    listCaptured->setCurrentRow(row);
}

void SigCapt::scrolled(int value)
{
    if (selecting_)
        return;
    top_ = value;
    showRows();
    lblStatus->clear();
    butMark->setEnabled(false);
}

bool SigCapt::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != listCaptured || event->type() != QEvent::KeyPress)
        return LiveWindow::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    const int row = listCaptured->currentRow();
    const int count = int(events().size());
    int move = 0;
    // Up on the first row scrolls back one event when top_ > 0, and Down on the last row scrolls
    // on when an event lies below. With 20 events and top_ 12, 12 + 7 = 19 is not below 19, so
    // nothing moves.
    if (key == Qt::Key_Up && row == 0 && top_ > 0)
        move = -1;
    else if (key == Qt::Key_Down && row == Rows - 1 && top_ + Rows - 1 < count - 1)
        move = 1;
    if (move == 0)
        return false;
    top_ += move;
    selecting_ = true;
    VScroll1->setValue(top_);
    selecting_ = false;
    showRows();
    listCaptured->setCurrentRow(row);
    return true;
}

// ---------------------------------------------------------------- commands

void SigCapt::captureClicked()
{
    // The handler is public, so a disabled button is checked here too.
    if (!butCapture->isEnabled())
        return;
    const QString caption = butCapture->text();
    // Cancel stops the running stream through StreamStopRequest at the listing's next time-out,
    // and marks that the next capture must send "scap" first.
    if (caption == "Cancel") {
        ui_.SetPointer(Pointer::Hourglass);
        setCaption("--");
        butCapture->setEnabled(false);
        state_.commands.live.StreamStopRequest = true;
        scapFirst_ = true;
        return;
    }
    // "--" means a command is pending, so the click is ignored.
    if (caption != "Capture" && caption != "Stop")
        return;
    QList<CommandLine> lines;
    if (scapFirst_)
        lines << CommandLine{"scap", {}};
    lines << CommandLine{"capt", {}};
    const RequestResult r = RequestCommandList(engine_, Self, 17, lines);
    if (!r) {
        refused(r);
        return;
    }
    scapFirst_ = false;
    // Status polls are ignored until the unit answers and descriptionRead clears this.
    awaitingToggle_ = true;
    if (caption == "Capture")
        setChannelControls(false);
    showScrollBar(false);
    setCaption("--");
    butCapture->setEnabled(false);
    butMark->setEnabled(false);
    butPrint->setEnabled(false);
    butClose->setEnabled(false);
    lblStatus->clear();
    lblTime->setText("TIME");
    {
        const QSignalBlocker block(listCaptured);
        listCaptured->clear();
    }
    ui_.SetPointer(Pointer::Hourglass);
    // Zeroing the last count makes the first running status rebuild the rows.
    lastUnitEventCount_ = 0;
    engine_.ReplyBuffer.clear();
}

void SigCapt::channelChosen(int index)
{
    // Index 4 is written as "chnm" "05" in command list 33; reselecting the stored channel sends
    // nothing.
    if (selecting_ || !cbxChNum->isEnabled() || index < 0)
        return;
    int& selected = state_.live.capture.SelectedCaptureChannel;
    if (index == selected)
        return;
    const RequestResult r = RequestCommandList(
        engine_, Self, 33, {{"chnm", QByteArray::number(index + 1).rightJustified(2, '0')}});
    if (!r) {
        // When refused, the combo goes back to the channel the unit holds.
        selectChannel(selected);
        refused(r);
        return;
    }
    // The new channel is stored only once the write was accepted.
    selected = index;
    ui_.SetPointer(Pointer::Hourglass);
}

void SigCapt::spinStepped(int direction)
{
    if (!cbxChNum->isEnabled())
        return;
    const int next = cbxChNum->currentIndex() + direction;
    // Steps past the first or last channel do nothing.
    if (next < 0 || next >= cbxChNum->count())
        return;
    cbxChNum->setCurrentIndex(next);
    // setCurrentIndex does not emit activated, so the write is asked for directly.
    channelChosen(next);
}

void SigCapt::printClicked()
{
    // Report type 10 is set before the print hook runs.
    state_.commands.print.CurrentReportType = 10;
    if (hooks_.print)
        hooks_.print();
}

} // namespace kv
