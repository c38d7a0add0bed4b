/*
 * Builds one side's events window and moves its values between the held EventSettings and the
 * controls. The constructor lays out three tabs, and each row has a caption, a value control (a
 * check box or a ThresholdBox) and a notification list. A "not available" label takes the list's
 * place while the event is off or its threshold is zero. fillControls copies the settings held for
 * side_ into the controls. prepareWrite builds a changed copy, keeps it in pending_ and returns
 * the command lines, and commitWrite then makes pending_ the held settings, so it relies on
 * prepareWrite having run first.
 */
#include "setup/ui/SetupEvents.h"
#include "core/WindowNames.h"

#include "state/ProgramState.h"
#include "core/ui/DialogSupport.h"
#include "core/ui/FixedPitchFont.h"
#include "setup/ui/SetupRows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

namespace kv {

namespace {
// Row positions in twips: row i of a tab sits at RowTop + i * RowStep, so row 2 is at 720 + 720 =
// 1440, and the column headings sit one step above the first row, at 360.
constexpr double RowTop = 720;
constexpr double RowStep = 360;
constexpr double CaptionLeft = 600;
constexpr double ValueLeft = 4200;
constexpr double ListLeft = 5820;

// Captions by row index. Each table is as long as the rows built for its tab (5 alarms, 8 line
// thresholds, 6 path thresholds), and captions[i] is read for every box index i.
const char* const AlarmCaptions[5] = {"Signal Loss", "Frame Loss", "Yellow Alarm", "Blue Alarm", "B8ZS Detect"};
const char* const LineCaptions[8] = {
    "15-minute Errored Seconds",         "15-minute Severely Errored Seconds",
    "15-minute Unavailable Seconds",     "15-minute Excess Zero Seconds",
    "One-hour Errored Seconds",          "One-hour Severely Errored Seconds",
    "One-hour Unavailable Seconds",      "One-hour Excess Zero Seconds",
};
const char* const PathCaptions[6] = {
    "15-minute Errored Seconds",    "15-minute Severely Errored Seconds", "15-minute Unavailable Seconds",
    "One-hour Errored Seconds",     "One-hour Severely Errored Seconds",  "One-hour Unavailable Seconds",
};

QFont thresholdFont()
{
    return FixedPitchFont({"Courier New"}, 10, true);
}

} // namespace

// side picks the window name, caption, write list type and read flag member; the layout and
// behaviour below are shared by both sides.
SetupEvents::SetupEvents(EventSide side, SetupContext context)
    : SetupWindow(side == EventSide::Site ? WindowName::SetupSite : WindowName::SetupNetwork,
                  side == EventSide::Site ? "Setup Site Events" : "Setup Network Events",
                  side == EventSide::Site ? SetupListType::SiteWrite : SetupListType::NetworkWrite,
                  side == EventSide::Site ? &ParameterReadFlags::SiteEventsRead
                                          : &ParameterReadFlags::NetworkEventsRead,
                  context),
      side_(side)
{
    setFixedSizeTwips(this, 8895, 4770);
    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName("SSTab1");
    setGeometryTwips(SSTab1, 120, 120, 8655, 3975);

    // Alarms
    auto* alarms = new QWidget;
    alarms->setObjectName("tabAlarms");
    makeRowLabel(alarms, "Label1", "Enabled", ValueLeft - 300, RowTop - RowStep, 1200);
    // The heading is centred over the notification column.
    makeRowLabel(alarms, "Label4", "Notification", ListLeft, RowTop - RowStep, NotificationWidth)
        ->setAlignment(Qt::AlignCenter);
    // Each alarm's check box switches its own row: ticked shows the list, unticked shows the
    // not-available label. Capturing i by value binds each lambda to its own row.
    for (int i = 0; i < 5; ++i) {
        const double top = RowTop + i * RowStep;
        makeRowLabel(alarms, QString("lblAlarms(%1)").arg(i), AlarmCaptions[i], CaptionLeft, top, 3300);
        chkAlarm[i] = new QCheckBox(alarms);
        chkAlarm[i]->setObjectName(QString("chkAlarm(%1)").arg(i));
        setGeometryTwips(chkAlarm[i], ValueLeft, top, 300, 255);
        cbxalarm[i] = makeNotificationList(alarms, QString("cbxalarm(%1)").arg(i), ListLeft, top);
        lblAlrmNtfy[i] = makeNotAvailableLabel(alarms, QString("lblAlrmNtfy(%1)").arg(i), ListLeft, top);
        connect(chkAlarm[i], &QCheckBox::toggled, this,
                [this, i](bool ticked) { showNotification(cbxalarm[i], lblAlrmNtfy[i], ticked); });
    }
    SSTab1->addTab(alarms, "Alarms");

    // Thresholds - Line and Thresholds - Path: the heading, then a row a threshold.
    auto addThresholdTab = [this](const QString& title, const char* object, const char* heading, const QString& kind,
                                  const char* const* captions, int (*maximum)(int), auto& boxes, auto& lists,
                                  auto& notes) {
        auto* page = new QWidget;
        page->setObjectName(object);
        makeRowLabel(page, heading, "Notification", ListLeft, RowTop - RowStep, NotificationWidth)
            ->setAlignment(Qt::AlignCenter);
        // The size of boxes sets the row count (8 or 6), and captions[i] and maximum(i) are read
        // for the same indices.
        for (int i = 0; i < int(boxes.size()); ++i)
            boxes[i] = addThresholdRow(page, kind, i, captions[i], maximum(i), lists[i], notes[i]);
        SSTab1->addTab(page, title);
    };
    // The kind letter goes into the object names, so row 3 of the line tab gets mskLThres(3) and
    // cbxLThres(3).
    addThresholdTab("Thresholds - Line", "tabLine", "Label5(0)", "L", LineCaptions, LineThresholdMaximum, mskLThres,
                    cbxLThres, lblLthresNtfy);
    addThresholdTab("Thresholds - Path", "tabPath", "Label5(1)", "P", PathCaptions, PathThresholdMaximum, mskPThres,
                    cbxPThres, lblPthresNtfy);

    setGeometryTwips(sscOK, 6480, 4200, 1095, 425);
    setGeometryTwips(sscCancel, 7680, 4200, 1095, 425);
    // The network window is placed once when it is loaded; the site window
    // every time it becomes active.
    if (side_ == EventSide::Network)
        placeWindow();
}

// Builds one threshold row: its caption, a ThresholdBox limited to maximum that shares entry_, a
// notification list and a not-available label. It returns the list and label through the
// references and wires the box's callbacks.
ThresholdBox* SetupEvents::addThresholdRow(QWidget* page, const QString& kind, int row, const QString& caption,
                                           int maximum, QComboBox*& list, QLabel*& notAvailable)
{
    const double top = RowTop + row * RowStep;
    makeRowLabel(page, QString(kind == "L" ? "lblLThres(%1)" : "lblPthres(%1)").arg(row), caption, CaptionLeft, top,
             3500);
    auto* box = new ThresholdBox(entry_, maximum, page);
    box->setObjectName(QString("msk%1Thres(%2)").arg(kind).arg(row));
    box->setFont(thresholdFont());
    setGeometryTwips(box, ValueLeft, top - 15, 825, 285);
    list = makeNotificationList(page, QString("cbx%1Thres(%2)").arg(kind).arg(row), ListLeft, top);
    notAvailable = makeNotAvailableLabel(
        page, QString(kind == "L" ? "lblLthresNtfy(%1)" : "lblPthresNtfy(%1)").arg(row), ListLeft, top);
    // The lambdas capture these pointer copies rather than the references to the caller's array
    // slots.
    QComboBox* rowList = list;
    QLabel* rowLabel = notAvailable;
    // setListShown lets the box switch its row between the list and the not-available label.
    box->setListShown = [rowList, rowLabel](bool shown) { showNotification(rowList, rowLabel, shown); };
    // Enter: to the row's list when the value is not 0, else to OK; a target
    // that cannot take the focus leaves it in the box.
    box->onEnter = [this, box, rowList] {
        if (box->value() != 0) {
            if (rowList->isVisible())
                rowList->setFocus();
        } else if (sscOK->isEnabled()) {
            sscOK->setFocus();
        }
    };
    // Esc moves the focus to Cancel. If the box still has the focus afterwards, because the move
    // did not happen, the box settles its value instead.
    box->onEscape = [this, box] {
        sscCancel->setFocus();
        if (box->hasFocus())
            box->settle();
    };
    return box;
}

// Returns a reference to the settings held for this window's side, so fillControls reads and
// commitWrite writes the same object.
EventSettings& SetupEvents::held()
{
    return side_ == EventSide::Site ? ctx_.state.setup.SiteEvents : ctx_.state.setup.NetworkEvents;
}

void SetupEvents::activated()
{
    if (side_ == EventSide::Site)
        placeWindow();
}

// Values are filled first and list visibility after, because the visibility depends on the check
// boxes and threshold boxes just filled. An alarm counts as enabled only when its held value is
// exactly 1.
void SetupEvents::fillControls()
{
    const EventSettings& e = held();
    for (int i = 0; i < 5; ++i)
        chkAlarm[i]->setChecked(e.AlarmEnabled[i] == 1);
    for (int i = 0; i < 8; ++i)
        mskLThres[i]->setHeldValue(e.LineThreshold[i]);
    for (int i = 0; i < 6; ++i)
        mskPThres[i]->setHeldValue(e.PathThreshold[i]);
    for (int i = 0; i < 5; ++i)
        cbxalarm[i]->setCurrentIndex(e.AlarmTarget[i]);
    for (int i = 0; i < 8; ++i)
        cbxLThres[i]->setCurrentIndex(e.LineTarget[i]);
    for (int i = 0; i < 6; ++i)
        cbxPThres[i]->setCurrentIndex(e.PathTarget[i]);
    for (int i = 0; i < 5; ++i)
        showNotification(cbxalarm[i], lblAlrmNtfy[i], chkAlarm[i]->isChecked());
    for (int i = 0; i < 8; ++i)
        showNotification(cbxLThres[i], lblLthresNtfy[i], mskLThres[i]->showsNonZero());
    for (int i = 0; i < 6; ++i)
        showNotification(cbxPThres[i], lblPthresNtfy[i], mskPThres[i]->showsNonZero());
}

// Starts from a copy of the held settings so untouched fields stay equal, lays over it what the
// controls show, and keeps the result in pending_. BuildEventWriteList then makes the lines from
// before and shown.
QList<CommandLine> SetupEvents::prepareWrite()
{
    const EventSettings& before = held();
    EventSettings shown = before;
    for (int i = 0; i < 5; ++i) {
        shown.AlarmEnabled[i] = chkAlarm[i]->isChecked() ? 1 : 0;
        shown.AlarmTarget[i] = cbxalarm[i]->currentIndex();
    }
    // Only boxes the user changed are compared: a held value the box cannot
    // hold is never written back altered.
    for (int i = 0; i < 8; ++i) {
        // An edited value above the box's maximum is capped: 1200 typed against a maximum of 900
        // is written as 900.
        if (mskLThres[i]->edited())
            shown.LineThreshold[i] = std::min(mskLThres[i]->value(), mskLThres[i]->maximum());
        // Notification targets are always taken from the lists' current indexes, edited or not.
        shown.LineTarget[i] = cbxLThres[i]->currentIndex();
    }
    for (int i = 0; i < 6; ++i) {
        if (mskPThres[i]->edited())
            shown.PathThreshold[i] = std::min(mskPThres[i]->value(), mskPThres[i]->maximum());
        shown.PathTarget[i] = cbxPThres[i]->currentIndex();
    }
    pending_ = shown;
    return BuildEventWriteList(side_, before, shown);
}

// Makes the settings prepared by prepareWrite the held ones for this side.
void SetupEvents::commitWrite() { held() = pending_; }

} // namespace kv
