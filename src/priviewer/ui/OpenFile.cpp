/*
 * Builds the capture viewer dialog and drives it. runModal() shows the dialog inside an event loop
 * of its own, and only done() ends that loop. The first activation starts a loading run that a
 * zero-interval single-shot timer steps one slice at a time. The run's hooks fill the file labels,
 * grow the condensed list model and load the companion audio, and runEnded() and closingSteps()
 * then restore the controls. Selecting a row shows that frame's expanded text and may switch the
 * audio source. Content filters, Save as Text and tone decoding hide the viewer or put it in a
 * busy state, then restore it, and updateMenus() recomputes the menus after each change.
 */
#include "priviewer/ui/OpenFile.h"
#include "core/WindowNames.h"

#include "state/ProgramState.h"
#include "core/Twips.h"
#include "core/UiServices.h"
#include "core/ui/ControlTable.h"
#include "core/ui/DialogSupport.h"
#include "pricapture/FilterFrameKeys.h"
#include "pricapture/PriReportFile.h"
#include "priviewer/AuFile.h"
#include "priviewer/PriViewerRules.h"
#include "priviewer/ui/MediaPlayer.h"
#include "priviewer/ui/PriViewerInstall.h"
#include "pricapture/ui/SaveAsText.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextCursor>

namespace kv {

namespace {

// Layout in twips, inside the window below its menu bar.
constexpr int kWidth = 4830;
// Height of the client area below the menu bar; buildControls adds it to the bar's own height for
// the fixed window size.
constexpr int kClientHeight = 7000;
// How far the viewer moves up from the place PlaceDialog gives it; the constructor clamps the
// result so the top never goes above 0.
constexpr int kMoveUp = 1500;

// Shown in the file and site labels from the start of a run until the first file has been read.
const QString kUnset = "- - - -";

} // namespace

// The player may be null; then no player callbacks are installed and setPlayerEnabled never
// enables the strip.
OpenFile::OpenFile(ProgramState& state, UiServices& ui, QWidget* mainWindow, std::unique_ptr<AudioPlayer> player)
    : QDialog(mainWindow, fixedDialogFlags(true)), state_(state), ui_(ui), mainWindow_(mainWindow),
      player_(std::move(player))
{
    setObjectName(WindowName::OpenFile);
    setWindowTitle("View Captured ISDN Data");
    setFont(dialogFont(8.25, true));
    buildControls();

    // Single-shot with a zero interval: each timeout runs one slice, and runSlice restarts the
    // timer only while the run has more to do. Events such as Stop clicks and paints are handled
    // between slices.
    runTimer_.setSingleShot(true);
    runTimer_.setInterval(0);
    connect(&runTimer_, &QTimer::timeout, this, [this] { runSlice(); });

    if (player_) {
        // These callbacks capture this, so the destructor clears them before the viewer's members
        // go.
        player_->onPlayStateChange = [this](PlayState) {
            WindowsMediaPlayer1->refresh();
            updateMenus();
        };
        player_->onProgress = [this] { WindowsMediaPlayer1->refresh(); };
    }

    // Load: placed against the main window, then moved up.
    PlaceDialog(this, mainWindow_);
    // Only the vertical position changes; a window placed less than kMoveUp twips from the top
    // ends up at y 0.
    move(x(), std::max(0, y() - twipsToPixels(kMoveUp)));
    CancelButton->hide();
    listLoadInfo->clear();
    stopRequested_ = false;
    activated_ = false;
}

OpenFile::~OpenFile()
{
    runTimer_.stop();
    if (player_) {
        player_->onPlayStateChange = {};
        player_->onProgress = {};
    }
}

// Positions are given in twips and converted to pixels; every y is offset by the menu bar's
// height.
void OpenFile::buildControls()
{
    menuBar = new QMenuBar(this);
    menuBar->setObjectName("menuBar");
    MAction = menuBar->addMenu("Content &Filter ");
    MAction->setObjectName("MAction");
    MAction->menuAction()->setObjectName("MAction");
    // Each Content Filter entry does the same thing: it hands the listed frames over to the filter
    // window named by its third argument.
    auto entry = [this](const char* name, const QString& caption, const QString& window) {
        QAction* a = MAction->addAction(caption);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, [this, window] { handOverTo(window); });
        return a;
    };
    MCauseCode = entry("MCauseCode", "Filter on &Cause Code", WindowName::FilterCauseCode);
    MConnectTime = entry("MConnectTime", "Filter on Connect &Time", WindowName::FilterCnctTime);
    MCalledNumber = entry("MCalledNumber", "Filter on Called &Party Number", WindowName::FilterCalledNumber);
    MCallingNumber = entry("MCallingNumber", "Filter on Calling Party &Number", WindowName::FilterCallingNumber);
    MCallReference = entry("MCallReference", "Filter on Call &Reference Value", WindowName::FilterCRValue);
    MDTMFDecode = menuBar->addAction("Decode &Tones");
    MDTMFDecode->setObjectName("MDTMFDecode");
    connect(MDTMFDecode, &QAction::triggered, this, [this] { decodeTones(); });

