/*
 * Runs a modal window that lists the files on the remote unit and lets the user delete or download
 * a selection. Through RemoteFileSession, a visit checks the drive status, may ask about halting,
 * waits, lists the files, then fetches dates and sizes. Each step's result comes back as a
 * RemoteDirCode through onMailbox or post() into handle(), which starts the next step. Questions
 * go through the shared warning texts in the program state, with a pending code. Where the session
 * needs hvf0 or hvf1, a step waits 500 ms in pausedStep_ on Opt1Timer. closing_ stops all later
 * handling, and unloadStep saves the options and ends the visit once.
 */
#include "remotefiles/ui/RemoteDirForm.h"
#include "core/WindowNames.h"

#include "state/ProgramState.h"
#include "core/FileDialogFolders.h"
#include "core/ProgramSettings.h"
#include "core/SharedHelpers.h"
#include "core/UiServices.h"
#include "core/ui/DialogSupport.h"
#include "core/ui/FileDialogs.h"
#include "core/ui/FixedPitchFont.h"
#include "core/ui/SysWarningForm.h"
#include "link/LinkEngine.h"
#include "link/TaskRequests.h"
#include "remotefiles/RemoteFileReplies.h"
#include "remotefiles/RemoteFileSession.h"
#include "remotefiles/SegmentedDownload.h"

#include <QCheckBox>
#include <QDir>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <utility>

