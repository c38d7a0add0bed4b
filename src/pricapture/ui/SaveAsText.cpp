#include "pricapture/ui/SaveAsText.h"

#include "core/BackgroundFileWrite.h"
#include "core/DetachedWork.h"
#include "core/EventWait.h"
#include "core/UiServices.h"
#include "core/UnitText.h"
#include "core/WindowNames.h"
#include "core/ui/CutText.h"
#include "core/ui/DialogSupport.h"
#include "core/ui/FileDialogs.h"
#include "pricapture/PriReportFile.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <cerrno>

namespace kv {

QString ChooseReportPath(QWidget* parent, ModalWindows* modal, GeneralSettings& settings)
{
    FileDialogRequest request;
    request.objectName = WindowName::CommonDialog_SaveAs;
    request.title = QStringLiteral("Save Captured ISDN Data As...");
    request.filter = QStringLiteral("Text Documents (*.txt)|*.txt|All Files|*.*");
    request.save = true;
    const QStringList chosen = RunFileDialog(parent, modal, settings, FileDialogKind::SaveAsText, request);
    return chosen.isEmpty() ? QString() : chosen.first();
}

SaveAsTextProgress::SaveAsTextProgress(BackgroundFileWrite& write, const QString& path, QWidget* owner)
    : QDialog(owner, fixedDialogFlags(true)), write_(write)
{
    setObjectName(Name);
    setWindowTitle("Kelvara II - Save as Text");
    setModal(true);
    setFixedSizeTwips(this, 7080, 2130);
    const QFont font = dialogFont(8.25, true);
    lblSaving = makeLabel(this, "lblSaving", "Saving File...", font, Colours::Black, false);
    setGeometryTwips(lblSaving, 240, 120, 6480, 255);
    lblPath = makeLabel(this, "lblPath", QString(), dialogFont(8.25, false), Colours::Black, false);
    setGeometryTwips(lblPath, 240, 420, 6480, 255);
    setTextCutInMiddle(lblPath, ShownOneLine(path));
    ProgressBar = makeControl<QProgressBar>(this, "ProgressBar", {240, 780, 6480, 300});
    ProgressBar->setRange(0, 1000);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    butCancel = makeButton(this, "butCancel", "Cancel");
    setGeometryTwips(butCancel, 2812, 1320, 1455, 435);
    butCancel->setDefault(true);
    connect(butCancel, &QPushButton::clicked, this, [this] { cancel(); });
    lookTimer_.setInterval(40);
    connect(&lookTimer_, &QTimer::timeout, this, [this] { look(); });
    if (owner)
        PlaceDialog(this, owner);
}

void SaveAsTextProgress::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The writing starts once the window is up and drawn.
    if (!lookTimer_.isActive())
        QTimer::singleShot(0, this, [this] { write_.start(); });
    lookTimer_.start();
}

void SaveAsTextProgress::closeEvent(QCloseEvent* event)
{
    // The close box stops the writing; the window goes once it has ended.
    event->ignore();
    cancel();
}

void SaveAsTextProgress::cancel()
{
    write_.cancel();
    butCancel->setEnabled(false);
    lblSaving->setText("Cancelling...");
    look();
}

void SaveAsTextProgress::look()
{
    ProgressBar->setValue(write_.permille());
    if (write_.finished()) {
        lookTimer_.stop();
        ProgressBar->setValue(write_.result() == 0 ? ProgressBar->maximum() : ProgressBar->value());
        QDialog::done(write_.result() == 0 ? QDialog::Accepted : QDialog::Rejected);
    }
}

bool SaveAsText(UiServices& ui, QWidget* parent, const SaveAsTextJob& job)
{
    GeneralSettings fallback;
    const QString path = job.choosePath ? job.choosePath()
                                        : ChooseReportPath(parent, job.modalWindows,
                                                           job.settings ? *job.settings : fallback);
    if (path.isEmpty())
        return false;
    if (job.prepare)
        job.prepare();
    if (pri::IsProtectedPath(path, job.protectedPaths)) {
        ui.ShowPlatformMessage(MessageIcon::Exclamation, pri::SystemWarningTitle, pri::ProtectedPathText(path));
        return false;
    }
    std::shared_ptr<pri::PriTextReportPieces> report = job.report ? job.report() : nullptr;
    if (!report)
        return false;
    if (job.setBusy)
        job.setBusy(true);

    BackgroundFileWrite write(path, {[report](QByteArray& piece, const std::atomic<bool>& stop) {
                                         return report->next(piece, &stop);
                                     },
                                     [report] { return report->permille(); }, job.keepingPause});
    int code = 0;
    {
        SaveAsTextProgress progress(write, path, parent);
        if (job.runModal)
            job.runModal(SaveAsTextProgress::Name, progress);
        else
            progress.exec();
        // Closed before the writing ended (by the program as it ends, not by
        // the user): it stops within the frame it is on, and its answer is
        // awaited with the events going on. Not in an event loop of its own:
        // while the program ends, that would return before the writer has
        // answered. A disk that holds the writer past the end's one deadline
        // for work on threads of its own gets no more: the file is dropped
        // and its temporary file goes.
        if (!write.finished()) {
            write.cancel();
            write.start(); // a window closed before it was shown never started it
            RunEventsUntil([&write] { return write.finished(); }, EndOfProgramDeadline());
        }
        code = write.finished() ? write.result() : ECANCELED;
    }
    // The window saved from gets the activation back from the progress window,
    // while the user is in the program: one who has gone on to another
    // program keeps the keyboard there.
    if (parent && parent->window()->isVisible() && QGuiApplication::focusWindow())
        parent->window()->activateWindow();

    if (job.setBusy)
        job.setBusy(false);
    if (code != 0 && code != ECANCELED) {
        ui.ShowPlatformMessage(MessageIcon::Exclamation, pri::SystemWarningTitle, pri::FileWriteErrorText(code, path));
        return false;
    }
    // The next save dialog starts where this file was written.
    if (code == 0 && job.settings)
        RememberFileDialogFolder(*job.settings, FileDialogKind::SaveAsText, path);
    return code == 0;
}

} // namespace kv
