#include "results/ui/PrinterSink.h"

#include "core/AnsiText.h"
#include "core/ReplacingFile.h"
#include "core/ui/FixedPitchFont.h"
#include "results/ui/PrintQueue.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QMarginsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QRawFont>
#include <QTemporaryFile>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <utility>

namespace kv {

namespace {
constexpr double SideMarginPoints = 18.0;   // a quarter inch
constexpr double TopMarginPoints = 18.0;     // a quarter inch: a sheet holds the longest counted page
constexpr double CharacterWidthEm = 0.6;    // of Courier New and its metric twins
constexpr char16_t SoftHyphen = 0xAD;

// A line as it is drawn: a soft hyphen is drawn as a hyphen in its own column
// (shaping would hide it and pull the rest of the line one column left).
QString printedLineText(QStringView line)
{
    QString out = line.toString();
    out.replace(QChar(SoftHyphen), QLatin1Char('-'));
    return out;
}

// Why a write to a file failed: the system's reason when it gave one, else Qt's.
QString fileErrorText(const QFileDevice& file, int systemError)
{
    if (systemError != 0)
        return qt_error_string(systemError);
    const QString qt = file.errorString();
    return qt.isEmpty() ? QStringLiteral("The file could not be written.") : qt;
}
char16_t printedCharacter(char16_t c) { return c == SoftHyphen ? u'-' : c; }

// The report's lines on a sheet whose printable part is `area` (points): the
// font's size that fits 82 columns in its width, the line's height and ascent
// (device units) and how many whole lines its height holds.
struct SheetLines {
    double pointSize = 0;
    double lineHeight = 0;
    double ascent = 0;
    int count = 0;
};
SheetLines sheetLines(QPdfWriter& writer, const QSizeF& area)
{
    SheetLines lines;
    lines.pointSize = FittedPointSize(area.width());
    // Positions are in device units: points scaled by the resolution.
    const double scale = writer.resolution() / 72.0;
    const QFontMetricsF m(ReportFont(lines.pointSize), &writer);
    lines.lineHeight = m.lineSpacing();
    lines.ascent = m.ascent();
    if (lines.lineHeight > 0)
        lines.count = int((area.height() * scale + 0.01) / lines.lineHeight);
    return lines;
}
} // namespace

// What the PDF engine writes goes through here to the document's file. The
// engine does not look at the answers of its writes, so the first failure is
// kept (with the system's reason) and nothing more is written after it: the
// document is then known to be incomplete and is never kept. While a dropped
// document is being ended, its bytes go nowhere.
class CheckedWriteDevice : public QIODevice {
public:
    // Writes all the bytes, or gives the reason why not.
    using Put = std::function<QString(const char* data, qint64 size)>;
    explicit CheckedWriteDevice(Put put) : put_(std::move(put)) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    bool isSequential() const override { return true; }
    bool failed() const { return !failure_.isEmpty(); }
    QString failure() const { return failure_; }
    void dropFurther() { dropping_ = true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        if (dropping_)
            return size;
        if (failed())
            return -1;
        failure_ = put_(data, size);
        return failed() ? -1 : size;
    }

private:
    Put put_;
    QString failure_;
    bool dropping_ = false;
};

// Draws a sheet's lines in the report font. The PDF engine writes every glyph
// drawn, blanks included, and each line drawn as text is shaped anew: most of
// a long report's cost. In a fixed-pitch font whose glyphs stand alone (no
// ligatures or contextual forms) the shaped line is each character's own
// glyph at its column. For a font with no substitutions by neighbours, the
// glyphs of the characters a report can hold (those of Windows-1252) are
// looked up once, checked against the shaping of all of them side by side,
// and a sheet's lines go out as one glyph run without their blanks: the same
// glyphs at the same places. A line with any other character, or every line
// where the check fails, is drawn as text. Either way a soft hyphen is drawn as
// a hyphen, so every character keeps its column.
class SheetPainter {
public:
    SheetPainter(QPainter& painter, QPaintDevice* device) : painter_(painter)
    {
        // Blanks and the soft hyphen left out: shaping may hide them.
        QString probe = PrintableWindows1252();
        probe.removeIf([](QChar c) { return c == u' ' || c.unicode() == 0xA0 || c.unicode() == SoftHyphen; });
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
    void line(QStringView line, double y)
    {
        if (line.isEmpty())
            return;
        if (pitch_ > 0) {
            const qsizetype mark = glyphs_.size();
            bool plain = true;
            for (qsizetype i = 0; i < line.size() && plain; ++i) {
                const char16_t u = printedCharacter(line[i].unicode());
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
        painter_.drawText(QPointF(0, y), printedLineText(line));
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

bool SheetHoldsALine(const QPageSize& paper)
{
    if (!paper.isValid())
        return false;
    const QSizeF size = paper.size(QPageSize::Point);
    const QSizeF area(size.width() - 2 * SideMarginPoints, size.height() - 2 * TopMarginPoints);
    if (area.width() <= 0 || area.height() <= 0)
        return false;
    // Measured as the sheets are drawn: on a PDF writer, at its own resolution
    // (that of the program's printers). Nothing is drawn here.
    QBuffer nowhere;
    QPdfWriter writer(&nowhere);
    return sheetLines(writer, area).count >= 1;
}

PrinterSink::PrinterSink(QPrinter& printer) : printer_(printer)
{
    step_.setInterval(0);
    QObject::connect(&step_, &QTimer::timeout, [this] { drawStep(); });
}

PrinterSink::~PrinterSink()
{
    abort(); // sheets not handed over are dropped unprinted
}

QString PrinterSink::target() const { return pdfPath_.isEmpty() ? printer_.printerName() : pdfPath_; }

bool PrinterSink::toFile() const { return !pdfPath_.isEmpty(); }

bool PrinterSink::open()
{
    dropOutput();
    stage_ = Stage::Closed;
    if (!printer_.isValid() || printer_.printerState() == QPrinter::Error ||
        (printer_.outputFileName().isEmpty() && printer_.printerName().isEmpty())) {
        error_ = QStringLiteral("The printer cannot be used.");
        return false;
    }
    printer_.setFullPage(false);
    printer_.setPageMargins(QMarginsF(SideMarginPoints, TopMarginPoints, SideMarginPoints, TopMarginPoints),
                            QPageLayout::Point);
    // The document's file: beside a PDF target, put in its place when whole;
    // or a temporary file for the printer's queue.
    pdfPath_ = printer_.outputFileName();
    CheckedWriteDevice::Put put;
    if (!pdfPath_.isEmpty()) {
        pdfFile_ = std::make_unique<ReplacingFile>(ReplaceRule::ChosenFile);
        if (!pdfFile_->begin(pdfPath_)) {
            error_ = pdfFile_->errorText();
            pdfFile_.reset();
            return false;
        }
        put = [file = pdfFile_.get()](const char* data, qint64 size) {
            return file->write(QByteArrayView(data, size)) ? QString() : file->errorText();
        };
    } else {
        spool_ = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/kelvara-print-XXXXXX.pdf"));
        if (!spool_->open()) {
            error_ = QStringLiteral("The printer cannot be used: ") + spool_->errorString();
            spool_.reset();
            return false;
        }
        put = [file = spool_.get()](const char* data, qint64 size) {
            errno = 0;
            return file->write(data, size) == size ? QString() : fileErrorText(*file, errno);
        };
    }
    device_ = std::make_unique<CheckedWriteDevice>(std::move(put));
    writer_ = std::make_unique<QPdfWriter>(device_.get());
    writer_->setResolution(printer_.resolution());
    writer_->setPageLayout(printer_.pageLayout());
    writer_->setTitle(printer_.docName());
    writer_->setCreator(printer_.creator());

    const SheetLines lines = sheetLines(*writer_, writer_->pageLayout().paintRect(QPageLayout::Point).size());
    pointSize_ = lines.pointSize;
    lineHeight_ = lines.lineHeight;
    ascent_ = lines.ascent;
    if (lineHeight_ <= 0) {
        dropOutput();
        error_ = QStringLiteral("The printer cannot be used.");
        return false;
    }
    linesPerSheet_ = std::max(1, lines.count);
    sheets_ = {Sheet()};
    pending_.clear();
    error_.clear();
    stage_ = Stage::Collecting;
    line(QString()); // every printed report begins with an empty line
    return true;
}

void PrinterSink::line(const QString& text)
{
    if (stage_ != Stage::Collecting)
        return;
    if (sheets_.last().lines >= linesPerSheet_) {
        sheets_.last().text.squeeze();
        sheets_.append(Sheet());
    }
    Sheet& sheet = sheets_.last();
    sheet.text += pending_;
    sheet.text += ReportSafe(text);
    sheet.text += u'\n';
    ++sheet.lines;
    pending_.clear();
}

void PrinterSink::newPage()
{
    if (stage_ != Stage::Collecting)
        return;
    if (!pending_.isEmpty())
        line(QString());
    sheets_.last().text.squeeze();
    sheets_.append(Sheet());
}

bool PrinterSink::close()
{
    if (stage_ != Stage::Collecting)
        return false;
    if (!pending_.isEmpty())
        line(QString());
    // Nothing is drawn here: close() may end a step that did its share of
    // work already.
    stage_ = Stage::Drawing;
    next_ = Work::Begin;
    nextSheet_ = 0;
    if (progress)
        progress(0, int(sheets_.size()));
    if (stage_ == Stage::Drawing)
        step_.start();
    return true;
}

void PrinterSink::drawStep()
{
    if (stage_ != Stage::Drawing)
        return;
    const Work work = next_;
    if (work != Work::Sheet && worked) {
        worked(work);
        if (stage_ != Stage::Drawing)
            return;
    }
    switch (work) {
    case Work::Begin:
        painter_ = std::make_unique<QPainter>();
        if (!painter_->begin(writer_.get())) {
            fail(QStringLiteral("The printer cannot be used."));
            return;
        }
        painter_->setFont(ReportFont(pointSize_));
        next_ = Work::Probe;
        return;
    case Work::Probe:
        lines_ = std::make_unique<SheetPainter>(*painter_, writer_.get());
        next_ = Work::Sheet;
        return;
    case Work::Sheet:
        drawSheets();
        return;
    case Work::End:
        endDocument();
        return;
    case Work::Keep:
        keep();
        return;
    }
}

void PrinterSink::drawSheets()
{
    QElapsedTimer clock;
    clock.start();
    int drawn = 0;
    while (nextSheet_ < sheets_.size()) {
        const qint64 sheetStart = clock.nsecsElapsed();
        if (worked) {
            worked(Work::Sheet);
            if (stage_ != Stage::Drawing)
                return;
        }
        if (nextSheet_ > 0)
            writer_->newPage();
        // Drawn, the sheet's text is not needed any more.
        const QString text = std::exchange(sheets_[nextSheet_].text, QString());
        double y = ascent_;
        for (qsizetype from = 0; from < text.size();) {
            qsizetype end = text.indexOf(u'\n', from);
            if (end < 0)
                end = text.size();
            lines_->line(QStringView(text).sliced(from, end - from), y);
            y += lineHeight_;
            from = end + 1;
        }
        lines_->flush();
        ++nextSheet_;
        ++drawn;
        if (device_->failed()) {
            fail(device_->failure());
            return;
        }
        // The step ends before a sheet that would take it past its time.
        const qint64 now = clock.nsecsElapsed();
        if (sheetsPerStep > 0 ? drawn >= sheetsPerStep : now + (now - sheetStart) >= stepMs * 1000000LL)
            break;
    }
    if (nextSheet_ >= sheets_.size())
        next_ = Work::End;
    if (progress)
        progress(int(nextSheet_), int(sheets_.size()));
}

void PrinterSink::endDocument()
{
    lines_.reset();
    const bool finished = painter_->end();
    painter_.reset();
    if (!finished || device_->failed()) {
        fail(device_->failed() ? device_->failure() : QStringLiteral("The document could not be finished."));
        return;
    }
    writer_.reset();
    device_.reset();
    sheets_.clear();
    next_ = Work::Keep;
}

void PrinterSink::keep()
{
    step_.stop();
    if (!pdfFile_) {
        handOver();
        return;
    }
    // Synced and put in place of the old file only now that it is whole, on
    // a thread of its own.
    stage_ = Stage::Keeping;
    keeping_.start(std::move(pdfFile_), [this](int error) { onKept(error); }, keepingPause);
}

void PrinterSink::onKept(int error)
{
    if (stage_ != Stage::Keeping)
        return;
    if (error != 0) {
        fail(qt_error_string(error));
        return;
    }
    stage_ = Stage::Printed;
    if (ended)
        ended();
}

void PrinterSink::handOver()
{
    errno = 0;
    if (!spool_->flush()) {
        fail(fileErrorText(*spool_, errno));
        return;
    }
    // The sender reads the document through a descriptor of its own, so the
    // temporary file can go at once: nothing is left behind whatever happens.
    const int fd = ::dup(spool_->handle());
    if (fd < 0) {
        fail(QString::fromUtf8(std::strerror(errno)));
        return;
    }
    spool_.reset();
    stage_ = Stage::HandingOver;
    PrintQueueJob job = PrintQueueJobFor(printer_, twoSided, media, queueSides);
    job.answerLimitMs = queueAnswerMs;
    submission_ = std::make_unique<PrintQueueSubmission>(job, fd, [this](const PrintQueueResult& r) { onQueueAnswer(r); });
}

void PrinterSink::onQueueAnswer(const PrintQueueResult& result)
{
    if (stage_ != Stage::HandingOver)
        return;
    if (!result.sent) {
        fail(result.error);
        return;
    }
    stage_ = Stage::Printed;
    if (ended)
        ended();
}

void PrinterSink::fail(const QString& why)
{
    dropOutput();
    stage_ = Stage::Failed;
    error_ = why.isEmpty() ? QStringLiteral("The printer reported an error.") : why;
    if (ended)
        ended();
}

void PrinterSink::dropOutput()
{
    step_.stop();
    lines_.reset();
    if (painter_) {
        if (painter_->isActive()) {
            device_->dropFurther();
            painter_->end();
        }
        painter_.reset();
    }
    writer_.reset();
    device_.reset();
    pdfFile_.reset(); // a file not put in place goes
    keeping_.cancel();
    spool_.reset();
    // A hand-over going on is cancelled; its sender ends on its own thread
    // (the end may be told from inside its own call, so it stays till then).
    if (submission_)
        submission_->cancel();
    sheets_.clear();
    pending_.clear();
}

void PrinterSink::abort()
{
    if (stage_ == Stage::Printed || stage_ == Stage::Failed)
        return;
    dropOutput();
    stage_ = Stage::Closed;
}

} // namespace kv
