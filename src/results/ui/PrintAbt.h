#pragma once
// The print job's window ("Printing"): opens the output (a text file or the
// printer), runs the job and shows its progress, with Cancel. It closes when
// the report is whole and kept, when the job ends (PrintCode::Ended: Cancel, a
// failed read, link loss) and when the output cannot be opened (saying why).
// On the printer the whole report's sheets are then drawn and handed over
// while the window shows the sheet it is on; a file (the text file, the PDF
// printer's) is put in its place while the window stays as it is. Cancel
// meanwhile drops them and keeps or prints nothing, and an output that fails
// at the end is told.

#include "core/Mailbox.h"
#include "results/PrintJob.h"

#include <QDialog>
#include <QList>
#include <functional>
#include <memory>

class QLabel;
class QPrinter;
class QPushButton;

namespace kv {

class EventsView;
class LinkEngine;
class PrinterSink;
class UiServices;
struct PrintChoices;

class PrintAbt : public QDialog, public MailboxWindow {
    Q_OBJECT
public:
    PrintAbt(LinkEngine& engine, UiServices& ui, MailboxRegistry& mailboxes, PrintChoices& choices,
             EventsView* events, QWidget* owner);
    ~PrintAbt() override;

    // Opens the output and starts the job. False when the window is not to be
    // shown (the output could not be opened and the reason was posted, or the
    // job ended at once with nothing left to keep: a refused request, a file
    // that failed). A report whole at once (4, 10) shows the window while its
    // output is drawn or put in place.
    bool load();
    void unload();

    void onMailbox(const QString& code) override;
    void done(int result) override;

    QLabel* lblStatus = nullptr;
    QPushButton* butCancel = nullptr;
    QLabel* lblMailbox = nullptr;

    PrintJob* job() const { return job_.get(); }
    // The printer's sink while the job prints on paper; null for a file.
    PrinterSink* printerSink() const { return printer_; }
    // The text file's sink while the job writes one; null on paper.
    TextFileSink* fileSink() const { return file_; }

    // The settings groups' read lists, for the Setups report.
    std::function<bool(int listType, QList<CommandLine>& lines)> buildReadList;
    // Stops the unit's output when the window closes while the report's
    // fetch is still running.
    std::function<void()> stopFetch;

private:
    void post(const QString& message);
    // The job is over and nothing is left to draw or hand over.
    bool over() const;
    void onOutputEnded();
    // The file the report goes to (a text file, or the PDF printer's); empty
    // on a printer's queue.
    QString outputFile() const;
    // That file once the report was written to it whole; empty otherwise.
    QString writtenFile() const;

    LinkEngine& engine_;
    UiServices& ui_;
    MailboxRegistry& mailboxes_;
    PrintChoices& choices_;
    EventsView* events_;
    std::unique_ptr<QPrinter> device_; // what the printer's sink reads its settings from
    std::unique_ptr<ReportSink> sink_;
    PrinterSink* printer_ = nullptr; // sink_, when it is the printer
    TextFileSink* file_ = nullptr;   // sink_, when it is a text file
    std::unique_ptr<PrintJob> job_;
    bool unloaded_ = false;
};

} // namespace kv
