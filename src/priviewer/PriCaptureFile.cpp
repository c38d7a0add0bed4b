#include "priviewer/PriCaptureFile.h"

#include <QFile>

namespace kv::pri {

namespace {

// The CR of the site line's CR LF stands at character 1 to 255, so the line
// holds at most 254 characters.
constexpr qsizetype kMaxCrIndex = 254;

QByteArray trimBlanks(QByteArrayView text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text[b] == ' ')
        ++b;
    while (e > b && text[e - 1] == ' ')
        --e;
    return text.sliced(b, e - b).toByteArray();
}

} // namespace

QByteArrayView PriCaptureFile::recordData() const
{
    if (variant != CaptureVariant::Binary)
        return {};
    return QByteArrayView(bytes).sliced(dataStart);
}

QList<QByteArray> PriCaptureFile::textLines() const
{
    QList<QByteArray> lines;
    if (variant != CaptureVariant::Text)
        return lines;
    const QByteArrayView text = QByteArrayView(bytes).sliced(dataStart);
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype crlf = text.indexOf(QByteArrayView("\r\n"), start);
        if (crlf < 0) {
            lines.append(text.sliced(start).toByteArray());
            break;
        }
        lines.append(text.sliced(start, crlf - start).toByteArray());
        start = crlf + 2;
    }
    return lines;
}

PriCaptureFile ParseCaptureFile(QByteArray bytes)
{
    PriCaptureFile file;
    // Only the first 256 octets can hold a valid site line's CR LF.
    const QByteArrayView head = QByteArrayView(bytes).first(qMin<qsizetype>(bytes.size(), kMaxCrIndex + 2));
    const qsizetype cr = head.indexOf(QByteArrayView("\r\n"));
    if (cr < 0 || cr > kMaxCrIndex)
        return file;

    const QByteArrayView site = QByteArrayView(bytes).first(cr);
    file.dataStart = cr + 2;
    const QByteArrayView rest = QByteArrayView(bytes).sliced(file.dataStart);
    if (rest.startsWith(QByteArrayView("   1"))) {
        file.variant = CaptureVariant::Text;
        file.siteLine = site.toByteArray();
    } else {
        file.variant = CaptureVariant::Binary;
        file.siteLine = trimBlanks(site);
    }
    file.bytes = std::move(bytes);
    return file;
}

PriCaptureFile ReadCaptureFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = f.readAll();
    const bool failed = f.error() != QFileDevice::NoError;
    f.close();
    if (failed)
        return {};
    return ParseCaptureFile(std::move(bytes));
}

TextListing SplitTextListing(const QList<QByteArray>& lines)
{
    TextListing listing;
    qsizetype i = 0;
    for (; i < lines.size() && !lines[i].startsWith("FRAME:"); ++i)
        listing.condensedLines.append(lines[i]);
    for (; i < lines.size(); ++i) {
        if (lines[i].startsWith("FRAME:"))
            listing.expandedTexts.append(QByteArray());
        QByteArray& block = listing.expandedTexts.last();
        block.append(lines[i]);
        block.append("\r\n");
    }
    return listing;
}

std::optional<QString> CompanionAudioPath(const QString& capturePath)
{
    const qsizetype n = capturePath.size();
    if (n < 12 || !capturePath.endsWith(QLatin1String(".DAT"), Qt::CaseSensitive))
        return std::nullopt;
    if (QStringView(capturePath).sliced(n - 12, 4) != QLatin1String("KVA_"))
        return std::nullopt;
    return capturePath.left(n - 4) + QLatin1String(".AU");
}

qsizetype CountCaptureRecords(QByteArrayView data)
{
    qsizetype count = 0;
    for (qsizetype r = 0; CaptureRecordAt(data, r); r = NextCaptureRecord(data, r))
        ++count;
    return count;
}

QString DecodeAnsiText(QByteArrayView text)
{
    // Windows-1252 differs from Latin-1 only in 0x80-0x9F; its five unused
    // codes keep their Latin-1 control meaning.
    static constexpr char16_t k80[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    QString out(text.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto c = static_cast<quint8>(text[i]);
        d[i] = (c >= 0x80 && c < 0xA0) ? QChar(k80[c - 0x80]) : QChar(c);
    }
    return out;
}

} // namespace kv::pri