    // Everything placed here sits below the menu bar, so this height is added to every top and to
    // the window height.
    const int top = menuBar->sizeHint().height();
    menuBar->setGeometry(0, 0, twipsToPixels(kWidth), top);
    setFixedSize(twipsToPixels(kWidth), top + twipsToPixels(kClientHeight));
    // Converts a twips rectangle to pixels and shifts it below the menu bar.
    auto place = [top](QWidget* w, double l, double t, double width, double height) {
        w->setGeometry(twipsToPixels(l), top + twipsToPixels(t), twipsToPixels(width), twipsToPixels(height));
    };
    const QFont bold = dialogFont(8.25, true);
    const QFont fixed = FrameTextFont();

    using enum ControlKind;
    const LabelLook caption{bold};
    const LabelLook name{bold, QColor(0, 0, 192)};
    placeControls(this, {
        {Frame, SSFileFrame, "SSFileFrame", "", {60, 0, 4710, 800}},
        {Label, lblFile, "lblFile", "File:", {660, 200, 450, 240}, "SSFileFrame", 0, &caption},
        {Label, lblSite, "lblSite", "Site:", {650, 445, 450, 240}, "SSFileFrame", 0, &caption},
        {Label, lblFileName, "lblFileName", "", {1260, 200, 3270, 240}, "SSFileFrame", 0, &name},
        {Label, lblSiteName, "lblSiteName", "", {1260, 450, 3270, 240}, "SSFileFrame", 0, &name},
        {Group, ssfCondensed, "ssfCondensed", "", {60, 860, 4710, 2115}},
    }, caption, top);
    SSFileFrame->setFrameShape(QFrame::StyledPanel);
    // The list shows model_, which the run grows as frames are listed.
    listCondensed = makeControl<QListView>(ssfCondensed, "listCondensed", {180, 300, 4350, 1635});
    listCondensed->setFont(fixed);
    listCondensed->setUniformItemSizes(true);
    listCondensed->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listCondensed->setSelectionMode(QAbstractItemView::SingleSelection);
    listCondensed->setModel(&model_);
    // An invalid index is ignored, so a cleared or message-only model never reaches showFrame.
    connect(listCondensed->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    showFrame(current.row());
            });

    // A sibling of the condensed group, placed over the area of listCondensed. showProgress raises
    // it to cover the list while loading or busy.
    listLoadInfo = new QListWidget(this);
    listLoadInfo->setObjectName("listLoadInfo");
    listLoadInfo->setFont(fixed);
    listLoadInfo->setUniformItemSizes(true);
    place(listLoadInfo, 240, 1140, 4335, 1635);
    // A placeholder only; the constructor clears it and showProgress replaces the rows.
    listLoadInfo->addItem("listLoadInfo");
    listLoadInfo->hide();

    placeControls(this, {{Group, ssfExpanded, "ssfExpanded", "", {60, 2980, 4710, 2500}}}, caption, top);
    txtExpanded = makeControl<QPlainTextEdit>(ssfExpanded, "txtExpanded", {200, 320, 4355, 1995});
    txtExpanded->setFont(fixed);
    txtExpanded->setReadOnly(true);
    txtExpanded->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtExpanded->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Each frame shown moves the scroll bar. It paints every pixel of
    // itself, so the window, the group and the editor's frame need not be
    // repainted beneath it: their tall fills are handed to Qt's painting
    // threads, and waiting for those on a busy machine made a click slow.
    txtExpanded->verticalScrollBar()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Every shown frame replaces the whole text, so no undo history of old frames is kept.
    txtExpanded->setUndoRedoEnabled(false);

    // Gets the raw player pointer, which may be null; ownership stays with player_.
    WindowsMediaPlayer1 = new AudioStrip(player_.get(), this);
    place(WindowsMediaPlayer1, 60, 5565, 4710, 735);

    placeControls(this, {
        {Button, butSaveAsText, "butSaveAsText", "Save as Text", {285, 6480, 1335, 425}},
        {Button, butClose, "butClose", "Close", {1770, 6480, 1335, 425}},
        {Button, CancelButton, "CancelButton", "Stop", {3240, 6480, 1335, 425}},
    }, caption, top);
    // Close is the only path that ends with Accepted; every other path rejects.
    connect(butClose, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { stopClicked(); });
    connect(butSaveAsText, &QPushButton::clicked, this, [this] { saveAsText(); });
}

