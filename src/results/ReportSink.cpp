/*
 * Implements the file and recording outputs. TextFileSink moves through stages: open begins a
 * temporary file, writes stop at the first error, and close hands the file to a keeping thread
 * whose result comes back through onKept. RecordingSink holds text() pieces until the next line
 * and files lines under the current sheet.
 */
#include "results/ReportSink.h"

#include "core/AnsiText.h"

namespace kv {

QString ReportText(QByteArrayView bytes)
{
    // The five codes Windows-1252 leaves unused stay control characters and
    // so become "?" with the others.
    return ReportSafe(DecodeWindows1252(bytes));
}

QString ReportSafe(const QString& text)
{
    // Scans first so that text with no control character is returned as it is; a copy is made only
    // at the first hit, and every control character in it is replaced.
    for (QChar c : text) {
        if (IsControlCharacter(c.unicode())) {
            QString out = text;
            for (QChar& o : out)
                if (IsControlCharacter(o.unicode()))
                    o = u'?';
            return out;
        }
    }
    return text;
}

TextFileSink::TextFileSink(const QString& path) : path_(path) {}

TextFileSink::~TextFileSink() = default; // a keeping going on is cancelled

bool TextFileSink::open()
{
    // Any keeping left from an earlier close is cancelled before a new temporary file begins.
    keeping_.cancel();
    file_ = std::make_unique<ReplacingFile>(ReplaceRule::ChosenFile);
    if (!file_->begin(path_)) {
        error_ = file_->errorText();
        file_.reset();
        stage_ = Stage::Failed;
        return false;
    }
    error_.clear();
    stage_ = Stage::Writing;
    return true;
}

void TextFileSink::write(const QString& text)
{
    // After a failed write, later writes are dropped, so error_ keeps the first failure's text.
    if (stage_ != Stage::Writing || !error_.isEmpty())
        return;
    if (!file_->write(text.toUtf8()))
        error_ = file_->errorText();
}

void TextFileSink::text(const QString& text) { write(ReportSafe(text)); }

void TextFileSink::line(const QString& text) { write(ReportSafe(text) + QStringLiteral("\r\n")); }

bool TextFileSink::close()
{
    if (stage_ != Stage::Writing)
        return false;
    if (!error_.isEmpty()) {
        file_.reset(); // the temporary file goes
        stage_ = Stage::Failed;
        return false;
    }
    // Synced and put in place of the old file on a thread of its own.
    stage_ = Stage::Keeping;
    keeping_.start(std::move(file_), [this](int error) { onKept(error); }, keepingPause);
    return true;
}

void TextFileSink::onKept(int error)
{
    // A result that arrives after abort (stage Closed) is ignored, so ended is not called then.
    if (stage_ != Stage::Keeping)
        return;
    stage_ = error == 0 ? Stage::Kept : Stage::Failed;
    if (error != 0)
        error_ = qt_error_string(error);
    if (ended)
        ended();
}

void TextFileSink::abort()
{
    // A finished output stays as it is; abort only drops one still being written or kept.
    if (stage_ == Stage::Kept || stage_ == Stage::Failed)
        return;
    keeping_.cancel();
    file_.reset();
    stage_ = Stage::Closed;
}

void RecordingSink::line(const QString& text)
{
    // Pieces given to text() lead the line, so text("a") then line("b") records "ab".
    sheets.last() << pending_ + ReportSafe(text);
    pending_.clear();
}

void RecordingSink::newPage()
{
    if (!paged_)
        return;
    // A partial line is ended on the old sheet before the new one begins.
    if (!pending_.isEmpty())
        line(QString());
    sheets << QStringList();
}

bool RecordingSink::close()
{
    if (!pending_.isEmpty())
        line(QString());
    closed = true;
    return true;
}

QStringList RecordingSink::allLines() const
{
    QStringList all;
    for (const QStringList& s : sheets)
        all << s;
    return all;
}

QString RecordingSink::fileText() const
{
    QString out;
    for (const QString& l : allLines())
        out += l + QStringLiteral("\r\n");
    return out;
}

} // namespace kv
