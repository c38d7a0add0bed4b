#include "results/ui/PrintFrm.h"
#include "core/MailboxCodes.h"
#include "core/WindowNames.h"

#include "state/ProgramState.h"
#include "core/UnitText.h"
#include "core/ui/CutText.h"
#include "core/ui/DialogSupport.h"
#include "core/ui/FileDialogs.h"
#include "results/ReportPages.h"
#include "results/ui/PrintQueue.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPushButton>

namespace kv {

namespace {
const QString Self = WindowName::PrintFrm;
constexpr auto CupsOptionsKey = QPrintEngine::PrintEnginePropertyKey(CupsOptionsProperty);
}

PrintChoosers DefaultPrintChoosers()
{
    PrintChoosers c;
    c.saveFile = [](QWidget* parent, const QString& title, const QString& name, const QString& filters,
                    QString* selected) {
        FileDialogRequest request;
        request.objectName = QStringLiteral("FileIO");
        request.title = title;
        request.filter = filters;
        request.startPath = name;
        request.save = true;
        if (selected)
            request.selectedType = *selected;
        // A name typed without a suffix under the text type gets ".txt"
        // before the dialog asks about replacing a file.
        request.defaultSuffix = [](const QString& type) {
            return type.startsWith(QStringLiteral("Text")) ? QStringLiteral("txt") : QString();
        };
        const QStringList chosen = RunFileDialog(parent, request);
        if (chosen.isEmpty())
            return QString();
        if (selected)
            *selected = request.selectedType;
        return chosen.first();
    };
    c.selectPrinter = [](QWidget* parent, QPrinter& printer) {
        QPrintDialog dialog(&printer, parent);
        return dialog.exec() == QDialog::Accepted;
    };
    c.askQueues = [](AnswerPoint& at, std::function<void(const PrintQueueList&)> answer) {
        AskPrintQueues(at, PrintQueueAskMs, std::move(answer));
    };
    return c;
}

bool PrintsToPdf(const QPrinter& printer)
{
    return !printer.outputFileName().isEmpty() || printer.printerName().isEmpty();
}

QString PrinterNameText(const QPrinter& printer)
{
    return PrintsToPdf(printer) ? QStringLiteral("PDF") : printer.printerName();
}

QString PrinterPortText(const QPrinter& printer, const QHash<QString, QString>& locations)
{
    if (PrintsToPdf(printer))
        return printer.outputFileName();
    // An instance ("queue/instance") stands where its queue stands.
    return locations.value(printer.printerName().section(QLatin1Char('/'), 0, 0));
}

QString PrinterLabelText(const QString& name, const QString& port)
{
    return ShownOneLine(port.trimmed().isEmpty() ? name : name + QStringLiteral("    ") + port);
}

std::unique_ptr<QPrinter> MakePrinter(const QString& queue)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!queue.isEmpty())
        printer->setPrinterName(queue);
    if (queue.isEmpty() || printer->printerName() != queue)
        printer->setOutputFormat(QPrinter::PdfFormat);
    return printer;
}

std::unique_ptr<QPrinter> CopyPrinter(const QPrinter& from)
{
    const bool pdf = PrintsToPdf(from);
    std::unique_ptr<QPrinter> to = MakePrinter(pdf ? QString() : from.printerName());
    if (pdf && !from.outputFileName().isEmpty())
        to->setOutputFileName(from.outputFileName());
    to->setPageLayout(from.pageLayout());
    to->setCopyCount(from.copyCount());
    to->setCollateCopies(from.collateCopies());
    to->setDuplex(from.duplex());
    to->setColorMode(from.colorMode());
    to->setPageOrder(from.pageOrder());
    to->setDocName(from.docName());
    to->setCreator(from.creator());
    to->printEngine()->setProperty(CupsOptionsKey, from.printEngine()->property(CupsOptionsKey));
    return to;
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

    choices_.PrintDialogResult = false;
    chkFile->setChecked(choices_.PrintToFile);
    butSelect->setEnabled(!choices_.PrintToFile);
    showPrinter();
    BuildReportList();
    // The printer's location (or, the first time, the printer itself) is
    // filled in when the print system answers.
    ask();
}

PrintFrm::~PrintFrm()
{
    if (waiting_ != Waiting::Nothing)
        QApplication::restoreOverrideCursor();
}

void PrintFrm::BuildReportList()
{
    building_ = true;
    cbxPrnType->clear();
    choices_.ReportListCodes.fill(-1);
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
    if (n == 0) {
        butOK->setEnabled(false);
        cbxPrnType->addItem(PrintText::NotAvailable);
        cbxPrnType->setCurrentIndex(0);
        current = 0;
    } else {
        butOK->setEnabled(waiting_ == Waiting::Nothing);
        int at = 0;
        for (int i = 0; i < n; ++i)
            if (choices_.ReportListCodes[i] == current) {
                at = i;
                break;
            }
        current = choices_.ReportListCodes[at];
        cbxPrnType->setCurrentIndex(at);
    }
    cbxPrnType->setEnabled(cbxPrnType->count() >= 2);
    building_ = false;
}

void PrintFrm::onReportChosen(int index)
{
    if (building_ || index < 0 || index >= int(choices_.ReportListCodes.size()))
        return;
    if (choices_.ReportListCodes[index] > 0)
        state_.commands.print.CurrentReportType = choices_.ReportListCodes[index];
}