// ---------------------------------------------------------------- modal loop

int OpenFile::runModal()
{
    // Application-modal, but run in a local loop rather than exec(), so that hiding for a child
    // window does not end it.
    setWindowModality(Qt::ApplicationModal);
    show();
    QEventLoop loop;
    loop_ = &loop;
    // The activation may already have closed the viewer. The loop is then skipped, because no one
    // would be left to quit it.
    activateViewer();
    if (!closed_)
        loop.exec(QEventLoop::DialogExec);
    loop_ = nullptr;
    // The value that done() last passed to QDialog::done, or the default result if the loop never
    // ran.
    return result();
}

bool OpenFile::modalLoopRunning() const
{
    return loop_ && loop_->isRunning();
}

void OpenFile::done(int result)
{
    // Runs at most once: later calls, such as from a deferred close after the run, do nothing.
    if (closed_)
        return;
    closed_ = true;
    // Unload: the frames and the run go, the audio file is closed.
    runTimer_.stop();
    if (player_)
        player_->setSource(QString());
    model_.clear();
    run_.reset();
    audioFile_.close();
    ui_.SetPointer(Pointer::Default);
    QDialog::done(result);
    // Ends runModal's loop; QDialog::done alone would not, since the dialog was not started with
    // exec().
    if (loop_)
        loop_->quit();
}

void OpenFile::askToClose()
{
    // Closing during a run is deferred. The flag makes runEnded or closingSteps call done() once
    // the stopped run finishes.
    if (runActive()) {
        // The file being decoded is finished first; the viewer closes when
        // the run ends.
        closeAfterRun_ = true;
        stopClicked();
        return;
    }
    done(QDialog::Rejected);
}

void OpenFile::reject()
{
    askToClose();
}

void OpenFile::closeEvent(QCloseEvent* event)
{
    // Qt never closes the window directly; askToClose decides whether to close now or after the
    // run.
    event->ignore();
    askToClose();
}

// ---------------------------------------------------------------- loading run

void OpenFile::activateViewer()
{
    // Only the first activation loads. Each later one comes back from a child window and just
    // redoes closingSteps, so the files are not read again.
    if (!activated_) {
        activated_ = true;
        startRun();
    } else {
        closingSteps();
    }
}

void OpenFile::startRun()
{
    CancelButton->hide();
    butSaveAsText->hide();
    stopRequested_ = false;
    lblFileName->setText(kUnset);
    lblSiteName->setText(kUnset);
    butClose->setEnabled(false);
    txtExpanded->clear();
    txtExpanded->setEnabled(false);

    // Runs over the selection in shell.OpenFileNames.
    run_ = std::make_unique<pri::CaptureLoadingRun>(state_.shell.OpenFileNames);
    // The first selected name; QList::value gives an empty string when nothing is selected.
    state_.viewer.AudioSourceName = run_->selection().names.value(0);
    run_->hooks.decodingFile = [this](const QString& name) {
        // Two blank rows push the decoding line down inside the progress list.
        showProgress({QString(), QString(), "   Decoding File: [" + name + "]"});
        // Stop reappears for each file unless it was already pressed.
        CancelButton->setVisible(!stopRequested_);
        ui_.SetPointer(Pointer::Hourglass);
    };
    run_->hooks.firstFileRead = [this](const QString& name, const QByteArray& siteLine) {
        lblFileName->setText(name);
        lblSiteName->setText(pri::DisplayLine(siteLine));
    };
    // Shows rows up to the end of the latest batch: a batch with first 100 and count 50 makes 150
    // rows visible.
    run_->hooks.framesListed = [this](qsizetype first, qsizetype count) { model_.showFrames(first + count); };
    // fromRun is true, so the run's first file loads the audio without enabling the strip.
    run_->hooks.firstFileDone = [this](const QString& path) { loadCompanionAudio(pri::CompanionAudioPath(path), true); };
    // The model holds the run's frame set from the start but shows no rows until framesListed
    // reports some.
    model_.setFrames(run_->frames());
    updateMenus();
    listCondensed->hide();
    showProgress({});
    // The first slice runs only once events are processed, that is, inside runModal's loop.
    runTimer_.start();
}

