#pragma once
// The pages of the printed reports: the page header every report shares, the
// results page (current results and history periods), the history walk's
// counters, the captured-events listing, the PRI text as it arrives and the
// captured-signaling listing. Each writes through a ReportWriter, which keeps
// the page count and begins sheets on paged outputs.
//
// Every report is laid out for 80 columns of a fixed-pitch font; columns below
// count characters from 1.

#include "state/EventMemory.h"
#include "results/ReportSink.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <memory>

namespace kv {

constexpr int ReportTypeCount = 10;
constexpr int MaxPrintedPeriods = 168;
constexpr int EventLinesPerSheet = 46;
constexpr int SignalingHeadingLimit = 38; // date headings fit while fewer lines are counted
constexpr int SignalingLinesPerSheet = 40;

namespace ReportTexts {
inline const QString Title = "Dravenholt, Inc. Kelvara II";
inline const QString NoPeriods = "No History periods available.";
inline const QString Busy = "The unit is busy. Printing was stopped.";
inline const QString Refused = "The unit did not accept the report's command. Printing was stopped.";
}

// The report's name in the page header, in the job's status text, and in the
// print dialog's list; empty for a code out of 1..10.
QString ReportName(int type);
QString ReportStatusName(int type);
QString ReportListText(int type);

// (80 - length) div 2 blanks, then the text; a text of 80 or more stays as it is.
QString Centred(const QString& text);
// "mm/dd/yy" and "hh:mm:ss" of a moment.
QString ReportDate(const QDateTime& t);
QString ReportTime(const QDateTime& t);

// The job's status text, lines joined by "\n". The step text is what the PRI
// reports show of the frame being printed; share is the history report's
// progress (periods done of count). Once the report is whole and its sheets
// are drawn (sheetCount above 0), the sheet being drawn takes the place of
// both.
struct PrintStatusInput {
    int reportType = 0;
    bool toFile = false;
    QString filePath;
    QString printerName;
    QString printerPort;
    QString step;
    int periodIndex = 0;
    int periodCount = 0;
    int sheet = 0;
    int sheetCount = 0;
};
QString PrintStatusText(const PrintStatusInput& in);
// The status text's line that names where the report goes: the file's path,
// or the printer's name and port; control characters read "?".
QString PrintTargetLine(const PrintStatusInput& in);
// index * 100 / count rounded to the nearest whole number, halves to even; 0
// when count is 0.
int PercentDone(int index, int count);

// Writes lines through the sink and begins pages with the report's header.
class ReportWriter {
public:
    // siteName: the unit's site name as text (already decoded).
    ReportWriter(ReportSink& sink, int reportType, const QString& siteName, const QDateTime& printed);

    ReportSink& sink;
    const int reportType;
    int pageNumber = 0;
    // The report's own header lines; two empty lines unless set.
    std::function<void(ReportWriter&)> ownHeader;
    // Extra header lines (after "Printed On"), for the saved-results views.
    QStringList extraHeaderLines;

    bool paged() const { return sink.paged(); }
    void line(const QString& text) { sink.line(text); }
    void text(const QString& text) { sink.text(text); }
    // Begins a page: a new sheet after the first on paper, an empty line, the
    // three centred lines, "Page n" on paper, then the report's own lines.
    void pageHeader();

    QString titleLine;
    QString siteLine;
    QString printedLine;
};

// One results page from the reply lines as split (a status reply: key in line
// 2, rows in 3..11, status in 12; a history period: key in line 1..status in
// 11, moved down by one here). crcFraming labels row 4.
using ReplyLineArray = std::array<QByteArray, 24>;
void WriteResultsPage(ReportWriter& out, ReplyLineArray lines, bool crcFraming);
// The page from the eleven lines of a record (key, nine counter rows,
// status); the period line is written as given, and not at all when null.
void WriteRecordPage(ReportWriter& out, const QString& periodLine, const std::array<QByteArray, 11>& record,
                     bool crcFraming);

// The history walk: the period list's count (lines of exactly 12 characters
// before the prompt, at most 168).
int CountListedPeriods(const QByteArray& replyBuffer);
// The empty history: ten empty lines and the message.
void WriteNoPeriods(ReportWriter& out);

// Report 4 from the event memory, with its sheet breaks on paper.
void WriteCapturedEvents(ReportWriter& out, const EventMemoryState& events);
// Its own header lines.
void WriteEventsHeader(ReportWriter& out);

// Reports 8 and 9: prints every whole line of the buffer and removes it; a
// partial last line stays. step receives the frame number of each line
// printed. True when what is left is the unit's prompt: the listing ended.
bool WritePriPieces(ReportWriter& out, QByteArray& buffer, const std::function<void(const QString&)>& step);
// The same a part at a time: prints the whole lines of text from `from` on,
// at most maxLines of them (all when negative), and returns where the first
// line not printed begins.
qsizetype WritePriLines(ReportWriter& out, QByteArrayView text, qsizetype from, qsizetype maxLines,
                        const std::function<void(const QString&)>& step);

// Report 10: the held single-channel capture.
struct SignalingCapture {
    QDateTime start;       // invalid: times count from 00:00:00 and no date prints
    int channel = 0;
    QByteArray framing;    // "  SF": only the A and B bits
    QList<QByteArray> events;
};
void WriteCapturedSignaling(ReportWriter& out, const SignalingCapture& capture);

// The same a part at a time: the first page header when it is made, then the
// events in order, as many as asked at each call. The writer's own header
// lines are the listing's while it lives.
class SignalingReport;
class SignalingListing {
public:
    SignalingListing(ReportWriter& out, const SignalingCapture& capture);
    ~SignalingListing();
    SignalingListing(const SignalingListing&) = delete;
    SignalingListing& operator=(const SignalingListing&) = delete;
    // Writes the next events, at most maxEvents (all when negative); true
    // once every event is written.
    bool write(qsizetype maxEvents);

private:
    ReportWriter& out_;
    const SignalingCapture capture_;
    std::unique_ptr<SignalingReport> report_;
    qsizetype next_ = 0;
};

} // namespace kv