namespace kv {

namespace {
const QString Self = WindowName::RemoteDirForm;
const QColor Grey(128, 128, 128);

QFont listFont()
{
    // A fixed-pitch font, so lines with the same number of characters have the same width in the
    // list.
    return FixedPitchFont({"Fixedsys"}, 9);
}
} // namespace

RemoteDirForm::RemoteDirForm(LinkEngine& engine, RemoteFileSession& session, RemoteFileTasks& tasks,
                             UiServices& ui, MailboxRegistry& mailboxes, QWidget* owner)
    : QDialog(owner, fixedDialogFlags(true)), engine_(engine), state_(engine.state()), session_(session),
      tasks_(tasks), ui_(ui), mailboxes_(mailboxes)
{
    setObjectName(Self);
    setWindowTitle("Remote Data Files");
    setModal(true);
    setFixedSizeTwips(this, 8040, 6465);

    Frame2 = makeControl<QGroupBox>(this, "Frame2", {120, 60, 7800, 855}, "Local Download Directory");
    txtDir = makeControl<QLineEdit>(Frame2, "txtDir", {120, 330, 6015, 345});
    // The same 400-character limit is applied to a browsed path before it is put in the box.
    txtDir->setMaxLength(400);
    sscBrowse = makeControl<QPushButton>(Frame2, "sscBrowse", {6300, 300, 1335, 405}, "Browse");

    Frame1 = makeControl<QGroupBox>(this, "Frame1", {120, 960, 7800, 4095}, "Remote Files");
    lstFiles = makeControl<QListWidget>(Frame1, "lstFiles", {120, 300, 7560, 3675});
    // Several rows can be selected at once. selectedEntries maps each selected row back to its
    // directory entry.
    lstFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstFiles->setUniformItemSizes(true);
    lstFiles->setFont(listFont());

    chkInclAudio = makeControl<QCheckBox>(this, "chkInclAudio", {240, 5130, 2655, 285}, "Include Audio Files");
    chkInclResult = makeControl<QCheckBox>(this, "chkInclResult", {240, 5415, 2655, 285}, "Include Result Files");
    lblFileCount = makeLabel(this, "lblFileCount", QString(), dialogFont(9.75, true), Colours::Navy, false);
    setGeometryTwips(lblFileCount, 3000, 5190, 4800, 285);

    auto button = [this](const char* name, const QString& caption, double left) {
        QPushButton* b = makeButton(this, name, caption);
        setGeometryTwips(b, left, 5760, 1815, 435);
        return b;
    };
    butDownload = button("butDownload", "Download", 960);
    butDelete = button("butDelete", "Delete Files", 3120);
    butCancel = button("butCancel", "Cancel", 5280);

    lblMailbox = new QLabel(this);
    lblMailbox->setObjectName("lblMailbox");
    lblMailbox->hide();
    Opt1Timer.setSingleShot(true);
    Opt1Timer.setObjectName("Opt1Timer");
    WaitTimer.setSingleShot(true);
    WaitTimer.setObjectName("WaitTimer");
    connect(&Opt1Timer, &QTimer::timeout, this, [this] { onOpt1Timer(); });
    // The wait timer ends every pause before listing, whether after a halt or after a drive status
    // that allows going on, by posting ListFiles to this window.
    connect(&WaitTimer, &QTimer::timeout, this, [this] { post(RemoteDirCode::ListFiles); });

    connect(sscBrowse, &QPushButton::clicked, this, [this] { browseClicked(); });
    connect(butDelete, &QPushButton::clicked, this, [this] { deleteClicked(); });
    connect(butCancel, &QPushButton::clicked, this, [this] { cancelClicked(); });
    connect(butDownload, &QPushButton::clicked, this, [this] { downloadClicked(); });
    connect(chkInclAudio, &QCheckBox::clicked, this, [this] { includeClicked(); });
    connect(chkInclResult, &QCheckBox::clicked, this, [this] { includeClicked(); });

    // Load.
    txtDir->clear();
    // The list controls stay disabled until a listing has been shown. enableListControls turns
    // them on.
    txtDir->setEnabled(false);
    lblFileCount->clear();
    const GeneralSettings& g = state_.shell.general;
    // The options are shown as checked only when their setting is exactly 1.
    chkInclAudio->setChecked(g.DownloadAudioOpt == 1);
    chkInclResult->setChecked(g.DownloadResultsOpt == 1);
    chkInclAudio->setEnabled(false);
    chkInclResult->setEnabled(false);
    sscBrowse->setEnabled(false);
    butDownload->setEnabled(false);
    butDelete->setEnabled(false);
    if (owner)
        PlaceDialog(this, owner);
    mailboxes_.setLoaded(Self, this);
}

RemoteDirForm::~RemoteDirForm()
{
    unloadStep();
    if (mailboxes_.window(Self) == this)
        mailboxes_.setLoaded(Self, nullptr);
}

// unloadStep after exec() saves the settings however the window closed. Its guard makes the call
// from done() or the destructor the only one that acts.
void RemoteDirForm::runModal()
{
    // The visit starts once the window is shown, never from activation events.
    QTimer::singleShot(0, this, [this] {
        if (!closing_)
            beginVisit();
    });
    exec();
    unloadStep();
}

// ---------------------------------------------------------------- helpers

void RemoteDirForm::setLinkCaption(const QString& text)
{
    if (LinkDisplay* d = engine_.display())
        d->setLinkCaption(text);
}

void RemoteDirForm::paintUsbLamp(bool active)
{
    if (LinkDisplay* d = engine_.display())
        d->setLamp(7, active ? state_.colours.AlarmLedColour : state_.colours.OffLedColour);
}

// The blank rows push the two text lines down the list. Clearing listedEntries means
// selectedEntries finds nothing while a wait text is shown.
void RemoteDirForm::showWaitText(int blankLines, const QString& line1, const QString& line2)
{
    lstFiles->clear();
    listedEntries.clear();
    for (int i = 0; i < blankLines; ++i)
        lstFiles->addItem(QString());
    lstFiles->addItem(line1);
    lstFiles->addItem(line2);
    lstFiles->setEnabled(false);
}

void RemoteDirForm::askLater(const std::function<void()>& ask)
{
    // Dialogs open from the event loop, not from inside the engine's receive
    // handler that posted the code.
    QPointer<RemoteDirForm> self(this);
    // The QPointer stops the deferred call if the window was destroyed first. closing_ stops it if
    // the window is closing.
    QTimer::singleShot(0, this, [self, ask] {
        if (self && !self->closing_)
            ask();
    });
}

// Returns true when the session refused the step. The window is then already closing with the
// refusal's message, so callers must not go on.
bool RemoteDirForm::refused(const RequestResult& result)
{
    if (result.ok())
        return false;
    closeWithAlert(result.message);
    return true;
}

void RemoteDirForm::closeWindow()
{
    setLinkCaption(QString());
    ui_.SetPointer(Pointer::Default);
    // closing_ is set before done() so handle() ignores any code that arrives while the window
    // closes.
    closing_ = true;
    done(0);
}

void RemoteDirForm::closeWithAlert(const QString& text)
{
    session_.stopWork();
    // The alert text is stored on the window before it closes. The session's work is stopped
    // before that.
    closingAlert_ = text;
    closeWindow();
}

void RemoteDirForm::done(int result)
{
    // Stops both timers and the session so no paused step, wait or running work goes on after the
    // close.
    closing_ = true;
    Opt1Timer.stop();
    WaitTimer.stop();
    session_.stopWork();
    // A question still open over this window goes with it.
    if (SysWarningForm::current())
        SysWarningForm::Unload();
    QDialog::done(result);
    // Called after the dialog closes. Its guard keeps the later calls from runModal and the
    // destructor from acting.
    unloadStep();
}

void RemoteDirForm::closeEvent(QCloseEvent* event)
{
    // The close box: whatever runs stops quietly at its next event.
    session_.stopWork();
    // QDialog's close handling rejects the dialog, and rejecting goes through the overridden
    // done(). The session is stopped here first as well.
    QDialog::closeEvent(event);
}

void RemoteDirForm::unloadStep()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    setLinkCaption(QString());
    ui_.SetPointer(Pointer::Default);
    GeneralSettings& g = state_.shell.general;
    g.DownloadAudioOpt = chkInclAudio->isChecked() ? 1 : 0;
    g.DownloadResultsOpt = chkInclResult->isChecked() ? 1 : 0;
    // An empty directory box keeps the directory already saved in the settings.
    if (!txtDir->text().isEmpty())
        g.DownloadDirectory = txtDir->text();
    session_.endVisit();
}