void OpenFile::showProgress(const QStringList& rows)
{
    listLoadInfo->clear();
    listLoadInfo->addItems(rows);
    listLoadInfo->setEnabled(false);
    listLoadInfo->show();
    listLoadInfo->raise();
}

void OpenFile::runSlice()
{
    // Guards a timeout that arrives after done() has reset the run.
    if (!run_)
        return;
    if (run_->step())
        runTimer_.start();
    else
        runEnded();
}

void OpenFile::runEnded()
{
    updateMenus();
    ui_.SetPointer(Pointer::Default);
    switch (run_->outcome()) {
    case pri::RunOutcome::InvalidFile:
        // This branch returns without closingSteps, so no warnings are shown, and it disables the
        // player and Decode Tones.
        butClose->setEnabled(true);
        listLoadInfo->hide();
        CancelButton->hide();
        model_.showMessage("         Invalid file format");
        listCondensed->show();
        listCondensed->setEnabled(false);
        lblSiteName->setText(QString());
        lblFileName->setText(run_->invalidFileName());
        txtExpanded->clear();
        txtExpanded->setEnabled(false);
        setPlayerEnabled(false);
        audioUsable_ = false;
        updateMenus();
        stopRequested_ = false;
        // A close asked for during the run happens here, after the controls are set.
        if (closeAfterRun_)
            done(QDialog::Rejected);
        return;
    case pri::RunOutcome::NoFrames:
        model_.showMessage("         No Captured Frames");
        listCondensed->setEnabled(false);
        txtExpanded->clear();
        txtExpanded->setEnabled(false);
        break;
    default:
        listCondensed->setEnabled(true);
        // Selecting row 0 raises currentChanged, which shows that frame through showFrame.
        listCondensed->setCurrentIndex(model_.index(0));
        // Save as Text appears only for outcomes other than the two above.
        butSaveAsText->show();
        break;
    }
    closingSteps();
}

void OpenFile::closingSteps()
{
    // Each warning is shown at most once per viewer, so the closing steps repeated after a child
    // window do not show it again. None is shown when the viewer is closing after the run.
    if (run_ && !run_->readFailureMessage().isEmpty() && !readFailureShown_ && !closeAfterRun_) {
        readFailureShown_ = true;
        ui_.ShowPlatformMessage(MessageIcon::Exclamation, pri::SystemWarningTitle, run_->readFailureMessage());
    }
    if (run_ && run_->limitReached() && !limitShown_ && !closeAfterRun_) {
        limitShown_ = true;
        ui_.ShowPlatformMessage(MessageIcon::Exclamation, pri::SystemWarningTitle,
                                pri::ListingLimitMessage(run_->limitFileName(), run_->limitFramesListed()));
    }
    ui_.SetPointer(Pointer::Default);
    butClose->setEnabled(true);
    CancelButton->hide();
    stopRequested_ = false;
    listLoadInfo->clear();
    listCondensed->show();
    listLoadInfo->hide();
    // The arrow keys move through the frames at once.
    if (model_.holdsFrames())
        listCondensed->setFocus(Qt::OtherFocusReason);
    updateMenus();
    // Closes the viewer here when the run was stopped by a close request.
    if (closeAfterRun_)
        done(QDialog::Rejected);
}

void OpenFile::stopClicked()
{
    CancelButton->hide();
    stopRequested_ = true;
    if (run_)
        run_->requestStop();
    // Paints at once, so the hidden Stop button is gone without waiting for the next event pass.
    repaint();
}

// ---------------------------------------------------------------- frame view

void OpenFile::showFrame(int row)
{
    const auto& frames = model_.frames();
    // Ignores rows outside the listed count, including rows that exist in the frame set but are
    // not shown yet.
    if (!frames || row < 0 || row >= model_.frameCount())
        return;
    // The capture file that holds this row. When there is none, the labels and the audio stay as
    // they were.
    if (const pri::CaptureFileFrames* file = frames->fileOf(row)) {
        lblFileName->setText(file->name);
        lblSiteName->setText(pri::DisplayLine(file->siteLine));
        const pri::CompanionAudioChoice choice
            = pri::ChooseCompanionAudio(file->name, file->path, state_.viewer.AudioSourceName);
        // Only a change of source reloads the audio, and fromRun false then enables the strip.
        if (choice.switchSource) {
            state_.viewer.AudioSourceName = choice.sourceName;
            loadCompanionAudio(choice.audioPath, false);
        }
    }
    showExpandedText(pri::DisplayText(frames->texts.expandedText(row)));
    txtExpanded->setEnabled(true);
}

