#pragma once
// One print job: the report chosen in the print dialog, written through a
// sink (printer or text file). It asks the link engine for the report's data
// and writes each piece that arrives through the print window's mailbox:
//
//   "1"  the history period list is in ReplyBuffer (task 17)
//   "2"  one history period is in ReceiveBuffer (task 14)
//   "4"  the current results are in ReceiveBuffer (task 17)
//   "11" more PRI text is in ReplyBuffer (task 17)
//   "3", "5" to "10"  a settings group of the Setups report has been read
//        (the command list; see SetupsPrint.cpp)
//   "D"  end the job now (task 17, the command list, link loss, the job itself)
//
// The window draws the status text and closes when done() is set; this class
// holds everything else.

#include "results/ReportPages.h"
#include "core/MailboxCodes.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace kv {

class EventsView;
class LinkEngine;
struct CommandLine;
struct ProgramState;

struct PrintJobSetup {
    int reportType = 0;
    bool toFile = false;
    QString filePath;
    QString printerName;
    QString printerPort;
    QDateTime jobTime;
};

// The message of a report whose output could not be kept: written to the
// file at filePath, or printed when filePath is empty.
QString ReportNotKeptText(const QString& filePath, const QString& why);

class PrintJob {
public:
    // The sink is open; the job owns nothing of it.
    PrintJob(LinkEngine& engine, ReportSink& sink, const PrintJobSetup& setup);

    // Called whenever the status text changes.
    std::function<void(const QString&)> statusChanged;
    // A message for the user; the window shows it after the handler returns.
    std::function<void(const QString&)> message;
    // The job ended outside the mailbox (its PRI text laid out from the
    // event loop): done() tells how.
    std::function<void()> ended;
    // The events panel, told of events the results reply brings.
    EventsView* eventsView = nullptr;
    // The read list of a settings group by its list type (the Setups report
    // reads the groups it does not hold); false when there is none.
    std::function<bool(int listType, QList<CommandLine>& lines)> buildReadList;

    // The job's start: the first header, then the first request or, for
    // reports 4 and 10, the whole report.
    void start();
    // The mailbox dispatcher.
    void mailbox(const QString& code);
    // The user's Cancel: the job ends at its next step.
    void cancel();
    // The window goes away with the job still running: the output is discarded.
    void abandon();
    // The report is whole and its sheets are being drawn: the status shows
    // the sheet being drawn of all.
    void showSheets(int sheet, int sheetCount);

    // The PRI text as it arrives, and the captured-signaling listing, are
    // laid out a step at a time from the event loop, each step at most this
    // long (ms) or this many lines of text or events (0: as many as its time
    // allows), so no piece of a long report holds the window up.
    int stepMs = 20;
    int linesPerStep = 0;

    bool done() const { return done_; }
    bool completed() const { return completed_; }
    QString statusText() const { return status_; }
    // The status text's line that names the file or the printer.
    QString targetLine() const;
    ReportWriter& writer() { return writer_; }

private:
    PrintStatusInput statusInput() const;
    void showStatus(const QString& step = QString(), const QString& extra = QString(), int sheet = 0,
                    int sheetCount = 0);
    void finish();          // the report is whole: keep the output
    void end();             // "D": discard the output
    void refused();         // the unit did not accept the report's command
    void request(int task); // queue a task; a refusal ends the job
    void onResults();
    void onPeriodList();
    void onPeriod();
    void onPri();
    void layOutPri();
    void layOutSignaling();
    void notePriLines(const QByteArray& buffer);
    bool priRefused() const;
    bool cancelled() const;

    // The Setups report (SetupsPrint.cpp): the sections in order, each read
    // first unless its group is held.
    enum class SetupsSection { Rj45Ethernet, WifiEthernet, Gprs, Call, MiscEvents, SiteEvents, NetworkEvents, End };
    void startSetups();
    void requestSetupsSection(SetupsSection section);
    void onSetupsSection(SetupsSection section);
    void onSetupsCode(std::optional<PrintCode> code);
    QString setupsReadFailure() const;
    SetupsSection setupsPending_ = SetupsSection::End;

    LinkEngine& engine_;
    ProgramState& state_;
    ReportSink& sink_;
    PrintJobSetup setup_;
    ReportWriter writer_;
    QString status_;
    // The PRI listing's first line with text, and how many such lines came
    // (counted up to two).
    QByteArray priFirstLine_;
    int priTextLines_ = 0;
    // Whole lines of PRI text taken from ReplyBuffer, in the pieces they came
    // in (each holds its buffer's bytes as they were, shared, never copied;
    // its whole lines end at `end`); the first is laid out up to priAt_.
    // priEnded_ once the prompt came after them.
    struct PriPiece {
        QByteArray text;
        qsizetype end = 0;
    };
    QList<PriPiece> priPieces_;
    qsizetype priAt_ = 0;
    bool priEnded_ = false;
    // The captured-signaling listing while it is being laid out.
    std::unique_ptr<SignalingListing> signaling_;
    QTimer layOutStep_;
    int periodCount_ = 0;
    int periodsOnPage_ = 0;
    bool done_ = false;
    bool completed_ = false;
};

} // namespace kv
