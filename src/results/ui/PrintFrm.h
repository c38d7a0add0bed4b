#pragma once
// The print dialog ("Print"): which report to print, the printer, or a text
// file instead. It offers only the reports whose data can be had now: the unit
// reports while the link is up, the PRI reports while the PRI capture window is
// open, the captured signaling while the single-channel capture window is
// active. A link loss ("D") builds the list again.

#include "core/Mailbox.h"

#include <QDialog>
#include <QPrinter>
#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace kv {

struct ProgramState;

// What the print dialog decides, kept for the whole run.
struct PrintChoices {
    bool PrintToFile = false;
    QString PrintFileTitle;
    QString PrintFilePath;
    bool PrintDialogResult = false;
    std::array<int, 11> ReportListCodes{};
    // The printer reports go to: the system's default until another is chosen.
    std::unique_ptr<QPrinter> printer;
};

// The platform's choosers, replaceable in tests.
struct PrintChoosers {
    // The save dialog: the chosen path, empty when cancelled. name is the
    // start folder with the name proposed in it; filters are captions and
    // patterns in turn ("caption|patterns|..."); selectedFilter comes in as
    // the caption preselected and goes out as the one chosen.
    std::function<QString(QWidget* parent, const QString& title, const QString& name, const QString& filters,
                          QString* selectedFilter)>
        saveFile;
    // The printer dialog; false when cancelled.
    std::function<bool(QWidget* parent, QPrinter& printer)> selectPrinter;
    // Names of the installed printers.
    std::function<QStringList()> installedPrinters;
};
PrintChoosers DefaultPrintChoosers();

namespace PrintText {
inline const QString NoPrinters = "No installed printers.";
inline const QString NotAvailable = "Not Available";
inline const QString AllFilesFilter = "All Files (*.*)";
inline const QString TextFilesFilter = "Text Files(*.txt)";
}

// "name    port" of the printer (for a PDF printer, "PDF" and its file),
// control characters read "?".
QString PrinterLabelText(const QPrinter& printer);
QString PrinterPortText(const QPrinter& printer);
QString PrinterNameText(const QPrinter& printer);
// A printer can be used: the system has printers, or it writes a PDF file.
bool PrinterUsable(const QPrinter& printer, const QStringList& installed);

class PrintFrm : public QDialog, public MailboxWindow {
    Q_OBJECT
public:
    PrintFrm(ProgramState& state, PrintChoices& choices, const PrintChoosers& choosers, const QString& mainCaption,
             QWidget* owner);

    void onMailbox(const QString& code) override;
    void BuildReportList();

    QGroupBox* frmPrinter = nullptr;
    QLabel* lblPrinter = nullptr;
    QPushButton* butSelect = nullptr;
    QLabel* lblPrnType = nullptr;
    QComboBox* cbxPrnType = nullptr;
    QCheckBox* chkFile = nullptr;
    QPushButton* butOK = nullptr;
    QPushButton* butCancel = nullptr;
    QLabel* lblMailbox = nullptr;

private:
    void onSelect();
    void onOk();
    void onFileToggled(bool on);
    void onReportChosen(int index);

    ProgramState& state_;
    PrintChoices& choices_;
    PrintChoosers choosers_;
    QString mainCaption_;
    bool building_ = false;
};

} // namespace kv
