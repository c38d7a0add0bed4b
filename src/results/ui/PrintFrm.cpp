#include "results/ui/PrintFrm.h"
#include "core/MailboxCodes.h"
#include "core/WindowNames.h"

#include "state/ProgramState.h"
#include "core/UnitText.h"
#include "core/ui/CutText.h"
#include "core/ui/DialogSupport.h"
#include "core/ui/FileDialogs.h"
#include "results/ReportPages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QPushButton>

namespace kv {

namespace {
const QString Self = WindowName::PrintFrm;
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
    c.installedPrinters = [] { return QPrinterInfo::availablePrinterNames(); };
    return c;
}

QString PrinterNameText(const QPrinter& printer)
{
    if (!printer.outputFileName().isEmpty())
        return QStringLiteral("PDF");
    return printer.printerName();
}

QString PrinterPortText(const QPrinter& printer)
{
    if (!printer.outputFileName().isEmpty())
        return printer.outputFileName();
    const QPrinterInfo info = QPrinterInfo::printerInfo(printer.printerName());
    return info.location();
}

QString PrinterLabelText(const QPrinter& printer)
{
    return ShownOneLine(PrinterNameText(printer) + QStringLiteral("    ") + PrinterPortText(printer));
}

bool PrinterUsable(const QPrinter& printer, const QStringList& installed)
{
    // Without a print system Qt's printer writes PDF; it is usable only once
    // it was given a file.
    return !installed.isEmpty() || !printer.outputFileName().isEmpty();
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
    if (!choices_.printer)
        choices_.printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    const QStringList installed = choosers_.installedPrinters ? choosers_.installedPrinters() : QStringList();
    if (!PrinterUsable(*choices_.printer, installed)) {
        setTextCutInMiddle(lblPrinter, PrintText::NoPrinters);
        chkFile->setChecked(true);
        chkFile->setEnabled(false);
        butSelect->setEnabled(false);
        choices_.PrintToFile = true;
    } else {
        setTextCutInMiddle(lblPrinter, PrinterLabelText(*choices_.printer));
        chkFile->setChecked(choices_.PrintToFile);
        butSelect->setEnabled(!choices_.PrintToFile);
    }
    BuildReportList();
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
        butOK->setEnabled(true);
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
    butSelect->setEnabled(!on);
}

void PrintFrm::onSelect()
{
    setTextCutInMiddle(lblPrinter, QStringLiteral("--"));
    lblPrinter->repaint();
    butCancel->setEnabled(false);
    butOK->setEnabled(false);
    butSelect->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (choosers_.selectPrinter)
        choosers_.selectPrinter(this, *choices_.printer);
    QApplication::restoreOverrideCursor();
    setTextCutInMiddle(lblPrinter, PrinterLabelText(*choices_.printer));
    butCancel->setEnabled(true);
    butSelect->setEnabled(true);
    butOK->setEnabled(cbxPrnType->currentText() != PrintText::NotAvailable || choices_.ReportListCodes[0] > 0);
}

void PrintFrm::onOk()
{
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