void OpenFile::showExpandedText(const QString& text)
{
    // The old text is replaced in one edit, so the editor lays the text out
    // once and its scroll bars only repaint when their range really moves
    // (clearing first would reset them on every row). The view starts at
    // the top left, as a new text does.
    QTextCursor all(txtExpanded->document());
    all.beginEditBlock();
    all.select(QTextCursor::Document);
    all.insertText(text);
    all.endEditBlock();
    txtExpanded->moveCursor(QTextCursor::Start);
    txtExpanded->verticalScrollBar()->setValue(0);
    txtExpanded->horizontalScrollBar()->setValue(0);
}

void OpenFile::loadCompanionAudio(const std::optional<QString>& audioPath, bool fromRun)
{
    if (!audioPath) {
        // No companion audio by name: the file held so far stays open.
        setPlayerEnabled(false);
        audioUsable_ = false;
        updateMenus();
        return;
    }
    // Recorded even when the check fails; Decode Tones reopens the file by this name.
    state_.viewer.AudioFileName = *audioPath;
    // A FIFO or device would block the window, and a file that is not a
    // recording is never handed to the player.
    const tone::RecordingCheck check = tone::OpenRecording(*audioPath, audioFile_);
    if (check != tone::RecordingCheck::Recording) {
        setPlayerEnabled(false);
        audioUsable_ = false;
        // Only a file found not to be a recording sets the strip's status text; other failures
        // leave it unchanged.
        if (check == tone::RecordingCheck::NotARecording)
            WindowsMediaPlayer1->lblStatus->setText("not a recording");
    } else {
        if (player_)
            player_->setSource(*audioPath);
        // The run's first file leaves the strip as it is; a switch enables it.
        if (!fromRun)
            setPlayerEnabled(true);
        audioUsable_ = true;
    }
    updateMenus();
}

void OpenFile::setPlayerEnabled(bool enabled)
{
    // With no player the strip stays disabled whatever is asked.
    WindowsMediaPlayer1->setEnabled(enabled && player_);
}

bool OpenFile::playerEnabled() const
{
    return WindowsMediaPlayer1->isEnabled();
}

void OpenFile::updateMenus()
{
    // Without a player, play state counts as Stopped.
    const PlayState play = player_ ? player_->playState() : PlayState::Stopped;
    // While busy, both menus are off, whatever the rules return.
    MAction->menuAction()->setEnabled(!busy_ && pri::ContentFilterEnabled(model_.holdsFrames(), runActive(), play));
    MDTMFDecode->setEnabled(!busy_ && pri::DecodeTonesEnabled(audioUsable_, runActive()));
}

bool OpenFile::contentFilterEnabled() const
{
    // Reads the action's state, so it reflects the last updateMenus call.
    return MAction->menuAction()->isEnabled();
}

bool OpenFile::decodeTonesEnabled() const
{
    return MDTMFDecode->isEnabled();
}

// ---------------------------------------------------------------- child windows

void OpenFile::openChildWindow(const QString& window, const std::function<bool()>& whenBack)
{
    // The main window is shown and raised under the child window while the viewer is hidden.
    hide();
    if (mainWindow_) {
        mainWindow_->show();
        mainWindow_->raise();
    }
    if (showWindow)
        showWindow(window);
    // The child window may have closed the viewer; it then stays closed and hidden.
    if (closed_)
        return;
    if (whenBack && !whenBack()) {
        done(QDialog::Rejected);
        return;
    }
    show();
    // activated_ is already true here, so this only redoes the closing steps.
    activateViewer();
}

void OpenFile::decodeTones()
{
    // Uses the menu's state, so a blocked menu also blocks a direct call.
    if (!decodeTonesEnabled())
        return;
    // The tone decoder reads the file itself: the viewer lets go of it, and
    // closes as well when it cannot take it back (the recording went away).
    audioFile_.close();
    openChildWindow(WindowName::DTMFDecode, [this] {
        // Reopens from the name loadCompanionAudio recorded; failing to reopen closes the viewer.
        return tone::OpenRecording(state_.viewer.AudioFileName, audioFile_) == tone::RecordingCheck::Recording;
    });
}

