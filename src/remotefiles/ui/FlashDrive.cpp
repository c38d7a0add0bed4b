/*
 * Shows the flash drive's label and sizes in a modal window. The window asks the link engine for
 * the drive information once shown, and fills the labels and a two-slice pie chart as the reply
 * arrives through mailbox codes. The poll flags in the program state are set while the window is
 * active. They are cleared once by unloadStep, after the modal loop and in the destructor. The
 * closing_ flag, set by done(), makes the deferred request and any later codes do nothing. Close
 * stays disabled until a complete reply has been read.
 */
#include "remotefiles/ui/FlashDrive.h"
#include "core/MailboxCodes.h"
#include "core/WindowNames.h"

#include "state/ProgramState.h"
#include "core/UiServices.h"
#include "core/NumberText.h"
#include "core/UnitText.h"
#include "core/ui/ControlTable.h"
#include "core/ui/DialogSupport.h"
#include "link/LinkEngine.h"
#include "link/TaskRequests.h"

#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QPieSeries>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <vector>

namespace kv {

namespace {
const QString Self = WindowName::FlashDrive;
const QColor Blue(0, 0, 255);
} // namespace

FlashDrive::FlashDrive(LinkEngine& engine, UiServices& ui, MailboxRegistry& mailboxes, QWidget* owner)
    : QDialog(owner, fixedDialogFlags(true)), engine_(engine), state_(engine.state()), ui_(ui),
      mailboxes_(mailboxes)
{
    setObjectName(Self);
    setWindowTitle("Flash Drive Information");
    setModal(true);
    setFixedSizeTwips(this, 5040, 5100);

    using enum ControlKind;
    using namespace RowFlag;
    const QFont valueFont = dialogFont(9.75, false);
    const LabelLook caption{dialogFont(9.75, true)};
    const LabelLook value{valueFont, Blue};
    const LabelLook number{valueFont, Blue, Qt::AlignRight | Qt::AlignVCenter};
    const LabelLook unit{valueFont};
    // The volume label, then each size in bytes and in its own unit.
    struct Size {
        const char* caption;
        const char* text;
        ControlSlot bytes, scaled, unit;
        const char* names[3];
        double top;
    };
    const Size sizes[] = {
        {"lblCapacity", "Total Capacity:", lblCapacityResp, lblCapM, lblCapMUnits,
         {"lblCapacityResp", "lblCapM", "lblCapMUnits"}, 480},
        {"lblUsed", "Used Space:", lblUsedResp, lblUsedM, lblUsedMUnits, {"lblUsedResp", "lblUsedM", "lblUsedMUnits"},
         840},
        {"lblFree", "Free Space:", lblFreeResp, lblFreeM, lblFreeMUnits, {"lblFreeResp", "lblFreeM", "lblFreeMUnits"},
         1200},
    };
    // The volume label's value starts as "--" until a reply gives the label.
    std::vector<ControlRow> rows{
        {Label, {}, "lblVolLabel", "Volume Label:", {120, 120, 1695, 255}},
        {Label, lblVolLabelResp, "lblVolLabelResp", "--", {1800, 120, 3100, 255}, {}, 0, &value},
    };
    for (const Size& s : sizes) {
        rows.push_back({Label, {}, s.caption, s.text, {120, s.top, 1695, 255}});
        rows.push_back({Label, s.bytes, s.names[0], "--", {1800, s.top, 1500, 255}, {}, 0, &number});
        rows.push_back({Label, {}, "", "Bytes", {3360, s.top, 540, 255}, {}, 0, &unit});
        rows.push_back({Label, s.scaled, s.names[1], "", {3900, s.top, 700, 255}, {}, 0, &number});
        rows.push_back({Label, s.unit, s.names[2], "", {4620, s.top, 360, 255}, {}, 0, &value});
    }
    placeControls(this, rows, caption);

    // Slice 0 is Free and slice 1 is Used. readReply sets them by these positions.
    chartSeries = new QPieSeries(this);
    chartSeries->append("Free", 0);
    chartSeries->append("Used", 0);
    auto* chart = new QChart;
    chart->addSeries(chartSeries);
    chart->legend()->setAlignment(Qt::AlignRight);
    MSChart1 = new QChartView(chart, this);
    MSChart1->setObjectName("MSChart1");
    MSChart1->setRenderHint(QPainter::Antialiasing);
    setGeometryTwips(MSChart1, 120, 1560, 4800, 2760);
    // The chart and the scanning text share the same rectangle. readReply shows one and hides the
    // other.
    MSChart1->hide();

    const LabelLook scanning{valueFont, QColor(128, 128, 128), Qt::AlignCenter, true};
    placeControls(this, {
        {Label, lblCalculating, "lblCalculating",
         "Scanning USB Drive Free Space \r\nPlease Wait..."
         "\r\n\r\n\r\n\r\n\r\nIf you have a large capacity drive this"
         "\r\noperation might take up to 60 Sec or more.",
         {120, 1560, 4800, 2760}, {}, Hidden, &scanning},
        {Button, butClose, "butClose", "Close", {1680, 4440, 1695, 420}, {}, DialogButton | Disabled},
    });
    connect(butClose, &QPushButton::clicked, this, [this] { done(0); });

    lblMailbox = new QLabel(this);
    lblMailbox->setObjectName("lblMailbox");
    lblMailbox->hide();

    if (owner)
        PlaceDialog(this, owner);
    mailboxes_.setLoaded(Self, this);
}

FlashDrive::~FlashDrive()
{
    unloadStep();
    if (mailboxes_.window(Self) == this)
        mailboxes_.setLoaded(Self, nullptr);
}

void FlashDrive::runModal()
{
    // The request runs from the event loop after exec() has started the modal loop. It is skipped
    // if the window was already closed.
    QTimer::singleShot(0, this, [this] {
        if (!closing_)
            activate();
    });
    exec();
    // Runs after the modal loop ends. The unloaded_ guard makes the destructor's later call do
    // nothing.
    unloadStep();
}

void FlashDrive::activate()
{
    StatusPollState& poll = state_.poll;
    poll.FlashDriveOpen = true;
    poll.FlashDriveActive = true;
    if (LinkDisplay* d = engine_.display())
        d->setLinkCaption("Loading...");
    ui_.SetPointer(Pointer::Hourglass);
    // The reply buffer is emptied before asking, so readReply parses only the reply to this
    // request.
    engine_.ReplyBuffer.clear();
    const RequestResult result = RequestTask(engine_, Task::FlashDriveInfo);
    if (!result) {
        if (LinkDisplay* d = engine_.display())
            d->setLinkCaption(QString());
        ui_.SetPointer(Pointer::Default);
        state_.dialogs.WarningInfoText.clear();
        state_.dialogs.WarningQuestionText.clear();
        // A refusal without its own message shows a default busy text. The window closes first,
        // and then the alert is shown.
        state_.dialogs.WarningAlertText = result.message.isEmpty() ? "The unit is busy. Please try again."
                                                                   : result.message;
        done(0);
        ui_.ShowSystemWarning();
    }
}

void FlashDrive::onMailbox(const QString& code)
{
    const std::optional<FlashDriveCode> c = mailboxCode<FlashDriveCode>(code);
    // The code is parsed before this check, but nothing is done with it when it is empty or the
    // window is closing.
    if (code.isEmpty() || closing_)
        return;
    lblMailbox->setText(code);
    if (c == FlashDriveCode::Read) {
        readReply();
    } else if (c == FlashDriveCode::Failed) {
        if (LinkDisplay* d = engine_.display())
            d->setLinkCaption(QString());
        ui_.SetPointer(Pointer::Default);
        // A failed request closes the window without an alert, after resetting the caption and
        // pointer.
        done(0);
    }
    lblMailbox->clear();
}

void FlashDrive::showSize(QLabel* bytes, QLabel* scaled, QLabel* unit, std::int64_t value, bool usedSpace)
{
    bytes->setText(GroupedNumber(value));
    // The used-space flag goes to the scaling of the value. Capacity and free space pass false.
    const ScaledSize s = ScaledSizeText(value, usedSpace);
    scaled->setText(s.value);
    unit->setText(s.unit);
}

void FlashDrive::readReply()
{
    // The parsed information goes into a member that is kept between mailbox codes. The label,
    // capacity and free space are shown as soon as each is present, even before the reply is
    // complete.
    ReadDriveInfo(engine_.ReplyBuffer, info_);
    if (info_.labelRead)
        lblVolLabelResp->setText(ShownUnitText(info_.label));
    if (info_.capacity)
        showSize(lblCapacityResp, lblCapM, lblCapMUnits, *info_.capacity, false);
    if (info_.freeSpace)
        showSize(lblFreeResp, lblFreeM, lblFreeMUnits, *info_.freeSpace, false);
    if (!info_.complete)
        return;

    StatusPollState& poll = state_.poll;
    const std::int64_t capacity = info_.capacity.value_or(0);
    const std::int64_t free = info_.freeSpace.value_or(0);
    // Used space is derived, not read. For example, capacity 8000 with free 3000 gives 5000.
    // Without a free space it equals the capacity, because free counts as 0.
    const std::int64_t used = capacity - free;
    // With no free space yet, the scanning text replaces the chart, and the poll flags record that
    // a scan is busy and a rescan is pending.
    if (info_.freeSpace) {
        if (used >= 0) {
            showSize(lblUsedResp, lblUsedM, lblUsedMUnits, used, true);
        } else {
            // More free than the whole drive: the reply contradicts itself.
            lblUsedResp->setText("--");
            lblUsedM->clear();
            lblUsedMUnits->clear();
        }
        lblCalculating->hide();
        MSChart1->show();
        poll.FlashDriveRescanPending = false;
    } else {
        MSChart1->hide();
        lblCalculating->show();
        poll.FreeSpaceScanBusy = true;
        poll.FlashDriveRescanPending = true;
    }
    chartSeries->slices().at(0)->setValue(double(free));
    // A negative used value is charted as 0, so the Used slice never gets a negative value.
    chartSeries->slices().at(1)->setValue(double(std::max<std::int64_t>(used, 0)));
    // Close becomes usable only here, after a complete reply, whether or not the free space was
    // known.
    butClose->setEnabled(true);
    if (LinkDisplay* d = engine_.display())
        d->setLinkCaption(QString());
    ui_.SetPointer(Pointer::Default);
}

void FlashDrive::done(int result)
{
    // Set before closing so the deferred activate and any later mailbox codes are skipped.
    closing_ = true;
    QDialog::done(result);
}

void FlashDrive::unloadStep()
{
    // Runs only once, whichever of runModal and the destructor calls it first.
    if (unloaded_)
        return;
    unloaded_ = true;
    state_.poll.FlashDriveOpen = false;
    state_.poll.FlashDriveActive = false;
}

} // namespace kv
