#pragma once
// "Kelvara II - Remote Data Download": which file of how many is arriving, two
// progress bars and Cancel. The download task posts BlockWritten after each
// block and NextFile at each next file; when the work ends the window shows the last file
// and full bars for 800 ms (a timer) and closes itself. Cancel and the close
// box stop the download alike.

#include "core/Mailbox.h"
#include "remotefiles/FileDownloadTask.h"

#include <QDialog>
#include <QTimer>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kv {

struct ProgramState;

class FileDownloadForm : public QDialog, public MailboxWindow {
    Q_OBJECT
public:
    FileDownloadForm(FileDownloadTask& task, ProgramState& state, MailboxRegistry& mailboxes, QWidget* owner);
    ~FileDownloadForm() override;

    void onMailbox(const QString& code) override;
    // The task's end: a finished download shows its last state for 800 ms,
    // any other end closes the window at once.
    void ended(DownloadOutcome outcome);
    bool hasEnded() const { return ended_; }

    QLabel* lblTotal = nullptr;
    QLabel* lblCurrent = nullptr;
    QProgressBar* Total_ProgressBar = nullptr;
    QProgressBar* File_ProgressBar = nullptr;
    QPushButton* butCancel = nullptr;
    QLabel* lblMailbox = nullptr;
    QTimer EndTimer;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void showLabels();
    void showBars();
    void cancel();

    FileDownloadTask& task_;
    ProgramState& state_;
    MailboxRegistry& mailboxes_;
    bool ended_ = false;
    bool unloaded_ = false;
};

// Whole per cent of done in total, capped at 100; 0 without a total.
int ProgressPercent(std::int64_t done, std::int64_t total);

} // namespace kv
