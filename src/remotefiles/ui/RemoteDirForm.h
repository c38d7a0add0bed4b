#pragma once
// "Remote Data Files": the data files of the unit's flash drive, filtered by
// kind, with deletion and the local download directory. Every unit exchange
// is a step of the remote-file session; each ends with a code in this
// window's mailbox, whose handler draws the result and asks for the next step.

#include "core/Mailbox.h"
#include "core/MailboxCodes.h"

#include <QDialog>
#include <QTimer>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace kv {

class LinkEngine;
class ModalWindows;
class RemoteFileSession;
class RemoteFileTasks;
class UiServices;
struct ProgramState;

class RemoteDirForm : public QDialog, public MailboxWindow {
    Q_OBJECT
public:
    RemoteDirForm(LinkEngine& engine, RemoteFileSession& session, RemoteFileTasks& tasks, UiServices& ui,
                  MailboxRegistry& mailboxes, QWidget* owner);
    ~RemoteDirForm() override;

    // Shows the window modally and starts its first visit once it is shown.
    // Returns when the window has closed and its unload step has run.
    void runModal();
    // A visit: the drive status, the listing, the dates and sizes.
    void beginVisit();

    void onMailbox(const QString& code) override;

    // What follows the window's closing: an alert, or the old-firmware warning.
    QString closingAlert() const { return closingAlert_; }
    bool oldFirmwareDue() const { return oldFirmwareDue_; }

    // The folder picker; tests answer it (empty: the user cancelled).
    std::function<QString()> chooseDirectory;
    // The program's modal windows, where the folder picker registers while
    // shown.
    ModalWindows* modalWindows = nullptr;
    // Runs the download of the selection into the directory with its
    // progress window; returns once that window has closed, with the alert
    // to show (empty: none).
    std::function<QString(const QString& directory)> runDownload;

    // ---- controls (object names as the window names them)
    QGroupBox* Frame1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QLineEdit* txtDir = nullptr;
    QPushButton* sscBrowse = nullptr;
    QListWidget* lstFiles = nullptr;
    QCheckBox* chkInclAudio = nullptr;
    QCheckBox* chkInclResult = nullptr;
    QPushButton* butDownload = nullptr;
    QPushButton* butDelete = nullptr;
    QPushButton* butCancel = nullptr;
    QLabel* lblFileCount = nullptr;
    QLabel* lblMailbox = nullptr;
    // The 500-ms pause after "hvf1" or after a listing, and the pause before the listing.
    QTimer Opt1Timer;
    QTimer WaitTimer;
    // The entry of each line of lstFiles.
    QList<int> listedEntries;

    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void handle(const QString& code);
    // A code of the window to itself, through its own mailbox.
    void post(RemoteDirCode code);
    void showWaitText(int blankLines, const QString& line1, const QString& line2);
    void driveStatusReaction();
    void closeWithAlert(const QString& text);
    void closeWindow();
    void fillFileList();
    void enableListControls();
    void setListControlsEnabled(bool enabled);
    void takeSelectionForQuestion();
    void deleteClicked();
    void deleteAnswer();
    void startDeletion();
    QList<int> selectedEntries() const;
    void downloadClicked();
    void directoryAnswer();
    void confirmDownload();
    void downloadAnswer();
    void answerWork(void (RemoteDirForm::*start)());
    void startDownload();
    void includeClicked();
    void browseClicked();
    void cancelClicked();
    // Runs step 500 ms from now, in place of one still waiting.
    void afterPause(std::function<void()> step);
    void onOpt1Timer();
    void paintUsbLamp(bool active);
    void setLinkCaption(const QString& text);
    // A refused request: its message, then the window closes.
    bool refused(const struct RequestResult& result);
    void unloadStep();
    void askLater(const std::function<void()>& ask);

    LinkEngine& engine_;
    ProgramState& state_;
    RemoteFileSession& session_;
    RemoteFileTasks& tasks_;
    UiServices& ui_;
    MailboxRegistry& mailboxes_;
    QString closingAlert_;
    QString downloadDirectory_;
    bool oldFirmwareDue_ = false;
    bool unloaded_ = false;
    bool closing_ = false;
    // What Opt1Timer runs when it fires.
    std::function<void()> pausedStep_;
};

} // namespace kv
