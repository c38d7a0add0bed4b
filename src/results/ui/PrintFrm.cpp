/*
 * Holds the Print dialog and the helpers that describe and build a printer. As soon as it is
 * built, the dialog asks the print system for its queues; the answer fills in the printer, its
 * paper and sides, and the system paper. OK accepts only once a report is offered, no answer or
 * printer dialog is pending, and either a file name was chosen or a usable printer and an answer
 * are in hand. Otherwise it waits for the answer or opens the printer dialog and then carries on.
 * The outcome is left in PrintChoices, and PrintDialogResult is true only on acceptance.
 */
#include "results/ui/PrintFrm.h"
#include "core/MailboxCodes.h"
#include "core/WindowNames.h"

#include "state/ProgramState.h"
#include "core/UnitText.h"
#include "core/ui/CutText.h"
#include "core/ui/DialogSupport.h"
#include "core/ui/FileDialogs.h"
#include "results/ReportPages.h"
#include "results/ui/SelectPrinter.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPageSize>
#include <QPrintEngine>
#include <QPrinter>
#include <QPushButton>

namespace kv {

namespace {
const QString Self = WindowName::PrintFrm;
}

PrintChoosers DefaultPrintChoosers(ModalWindows* modal)
{
    PrintChoosers c;
    // saveFile returns an empty string when the dialog is cancelled. Only on a choice does it
    // write the file type that was picked back into selected.
    c.saveFile = [modal](QWidget* parent, const QString& title, const QString& name, const QString& filters,
                         QString* selected) {
        FileDialogRequest request;
        request.objectName = WindowName::FileIO;
        request.title = title;
        request.filter = filters;
        request.startPath = name;
        request.save = true;
        if (selected)
            request.selectedType = *selected;
        // A name typed without a suffix under the text or PDF type gets its
        // suffix before the dialog asks about replacing a file.
        request.defaultSuffix = [](const QString& type) {
            // For example, a type starting "Text" gives "txt", one starting "PDF" gives "pdf", and
            // any other type adds no suffix.
            return type.startsWith(QStringLiteral("Text"))  ? QStringLiteral("txt")
                   : type.startsWith(QStringLiteral("PDF")) ? QStringLiteral("pdf")
                                                            : QString();
        };
        const QStringList chosen = RunFileDialog(parent, modal, request);
        if (chosen.isEmpty())
            return QString();
        if (selected)
            *selected = request.selectedType;
        return chosen.first();
    };
    c.askQueues = [](AnswerPoint& at, std::function<void(const PrintQueueList&)> answer) {
        // The question is limited by PrintQueueAskMs, and the answer comes back through the given
        // answer point.
        AskPrintQueues(at, PrintQueueAskMs, std::move(answer));
    };
    return c;
}

QString PrinterNameText(const PrinterChoice& printer)
{
    return printer.toPdf() ? QStringLiteral("PDF") : printer.queue;
}

QString PrinterPortText(const PrinterChoice& printer, const QHash<QString, QString>& locations)
{
    // A queue missing from locations gives an empty port, so the label then shows the name alone.
    return printer.toPdf() ? printer.pdfFile : locations.value(printer.queue);
}

QString PrinterLabelText(const QString& name, const QString& port)
{
    // For example, name "Office" with port "Floor 2" gives "Office    Floor 2", while a blank port
    // gives just "Office".
    return ShownOneLine(port.trimmed().isEmpty() ? name : name + QStringLiteral("    ") + port);
}

QString PrintedReportTitle(int reportType) { return QStringLiteral("Kelvara II - ") + ReportListText(reportType); }

std::unique_ptr<QPrinter> PrinterFor(const PrinterChoice& choice, const QString& title, const QPageSize& paper)
{
    // Every printer starts as a PDF printer. For a queue, only its name and copy count are added;
    // for the PDF choice, only its file, when one was chosen.
    std::unique_ptr<QPrinter> printer = NewPdfPrinter();
    printer->setDocName(title);
    printer->setPageSize(paper);
    if (choice.toPdf()) {
        if (!choice.pdfFile.isEmpty())
            printer->setOutputFileName(choice.pdfFile);
        return printer;
    }
    // Kept by the PDF printer as a value only (what the hand-over reads).
    printer->printEngine()->setProperty(QPrintEngine::PPK_PrinterName, choice.queue);
    // A copy count of 0 or less becomes 1.
    printer->setCopyCount(std::max(1, choice.copies));
    return printer;
}

PrintFrm::PrintFrm(ProgramState& state, PrintChoices& choices, const PrintChoosers& choosers,
                   const QString& mainCaption, QWidget* owner)
    : QDialog(owner, fixedDialogFlags(true)), state_(state), choices_(choices), choosers_(choosers),
      mainCaption_(mainCaption)
{
    setObjectName(Self);
    setWindowTitle("Print");
    setModal(true);
    setFixedSizeTwips(this, 5280, 3120);
    const QFont font = dialogFont(8.25, false);
    setFont(font);

    frmPrinter = makeControl<QGroupBox>(this, "frmPrinter", {120, 60, 5040, 1020}, "Printer");
    lblPrinter = makeLabel(frmPrinter, "lblPrinter", QString(), font, Colours::Black, false);
    lblPrinter->setAlignment(Qt::AlignCenter);
    setGeometryTwips(lblPrinter, 60, 240, 4920, 285);
    butSelect = makeButton(frmPrinter, "butSelect", "Select...");
    setGeometryTwips(butSelect, 1920, 570, 1200, 345);
    connect(butSelect, &QPushButton::clicked, this, [this] { onSelect(); });

    lblPrnType = makeLabel(this, "lblPrnType", "Print:", font, Colours::Black, false);
    setGeometryTwips(lblPrnType, 240, 1290, 600, 285);
    cbxPrnType = makeControl<QComboBox>(this, "cbxPrnType", {900, 1230, 3600, 315});
    connect(cbxPrnType, &QComboBox::currentIndexChanged, this, [this](int i) { onReportChosen(i); });

    chkFile = makeControl<QCheckBox>(this, "chkFile", {900, 1740, 2400, 285}, "Print To File");
    connect(chkFile, &QCheckBox::clicked, this, [this](bool on) { onFileToggled(on); });

    butOK = makeButton(this, "butOK", "OK");
    setGeometryTwips(butOK, 1080, 2400, 1200, 390);
    butOK->setEnabled(false);
    connect(butOK, &QPushButton::clicked, this, [this] { onOk(); });
    butCancel = makeButton(this, "butCancel", "Cancel");
    setGeometryTwips(butCancel, 3000, 2400, 1200, 390);
    connect(butCancel, &QPushButton::clicked, this, [this] { reject(); });

    lblMailbox = new QLabel(this);
    lblMailbox->setObjectName("lblMailbox");
    lblMailbox->hide();

    if (owner)
        PlaceDialog(this, owner);

    // This stays false unless onOk accepts, so Cancel or closing the window leaves it false.
    choices_.PrintDialogResult = false;
    chkFile->setChecked(choices_.PrintToFile);
    butSelect->setEnabled(!choices_.PrintToFile);
    showPrinter();
    BuildReportList();
    // The printer's location (or, the first time, the printer itself) is
    // filled in when the print system answers.
    ask();
}

PrintFrm::~PrintFrm() = default;

void PrintFrm::BuildReportList()
{
    // building_ stops the combo's index changes during clear and refill from overwriting
    // CurrentReportType.
    building_ = true;
    cbxPrnType->clear();
    // Unused slots hold -1; onReportChosen and enableButtons rely on real codes being above 0.
    choices_.ReportListCodes.fill(-1);
    // Reports are offered only while CurrentLinkState is 10. Codes 8 and 9 also need
    // PriMonitorOpen, and code 10 also needs SingleChannelCaptureOpen.
    const bool up = state_.unit.CurrentLinkState == 10;
    int n = 0;
    for (int code = 1; code <= ReportTypeCount; ++code) {
        bool offered = up;
        if (code == 8 || code == 9)
            offered = up && state_.poll.PriMonitorOpen;
        else if (code == 10)
            offered = up && state_.poll.SingleChannelCaptureOpen;
        if (!offered)
            continue;
        cbxPrnType->addItem(ReportListText(code));
        choices_.ReportListCodes[n++] = code;
    }
    int& current = state_.commands.print.CurrentReportType;
    // With nothing offered, a placeholder item is shown, OK stays disabled and the current report
    // type becomes 0.
    if (n == 0) {
        butOK->setEnabled(false);
        cbxPrnType->addItem(PrintText::NotAvailable);
        cbxPrnType->setCurrentIndex(0);
        current = 0;
    } else {
        // OK is not enabled here while OK is waiting on the print system or the printer dialog is
        // open.
        butOK->setEnabled(waiting_ == Waiting::Nothing && !selecting_);
        // The current report is kept if it is still offered; otherwise the first one is used. For
        // example, if current is 9 and the monitor has closed, 9 is missing, at stays 0, and
        // current becomes the first offered code.
        int at = 0;
        for (int i = 0; i < n; ++i)
            if (choices_.ReportListCodes[i] == current) {
                at = i;
                break;
            }
        current = choices_.ReportListCodes[at];
        cbxPrnType->setCurrentIndex(at);
    }
    // A single item, real or placeholder, leaves nothing to choose, so the combo is disabled.
    cbxPrnType->setEnabled(cbxPrnType->count() >= 2);
    building_ = false;
}

void PrintFrm::onReportChosen(int index)
{
    // The -1 index sent while the combo is emptied is ignored here.
    if (building_ || index < 0 || index >= int(choices_.ReportListCodes.size()))
        return;
    if (choices_.ReportListCodes[index] > 0)
        state_.commands.print.CurrentReportType = choices_.ReportListCodes[index];
}

void PrintFrm::onFileToggled(bool on)
{
    choices_.PrintToFile = on;
    // OK waited for a printer: a file needs none, and asks OK again.
    stopWaiting();
    butSelect->setEnabled(!on && !selecting_);
}

void PrintFrm::showPrinter()
{
    const std::optional<PrinterChoice>& p = choices_.printer;
    setTextCutInMiddle(lblPrinter, p ? PrinterLabelText(PrinterNameText(*p), PrinterPortText(*p, choices_.queueLocations))
                                     : PrintText::Unknown);
}

void PrintFrm::ask()
{
    // Only one question is out at a time; a second ask before the answer reuses the first.
    if (asking_)
        return;
    asking_ = true;
    // The old answer is dropped and the next printer dialog may share the coming one.
    answer_.reset();
    answerShared_ = false;
    auto answer = [this](const PrintQueueList& list) { onQueues(list); };
    if (choosers_.askQueues) {
        choosers_.askQueues(answers_, answer);
        return;
    }
    PrintQueueList none;
    none.outcome = PrintQueueList::Outcome::Unreachable;
    // Without an asker, the answer "unreachable" still arrives through the answer point, just as a
    // real answer would.
    answers_.deliverer()([answer, none] { answer(none); });
}

void PrintFrm::onQueues(const PrintQueueList& list)
{
    asking_ = false;
    answer_ = list;
    // A printer dialog that asked before the answer came gets it passed on here, once.
    if (forward_) {
        auto forward = std::move(forward_);
        forward_ = nullptr;
        forward(list);
    }
    // Queue locations change only on a real answer, while the system paper is taken from any
    // answer.
    if (list.answered())
        choices_.queueLocations = list.locations;
    choices_.systemPaper = list.systemPaper;
    if (!choices_.printer) {
        // The default queue, else the first; without one, or without an
        // answer, the PDF printer.
        PrinterChoice printer;
        if (list.answered()) {
            // With no default queue, names.value(0) gives the first name, or an empty one if there
            // are no names.
            printer.queue = list.defaultName.isEmpty() ? list.names.value(0) : list.defaultName;
            printer.twoSided = list.twoSidedByDefault(printer.queue);
        }
        choices_.printer = printer;
    }
    // A queue's paper and sides are the ones it has now.
    if (list.answered() && !choices_.printer->toPdf() && list.names.contains(choices_.printer->queue)) {
        choices_.printer->paper = list.papers.value(choices_.printer->queue);
        choices_.printer->sides = list.sides.value(choices_.printer->queue);
    }
    // An OK that was waiting for this answer is carried out now, and it checks everything again.
    if (waiting_ == Waiting::Ok) {
        stopWaiting();
        onOk();
    } else if (!selecting_) {
        showPrinter();
    }
}

void PrintFrm::wait(Waiting what)
{
    // The window stays live meanwhile: Cancel, Select..., the report and
    // Print To File work at once; only OK waits.
    waiting_ = what;
    showPrinter();
    butOK->setEnabled(false);
    setCursor(Qt::BusyCursor);
    ask();
}

void PrintFrm::stopWaiting()
{
    // Calling this while nothing is waited for leaves the cursor and buttons as they are.
    if (waiting_ == Waiting::Nothing)
        return;
    waiting_ = Waiting::Nothing;
    unsetCursor();
    showPrinter();
    enableButtons();
}

void PrintFrm::enableButtons()
{
    butCancel->setEnabled(true);
    butSelect->setEnabled(!choices_.PrintToFile);
    // OK is enabled only when the first slot holds a real report code, meaning at least one report
    // is offered.
    butOK->setEnabled(choices_.ReportListCodes[0] > 0);
}

void PrintFrm::onSelect()
{
    // Guards against re-entry while a printer dialog is already open.
    if (selecting_)
        return;
    // The printer is chosen here now; OK is pressed again after.
    stopWaiting();
    runPrinterDialog(false);
}

PrintChoosers PrintFrm::choosersForPrinterDialog()
{
    PrintChoosers choosers = choosers_;
    if (answerShared_)
        return choosers;
    // The first printer dialog shows this window's answer: the one in hand,
    // or the one on its way (no second question right after the first);
    // a later one asks again.
    answerShared_ = true;
    // An answer already in hand is passed on at once; otherwise pass is parked in forward_ for
    // onQueues. Both go through the printer dialog's own deliverer.
    choosers.askQueues = [this](AnswerPoint& at, std::function<void(const PrintQueueList&)> answer) {
        auto deliver = at.deliverer();
        auto pass = [deliver, answer](const PrintQueueList& list) { deliver([answer, list] { answer(list); }); };
        if (answer_)
            pass(*answer_);
        else
            forward_ = pass;
    };
    return choosers;
}

void PrintFrm::runPrinterDialog(bool thenOk)
{
    selecting_ = true;
    // The label shows "unknown" and is repainted at once, because the modal dialog starts before a
    // normal repaint.
    setTextCutInMiddle(lblPrinter, PrintText::Unknown);
    lblPrinter->repaint();
    butCancel->setEnabled(false);
    butOK->setEnabled(false);
    butSelect->setEnabled(false);
    bool accepted = false;
    {
        // The dialog edits a copy: the printer changes only when it is
        // accepted.
        SelectPrinter dialog(choices_.printer, choices_.queueLocations, choosersForPrinterDialog(),
                             state_.shell.general, this);
        // runModal, when set, runs the dialog; otherwise it runs through exec().
        accepted = (runModal ? runModal(WindowName::SelectPrinter, dialog) : dialog.exec()) == QDialog::Accepted;
        if (accepted) {
            choices_.printer = dialog.choice();
            choices_.queueLocations = dialog.locations();
        }
    }
    // A late answer is not passed to the printer dialog that has now been destroyed.
    forward_ = nullptr;
    selecting_ = false;
    showPrinter();
    enableButtons();
    // When OK opened this dialog to get a PDF file name, OK carries on only if the dialog was
    // accepted and a usable printer is now set.
    if (accepted && thenOk && !printerToChoose())
        onOk();
}

bool PrintFrm::printerToChoose() const
{
    // A printer is still to be chosen when there is none, or when it is the PDF printer with no
    // file name.
    return !choices_.printer || (choices_.printer->toPdf() && choices_.printer->pdfFile.isEmpty());
}

void PrintFrm::onOk()
{
    // Both the waiting state and an open printer dialog block OK, including the call from onQueues
    // before stopWaiting resets it.
    if (waiting_ != Waiting::Nothing || selecting_)
        return;
    QString path;
    if (choices_.PrintToFile) {
        QString filter = PrintText::TextFilesFilter;
        const QString filters = PrintText::AllFilesFilter + QStringLiteral("|*.*|") + PrintText::TextFilesFilter
                                + QStringLiteral("|*.txt|");
        // With no file chooser, OK does nothing.
        if (!choosers_.saveFile)
            return;
        path = choosers_.saveFile(this, mainCaption_ + QStringLiteral("      Print To File"),
                                  FileDialogStartPath(state_.shell.general, FileDialogKind::PrintToFile,
                                                      choices_.PrintFileTitle),
                                  filters, &filter);
        if (path.isEmpty())
            return;
        // For example, "report" saved under the text type becomes "report.txt"; a name with any
        // suffix, or under All Files, is kept as typed.
        if (filter == PrintText::TextFilesFilter && QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".txt");
    }
    // OK must still be enabled once the file dialog returns; otherwise nothing is accepted.
    if (!butOK->isEnabled())
        return;
    // For the printer, both a usable printer and a print-system answer are needed before
    // accepting.
    if (!choices_.PrintToFile && (printerToChoose() || !answer_)) {
        // The PDF printer without a file: the printer dialog asks for one.
        // No printer known yet, or not the system's paper: the answer is
        // waited for.
        if (choices_.printer && printerToChoose())
            runPrinterDialog(true);
        else
            wait(Waiting::Ok);
        return;
    }
    if (choices_.PrintToFile) {
        // Its folder is remembered once the report was written there.
        choices_.PrintFileTitle = QFileInfo(path).fileName();
        choices_.PrintFilePath = QFileInfo(path).absoluteFilePath();
    }
    choices_.PrintDialogResult = true;
    done(QDialog::Accepted);
}

void PrintFrm::onMailbox(const QString& code)
{
    const std::optional<PrintFrmCode> c = mailboxCode<PrintFrmCode>(code);
    // Any other code, or a text that is not a PrintFrmCode, is ignored. A lost link empties the
    // report list, which disables OK.
    if (c == PrintFrmCode::LinkLost)
        BuildReportList();
}

} // namespace kv