// ---------------------------------------------------------------- visit

void RemoteDirForm::beginVisit()
{
    // A step left paused from an earlier visit is dropped, so it cannot run during this one.
    pausedStep_ = nullptr;
    Opt1Timer.stop();
    lstFiles->clear();
    listedEntries.clear();
    QPalette pal = lstFiles->palette();
    pal.setColor(QPalette::Text, Grey);
    lstFiles->setPalette(pal);
    showWaitText(3, "         Scanning Remote Files", "             Please Wait...");
    txtDir->clear();
    lstFiles->clearSelection();
    lblFileCount->clear();
    // Cancel stays disabled while scanning. Listed enables it again.
    butCancel->setEnabled(false);
    refused(session_.beginVisit());
}

// Sends a code through the same path as one received from the mailbox, so timers and events reach
// handle().
void RemoteDirForm::post(RemoteDirCode code) { onMailbox(mailboxString(code)); }

void RemoteDirForm::onMailbox(const QString& code)
{
    if (code.isEmpty())
        return;
    lblMailbox->setText(code);
    handle(code);
    lblMailbox->clear();
}

void RemoteDirForm::handle(const QString& code)
{
    // Codes arriving once the window is closing, and codes that are not RemoteDirCode values, are
    // ignored.
    if (closing_)
        return;
    RemoteFileState& r = state_.remote;
    DialogState& d = state_.dialogs;
    const std::optional<RemoteDirCode> c = mailboxCode<RemoteDirCode>(code);
    if (!c)
        return;
    if (*c == RemoteDirCode::Failed) {
        const QString message = tasks_.failureMessage;
        // The message is cleared when taken, so a later failure does not reuse it. An empty
        // message closes the window without an alert.
        tasks_.failureMessage.clear();
        if (!message.isEmpty())
            closeWithAlert(message);
        else
            closeWindow();
        return;
    }
    switch (*c) {
    case RemoteDirCode::DriveStatus:
        driveStatusReaction();
        break;
    case RemoteDirCode::HaltPriAnswered:
    case RemoteDirCode::HaltSignalingAnswered:
        if (d.WarningAnswer == 1) {
            // An answer of 1 asks the session to halt, passing the answered code's number. Any
            // other answer removes the question and closes the window 100 ms later.
            if (refused(session_.requestHalt(int(*c))))
                return;
        } else {
            d.WarningPendingCode = 0;
            SysWarningForm::Unload();
            QTimer::singleShot(100, this, [this] { closeWindow(); });
        }
        break;
    case RemoteDirCode::PriHalted:
    case RemoteDirCode::SignalingHalted:
        d.WarningPendingCode = 0;
        SysWarningForm::Unload();
        // After a halt the listing waits 2000 ms for PriHalted or 2500 ms for SignalingHalted, and
        // then WaitTimer posts ListFiles.
        WaitTimer.start(*c == RemoteDirCode::PriHalted ? 2000 : 2500);
        break;
    case RemoteDirCode::ListFiles:
        ui_.SetPointer(Pointer::Hourglass);
        if (refused(session_.requestListing()))
            return;
        paintUsbLamp(true);
        break;
    case RemoteDirCode::Listed:
        r.BlockPhase = 0;
        butCancel->setEnabled(true);
        butCancel->setFocus();
        paintUsbLamp(false);
        // With entries listed, dates and then sizes are fetched before the list is filled. An
        // empty directory is shown at once.
        if (r.RemoteDirCount > 0) {
            showWaitText(5, "          Retrieving File Dates", "             Please Wait...");
            refused(session_.startDates());
        } else {
            setLinkCaption(QString());
            ui_.SetPointer(Pointer::Default);
            CancelCommandList(state_, RemoteFileSession::Owner);
            fillFileList();
            enableListControls();
        }
        break;
    case RemoteDirCode::DatesProgress:
    case RemoteDirCode::SizesProgress: {
        const bool dates = *c == RemoteDirCode::DatesProgress;
        // The dates text starts five rows down and the sizes text seven, the same as the wait
        // texts they replace.
        showWaitText(dates ? 5 : 7, dates ? "          Retrieving File Dates" : "          Retrieving File Sizes",
                     "           File [" + QString::number(r.RemoteFileIndex) + " of "
                         + QString::number(r.RemoteLoopCount) + "]");
        break;
    }
    case RemoteDirCode::DatesDone:
        paintUsbLamp(false);
        showWaitText(7, "          Retrieving File Sizes", "             Please Wait...");
        refused(session_.startSizes());
        break;
    case RemoteDirCode::SizesDone:
        paintUsbLamp(false);
        setLinkCaption(QString());
        ui_.SetPointer(Pointer::Default);
        CancelCommandList(state_, RemoteFileSession::Owner);
        r.BlockPhase = 0;
        fillFileList();
        // Where the session needs hvf0, it is sent 500 ms after the list is shown, through
        // Opt1Timer.
        if (session_.hvfApplies())
            afterPause([this] { session_.sendHvf0(); });
        enableListControls();
        break;
    case RemoteDirCode::DeleteAnswered:
        deleteAnswer();
        break;
    case RemoteDirCode::DownloadAnswered:
        downloadAnswer();
        break;
    case RemoteDirCode::DirectoryAnswered:
        directoryAnswer();
        break;
    case RemoteDirCode::DeleteProgress:
        showWaitText(7, "           Deleting Remote Files",
                     "            File [" + QString::number(r.RemoteFileIndex) + " of "
                         + QString::number(r.SelectedFileCount) + "]");
        break;
    case RemoteDirCode::DeleteDone:
        // The list empties at once. The new visit starts 300 ms later, and only if the window is
        // not closing by then.
        d.WarningClosed = false;
        lstFiles->clear();
        listedEntries.clear();
        // The window starts a new visit, as when it was shown again.
        QTimer::singleShot(300, this, [this] {
            if (!closing_)
                beginVisit();
        });
        break;
    default:
        break;
    }
}

