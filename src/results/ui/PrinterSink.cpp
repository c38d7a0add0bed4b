#include "results/ui/PrinterSink.h"

#include <QFontMetricsF>
#include <QMarginsF>
#include <QPageLayout>
#include <QPrinter>
#include <algorithm>

namespace kv {

namespace {
constexpr double SideMarginPoints = 18.0;   // a quarter inch
constexpr double TopMarginPoints = 18.0;     // a quarter inch: a sheet holds the longest counted page
constexpr double CharacterWidthEm = 0.6;    // of Courier New and its metric twins
} // namespace

QFont ReportFont(double pointSize)
{
    QFont f;
    f.setFamilies({"Courier New", "Liberation Mono", "DejaVu Sans Mono"});
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    f.setPointSizeF(pointSize);
    f.setKerning(false);
    return f;
}

double FittedPointSize(double widthPoints)
{
    return std::min(PrinterPointSize, widthPoints / (PrintedColumns * CharacterWidthEm));
}

PrinterSink::PrinterSink(QPrinter& printer) : printer_(printer) {}

PrinterSink::~PrinterSink()
{
    if (open_)
        abort();
}

bool PrinterSink::open()
{
    printer_.setFullPage(false);
    printer_.setPageMargins(QMarginsF(SideMarginPoints, TopMarginPoints, SideMarginPoints, TopMarginPoints),
                            QPageLayout::Point);
    const QRectF page = printer_.pageLayout().paintRect(QPageLayout::Point);
    pointSize_ = FittedPointSize(page.width());
    if (!painter_.begin(&printer_)) {
        error_ = QStringLiteral("The printer cannot be used.");
        return false;
    }
    open_ = true;
    QFont font = ReportFont(pointSize_);
    painter_.setFont(font);
    // Positions are in device units: points scaled by the printer's resolution.
    const double scale = printer_.resolution() / 72.0;
    const QFontMetricsF m(painter_.font(), &printer_);
    lineHeight_ = m.lineSpacing();
    ascent_ = m.ascent();
    pageHeight_ = page.height() * scale;
    linesPerSheet_ = std::max(1, int(pageHeight_ / lineHeight_));
    y_ = 0;
    line(QString()); // every printed report begins with an empty line
    return true;
}

void PrinterSink::line(const QString& text)
{
    if (!open_)
        return;
    const QString whole = pending_ + ReportSafe(text);
    pending_.clear();
    if (y_ + lineHeight_ > pageHeight_ + 0.01)
        newPage();
    if (!whole.isEmpty())
        painter_.drawText(QPointF(0, y_ + ascent_), whole);
    y_ += lineHeight_;
}

void PrinterSink::newPage()
{
    if (!open_)
        return;
    if (!pending_.isEmpty())
        line(QString());
    printer_.newPage();
    y_ = 0;
}

bool PrinterSink::close()
{
    if (!open_)
        return false;
    if (!pending_.isEmpty())
        line(QString());
    open_ = false;
    if (!painter_.end() || printer_.printerState() == QPrinter::Error) {
        error_ = QStringLiteral("The printer reported an error.");
        return false;
    }
    return true;
}

void PrinterSink::abort()
{
    if (!open_)
        return;
    open_ = false;
    printer_.abort();
    painter_.end();
}

} // namespace kv
