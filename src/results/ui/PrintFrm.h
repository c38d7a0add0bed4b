#pragma once
// The print dialog ("Print"): which report to print, the printer, or a text
// file instead. It offers only the reports whose data can be had now: the unit
// reports while the link is up, the PRI reports while the PRI capture window is
// open, the captured signaling while the single-channel capture window is
// active. A link loss ("D") builds the list again.
//
// The printers are the print system's queues and the PDF printer, which is
// always there. The dialog opens at once and shows what it knows of the
// printer ("--" before the first answer, a queue's name alone before its
// location is known); the print system is asked from a thread of its own and
// the rest is filled in when it answers. Select... and OK with no printer
// known yet wait for that answer (a few seconds at most); the printer dialog
// then offers the queues only when the print system answered, else the PDF
// printer alone.

#include "core/Mailbox.h"
#include "results/ui/PrintSystem.h"

#include <QDialog>
#include <QHash>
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
    // The printer reports go to: none until the print system told its
    // default queue (without a queue, or an answer, the PDF printer), then
    // the one chosen in the printer dialog.
    std::unique_ptr<QPrinter> printer;
    // The queues' locations as the print system last told them.
    QHash<QString, QString> queueLocations;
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
    // The printer dialog on a copy of the printer; false when cancelled.
    std::function<bool(QWidget* parent, QPrinter& printer)> selectPrinter;
    // Asks the print system for its queues; the answer comes at the point.
    std::function<void(AnswerPoint& at, std::function<void(const PrintQueueList&)> answer)> askQueues;
};
PrintChoosers DefaultPrintChoosers();

namespace PrintText {
inline const QString NotAvailable = "Not Available";
inline const QString AllFilesFilter = "All Files (*.*)";
inline const QString TextFilesFilter = "Text Files(*.txt)";
inline const QString Unknown = "--";
}

// The PDF printer (a file, or none chosen yet) rather than a queue.
bool PrintsToPdf(const QPrinter& printer);
// "PDF" or the queue's name.
QString PrinterNameText(const QPrinter& printer);
// The PDF file, or the queue's location as last told.
QString PrinterPortText(const QPrinter& printer, const QHash<QString, QString>& locations);
// "name    port", or the name alone without a port; control characters read "?".
QString PrinterLabelText(const QString& name, const QString& port);
// Qt asks the print system while it makes a printer: these two run inside a
// SchedulerReach.
// A new printer for the queue, or the PDF printer when the queue is empty or
// one Qt does not find.
std::unique_ptr<QPrinter> MakePrinter(const QString& queue);
// A new printer with the same target and settings (a queue Qt does not find
// gives the PDF printer).
std::unique_ptr<QPrinter> CopyPrinter(const QPrinter& printer);

class PrintFrm : public QDialog, public MailboxWindow {
    Q_OBJECT
public:
    PrintFrm(ProgramState& state, PrintChoices& choices, const PrintChoosers& choosers, const QString& mainCaption,
             QWidget* owner);
    ~PrintFrm() override;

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
    // What waits for the print system's answer.
    enum class Waiting { Nothing, Select, Ok, SelectThenOk };

    void onSelect();
    void onOk();
    void onFileToggled(bool on);
    void onReportChosen(int index);
    void ask();
    void onQueues(const PrintQueueList& list);
    void showPrinter();
    void wait(Waiting what);
    void stopWaiting();
    void runPrinterDialog(bool answered);
    // Printing on paper needs a printer chosen first: none is known yet, or
    // the PDF printer has no file.
    bool printerToChoose() const;

    ProgramState& state_;
    PrintChoices& choices_;
    PrintChoosers choosers_;
    QString mainCaption_;
    bool building_ = false;
    bool asking_ = false;
    Waiting waiting_ = Waiting::Nothing;
    AnswerPoint answers_;
};

} // namespace kv