void RemoteDirForm::driveStatusReaction()
{
    // The reaction is worked out from the remote state and whether a free-space scan is still
    // busy. This method only carries it out.
    const DriveStatusDecision decision = DecideDriveStatus(state_.remote, state_.poll.FreeSpaceScanBusy);
    DialogState& d = state_.dialogs;
    switch (decision.reaction) {
    case DriveReaction::Alert:
        closeWithAlert(decision.message);
        break;
    case DriveReaction::OldFirmware:
        session_.stopWork();
        CancelCommandList(state_, RemoteFileSession::Owner);
        // The flag is set before closing, and the session's work and command list are cancelled
        // first.
        oldFirmwareDue_ = true;
        closeWindow();
        break;
    case DriveReaction::Proceed:
        // Going on without a question still waits 50 ms before WaitTimer posts ListFiles.
        WaitTimer.start(50);
        break;
    case DriveReaction::Question: {
        const int code = decision.questionCode;
        const QString text = decision.message;
        // The question is asked from the event loop. Its code is left as the pending warning code
        // for the answer.
        askLater([this, code, text] {
            DialogState& d = state_.dialogs;
            d.WarningInfoText.clear();
            d.WarningAlertText.clear();
            d.WarningQuestionText = text;
            d.WarningPendingCode = code;
            ui_.ShowSystemWarning();
        });
        break;
    }
    }
    (void)d;
}

// ---------------------------------------------------------------- the list

