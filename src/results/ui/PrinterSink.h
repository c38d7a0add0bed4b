#pragma once
// The printer as a report sink: QPainter on a QPrinter (a PDF file in tests).
// The widest report line (82 columns) fits the sheet: side margins are a
// quarter inch, and the font, "Courier New" (or a metric-compatible mono
// font), is 12 points or smaller when 82 columns need it. A sheet that is full
// continues on the next one without a header.
//
// The sheets are laid out in memory and handed to the printer only when the
// report is whole (close): a job that ends early (Cancel, link loss, a failed
// read) sends the printer nothing. The printer's own abort does not stop a
// document already begun, and a PDF target would be created at the start.

#include "results/ReportSink.h"

#include <QFont>
#include <QList>
#include <QStringList>

class QPrinter;

namespace kv {

constexpr int PrintedColumns = 82;
constexpr double PrinterPointSize = 12.0;

// The report font at a point size.
QFont ReportFont(double pointSize);
// The point size that fits 82 columns into the width (points), at most 12.
double FittedPointSize(double widthPoints);

class PrinterSink : public ReportSink {
public:
    explicit PrinterSink(QPrinter& printer);
    ~PrinterSink() override;
    // Lays out the sheets and writes the first (empty) line; false when the
    // printer cannot be used.
    bool open();
    double pointSize() const { return pointSize_; }
    int linesPerSheet() const { return linesPerSheet_; }

    bool paged() const override { return true; }
    void text(const QString& text) override { pending_ += ReportSafe(text); }
    void line(const QString& text) override;
    void newPage() override;
    // Prints the sheets laid out so far; false when the printer failed.
    bool close() override;
    // Drops the sheets: nothing reaches the printer.
    void abort() override;
    QString error() const override { return error_; }

private:
    QPrinter& printer_;
    QList<QStringList> sheets_;
    QString pending_;
    QString error_;
    double pointSize_ = PrinterPointSize;
    double lineHeight_ = 0;
    double ascent_ = 0;
    int linesPerSheet_ = 0;
    bool open_ = false;
};

} // namespace kv
