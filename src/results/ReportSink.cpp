#include "results/ReportSink.h"

#include <QFileInfo>

namespace kv {

namespace {

bool isControl(char16_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

} // namespace

QString ReportText(QByteArrayView bytes)
{
    // Windows-1252 differs from Latin-1 only in 0x80-0x9F; its five unused
    // codes stay control characters and so become "?" with the others.
    static constexpr char16_t k80[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<quint8>(bytes[i]);
        const char16_t u = (c >= 0x80 && c < 0xA0) ? k80[c - 0x80] : char16_t(c);
        d[i] = isControl(u) ? QChar(u'?') : QChar(u);
    }
    return out;
}

QString ReportSafe(const QString& text)
{
    for (QChar c : text) {
        if (isControl(c.unicode())) {
            QString out = text;
            for (QChar& o : out)
                if (isControl(o.unicode()))
                    o = u'?';
            return out;
        }
    }
    return text;
}

TextFileSink::TextFileSink(const QString& path) : file_(path) {}

bool TextFileSink::open()
{
    if (QFileInfo(file_.fileName()).isDir() || !file_.open(QIODevice::WriteOnly)) {
        error_ = file_.errorString();
        if (error_.isEmpty())
            error_ = QStringLiteral("The file cannot be written.");
        failed_ = true;
        return false;
    }
    return true;
}

void TextFileSink::write(const QString& text)
{
    if (failed_ || !file_.isOpen())
        return;
    const QByteArray bytes = text.toUtf8();
    if (file_.write(bytes) != bytes.size()) {
        failed_ = true;
        error_ = file_.errorString();
    }
}

void TextFileSink::text(const QString& text) { write(ReportSafe(text)); }

void TextFileSink::line(const QString& text) { write(ReportSafe(text) + QStringLiteral("\r\n")); }

bool TextFileSink::close()
{
    if (!file_.isOpen())
        return false;
    if (failed_) {
        file_.cancelWriting();
        file_.commit();
        return false;
    }
    if (!file_.commit()) {
        error_ = file_.errorString();
        failed_ = true;
        return false;
    }
    return true;
}

void TextFileSink::abort()
{
    if (!file_.isOpen())
        return;
    file_.cancelWriting();
    file_.commit(); // discards the temporary file; the target stays as it was
}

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
