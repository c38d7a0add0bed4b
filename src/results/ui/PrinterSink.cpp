#include "results/ui/PrinterSink.h"

#include "core/AnsiText.h"
#include "core/ui/FixedPitchFont.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QMarginsF>
#include <QPageLayout>
#include <QPrinter>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <utility>

namespace kv {

namespace {
constexpr double SideMarginPoints = 18.0;   // a quarter inch
constexpr double TopMarginPoints = 18.0;     // a quarter inch: a sheet holds the longest counted page
constexpr double CharacterWidthEm = 0.6;    // of Courier New and its metric twins

// Draws a sheet's lines in the report font. The PDF engine writes every glyph
// drawn, blanks included, and each line drawn as text is shaped anew: most of
// a long report's cost. In a fixed-pitch font whose glyphs stand alone (no
// ligatures or contextual forms) the shaped line is each character's own
// glyph at its column. For a font with no substitutions by neighbours, the
// glyphs of the characters a report can hold (those of Windows-1252) are
// looked up once, checked against the shaping of all of them side by side,
// and a sheet's lines go out as one glyph run without their blanks: the same
// glyphs at the same places. A line with any other character, or every line
// where the check fails, is drawn as text.
class SheetPainter {
public:
    SheetPainter(QPainter& painter, QPaintDevice* device) : painter_(painter)
    {
        QString probe;
        for (int b = 0x21; b <= 0xFF; ++b) {
            const QChar c = DecodeWindows1252(QByteArray(1, char(b))).at(0);
            const char16_t u = c.unicode();
            if (u < 0x21 || (u >= 0x7F && u <= 0xA0) || u == 0xAD)
                continue; // control characters, and blanks and hyphens that shaping may hide
            probe += c;
        }
        font_ = QRawFont::fromFont(painter.font());
        if (!font_.isValid() || joinsGlyphs(font_.fontTable("GSUB")))
            return;
        // Characters the font lacks come from a fallback font: drawn as text.
        const QList<quint32> own = font_.glyphIndexesForString(probe);
        if (own.size() != probe.size())
            return;
        QString held = QStringLiteral(" ");
        QList<quint32> heldGlyphs{font_.glyphIndexesForString(held).value(0)};
        for (qsizetype i = 0; i < probe.size(); ++i) {
            if (own[i] != 0) {
                held += probe[i];
                heldGlyphs << own[i];
            }
        }
        QTextLayout layout(held, painter.font(), device);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        if (heldGlyphs.first() == 0 || runs.size() != 1 || runs[0].rawFont() != font_ ||
            runs[0].glyphIndexes() != heldGlyphs)
            return;
        const QList<QPointF> at = runs[0].positions();
        if (at.size() != held.size() || held.size() < 2)
            return;
        // Glyphs from the line's start, a column apart, on one baseline.
        const double pitch = at[1].x() - at[0].x();
        for (qsizetype i = 0; i < at.size(); ++i) {
            if (at[i].x() != i * pitch || at[i].y() != at[0].y())
                return;
        }
        for (qsizetype i = 1; i < held.size(); ++i) {
            const char16_t u = held[i].unicode();
            if (u < latin_.size())
                latin_[u] = heldGlyphs[i];
            else
                others_.insert(u, heldGlyphs[i]);
        }
        pitch_ = pitch;
    }

    // The line with its baseline at y.
    void line(const QString& text, double y)
    {
        if (text.isEmpty())
            return;
        if (pitch_ > 0) {
            const qsizetype mark = glyphs_.size();
            bool plain = true;
            for (qsizetype i = 0; i < text.size() && plain; ++i) {
                const char16_t u = text[i].unicode();
                if (u == u' ')
                    continue;
                const quint32 g = u < latin_.size() ? latin_[u] : others_.value(u, 0);
                plain = g != 0;
                glyphs_ << g;
                positions_ << QPointF(i * pitch_, y);
            }
            if (plain)
                return;
            glyphs_.resize(mark);
            positions_.resize(mark);
        }
        flush(); // the sheet's lines stay in order in the document
        painter_.drawText(QPointF(0, y), text);
    }

    // Draws the lines held; at the end of every sheet.
    void flush()
    {
        if (glyphs_.isEmpty())
            return;
        QGlyphRun run;
        run.setRawFont(font_);
        run.setGlyphIndexes(glyphs_);
        run.setPositions(positions_);
        painter_.drawGlyphRun(QPointF(0, 0), run);
        glyphs_.clear();
        positions_.clear();
    }

private:
    // Whether the font's substitutions name a feature that shaping applies
    // to plain text and that can join or swap glyphs by their neighbours.
    static bool joinsGlyphs(const QByteArray& gsub)
    {
        auto word = [&gsub](qsizetype at) {
            return at + 2 <= gsub.size() ? int(quint8(gsub[at])) << 8 | quint8(gsub[at + 1]) : -1;
        };
        if (gsub.isEmpty())
            return false;
        const int list = word(6);
        const int count = list < 0 ? -1 : word(list);
        if (count < 0 || list + 2 + 6 * qsizetype(count) > gsub.size())
            return true; // unreadable: assume the worst
        for (int i = 0; i < count; ++i) {
            const QByteArray tag = gsub.mid(list + 2 + 6 * i, 4);
            if (tag == "liga" || tag == "clig" || tag == "calt" || tag == "rlig" || tag == "rclt" || tag == "locl")
                return true;
        }
        return false;
    }

    QPainter& painter_;
    QRawFont font_;
    double pitch_ = 0; // 0: every line is drawn as text
    std::array<quint32, 0x100> latin_{};
    QHash<char16_t, quint32> others_;
    QList<quint32> glyphs_;
    QList<QPointF> positions_;
};

} // namespace

QFont ReportFont(double pointSize)
{
    QFont f = FixedPitchFont({"Courier New"}, pointSize);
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
    QString whole = pending_.isEmpty() ? ReportSafe(text) : pending_ + ReportSafe(text);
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
    SheetPainter lines(painter, &printer_);
    for (qsizetype s = 0; s < sheets.size(); ++s) {
        if (s > 0 && !printer_.newPage())
            break;
        double y = ascent_;
        for (const QString& l : sheets[s]) {
            lines.line(l, y);
            y += lineHeight_;
        }
        lines.flush();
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