void RemoteDirForm::fillFileList()
{
    const RemoteFileState& r = state_.remote;
    lstFiles->clear();
    listedEntries.clear();
    QPalette pal = lstFiles->palette();
    pal.setColor(QPalette::Text, Qt::black);
    lstFiles->setPalette(pal);
    const GeneralSettings& g = state_.shell.general;
    // The filter returns indices into RemoteDirEntries in list order. These are kept as
    // listedEntries so each row maps back to its entry.
    const QList<int> listed =
        r.RemoteDirCount < 1 ? QList<int>() : FillFileList(r.RemoteDirEntries, g.DownloadAudioOpt == 1,
                                                           g.DownloadResultsOpt == 1);
    // The listed count is stored even when zero. Delete and download do nothing without listed
    // files.
    state_.remote.ListedFileCount = int(listed.size());
    if (listed.isEmpty()) {
        lstFiles->setEnabled(false);
        lblFileCount->setText("No Data Files");
        return;
    }
    QStringList lines;
    lines.reserve(listed.size());
    for (int i : listed)
        lines << r.RemoteDirEntries[i].line();
    lstFiles->addItems(lines);
    // An entry that is not usable keeps only the enabled flag, so it is shown but cannot be
    // selected.
    for (int row = 0; row < listed.size(); ++row)
        if (!r.RemoteDirEntries[listed[row]].usable)
            lstFiles->item(row)->setFlags(Qt::ItemIsEnabled);
    listedEntries = listed;
    lstFiles->setEnabled(true);
    lstFiles->clearSelection();
    QString count = QString::number(listed.size()) + " Data Files";
    if (r.ListingCut)
        count += " (listing cut short: more files than can be shown)";
    lblFileCount->setText(count);
}

void RemoteDirForm::setListControlsEnabled(bool enabled)
{
    // The file list itself is not among these controls. Its state is set by showWaitText and
    // fillFileList.
    for (QWidget* w : {static_cast<QWidget*>(butCancel), static_cast<QWidget*>(txtDir),
                       static_cast<QWidget*>(chkInclAudio), static_cast<QWidget*>(chkInclResult),
                       static_cast<QWidget*>(sscBrowse), static_cast<QWidget*>(butDownload),
                       static_cast<QWidget*>(butDelete)})
        w->setEnabled(enabled);
}

void RemoteDirForm::enableListControls()
{
    setListControlsEnabled(true);
    butCancel->setFocus();
    // The directory and options are read back from the settings each time the list controls are
    // enabled.
    txtDir->setText(state_.shell.general.DownloadDirectory);
    chkInclAudio->setChecked(state_.shell.general.DownloadAudioOpt == 1);
    chkInclResult->setChecked(state_.shell.general.DownloadResultsOpt == 1);
}

void RemoteDirForm::includeClicked()
{
    GeneralSettings& g = state_.shell.general;
    // The options go to the settings at once, so the refill below and a later visit use them.
    // Refilling drops the current selection.
    g.DownloadAudioOpt = chkInclAudio->isChecked() ? 1 : 0;
    g.DownloadResultsOpt = chkInclResult->isChecked() ? 1 : 0;
    fillFileList();
    if (session_.hvfApplies() && !closing_)
        afterPause([this] { session_.sendHvf0(); });
}

// ---------------------------------------------------------------- delete

// The list's selection goes to the session, and the warning texts are
// emptied for the question about it.
void RemoteDirForm::takeSelectionForQuestion()
{
    session_.selectEntries(selectedEntries());
    DialogState& d = state_.dialogs;
    d.WarningInfoText.clear();
    d.WarningAlertText.clear();
    d.WarningQuestionText.clear();
}

void RemoteDirForm::deleteClicked()
{
    RemoteFileState& r = state_.remote;
    // With no listed files the button does nothing and asks no question.
    if (r.ListedFileCount == 0)
        return;
    takeSelectionForQuestion();
    DialogState& d = state_.dialogs;
    if (r.SelectedFileCount == 0) {
        // With nothing selected the user only gets an alert. No pending code is set, so no answer
        // comes back.
        d.WarningClosed = true;
        d.WarningAlertText = "Please select files you want to delete \r\nfrom the \"Remote Files\" list.";
    } else if (r.SelectedFileCount == 1) {
        d.WarningQuestionText = "You selected " + QString::fromLatin1(r.SelectedFileNames[0])
            + " remote file. \r\nAre you sure you want to delete this file?";
        // Both questions leave DeleteAnswered pending, and deleteAnswer handles the answer.
        d.WarningPendingCode = int(RemoteDirCode::DeleteAnswered);
    } else {
        d.WarningQuestionText = "You selected " + QString::number(r.SelectedFileCount)
            + " remote files. \r\nAre you sure you want to delete those files?";
        d.WarningPendingCode = int(RemoteDirCode::DeleteAnswered);
    }
    ui_.ShowSystemWarning();
}

