#pragma once
// "View Captured ISDN Data": the viewer of PRI capture files. File > Open
// loads it over the selection in ShellState::OpenFileNames and runs it with
// runModal(). Its first activation starts the loading run (CaptureLoadingRun,
// stepped from a zero-time timer so the window stays live and Stop works);
// the frame list then shows one condensed line per frame, the selected
// frame's file, site and expanded text, and the player holds the companion
// audio recording of that frame's capture file.
//
// The viewer runs modally in a loop of its own that ends only when it closes
// (done()): hiding itself for a content filter or the tone decoder does not
// end it, and the caller of runModal() waits until the viewer is really gone.
//
// Tone decoder hook. Decode Tones (MDTMFDecode) closes the viewer's handle on
// the companion audio file, hides the viewer, shows the main window and calls
// showWindow(WindowName::DTMFDecode), which must show the tone decoder modally and
// return once it has closed. The tone decoder reads the file named by
// ProgramState::viewer.AudioFileName and the side to decode from
// ProgramState::shell.general.DecodeOption (it may change the latter). When
// the call returns the viewer opens the audio file again: if that fails (the
// file went away) the viewer closes too; otherwise it shows itself again,
// still in its modal loop, and its first-activation run does not repeat. The
// tone decoder registers its window with the application under
// WindowName::DTMFDecode. The five Content Filter
// entries hide and restore the viewer the same way (openChildWindow()).

#include "priviewer/AudioPlayer.h"
#include "pricapture/CaptureLoadingRun.h"
#include "priviewer/CondensedListModel.h"
#include "pricapture/PriTextReport.h"

#include <QDialog>
#include <QFile>
#include <QTimer>
#include <functional>
#include <memory>

class QAction;
class QEventLoop;
class QFrame;
class QGroupBox;
class QLabel;
class QListView;
class QListWidget;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;

namespace kv {

struct ProgramState;
class UiServices;
class AudioStrip;
class ModalWindows;

class OpenFile : public QDialog {
    Q_OBJECT
public:
    // player may be null (no audio output): the strip then stays disabled.
    OpenFile(ProgramState& state, UiServices& ui, QWidget* mainWindow, std::unique_ptr<AudioPlayer> player);
    ~OpenFile() override;

    // Shows the viewer modally, starts its first activation, and returns when
    // it has closed.
    int runModal();
    // An activation: the loading run the first time, the closing steps after.
    void activateViewer();

    // Opens a window by its name, modally; returns when it has closed.
    std::function<void(const QString& window)> showWindow;
    // Save as Text's choice of path (empty: cancelled); unset, the save dialog.
    std::function<QString()> chooseSavePath;
    // Shows Save as Text's progress window modally, registered under its
    // name while shown; unset, exec().
    std::function<int(const QString& name, QDialog& window)> execModal;
    // The program's modal windows, where the save dialog registers while shown.
    ModalWindows* modalWindows = nullptr;

    // ---- controls, by their names ----
    QMenuBar* menuBar = nullptr;
    QMenu* MAction = nullptr;
    QAction* MCauseCode = nullptr;
    QAction* MConnectTime = nullptr;
    QAction* MCalledNumber = nullptr;
    QAction* MCallingNumber = nullptr;
    QAction* MCallReference = nullptr;
    QAction* MDTMFDecode = nullptr;
    QFrame* SSFileFrame = nullptr;
    QLabel* lblFile = nullptr;
    QLabel* lblSite = nullptr;
    QLabel* lblFileName = nullptr;
    QLabel* lblSiteName = nullptr;
    QGroupBox* ssfCondensed = nullptr;
    QListView* listCondensed = nullptr;
    QListWidget* listLoadInfo = nullptr;
    QGroupBox* ssfExpanded = nullptr;
    QPlainTextEdit* txtExpanded = nullptr;
    AudioStrip* WindowsMediaPlayer1 = nullptr;
    QPushButton* butSaveAsText = nullptr;
    QPushButton* butClose = nullptr;
    QPushButton* CancelButton = nullptr;

    // ---- state ----
    bool activated() const { return activated_; }
    // The viewer's own modal loop is running (it ends only when the viewer closes).
    bool modalLoopRunning() const;
    bool runActive() const { return run_ && run_->running(); }
    bool stopRequested() const { return stopRequested_; }
    const pri::CaptureLoadingRun* run() const { return run_.get(); }
    const pri::CondensedListModel& frameList() const { return model_; }
    AudioPlayer* player() const { return player_.get(); }
    // The companion audio file is open and Decode Tones may use it.
    bool audioUsable() const { return audioUsable_; }
    bool audioFileOpen() const { return audioFile_.isOpen(); }
    bool contentFilterEnabled() const;
    bool decodeTonesEnabled() const;
    bool playerEnabled() const;

    // ---- handlers ----
    void stopClicked();                 // CancelButton
    void showFrame(int row);            // the frame view of the selected row
    void showExpandedText(const QString& text);
    void decodeTones();                 // MDTMFDecode
    void saveAsText();                  // butSaveAsText
    // A Content Filter entry: fills the hand-over (the listed frames by
    // pointer, their number, the heading from row 0, the protected paths),
    // then opens the filter window with the viewer hidden.
    void handOverTo(const QString& filterWindow);
    // Hides the viewer, shows the main window, opens the named window
    // modally, then shows the viewer again (or closes it when whenBack says
    // it cannot go on).
    void openChildWindow(const QString& window, const std::function<bool()>& whenBack = {});

    void done(int result) override;
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void startRun();
    void runSlice();
    void runEnded();
    void closingSteps();
    void showProgress(const QStringList& rows);
    void loadCompanionAudio(const std::optional<QString>& audioPath, bool fromRun);
    void setPlayerEnabled(bool enabled);
    void updateMenus();
    void askToClose();
    void enterBusy(const QString& waitLine);
    void leaveBusy(bool defaultPointer = true);
    pri::ReportHeading reportHeading() const;
    QStringList protectedPaths() const;

    ProgramState& state_;
    UiServices& ui_;
    QWidget* mainWindow_;
    std::unique_ptr<AudioPlayer> player_;
    pri::CondensedListModel model_;
    std::unique_ptr<pri::CaptureLoadingRun> run_;
    QTimer runTimer_;
    QFile audioFile_;
    QEventLoop* loop_ = nullptr;
    bool activated_ = false;
    bool stopRequested_ = false;
    bool audioUsable_ = false;
    bool closeAfterRun_ = false;
    bool limitShown_ = false;
    bool readFailureShown_ = false;
    bool closed_ = false;
    bool busy_ = false;
    bool saveEnabled_ = true;
    QString savedText_;
};

} // namespace kv
