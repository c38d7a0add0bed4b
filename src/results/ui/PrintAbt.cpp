/*
 * Runs one print job from an output sink: a text file, or a printer device whose sheets are drawn
 * and handed over. load opens the sink and builds the PrintJob, wiring the job's status, message
 * and end callbacks and the sink's end callback back into the window. Mailbox codes are passed to
 * the job until it is done. The window closes once over() holds: the job is done and the sink is
 * no longer busy. unload runs once, from done or the destructor. It cancels the window's command
 * list, abandons the job, aborts the sink and remembers the folder of a fully written file.
 */
#include "results/ui/PrintAbt.h"

#include "state/ProgramState.h"
#include "core/WindowNames.h"
#include "core/FileDialogFolders.h"
#include "core/UiServices.h"
#include "core/ui/CutText.h"
#include "core/ui/DialogSupport.h"
#include "link/LinkEngine.h"
#include "link/TaskRequests.h"
#include "results/ui/PrintFrm.h"
#include "results/ui/PrintPaper.h"
#include "results/ui/PrinterSink.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>

namespace kv {

namespace {
const QString Self = WindowName::PrintAbt;
}

PrintAbt::PrintAbt(LinkEngine& engine, UiServices& ui, MailboxRegistry& mailboxes, PrintChoices& choices,
                   EventsView* events, QWidget* owner)
    : QDialog(owner, fixedDialogFlags(true)), engine_(engine), ui_(ui), mailboxes_(mailboxes), choices_(choices),
      events_(events)
{
    setObjectName(Self);
    setWindowTitle("Printing");
    setModal(true);
    setFixedSizeTwips(this, 5400, 2880);
    setFont(dialogFont(8.25, false));
    lblStatus = makeLabel(this, "lblStatus", QString(), font(), Colours::Black, true);
    lblStatus->setAlignment(Qt::AlignCenter);
    setGeometryTwips(lblStatus, 120, 120, 5160, 1920);
    butCancel = makeButton(this, "butCancel", "Cancel");
    setGeometryTwips(butCancel, 2100, 2220, 1200, 390);
    connect(butCancel, &QPushButton::clicked, this, [this] {
        // While the sheets are drawn or handed over, closing drops them.
        if (job_ && !job_->done())
            job_->cancel();
        else
            done(0);
    });
    lblMailbox = new QLabel(this);
    lblMailbox->setObjectName("lblMailbox");
    lblMailbox->hide();
    if (owner)
        PlaceDialog(this, owner);
    mailboxes_.setLoaded(Self, this);
}

PrintAbt::~PrintAbt()
{
    unload();
    // The registry entry is cleared only while it still names this window, so a later window
    // registered under the same name stays.
    if (mailboxes_.window(Self) == this)
        mailboxes_.setLoaded(Self, nullptr);
}

void PrintAbt::post(const QString& message)
{
    // Shown after the handler that found it has returned.
    UiServices* ui = &ui_;
    // The timer's context is the application, and it captures the UI services rather than this, so
    // the message still appears after this window has closed.
    QTimer::singleShot(0, qApp, [ui, message] { ui->ShowPlatformMessage(MessageIcon::Exclamation, QString(), message); });
}

bool PrintAbt::load()
{
    ProgramState& state = engine_.state();
    PrintJobSetup setup;
    setup.reportType = state.commands.print.CurrentReportType;
    setup.toFile = choices_.PrintToFile;
    setup.filePath = choices_.PrintFilePath;
    setup.jobTime = QDateTime::currentDateTime();
    if (choices_.printer) {
        setup.printerName = PrinterNameText(*choices_.printer);
        setup.printerPort = PrinterPortText(*choices_.printer, choices_.queueLocations);
    }
    auto cannotWrite = [](const QString& path, const QString& why) {
        return QStringLiteral("The report cannot be written to ") + path + QStringLiteral(": ") + why;
    };
    if (setup.toFile) {
        auto file = std::make_unique<TextFileSink>(setup.filePath);
        if (!file->open()) {
            post(cannotWrite(setup.filePath, file->error()));
            return false;
        }
        // sink_ owns the sink; file_ and printer_ are plain views of it, and at most one of them
        // is set.
        file_ = file.get();
        sink_ = std::move(file);
    } else {
        if (!choices_.printer) {
            post(QStringLiteral("The printer cannot be used."));
            return false;
        }
        // The system's paper as the print dialog's question read it: nothing
        // here waits on a file.
        const PrintPaper paper =
            PaperFor(choices_.printer->toPdf() ? QString() : choices_.printer->paper, choices_.systemPaper);
        device_ = PrinterFor(*choices_.printer, PrintedReportTitle(setup.reportType), paper.page);
        auto printer = std::make_unique<PrinterSink>(*device_);
        // Two-sided output is never asked of the PDF printer, whatever the choice holds.
        printer->twoSided = !choices_.printer->toPdf() && choices_.printer->twoSided;
        printer->queueSides = choices_.printer->sides.toUtf8();
        printer->media = paper.media;
        if (!printer->open()) {
            post(printer->toFile() ? cannotWrite(printer->target(), printer->error()) : printer->error());
            return false;
        }
        printer->progress = [this](int drawn, int sheets) {
            // drawn counts sheets already finished, so the sheet being worked on is drawn + 1:
            // after 0 of 3, it shows sheet 1 of 3.
            if (job_)
                job_->showSheets(drawn + 1, sheets);
        };
        printer_ = printer.get();
        sink_ = std::move(printer);
    }
    sink_->ended = [this] { onOutputEnded(); };
    job_ = std::make_unique<PrintJob>(engine_, *sink_, setup);
    job_->eventsView = events_;
    job_->buildReadList = buildReadList;
    // The target line length is taken once, when the job is set up, and every status text is cut
    // in the middle to fit it.
    job_->statusChanged = [this, target = job_->targetLine()](const QString& text) {
        setTextCutInMiddle(lblStatus, text, target);
    };
    job_->message = [this](const QString& text) { post(text); };
    job_->ended = [this] {
        // A job that ends while its sheets are still being handed over leaves the window open; the
        // sink's ended callback closes it later.
        if (over())
            done(0);
    };
    job_->start();
    // If start() already finished the job with nothing left for the sink, load returns false and
    // the window is not shown.
    return !over();
}

bool PrintAbt::over() const { return job_->done() && !sink_->busy(); }

QString PrintAbt::outputFile() const
{
    // Without a printer sink, the output is the text file chosen in the print dialog.
    if (!printer_)
        return choices_.PrintFilePath;
    return printer_->toFile() ? printer_->target() : QString();
}

QString PrintAbt::writtenFile() const
{
    // A cancelled, failed or not-kept report gives an empty path, so unload then remembers no
    // folder.
    if (!job_ || !job_->completed() || !sink_->kept())
        return QString();
    return outputFile();
}

void PrintAbt::onOutputEnded()
{
    // The reason is posted only when the sink did not keep its output; a kept output closes
    // silently.
    if (!sink_->kept())
        post(ReportNotKeptText(outputFile(), sink_->error()));
    done(0);
}

void PrintAbt::unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    ProgramState& state = engine_.state();
    CancelCommandList(state, Self);
    // Closed (its close box, Escape) while the job still runs: the job ends
    // as on Cancel, the unit's output stopped at once.
    const bool running = job_ && !job_->done();
    if (job_)
        job_->abandon();
    if (sink_)
        sink_->abort(); // sheets not yet handed over, a file not yet in place, are dropped
    // Clearing this flag on every close marks that no print job window is open any more.
    state.commands.print.PrintJobOpen = false;
    // The next file dialog starts where a report was written, never where
    // writing one failed.
    RememberFileDialogFolder(state.shell.general, FileDialogKind::PrintToFile, writtenFile());
    if (running && stopFetch)
        stopFetch();
}

void PrintAbt::onMailbox(const QString& code)
{
    // Once the report is whole nothing that comes can change it.
    if (!job_ || unloaded_ || job_->done())
        return;
    job_->mailbox(code);
    // A mailbox code that finishes the job with nothing left to hand over closes the window at
    // once.
    if (over())
        done(0);
}

void PrintAbt::done(int result)
{
    // The job and sink are stopped before the dialog's own done() ends its modal show.
    unload();
    QDialog::done(result);
}

} // namespace kv