void RemoteDirForm::deleteAnswer()
{
    state_.remote.BlockPhase = 0;
    answerWork(&RemoteDirForm::startDeletion);
}

// The answer to the delete or download question. Cancel keeps the list;
// Continue starts the work at once or, where the unit needs "hvf1", 500 ms
// after the unit answered it.
void RemoteDirForm::answerWork(void (RemoteDirForm::*start)())
{
    DialogState& d = state_.dialogs;
    // The question is closed and its pending code cleared before the answer is read. Any answer
    // other than 1 only resets the pointer and keeps the list.
    d.WarningClosed = true;
    d.WarningPendingCode = 0;
    SysWarningForm::Unload();
    if (d.WarningAnswer != 1) {
        ui_.SetPointer(Pointer::Default);
        return;
    }
    // Without hvf the work starts at once, inside the answer's handling.
    if (!session_.hvfApplies()) {
        (this->*start)();
        return;
    }
    setListControlsEnabled(false);
    QPointer<RemoteDirForm> self(this);
    // The list controls stay off while hvf1 is sent. When the unit answers, the start is paused
    // 500 ms. The QPointer and closing_ checks drop it if the window has gone meanwhile. If the
    // session cannot send hvf1, the window closes with a busy alert.
    if (!session_.sendHvf1([self, start] {
            if (self && !self->closing_)
                self->afterPause([self, start] { ((*self).*start)(); });
        }))
        closeWithAlert("The unit is busy. Please try again.");
}

void RemoteDirForm::startDeletion()
{
    state_.dialogs.WarningClosed = true;
    state_.dialogs.WarningPendingCode = 0;
    // The wait text replaces the list, so selectedEntries finds nothing while files are being
    // deleted.
    showWaitText(7, "           Deleting Remote Files", "               Please Wait...");
    txtDir->clear();
    setListControlsEnabled(false);
    ui_.SetPointer(Pointer::Hourglass);
    refused(session_.startDeletion());
}

QList<int> RemoteDirForm::selectedEntries() const
{
    QList<int> chosen;
    // The row must be within both the list and listedEntries, so wait-text rows never map to an
    // entry.
    for (int row = 0; row < lstFiles->count() && row < listedEntries.size(); ++row)
        if (lstFiles->item(row)->isSelected())
            chosen << listedEntries[row];
    return chosen;
}

// ---------------------------------------------------------------- download

void RemoteDirForm::downloadClicked()
{
    // The directory as it is used: blanks around it taken off, "~" and a
    // relative path under the home directory; the box shows it so.
    downloadDirectory_ = ResolveDownloadDirectory(txtDir->text(), QDir::homePath());
    // An empty result leaves the box as typed. Otherwise the box shows the resolved path.
    if (!downloadDirectory_.isEmpty())
        txtDir->setText(downloadDirectory_);
    if (DirectoryExists(downloadDirectory_)) {
        confirmDownload();
        return;
    }
    DialogState& d = state_.dialogs;
    d.WarningInfoText.clear();
    d.WarningAlertText.clear();
    d.WarningQuestionText = "Local Dowload Directory does not exist.\r\n[" + downloadDirectory_
        + "]\r\nCreate this directory and continue download?";
    // A missing directory asks first. Its answer comes back as DirectoryAnswered, and
    // directoryAnswer creates the directory.
    d.WarningPendingCode = int(RemoteDirCode::DirectoryAnswered);
    ui_.ShowSystemWarning();
}

void RemoteDirForm::directoryAnswer()
{
    DialogState& d = state_.dialogs;
    d.WarningClosed = true;
    d.WarningPendingCode = 0;
    SysWarningForm::Unload();
    // Any answer other than 1 ends the download here without an alert.
    if (d.WarningAnswer != 1)
        return;
    // The next dialog opens once the question is gone.
    if (!MakeDirectoryPath(downloadDirectory_)) {
        askLater([this] {
            DialogState& d = state_.dialogs;
            d.WarningInfoText.clear();
            d.WarningQuestionText.clear();
            d.WarningAlertText = "Can't create Local Download Directory:\r\n[" + downloadDirectory_
                + "]\r\nDownload Canceled.";
            d.WarningClosed = true;
            ui_.ShowSystemWarning();
            // The alert text is cleared right after it is shown, so no later warning shows it
            // again.
            d.WarningAlertText.clear();
        });
        return;
    }
    askLater([this] { confirmDownload(); });
}

