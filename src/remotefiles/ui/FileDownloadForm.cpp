/*
 * Shows a modal progress window for a running download. The window reads file counts and names
 * from the program's remote state and byte counters from the task. Mailbox codes from the task
 * repaint the labels and bars. ended() either closes the window at once or shows the final state
 * and closes it through a single-shot timer. done() and the destructor share the unloaded_ flag,
 * so the task is stopped once there; the close box also stops it. The window registers itself in
 * the mailbox registry when built and removes itself only if it is still the registered window.
 */
#include "remotefiles/ui/FileDownloadForm.h"
#include "core/MailboxCodes.h"

#include "state/ProgramState.h"
#include "core/ui/DialogSupport.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace kv {

// The percentage is truncated, not rounded: 1 of 3 gives 33. A negative done gives 0, and done at
// or past total gives 100.
int ProgressPercent(std::int64_t done, std::int64_t total)
{
    if (total <= 0)
        return 0;
    const double percent = double(done) / double(total) * 100.0;
    return percent >= 100.0 ? 100 : std::max(0, int(percent));
}

FileDownloadForm::FileDownloadForm(FileDownloadTask& task, ProgramState& state, MailboxRegistry& mailboxes,
                                   QWidget* owner)
    : QDialog(owner, fixedDialogFlags(true)), task_(task), state_(state), mailboxes_(mailboxes)
{
    // The object name and the registration below both use the task's window name, so the task can
    // find this window in the registry.
    setObjectName(FileDownloadTask::ProgressWindow);
    setWindowTitle("Kelvara II - Remote Data Download");
    setModal(true);
    setFixedSizeTwips(this, 7080, 2610);

    lblTotal = makeLabel(this, "lblTotal", "Download Progress", dialogFont(8.25, true), Colours::Black, false);
    setGeometryTwips(lblTotal, 240, 120, 6480, 255);
    Total_ProgressBar = makeControl<QProgressBar>(this, "Total_ProgressBar", {240, 420, 6480, 300});
    lblCurrent = makeLabel(this, "lblCurrent", "Current file", dialogFont(8.25, true), Colours::Black, false);
    setGeometryTwips(lblCurrent, 240, 900, 6480, 255);
    File_ProgressBar = makeControl<QProgressBar>(this, "File_ProgressBar", {240, 1200, 6480, 300});
    for (QProgressBar* bar : {Total_ProgressBar, File_ProgressBar}) {
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
    }
    butCancel = makeButton(this, "butCancel", "Cancel");
    setGeometryTwips(butCancel, 2760, 1740, 1455, 435);
    lblMailbox = new QLabel(this);
    lblMailbox->setObjectName("lblMailbox");
    lblMailbox->hide();
    EndTimer.setSingleShot(true);
    // The end timer closes the window as accepted, through the overridden done().
    connect(&EndTimer, &QTimer::timeout, this, [this] { done(QDialog::Accepted); });
    connect(butCancel, &QPushButton::clicked, this, [this] { cancel(); });
    if (owner)
        PlaceDialog(this, owner);
    mailboxes_.setLoaded(FileDownloadTask::ProgressWindow, this);
}

FileDownloadForm::~FileDownloadForm()
{
    if (!unloaded_) {
        unloaded_ = true;
        task_.stop();
    }
    // The entry is cleared only when it still points here, so a window registered later under the
    // same name keeps its entry.
    if (mailboxes_.window(FileDownloadTask::ProgressWindow) == this)
        mailboxes_.setLoaded(FileDownloadTask::ProgressWindow, nullptr);
}

void FileDownloadForm::showLabels()
{
    const RemoteFileState& r = state_.remote;
    lblTotal->setText("Download Progress: [File " + QString::number(r.RemoteFileIndex + 1) + " of "
                      + QString::number(r.SelectedFileCount) + "]");
    // QList::value gives an empty name for an index outside the selection, instead of failing.
    lblCurrent->setText("Current file: [" + QString::fromLatin1(r.SelectedFileNames.value(r.RemoteFileIndex)) + "]");
}

void FileDownloadForm::showBars()
{
    const RemoteFileState& r = state_.remote;
    Total_ProgressBar->setValue(ProgressPercent(task_.TotalBytesDone, r.SelectedTotalBytes));
    File_ProgressBar->setValue(ProgressPercent(task_.FileBytesDone, r.SelectedFileSizes.value(r.RemoteFileIndex)));
}

void FileDownloadForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Once the work has ended, a late show does not repaint the progress or mark it shown.
    if (ended_)
        return;
    showLabels();
    showBars();
    // ended() reads this flag: a Finished outcome in a window never shown closes at once.
    task_.DownloadProgressShown = true;
}

void FileDownloadForm::onMailbox(const QString& code)
{
    // Codes arriving after the window was unloaded are ignored. The hidden label holds the code
    // only while it is handled.
    if (code.isEmpty() || unloaded_)
        return;
    lblMailbox->setText(code);
    const std::optional<DownloadCode> c = mailboxCode<DownloadCode>(code);
    if (c == DownloadCode::NextFile)
        showLabels();
    // NextFile repaints both the labels and the bars. BlockWritten repaints only the bars.
    if (c == DownloadCode::BlockWritten || c == DownloadCode::NextFile)
        showBars();
    lblMailbox->clear();
}

void FileDownloadForm::ended(DownloadOutcome outcome)
{
    ended_ = true;
    if (outcome != DownloadOutcome::Finished || !task_.DownloadProgressShown) {
        done(QDialog::Rejected);
        return;
    }
    const RemoteFileState& r = state_.remote;
    const QString count = QString::number(r.SelectedFileCount);
    lblTotal->setText("Download Progress: [File " + count + " of " + count + "]");
    // The label names the last selected file, not the file at the current index.
    lblCurrent->setText("Current file: [" + QString::fromLatin1(r.SelectedFileNames.value(r.SelectedFileCount - 1))
                        + "]");
    Total_ProgressBar->setValue(100);
    File_ProgressBar->setValue(100);
    butCancel->setEnabled(false);
    // Cancel is disabled so the 800 ms final view cannot be cut short into a rejected close.
    EndTimer.start(800);
}

void FileDownloadForm::cancel()
{
    task_.stop();
    done(QDialog::Rejected);
}

void FileDownloadForm::closeEvent(QCloseEvent* event)
{
    // The close box stops the download as Cancel does.
    task_.stop();
    QDialog::closeEvent(event);
}

void FileDownloadForm::done(int result)
{
    EndTimer.stop();
    // The guard makes the task stop only once across done() and the destructor. It also runs after
    // a finished download when the timer closes the window.
    if (!unloaded_) {
        unloaded_ = true;
        task_.stop();
    }
    QDialog::done(result);
}

} // namespace kv
