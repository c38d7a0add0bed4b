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
// the rest is filled in when it answers, with the system's paper. OK to the
// printer before that answer waits for it (a few seconds at most) while the
// rest of the window stays live: Cancel ends it at once. Select... opens the printer dialog
// (SelectPrinter) at once; the first one shows this window's answer, in hand
// or still to come, rather than asking again. The printer
// chosen is a plain value: nothing of Qt's print system is used here, so
// nothing on this thread ever waits on the scheduler.

#include "core/Mailbox.h"
#include "results/ui/PrintSystem.h"

#include <QDialog>
#include <QHash>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPageSize;
class QPrinter;
class QPushButton;

namespace kv {

struct ProgramState;
class ModalWindows;

// A printer as chosen: a print system's queue, or the PDF printer with its
// file; how many copies, on one side of the sheet or both. A queue's paper
// and sides are its own defaults, as the print system told them.
struct PrinterChoice {
    QString queue;   // empty: the PDF printer
    QString pdfFile; // the PDF printer's file; empty until one is chosen
    int copies = 1;
    bool twoSided = false;
    QString paper; // the queue's default paper (an IPP media name); empty: not known
    QString sides; // the queue's default sides (as "two-sided-short-edge"); empty: not known
    bool toPdf() const { return queue.isEmpty(); }
    bool operator==(const PrinterChoice&) const = default;
};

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
    std::optional<PrinterChoice> printer;
    // The queues' locations as the print system last told them.
    QHash<QString, QString> queueLocations;
    // The system's paper, as read with the print dialog's question.
    SystemPaperSettings systemPaper;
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
    // Asks the print system for its queues; the answer comes at the point.
    std::function<void(AnswerPoint& at, std::function<void(const PrintQueueList&)> answer)> askQueues;
};
// The platform's: the save dialog registers in `modal` (the program's modal
// windows) while shown.
PrintChoosers DefaultPrintChoosers(ModalWindows* modal);

namespace PrintText {
inline const QString NotAvailable = "Not Available";
inline const QString AllFilesFilter = "All Files (*.*)";
inline const QString TextFilesFilter = "Text Files(*.txt)";
inline const QString Unknown = "--";
}

// "PDF" or the queue's name.
QString PrinterNameText(const PrinterChoice& printer);
// The PDF file, or the queue's location as last told.
QString PrinterPortText(const PrinterChoice& printer, const QHash<QString, QString>& locations);
// "name    port", or the name alone without a port; control characters read "?".
QString PrinterLabelText(const QString& name, const QString& port);
// The name of a report's document: its print job at the queue, the title of
// its PDF file ("Kelvara II - Current Hour").
QString PrintedReportTitle(int reportType);
// Qt's PDF printer set up for the choice, the document titled and laid out
// on the paper: the PDF printer's file, or the queue's name and copies for
// the hand-over (the document is always drawn as PDF; Qt's print system
// never sees the queue).
std::unique_ptr<QPrinter> PrinterFor(const PrinterChoice& printer, const QString& title, const QPageSize& paper);

class PrintFrm : public QDialog, public MailboxWindow {
    Q_OBJECT
public:
    PrintFrm(ProgramState& state, PrintChoices& choices, const PrintChoosers& choosers, const QString& mainCaption,
             QWidget* owner);
    ~PrintFrm() override;

    void onMailbox(const QString& code) override;
    void BuildReportList();

    // Shows the printer dialog modally while it is registered under its
    // name; unset: exec().
    std::function<int(const QString& name, QDialog& dialog)> runModal;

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
    enum class Waiting { Nothing, Ok };

    void onSelect();
    void onOk();
    void onFileToggled(bool on);
    void onReportChosen(int index);
    void ask();
    void onQueues(const PrintQueueList& list);
    void showPrinter();
    void wait(Waiting what);
    void stopWaiting();
    void enableButtons();
    // The printer dialog; then OK again when it was opened by OK.
    void runPrinterDialog(bool thenOk);
    // The choosers of the printer dialog, which shares this window's answer.
    PrintChoosers choosersForPrinterDialog();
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
    bool selecting_ = false; // the printer dialog is open
    // The print system's answer to this window's question; whether a
    // printer dialog had it; where a dialog waits for it.
    std::optional<PrintQueueList> answer_;
    bool answerShared_ = false;
    std::function<void(const PrintQueueList&)> forward_;
    AnswerPoint answers_;
};

} // namespace kv