void RemoteDirForm::confirmDownload()
{
    RemoteFileState& r = state_.remote;
    // With no listed files the download does nothing and asks no question.
    if (r.ListedFileCount < 1)
        return;
    takeSelectionForQuestion();
    DialogState& d = state_.dialogs;
    if (r.SelectedFileCount == 0) {
        d.WarningClosed = true;
        d.WarningAlertText = "Please select files you want to download \r\nfrom the \"Remote Files\" list.";
        ui_.ShowSystemWarning();
        d.WarningAlertText.clear();
        return;
    }
    // The download starts from the first selected file.
    r.RemoteFileIndex = 0;
    // The unit's profile of now: the window may have opened before the unit
    // said its interface option.
    r.profile = CurrentTransferProfile(state_);
    // The time estimate uses the selected files' total size and the profile's assumed transfer
    // rate.
    d.WarningQuestionText = DownloadQuestion(r.SelectedFileCount, r.SelectedFileNames[0], r.SelectedTotalBytes,
                                             r.profile.AssumedTransferRate);
    d.WarningPendingCode = int(RemoteDirCode::DownloadAnswered);
    ui_.ShowSystemWarning();
}

void RemoteDirForm::downloadAnswer()
{
    answerWork(&RemoteDirForm::startDownload);
}

void RemoteDirForm::startDownload()
{
    state_.dialogs.WarningClosed = true;
    state_.dialogs.WarningPendingCode = 0;
    lstFiles->clear();
    listedEntries.clear();
    lstFiles->setEnabled(false);
    setListControlsEnabled(false);
    // The list and the selection are gone from here on. The session keeps the selected entries
    // taken for the question.
    state_.remote.BlockPhase = 0;
    ui_.SetPointer(Pointer::Hourglass);
    // The progress window opens from the event loop, over this window (which
    // stays shown: hiding a dialog ends its modal loop), and this window
    // closes after it.
    QPointer<RemoteDirForm> self(this);
    const QString directory = downloadDirectory_;
    QTimer::singleShot(100, this, [self, directory] {
        if (!self || self->closing_)
            return;
        // runDownload returns an alert text, and empty means success. With no runDownload set, the
        // window closes with a not-available alert.
        const QString alert = self->runDownload ? self->runDownload(directory)
                                                : QStringLiteral("Remote file download is not available.");
        // The window is checked again after the download call, since it may no longer exist once
        // the call returns.
        if (!self)
            return;
        if (alert.isEmpty())
            self->closeWindow();
        else
            self->closeWithAlert(alert);
    });
}

// ---------------------------------------------------------------- other controls

void RemoteDirForm::afterPause(std::function<void()> step)
{
    // Only one step waits at a time. A second call replaces the first and restarts the 500 ms.
    pausedStep_ = std::move(step);
    Opt1Timer.start(500);
}

void RemoteDirForm::onOpt1Timer()
{
    Opt1Timer.stop();
    // The step is taken out before it runs, so a step that calls afterPause itself keeps its new
    // step.
    if (const std::function<void()> step = std::exchange(pausedStep_, nullptr))
        step();
}

void RemoteDirForm::browseClicked()
{
    QString path;
    // A chooseDirectory function, when set, replaces the folder dialog.
    if (chooseDirectory) {
        path = chooseDirectory();
    } else {
        FileDialogRequest request;
        request.objectName = WindowName::BrowseForFolder;
        request.title = QStringLiteral("Please select directory to save downloaded files to:");
        request.folder = true;
        request.startPath = DownloadFolderPickerStart(state_.shell.general, txtDir->text());
        // The first chosen path is used. A cancelled dialog gives an empty path, and the box stays
        // as it was.
        path = RunFileDialog(this, modalWindows, request).value(0);
    }
    if (!path.isEmpty())
        txtDir->setText(path.left(400));
}

void RemoteDirForm::cancelClicked()
{
    // The session's work stops before the window closes. The settings are still saved by
    // unloadStep.
    session_.stopWork();
    closeWindow();
}

} // namespace kv
