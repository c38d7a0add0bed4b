/*
 * Shows the unit's GPRS access point name, user name and password in three boxes and writes back
 * only the boxes the user touched. The Default button opens a preset list over the form and
 * disables the frames, Default and OK while the list is up. Choosing a row fills all three boxes.
 * The list closes on Cancel, on focus loss, on refill, or when OK stays disabled after a choice.
 * checkBeforeWrite refuses touched boxes with non-printable text, prepareWrite keeps the result in
 * pending_, and commitWrite stores it as the held settings.
 */
#include "setup/ui/SetupGPRS.h"
#include "core/WindowNames.h"

#include "state/ProgramState.h"
#include "core/UiServices.h"
#include "core/ui/DialogSupport.h"
#include "link/LinkEngine.h"
#include "setup/SetupCommands.h"
#include "setup/ui/EntryBox.h"
#include "setup/ui/SetupRows.h"
#include "setup/ui/PresetList.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace kv {

namespace {
// Maximum length of each box; fillControls sets it again before it shows the held values.
constexpr int GprsFieldLength = 40;
// Parallel tables indexed 0 APN, 1 user name, 2 password, the same order as boxes() and the held
// fields in fillControls.
const char* const FrameNames[3] = {"frmApnn", "frmUsrn", "frmPswd"};
const char* const FrameCaptions[3] = {"APN or Gateway", "User Name <login>", "Password <password>"};
const char* const BoxNames[3] = {"mskApnn", "mskUsrn", "mskPswd"};
} // namespace

SetupGPRS::SetupGPRS(SetupContext context)
    : SetupWindow(WindowName::SetupGPRS, "GPRS Settings", SetupListType::GprsWrite,
                  &ParameterReadFlags::GprsSettingsRead, context)
{
    setFixedSizeTwips(this, 6555, 4005);
    heldOnlyOnceWritten();
    std::array<EntryBox*, 3> made{};
    for (int i = 0; i < 3; ++i) {
        frames[i] = new QGroupBox(FrameCaptions[i], this);
        frames[i]->setObjectName(FrameNames[i]);
        // The frames stack 960 twips apart, at tops of 120, 1080 and 2040.
        setGeometryTwips(frames[i], 240, 120 + i * 960, 6075, 840);
        made[i] = new EntryBox(frames[i]);
        made[i]->setObjectName(BoxNames[i]);
        made[i]->setMaxLength(GprsFieldLength);
        made[i]->setFont(entryBoxFont());
        setGeometryTwips(made[i], 240, 330, 4900, 330);
    }
    mskApnn = made[0];
    mskUsrn = made[1];
    mskPswd = made[2];
    mskPswd->setEchoMode(QLineEdit::Password);

    ListDefault = new PresetList(this);
    ListDefault->setObjectName("ListDefault");
    ListDefault->setUniformItemSizes(true);
    for (const GprsPreset& p : GprsPresets())
        ListDefault->addItem(p.caption);
    // List height in twips: seven rows of 240 plus 120, that is 1800.
    setGeometryTwips(ListDefault, 1200, 780, 3600, 7 * 240 + 120);
    ListDefault->setVisible(false);
    // The filter lets eventFilter see the list losing the focus.
    ListDefault->installEventFilter(this);

    sscDefault = new QPushButton("Default", this);
    sscDefault->setObjectName("sscDefault");
    sscDefault->setAutoDefault(false);
    setGeometryTwips(sscDefault, 1440, 3120, 1095, 425);
    setGeometryTwips(sscOK, 2760, 3120, 1095, 425);
    setGeometryTwips(sscCancel, 4080, 3120, 1095, 425);
    // Cancel closes the preset list first; a second Cancel closes the window.
    disconnect(sscCancel, &QPushButton::clicked, nullptr, nullptr);
    connect(sscCancel, &QPushButton::clicked, this, [this] { cancelPressed(); });

    connect(sscDefault, &QPushButton::clicked, this, [this] { openPresets(); });
    connect(ListDefault, &QListWidget::currentRowChanged, this, [this](int row) { presetChosen(row); });
    placeWindow();
}

void SetupGPRS::activated()
{
    placeWindow();
    // Default can be used only with write access and while the preset list is closed.
    sscDefault->setEnabled(!ctx_.state.access.ReadOnlyAccess && !ListDefault->isVisible());
}

