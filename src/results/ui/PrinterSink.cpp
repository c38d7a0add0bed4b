#include "results/ui/PrinterSink.h"

#include <QFontMetricsF>
#include <QMarginsF>
#include <QPageLayout>
#include <QPrinter>
#include <QPainter>
#include <algorithm>
#include <utility>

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

PrinterSink::~PrinterSink() = default; // sheets not closed are dropped unprinted

bool PrinterSink::open()
{
    if (!printer_.isValid() || printer_.printerState() == QPrinter::Error) {
        error_ = QStringLiteral("The printer cannot be used.");
        return false;
    }
    printer_.setFullPage(false);
    printer_.setPageMargins(QMarginsF(SideMarginPoints, TopMarginPoints, SideMarginPoints, TopMarginPoints),
                            QPageLayout::Point);
    const QRectF page = printer_.pageLayout().paintRect(QPageLayout::Point);
    pointSize_ = FittedPointSize(page.width());
    // Positions are in device units: points scaled by the printer's resolution.
    const double scale = printer_.resolution() / 72.0;
    const QFontMetricsF m(ReportFont(pointSize_), &printer_);
    lineHeight_ = m.lineSpacing();
    ascent_ = m.ascent();
    if (lineHeight_ <= 0) {
        error_ = QStringLiteral("The printer cannot be used.");
        return false;
    }
    linesPerSheet_ = std::max(1, int((page.height() * scale + 0.01) / lineHeight_));
    sheets_ = {QStringList()};
    pending_.clear();
    open_ = true;
    line(QString()); // every printed report begins with an empty line
    return true;
}

void PrinterSink::line(const QString& text)
{
    if (!open_)
        return;
    QString whole = pending_ + ReportSafe(text);
    pending_.clear();
    if (sheets_.last().size() >= linesPerSheet_)
        sheets_ << QStringList();
    sheets_.last() << std::move(whole);
}

void PrinterSink::newPage()
{
    if (!open_)
        return;
    if (!pending_.isEmpty())
        line(QString());
    sheets_ << QStringList();
}

bool PrinterSink::close()
{
    if (!open_)
        return false;
    if (!pending_.isEmpty())
        line(QString());
    open_ = false;
    const QList<QStringList> sheets = std::exchange(sheets_, {});
    QPainter painter;
    if (!painter.begin(&printer_)) {
        error_ = QStringLiteral("The printer cannot be used.");
        return false;
    }
    painter.setFont(ReportFont(pointSize_));
    for (qsizetype s = 0; s < sheets.size(); ++s) {
        if (s > 0 && !printer_.newPage())
            break;
        double y = ascent_;
        for (const QString& l : sheets[s]) {
            if (!l.isEmpty())
                painter.drawText(QPointF(0, y), l);
            y += lineHeight_;
        }
    }
    if (!painter.end() || printer_.printerState() == QPrinter::Error) {
        error_ = QStringLiteral("The printer reported an error.");
        return false;
    }
    return true;
}

void PrinterSink::abort()
{
    open_ = false;
    sheets_.clear();
    pending_.clear();
}

} // namespace kv