void PrintFrm::onFileToggled(bool on)
{
    choices_.PrintToFile = on;
    butSelect->setEnabled(!on && waiting_ == Waiting::Nothing);
}

void PrintFrm::showPrinter()
{
    const QPrinter* p = choices_.printer.get();
    setTextCutInMiddle(lblPrinter, p ? PrinterLabelText(PrinterNameText(*p), PrinterPortText(*p, choices_.queueLocations))
                                     : PrintText::Unknown);
}

void PrintFrm::ask()
{
    if (asking_)
        return;
    asking_ = true;
    auto answer = [this](const PrintQueueList& list) { onQueues(list); };
    if (choosers_.askQueues) {
        choosers_.askQueues(answers_, answer);
        return;
    }
    PrintQueueList none;
    none.outcome = PrintQueueList::Outcome::Unreachable;
    answers_.deliverer()([answer, none] { answer(none); });
}

void PrintFrm::onQueues(const PrintQueueList& list)
{
    asking_ = false;
    if (list.answered())
        choices_.queueLocations = list.locations;
    if (!choices_.printer) {
        // The default queue, else the first; without one, or without an
        // answer, the PDF printer.
        const QString queue = list.defaultName.isEmpty() ? list.names.value(0) : list.defaultName;
        SchedulerReach reach(list.answered());
        choices_.printer = MakePrinter(list.answered() ? queue : QString());
    }
    switch (waiting_) {
    case Waiting::Nothing:
        showPrinter();
        break;
    case Waiting::Ok:
        if (printerToChoose()) {
            waiting_ = Waiting::SelectThenOk;
            runPrinterDialog(list.answered());
        } else {
            stopWaiting();
            onOk();
        }
        break;
    case Waiting::Select:
    case Waiting::SelectThenOk:
        runPrinterDialog(list.answered());
        break;
    }
}

void PrintFrm::wait(Waiting what)
{
    waiting_ = what;
    setTextCutInMiddle(lblPrinter, PrintText::Unknown);
    lblPrinter->repaint();
    butCancel->setEnabled(false);
    butOK->setEnabled(false);
    butSelect->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ask();
}

void PrintFrm::stopWaiting()
{
    if (waiting_ == Waiting::Nothing)
        return;
    waiting_ = Waiting::Nothing;
    QApplication::restoreOverrideCursor();
    showPrinter();
    butCancel->setEnabled(true);
    butSelect->setEnabled(!choices_.PrintToFile);
    butOK->setEnabled(choices_.ReportListCodes[0] > 0);
}

void PrintFrm::onSelect()
{
    if (waiting_ == Waiting::Nothing)
        wait(Waiting::Select);
}

void PrintFrm::runPrinterDialog(bool answered)
{
    const bool thenOk = waiting_ == Waiting::SelectThenOk;
    bool accepted = false;
    {
        // The dialog edits a copy: the printer changes only when it is
        // accepted. Qt reaches the scheduler only when it just answered;
        // otherwise the dialog offers the PDF printer alone.
        SchedulerReach reach(answered);
        std::unique_ptr<QPrinter> copy = CopyPrinter(*choices_.printer);
        accepted = choosers_.selectPrinter && choosers_.selectPrinter(this, *copy);
        if (accepted)
            choices_.printer = std::move(copy);
    }
    stopWaiting();
    if (accepted && thenOk && !printerToChoose())
        onOk();
}

bool PrintFrm::printerToChoose() const
{
    return !choices_.printer || (PrintsToPdf(*choices_.printer) && choices_.printer->outputFileName().isEmpty());
}

void PrintFrm::onOk()
{
    if (waiting_ != Waiting::Nothing)
        return;
    QString path;
    if (choices_.PrintToFile) {
        QString filter = PrintText::TextFilesFilter;
        const QString filters = PrintText::AllFilesFilter + QStringLiteral("|*.*|") + PrintText::TextFilesFilter
                                + QStringLiteral("|*.txt|");
        if (!choosers_.saveFile)
            return;
        path = choosers_.saveFile(this, mainCaption_ + QStringLiteral("      Print To File"),
                                  FileDialogStartPath(state_.shell.general, FileDialogKind::PrintToFile,
                                                      choices_.PrintFileTitle),
                                  filters, &filter);
        if (path.isEmpty())
            return;
        if (filter == PrintText::TextFilesFilter && QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".txt");
    }
    if (!butOK->isEnabled())
        return;
    if (!choices_.PrintToFile && printerToChoose()) {
        // No printer known yet: its answer is waited for. The PDF printer
        // without a file: the printer dialog asks for one.
        wait(choices_.printer ? Waiting::SelectThenOk : Waiting::Ok);
        return;
    }
    if (choices_.PrintToFile) {
        choices_.PrintFileTitle = QFileInfo(path).fileName();
        choices_.PrintFilePath = QFileInfo(path).absoluteFilePath();
        RememberFileDialogFolder(state_.shell.general, FileDialogKind::PrintToFile, path);
    }
    choices_.PrintDialogResult = true;
    done(QDialog::Accepted);
}

void PrintFrm::onMailbox(const QString& code)
{
    const std::optional<PrintFrmCode> c = mailboxCode<PrintFrmCode>(code);
    if (c == PrintFrmCode::LinkLost)
        BuildReportList();
}

} // namespace kv
