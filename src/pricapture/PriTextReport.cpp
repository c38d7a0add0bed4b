#include "pricapture/PriTextReport.h"

#include "pricapture/PriCaptureFile.h"
#include "pricapture/ParallelRanges.h"

#include <QIODevice>

#include <algorithm>
#include <cerrno>

namespace kv::pri {

namespace {

const QByteArray kCrLf = "\r\n";

QByteArray removeAll(QByteArray text, QByteArrayView what)
{
    return text.replace(what.toByteArray(), QByteArray());
}

// One left-to-right pass replacing non-overlapping matches.
QByteArray replaceOnce(QByteArrayView text, QByteArrayView from, QByteArrayView to)
{
    QByteArray out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (true) {
        const qsizetype hit = text.indexOf(from, i);
        if (hit < 0)
            break;
        out.append(text.sliced(i, hit - i));
        out.append(to);
        i = hit + from.size();
    }
    out.append(text.sliced(i));
    return out;
}

QByteArray piece(QByteArrayView line, qsizetype from, qsizetype length)
{
    if (from >= line.size())
        return {};
    return line.sliced(from, std::min(length, line.size() - from)).toByteArray();
}

} // namespace

ReportHeading SetReportHeading(QByteArrayView firstExpandedText, QByteArrayView firstSiteLine)
{
    ReportHeading h;
    // Line 2 of the expanded text: between the first and second CR LF.
    QByteArrayView line2;
    const qsizetype first = firstExpandedText.indexOf(QByteArrayView("\r\n"));
    if (first >= 0) {
        const qsizetype start = first + 2;
        const qsizetype end = firstExpandedText.indexOf(QByteArrayView("\r\n"), start);
        line2 = firstExpandedText.sliced(start, (end < 0 ? firstExpandedText.size() : end) - start);
    }
    h.firstFrameTime = piece(line2, 11, 8) + " At " + piece(line2, 20, 8);

    qsizetype b = 0, e = firstSiteLine.size();
    while (b < e && firstSiteLine[b] == ' ')
        ++b;
    while (e > b && firstSiteLine[e - 1] == ' ')
        --e;
    QByteArray site = firstSiteLine.sliced(b, e - b).toByteArray();
    site = removeAll(site, "\r\n");
    site = removeAll(site, "\r");
    h.siteName = removeAll(site, "\n");
    return h;
}

QByteArray ReportFrameBlock(QByteArrayView expandedText)
{
    qsizetype n = expandedText.size();
    while (n > 0 && expandedText[n - 1] == ' ')
        --n;
    QByteArray t = replaceOnce(expandedText.first(n), "\r\n\r\n", "\r\n");
    if (!t.endsWith(kCrLf))
        t += kCrLf;
    t += kCrLf + QByteArray(32, '-') + kCrLf;
    t = replaceOnce(t, "\r\n\r\n\r\n", "\r\n\r\n");
    return t + kCrLf;
}

QByteArray ReportUtf8(QByteArrayView text)
{
    QString s = DecodeAnsiText(text);
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n') {
            ++i;
            continue;
        }
        if (c < 0x20 || (c >= 0x7F && c < 0xA0))
            s[i] = u'?';
    }
    return s.toUtf8();
}

namespace {

// Writes the pieces of items 0..count-1 in order. The pieces of a batch are
// made on several threads, each range into one buffer, and the buffers are
// written in order: the bytes are those of one pass. Returns 0 or the
// write's error.
int writePieces(const std::function<int(const QByteArray&)>& write, qsizetype count,
                const std::function<QByteArray(qsizetype)>& piece)
{
    constexpr qsizetype kBatch = 8192;
    for (qsizetype first = 0; first < count; first += kBatch) {
        const qsizetype n = std::min(kBatch, count - first);
        const int ranges = RangeCount(n, 256);
        std::vector<QByteArray> parts(static_cast<std::size_t>(ranges));
        ForEachRange(n, ranges, [&](int range, qsizetype begin, qsizetype end) {
            QByteArray& out = parts[std::size_t(range)];
            for (qsizetype k = begin; k < end; ++k)
                out += piece(first + k);
        });
        for (const QByteArray& part : parts)
            if (int e = write(part))
                return e;
    }
    return 0;
}

// The report of `count` frames; frameAt(k) is the index of the k-th.
int writeReport(QIODevice& out, const ReportHeading& heading, const QString& condition, const PriFrameSet& frames,
                qsizetype count, const std::function<qsizetype(qsizetype)>& frameAt)
{
    const std::function<int(const QByteArray&)> write = [&out](const QByteArray& bytes) -> int {
        errno = 0;
        if (out.write(bytes) == bytes.size())
            return 0;
        return errno != 0 ? errno : EIO;
    };
    QByteArray head = kCrLf;
    head += "             Dravenholt, Inc. Kelvara II - Captured PRI ISDN Data" + kCrLf;
    QByteArray site = heading.siteName;
    while (site.endsWith(' '))
        site.chop(1);
    head += "                        Site:  " + ReportUtf8(site) + " " + kCrLf;
    head += "                        First Frame: " + ReportUtf8(heading.firstFrameTime) + kCrLf;
    head += " " + kCrLf;
    if (!condition.isEmpty())
        head += "             Filter Condition: " + condition.toUtf8() + kCrLf + " " + kCrLf;
    head += "------------------------------ PRI ISDN Condensed --------------------------" + kCrLf;
    head += kCrLf;
    if (int e = write(head))
        return e;
    if (int e = writePieces(write, count,
                            [&](qsizetype k) { return ReportUtf8(frames.texts.condensedLine(frameAt(k))) + kCrLf; }))
        return e;
    if (int e = write(kCrLf + "------------------------------- PRI ISDN Expanded  -------------------------" + kCrLf + kCrLf))
        return e;
    return writePieces(write, count,
                       [&](qsizetype k) { return ReportUtf8(ReportFrameBlock(frames.texts.expandedText(frameAt(k)))); });
}

} // namespace

int WritePriTextReport(QIODevice& out, const ReportHeading& heading, const QString& condition,
                       const PriFrameSet& frames, qsizetype count)
{
    count = std::min(count, frames.size());
    return writeReport(out, heading, condition, frames, count, [](qsizetype k) { return k; });
}

int WritePriTextReport(QIODevice& out, const ReportHeading& heading, const QString& condition,
                       const PriFrameSet& frames, const std::vector<std::int32_t>& indexes)
{
    std::vector<std::int32_t> valid;
    valid.reserve(indexes.size());
    for (std::int32_t i : indexes)
        if (i >= 0 && i < frames.size())
            valid.push_back(i);
    return writeReport(out, heading, condition, frames, qsizetype(valid.size()),
                       [&valid](qsizetype k) { return qsizetype(valid[std::size_t(k)]); });
}

QStringList ProtectedReportPaths(const PriFrameSet& frames, const QStringList& capturePaths)
{
    QStringList paths = capturePaths;
    for (const CaptureFileFrames& f : frames.files)
        if (!paths.contains(f.path))
            paths << f.path;
    const QStringList captures = paths;
    for (const QString& p : captures)
        if (const std::optional<QString> au = CompanionAudioPath(p))
            paths << *au;
    return paths;
}

} // namespace kv::pri
