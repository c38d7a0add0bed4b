#pragma once
// The printer as a report sink. The widest report line (82 columns) fits the
// sheet: side margins are a quarter inch, and the font, "Courier New" (or a
// metric-compatible mono font), is 12 points or smaller when 82 columns need
// it. A sheet that is full continues on the next one without a header.
//
// The sheets are laid out in memory and drawn only when the report is whole
// (close): a job that ends early (Cancel, link loss, a failed read) sends the
// printer nothing. They are drawn into a PDF document from the event loop, in
// steps of bounded work: the painter's start, the font's check, a few sheets
// at a time, the document's end and its keeping each have steps of their own,
// so the window stays responsive and shows the sheet it is on, and Cancel
// drops them at any step (a job the queue already has is cancelled there).
// The document is written to a temporary file beside a PDF target, synced and
// put in its place only when whole, on a thread of its own (FileKeeping); or
// to a temporary file that is then sent to the printer's CUPS queue, from a
// thread of its own too. A failure to write any of it, or a queue that
// refuses it, is told with its reason, and an old PDF file stays as it was.

#include "core/FileKeeping.h"
#include "results/ReportSink.h"

#include <QByteArray>
#include <QFont>
#include <QList>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class QPageSize;
class QPainter;
class QPdfWriter;
class QPrinter;
class QTemporaryFile;

namespace kv {

constexpr int PrintedColumns = 82;
constexpr double PrinterPointSize = 12.0;

// The report font at a point size.
QFont ReportFont(double pointSize);
// The point size that fits 82 columns into the width (points), at most 12.
double FittedPointSize(double widthPoints);

// Whether a sheet of this paper holds the report's margins and at least one
// line, laid out as open() lays it out.
bool SheetHoldsALine(const QPageSize& paper);

class CheckedWriteDevice;
class ReplacingFile;
class PrintQueueSubmission;
class SheetPainter;
struct PrintQueueResult;

class PrinterSink : public ReportSink {
public:
    explicit PrinterSink(QPrinter& printer);
    ~PrinterSink() override;
    // Lays out the sheets, makes the document's temporary file and writes the
    // first (empty) line; false (with error()) when the printer or the PDF
    // file cannot be used.
    bool open();
    double pointSize() const { return pointSize_; }
    int linesPerSheet() const { return linesPerSheet_; }

    bool paged() const override { return true; }
    void text(const QString& text) override { pending_ += ReportSafe(text); }
    void line(const QString& text) override;
    void newPage() override;
    // The report is whole: from the next turn of the event loop on, the sheets
    // are drawn and the document kept or handed over (ended tells the end,
    // and a printer that cannot be drawn on). False when no report was open.
    bool close() override;
    // At any time before the end: the document is dropped, nothing reaches
    // the printer or the PDF file (unless it is in place already), a job
    // already handed to the queue is cancelled there. Ended is not called.
    void abort() override;
    QString error() const override { return error_; }

    // Between close() and the end: drawing, keeping the PDF file or handing
    // the document over.
    bool busy() const override
    {
        return stage_ == Stage::Drawing || stage_ == Stage::Keeping || stage_ == Stage::HandingOver;
    }
    bool handingOver() const { return stage_ == Stage::HandingOver; }
    // The document reached the PDF file or the printer's queue.
    bool kept() const override { return stage_ == Stage::Printed; }
    // The PDF file or the queue, for messages; whether it is a file.
    QString target() const;
    bool toFile() const;

    // Sheets drawn so far, of all; after each step of drawing.
    std::function<void(int drawn, int sheets)> progress;
    // The pieces of work after close(), in order, each begun in an event-loop
    // step after close() returned: the painter's start, the check of the
    // font's glyphs, each sheet (a few to a step), the document's end, and
    // its keeping (the PDF file put in place, or the hand-over to the queue).
    enum class Work { Begin, Probe, Sheet, End, Keep };
    // Told as each piece of work begins (an abort() there ends it unbegun).
    std::function<void(Work)> worked;
    // Runs on the thread that keeps the PDF file, before it is put in place.
    std::function<void()> keepingPause;
    // The longest a step of drawing runs before the event loop gets its turn.
    int stepMs = 20;
    // At most this many sheets a step (0: as many as the step's time allows).
    int sheetsPerStep = 0;
    // How long the printer's scheduler may keep quiet during the hand-over.
    int queueAnswerMs = 60000;
    // The queue prints on both sides of the sheet.
    bool twoSided = false;
    // The queue's own default sides (its kind of two-sided is kept).
    QByteArray queueSides;
    // The queue's name for the paper the sheets are laid out on (empty: the
    // paper's standard name).
    QByteArray media;

private:
    enum class Stage { Closed, Collecting, Drawing, Keeping, HandingOver, Printed, Failed };
    // A sheet's lines, each ended by "\n" (a line never holds one: control
    // characters print as "?"): one block of memory a sheet, however long
    // the report.
    struct Sheet {
        QString text;
        int lines = 0;
    };
    void drawStep();
    void drawSheets();
    void endDocument();
    void keep();
    void onKept(int error);
    void handOver();
    void onQueueAnswer(const PrintQueueResult& result);
    void fail(const QString& why);
    void dropOutput();

    QPrinter& printer_;
    QList<Sheet> sheets_;
    QString pending_;
    QString error_;
    double pointSize_ = PrinterPointSize;
    double lineHeight_ = 0;
    double ascent_ = 0;
    int linesPerSheet_ = 0;
    Stage stage_ = Stage::Closed;

    QString pdfPath_;  // the PDF target, or empty: the printer's queue
    std::unique_ptr<ReplacingFile> pdfFile_;
    FileKeeping keeping_;
    std::unique_ptr<QTemporaryFile> spool_;
    std::unique_ptr<CheckedWriteDevice> device_;
    std::unique_ptr<QPdfWriter> writer_;
    std::unique_ptr<QPainter> painter_;
    std::unique_ptr<SheetPainter> lines_;
    Work next_ = Work::Begin;
    qsizetype nextSheet_ = 0;
    QTimer step_;
    std::unique_ptr<PrintQueueSubmission> submission_;
};

} // namespace kv
