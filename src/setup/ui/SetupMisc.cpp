/*
 * Builds the Setup Miscellaneous Events window on top of SetupWindow and moves the held MiscEvents
 * settings between the program state and the controls. fillControls copies the held values into
 * the controls. On OK, the base class calls prepareWrite, which reads the controls into a copy
 * kept in pending_ and returns the command lines for what differs from the held set. Only after
 * that list is accepted does commitWrite copy pending_ into the held state.
 */
#include "setup/ui/SetupMisc.h"
#include "core/WindowNames.h"

#include "state/ProgramState.h"
#include "core/ui/DialogSupport.h"
#include "core/ui/FixedPitchFont.h"
#include "setup/SetupCommands.h"
#include "setup/ui/SetupRows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace kv {

namespace {
// Row layout in twips: row i sits at RowTop + i * RowStep. That puts power failure at 600, memory
// full at 960, the external alarm at 1320 and the two clock-slip rows at 1680 and 2040, with the
// column header one step above at 240.
constexpr double RowTop = 600;
constexpr double RowStep = 360;
constexpr double CaptionLeft = 240;
constexpr double MiddleLeft = 3000;
constexpr double ListLeft = 4560;
} // namespace

SetupMisc::SetupMisc(SetupContext context)
    : SetupWindow(WindowName::SetupMisc, "Setup Miscellaneous Events", SetupListType::MiscWrite,
                  &ParameterReadFlags::MiscEventsRead, context)
{
    setFixedSizeTwips(this, 7260, 3240);
    makeRowLabel(this, "Label4", "Notification", ListLeft, RowTop - RowStep, NotificationWidth)
        ->setAlignment(Qt::AlignCenter);

    const char* captions[3] = {"Power failure", "Event memory full", "External Alarm In"};
    for (int i = 0; i < 3; ++i) {
        const double top = RowTop + i * RowStep;
        makeRowLabel(this, QString("lblMisc(%1)").arg(i), captions[i], CaptionLeft, top, 2700);
        cbxMiscThres[i] = makeNotificationList(this, QString("cbxMiscThres(%1)").arg(i), ListLeft, top);
        // The first two events cannot be switched off, so their lists (created hidden) are shown
        // for good; the external alarm's list follows chkAlarm instead.
        if (i < 2) {
            makeRowLabel(this, QString("lblAlways(%1)").arg(i), "Always enabled", MiddleLeft, top, 1500);
            cbxMiscThres[i]->setVisible(true);
        }
    }
    const double alarmTop = RowTop + 2 * RowStep;
    chkAlarm = new QCheckBox("Enabled", this);
    chkAlarm->setObjectName("chkAlarm(0)");
    setGeometryTwips(chkAlarm, MiddleLeft, alarmTop, 1500, 255);
    lblAlrmNtfy = makeNotAvailableLabel(this, "lblAlrmNtfy", ListLeft, alarmTop);
    connect(chkAlarm, &QCheckBox::toggled, this,
            [this](bool ticked) { showNotification(cbxMiscThres[2], lblAlrmNtfy, ticked); });

    const char* slipCaptions[2] = {"15-Minute clock slips", "One-Hour clock slips"};
    for (int i = 0; i < 2; ++i) {
        const double top = RowTop + (3 + i) * RowStep;
        lblClkSlip[i] = makeRowLabel(this, QString("lblClkSlip(%1)").arg(i), slipCaptions[i], CaptionLeft, top, 2700);
        // Both boxes share entry_, so a box records its entry text there, and Esc in either box
        // marks the typing as not kept.
        ThresholdBox* box = new ThresholdBox(entry_, HourMaximum, this);
        box->setObjectName(QString("mskClkThres(%1)").arg(i));
        setGeometryTwips(box, MiddleLeft, top - 15, 825, 285);
        mskClkThres[i] = box;
        cbxClkThres[i] = makeNotificationList(this, QString("cbxClkThres(%1)").arg(i), ListLeft, top);
        lblClkThresNtfy[i] = makeNotAvailableLabel(this, QString("lblClkThresNtfy(%1)").arg(i), ListLeft, top);
        box->setListShown = [this, i](bool shown) { showNotification(cbxClkThres[i], lblClkThresNtfy[i], shown); };
        // Enter moves the focus to OK, which settles the box as it leaves; while OK is disabled
        // the focus stays in the box.
        box->onEnter = [this] {
            if (sscOK->isEnabled())
                sscOK->setFocus();
        };
        // Esc has already cleared KeepTyped, so moving the focus to Cancel settles the box back to
        // its entry text; if the focus did not move, the box is settled directly.
        box->onEscape = [this, box] {
            sscCancel->setFocus();
            if (box->hasFocus())
                box->settle();
        };
    }
    setGeometryTwips(sscOK, 4560, 2640, 1095, 425);
    setGeometryTwips(sscCancel, 5760, 2640, 1095, 425);
    const QFont mono = FixedPitchFont({"Courier New"}, 10, true);
    for (ThresholdBox* box : mskClkThres)
        box->setFont(mono);
    placeWindow();
}

void SetupMisc::fillControls()
{
    const MiscEventSettings& m = ctx_.state.setup.MiscEvents;
    chkAlarm->setChecked(m.ExternalAlarmEnabled == 1);
    cbxMiscThres[0]->setCurrentIndex(m.PowerFailureTarget);
    cbxMiscThres[1]->setCurrentIndex(m.MemoryFullTarget);
    cbxMiscThres[2]->setCurrentIndex(m.ExternalAlarmTarget);
    // setChecked emits toggled only when the state changes, so the alarm row's list or label is
    // set explicitly here.
    showNotification(cbxMiscThres[2], lblAlrmNtfy, chkAlarm->isChecked());
    for (int i = 0; i < 2; ++i) {
        cbxClkThres[i]->setCurrentIndex(m.ClockSlipTarget[i]);
        mskClkThres[i]->setHeldValue(m.ClockSlipThreshold[i]);
        showNotification(cbxClkThres[i], lblClkThresNtfy[i], mskClkThres[i]->showsNonZero());
    }
}

QList<CommandLine> SetupMisc::prepareWrite()
{
    const MiscEventSettings& held = ctx_.state.setup.MiscEvents;
    MiscEventSettings shown = held;
    shown.ExternalAlarmEnabled = chkAlarm->isChecked() ? 1 : 0;
    for (int i = 0; i < 2; ++i) {
        // An unedited box keeps the held threshold exactly; an edited one is read from its text
        // and clamped to the box's maximum, just as settling would show it.
        if (mskClkThres[i]->edited())
            shown.ClockSlipThreshold[i] = std::min(mskClkThres[i]->value(), mskClkThres[i]->maximum());
        shown.ClockSlipTarget[i] = cbxClkThres[i]->currentIndex();
    }
    shown.PowerFailureTarget = cbxMiscThres[0]->currentIndex();
    shown.MemoryFullTarget = cbxMiscThres[1]->currentIndex();
    shown.ExternalAlarmTarget = cbxMiscThres[2]->currentIndex();
    pending_ = shown;
    return BuildMiscWriteList(held, shown);
}

void SetupMisc::commitWrite() { ctx_.state.setup.MiscEvents = pending_; }

} // namespace kv
