#include "remotefiles/ui/FlashDrive.h"
#include "core/MailboxCodes.h"
#include "core/WindowNames.h"

#include "state/ProgramState.h"
#include "core/UiServices.h"
#include "core/UnitText.h"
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

    const QFont captionFont = dialogFont(9.75, true);
    const QFont valueFont = dialogFont(9.75, false);
    auto caption = [&](const char* name, const QString& text, double top) {
        QLabel* l = makeLabel(this, name, text, captionFont, Colours::Black, false);
        setGeometryTwips(l, 120, top, 1695, 255);
        return l;
    };
    auto value = [&](const char* name, double left, double top, double width) {
        QLabel* l = makeLabel(this, name, QString(), valueFont, Blue, false);
        setGeometryTwips(l, left, top, width, 255);
        return l;
    };
    caption("lblVolLabel", "Volume Label:", 120);
    lblVolLabelResp = value("lblVolLabelResp", 1800, 120, 3100);
    struct Row { const char* caption; const char* text; QLabel** bytes; QLabel** scaled; QLabel** unit;
                 const char* names[3]; double top; };
    const Row rows[] = {
        {"lblCapacity", "Total Capacity:", &lblCapacityResp, &lblCapM, &lblCapMUnits,
         {"lblCapacityResp", "lblCapM", "lblCapMUnits"}, 480},
        {"lblUsed", "Used Space:", &lblUsedResp, &lblUsedM, &lblUsedMUnits,
         {"lblUsedResp", "lblUsedM", "lblUsedMUnits"}, 840},
        {"lblFree", "Free Space:", &lblFreeResp, &lblFreeM, &lblFreeMUnits,
         {"lblFreeResp", "lblFreeM", "lblFreeMUnits"}, 1200},
    };
    for (const Row& r : rows) {
        caption(r.caption, r.text, r.top);
        *r.bytes = value(r.names[0], 1800, r.top, 1500);
        (*r.bytes)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QLabel* unitBytes = makeLabel(this, QString(), "Bytes", valueFont, Colours::Black, false);
        setGeometryTwips(unitBytes, 3360, r.top, 540, 255);
        *r.scaled = value(r.names[1], 3900, r.top, 700);
        (*r.scaled)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        *r.unit = value(r.names[2], 4620, r.top, 360);
    }
    lblVolLabelResp->setText("--");
    lblCapacityResp->setText("--");
    lblUsedResp->setText("--");
    lblFreeResp->setText("--");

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
    MSChart1->hide();

    lblCalculating = makeLabel(this, "lblCalculating",
                               normalizedLineBreaks("Scanning USB Drive Free Space \r\nPlease Wait..."
                                                    "\r\n\r\n\r\n\r\n\r\nIf you have a large capacity drive this"
                                                    "\r\noperation might take up to 60 Sec or more."),
                               valueFont, QColor(128, 128, 128));
    lblCalculating->setAlignment(Qt::AlignCenter);
    setGeometryTwips(lblCalculating, 120, 1560, 4800, 2760);
    lblCalculating->hide();

    butClose = new QPushButton("Close", this);
    butClose->setObjectName("butClose");
    setGeometryTwips(butClose, 1680, 4440, 1695, 420);
    butClose->setEnabled(false);
    connect(butClose, &QPushButton::clicked, this, [this] { done(0); });

    lblMailbox = new QLabel(this);
    lblMailbox->setObjectName("lblMailbox");
    lblMailbox->hide();

    for (QLabel* l : {lblCapM, lblCapMUnits, lblUsedM, lblUsedMUnits, lblFreeM, lblFreeMUnits})
        l->clear();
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
    QTimer::singleShot(0, this, [this] {
        if (!closing_)
            activate();
    });
    exec();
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
    engine_.ReplyBuffer.clear();
    const RequestResult result = RequestTask(engine_, Task::FlashDriveInfo);
    if (!result) {
        if (LinkDisplay* d = engine_.display())
            d->setLinkCaption(QString());
        ui_.SetPointer(Pointer::Default);
        state_.dialogs.WarningInfoText.clear();
        state_.dialogs.WarningQuestionText.clear();
        state_.dialogs.WarningAlertText = result.message.isEmpty() ? "The unit is busy. Please try again."
                                                                   : result.message;
        done(0);
        ui_.ShowSystemWarning();
    }
}

void FlashDrive::onMailbox(const QString& code)
{
    const std::optional<FlashDriveCode> c = mailboxCode<FlashDriveCode>(code);
    if (code.isEmpty() || closing_)
        return;
    lblMailbox->setText(code);
    if (c == FlashDriveCode::Read) {
        readReply();
    } else if (c == FlashDriveCode::Failed) {
        if (LinkDisplay* d = engine_.display())
            d->setLinkCaption(QString());
        ui_.SetPointer(Pointer::Default);
        done(0);
    }
    lblMailbox->clear();
}

void FlashDrive::showSize(QLabel* bytes, QLabel* scaled, QLabel* unit, std::int64_t value, bool usedSpace)
{
    bytes->setText(FormatThousands(value));
    const ScaledSize s = ScaledSizeText(value, usedSpace);
    scaled->setText(s.value);
    unit->setText(s.unit);
}

void FlashDrive::readReply()
{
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
    const std::int64_t used = capacity - free;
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
    chartSeries->slices().at(1)->setValue(double(std::max<std::int64_t>(used, 0)));
    butClose->setEnabled(true);
    if (LinkDisplay* d = engine_.display())
        d->setLinkCaption(QString());
    ui_.SetPointer(Pointer::Default);
}

void FlashDrive::done(int result)
{
    closing_ = true;
    QDialog::done(result);
}

void FlashDrive::unloadStep()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    state_.poll.FlashDriveOpen = false;
    state_.poll.FlashDriveActive = false;
}

} // namespace kv
