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

bool TextFileSink::open()
{
    failed_ = !file_.begin(path_);
    if (failed_)
        error_ = file_.errorText();
    return !failed_;
}

void TextFileSink::write(const QString& text)
{
    if (failed_ || !file_.isOpen())
        return;
    if (!file_.write(text.toUtf8())) {
        failed_ = true;
        error_ = file_.errorText();
    }
}

void TextFileSink::text(const QString& text) { write(ReportSafe(text)); }

void TextFileSink::line(const QString& text) { write(ReportSafe(text) + QStringLiteral("\r\n")); }

bool TextFileSink::close()
{
    if (!file_.isOpen())
        return false;
    if (failed_) {
        file_.discard();
        return false;
    }
    if (!file_.commit()) {
        failed_ = true;
        error_ = file_.errorText();
        return false;
    }
    return true;
}

void TextFileSink::abort() { file_.discard(); }

void RecordingSink::line(const QString& text)
{
    sheets.last() << pending_ + ReportSafe(text);
    pending_.clear();
}

void RecordingSink::newPage()
{
    if (!paged_)
        return;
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