void SetupGPRS::fillControls()
{
    // Closing the list first re-enables the frames and recomputes OK before the boxes are
    // refilled.
    closePresets();
    const GprsSettings& g = ctx_.state.setup.Gprs;
    const QByteArray* held[3] = {&g.Apn, &g.UserName, &g.GprsPassword};
    for (int i = 0; i < 3; ++i) {
        boxes()[i]->clear();
        boxes()[i]->setMaxLength(GprsFieldLength);
        // The held values are Latin-1 bytes and are converted for display.
        boxes()[i]->showHeld(QString::fromLatin1(*held[i]));
    }
}

void SetupGPRS::openPresets()
{
    for (QGroupBox* f : frames)
        f->setEnabled(false);
    sscDefault->setEnabled(false);
    sscOK->setEnabled(false);
    {
        // Clearing the selection is not a choice: the boxes stay as they are.
        const QSignalBlocker quiet(ListDefault);
        ListDefault->setCurrentRow(-1);
        ListDefault->clearSelection();
    }
    ListDefault->setVisible(true);
    ListDefault->raise();
}

void SetupGPRS::presetChosen(int row)
{
    // A row change counts only while the list is open.
    if (!ListDefault->isVisible())
        return;
    // The boxes are cleared before the range check, so a row outside GprsPresets leaves all three
    // empty.
    for (EntryBox* b : boxes())
        b->clear();
    if (row < 0 || row >= GprsPresets().size())
        return;
    const GprsPreset& p = GprsPresets()[row];
    mskApnn->setText(QString::fromLatin1(p.apn));
    mskUsrn->setText(QString::fromLatin1(p.userName));
    mskPswd->setText(QString::fromLatin1(p.password));
    // When OK becomes enabled, the focus moves to it and the list loses the focus, which closes
    // the list through eventFilter. Otherwise the list closes at once so the boxes can be edited.
    updateOkEnabled();
    if (sscOK->isEnabled())
        sscOK->setFocus(Qt::OtherFocusReason);
    else
        closePresets();
}

void SetupGPRS::closePresets()
{
    ListDefault->setVisible(false);
    for (QGroupBox* f : frames)
        f->setEnabled(true);
    sscDefault->setEnabled(!ctx_.state.access.ReadOnlyAccess);
    updateOkEnabled();
}

void SetupGPRS::cancelPressed()
{
    // A first Cancel only closes an open list.
    if (ListDefault->isVisible()) {
        closePresets();
        return;
    }
    cancelClicked();
}

bool SetupGPRS::eventFilter(QObject* watched, QEvent* event)
{
    // Losing the focus to another window or to a popup leaves the list open. Any other loss closes
    // it on the next event-loop pass, and only if the focus has not come back to the list by then.
    if (watched == ListDefault && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            QTimer::singleShot(0, this, [this] {
                if (ListDefault->isVisible() && !ListDefault->hasFocus())
                    closePresets();
            });
    }
    return SetupWindow::eventFilter(watched, event);
}

bool SetupGPRS::checkBeforeWrite()
{
    const QString names[3] = {"APN or Gateway", "User Name", "Password"};
    for (int i = 0; i < 3; ++i) {
        if (!boxes()[i]->touched())
            continue; // the unit's own value: not checked, not written
        // An empty refusal means the text passes. Otherwise the message is shown, the focus goes
        // to the offending box and nothing is written.
        const QString refusal = NonPrintableRefusal(boxes()[i]->text(), names[i]);
        if (!refusal.isEmpty()) {
            ctx_.engine.ui().ShowPlatformMessage(MessageIcon::Exclamation, QString(), refusal);
            boxes()[i]->setFocus(Qt::OtherFocusReason);
            return false;
        }
    }
    return true;
}

QList<CommandLine> SetupGPRS::prepareWrite()
{
    const GprsSettings& held = ctx_.state.setup.Gprs;
    // An untouched box stands for the held value; a touched box's text is trimmed and converted to
    // Latin-1.
    auto value = [](EntryBox* box, const QByteArray& heldValue) {
        return box->touched() ? box->text().trimmed().toLatin1() : heldValue;
    };
    pending_ = GprsSettings{value(mskApnn, held.Apn), value(mskUsrn, held.UserName),
                            value(mskPswd, held.GprsPassword)};
    // The lines come from comparing the held settings with pending_.
    return BuildGprsWriteList(ctx_.state.setup.Gprs, pending_);
}

void SetupGPRS::commitWrite() { ctx_.state.setup.Gprs = pending_; }

} // namespace kv