// ---------------------------------------------------------------- report and hand-over

pri::ReportHeading OpenFile::reportHeading() const
{
    const auto& frames = model_.frames();
    // With no frames the heading is the default value.
    if (!frames || frames->size() == 0)
        return {};
    const pri::CaptureFileFrames* first = frames->fileOf(0);
    // Built from frame 0's expanded text and the site line of the file holding it, or empty bytes
    // when there is no such file.
    return pri::SetReportHeading(frames->texts.expandedText(0), first ? first->siteLine : QByteArray());
}

QStringList OpenFile::protectedPaths() const
{
    const auto& frames = model_.frames();
    if (!frames)
        return {};
    // With no run, only the frame set's own paths are passed.
    return pri::ProtectedReportPaths(*frames, run_ ? run_->selection().paths : QStringList());
}

void OpenFile::enterBusy(const QString& waitLine)
{
    busy_ = true;
    // The save button state and the expanded text are kept here for leaveBusy, so the two calls
    // must come in pairs.
    saveEnabled_ = butSaveAsText->isEnabled();
    updateMenus();
    butSaveAsText->setEnabled(false);
    butClose->setEnabled(false);
    showProgress({QString(), QString(), waitLine});
    listCondensed->hide();
    savedText_ = txtExpanded->toPlainText();
    txtExpanded->clear();
    txtExpanded->setEnabled(false);
    ui_.SetPointer(Pointer::Hourglass);
    // Paints the wait row before the caller's blocking work starts.
    repaint();
}

void OpenFile::leaveBusy(bool defaultPointer)
{
    busy_ = false;
    // false keeps the hourglass on, for a caller whose work goes on after the controls are
    // restored.
    if (defaultPointer)
        ui_.SetPointer(Pointer::Default);
    updateMenus();
    butSaveAsText->setEnabled(saveEnabled_);
    listLoadInfo->hide();
    listCondensed->show();
    // The list is enabled unconditionally, even if it was disabled before enterBusy.
    listCondensed->setEnabled(true);
    txtExpanded->setPlainText(savedText_);
    txtExpanded->setEnabled(true);
    butClose->setEnabled(true);
}

void OpenFile::saveAsText()
{
    if (!model_.holdsFrames() || runActive())
        return;
    // The frame set and the listed count are captured by value, so the report covers exactly what
    // was listed at the click.
    const std::shared_ptr<const pri::PriFrameSet> frames = model_.frames();
    const qsizetype count = model_.frameCount();
    SaveAsTextJob job;
    job.choosePath = chooseSavePath;
    job.settings = &state_.shell.general;
    // The heading goes into the hand-over state, which the report lambda reads.
    job.prepare = [this] { state_.viewer.handOver.heading = reportHeading(); };
    job.protectedPaths = protectedPaths();
    job.setBusy = [this](bool on) { on ? enterBusy("   Please Wait. Saving File...") : leaveBusy(); };
    job.report = [this, frames, count] {
        return std::make_unique<pri::PriTextReportPieces>(state_.viewer.handOver.heading, QString(), frames, count);
    };
    job.runModal = execModal;
    job.modalWindows = modalWindows;
    SaveAsText(ui_, this, job);
}

void OpenFile::handOverTo(const QString& filterWindow)
{
    // Nothing listed (or still loading): there is nothing to filter.
    if (!model_.holdsFrames() || runActive())
        return;
    pri::FilterHandOver& h = state_.viewer.handOver;
    // Taken before enterBusy clears the expanded text.
    h.heading = reportHeading();
    enterBusy("   Please Wait. Loading Filter...");
    h.frames = model_.frames();
    h.frameCount = model_.frameCount();
    // What the filter reads of every frame, under the please-wait row.
    h.keys = std::make_shared<pri::FilterFrames>(h.frames, h.frameCount);
    h.protectedPaths = protectedPaths();
    // Hidden first, so restoring the controls is not seen.
    hide();
    // Put back as it was while hidden; the hourglass stays until the
    // filter has loaded.
    leaveBusy(false);
    openChildWindow(filterWindow);
    h.keys.reset(); // left over when no filter took them
    // The filter window has returned; the hourglass kept by leaveBusy(false) ends here.
    ui_.SetPointer(Pointer::Default);
}

} // namespace kv
