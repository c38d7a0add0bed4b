#include "results/ReportSink.h"

#include "core/AnsiText.h"
#include "core/FileWrites.h"

#include <cerrno>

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

TextFileSink::TextFileSink(const QString& path) : file_(path) {}

bool TextFileSink::open()
{
    failed_ = !OpenSaveFile(file_, &error_);
    return !failed_;
}

void TextFileSink::write(const QString& text)
{
    if (failed_ || !file_.isOpen())
        return;
    const QByteArray bytes = text.toUtf8();
    errno = 0;
    if (file_.write(bytes) != bytes.size()) {
        failed_ = true;
        error_ = SaveFileErrorText(file_, errno);
    }
}

void TextFileSink::text(const QString& text) { write(ReportSafe(text)); }

void TextFileSink::line(const QString& text) { write(ReportSafe(text) + QStringLiteral("\r\n")); }

bool TextFileSink::close()
{
    if (!file_.isOpen())
        return false;
    if (failed_) {
        DiscardSaveFile(file_);
        return false;
    }
    if (!CommitSaveFile(file_, &error_)) {
        failed_ = true;
        return false;
    }
    return true;
}

void TextFileSink::abort() { DiscardSaveFile(file_); }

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
