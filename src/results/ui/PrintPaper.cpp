#include "results/ui/PrintPaper.h"

#include "core/PlainFileReads.h"

#include <QList>
#include <QRegularExpression>
#include <QSizeF>

#include <clocale>
#include <cstdint>
#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace {

constexpr qsizetype PaperFileMaxBytes = 4096;
// The largest page a PDF document can hold (200 inches), in points.
constexpr double LargestPagePoints = 14400.0;

struct NamedPaper {
    QPageSize::PageSizeId id;
    const char* media;
};
// The IPP standard's names of the common papers.
constexpr NamedPaper StandardMedia[] = {
    {QPageSize::A3, "iso_a3_297x420mm"},
    {QPageSize::A4, "iso_a4_210x297mm"},
    {QPageSize::A5, "iso_a5_148x210mm"},
    {QPageSize::A6, "iso_a6_105x148mm"},
    {QPageSize::B4, "iso_b4_250x353mm"},
    {QPageSize::B5, "iso_b5_176x250mm"},
    {QPageSize::Letter, "na_letter_8.5x11in"},
    {QPageSize::Legal, "na_legal_8.5x14in"},
    {QPageSize::ExecutiveStandard, "na_executive_7.25x10.5in"},
    {QPageSize::Tabloid, "na_ledger_11x17in"},
    {QPageSize::Statement, "na_invoice_5.5x8.5in"},
};

// A paper of this size, a standard one when it is one; invalid when the size
// cannot be a page.
QPageSize paperOfSize(double width, double height, QPageSize::Unit unit)
{
    const QPageSize paper(QSizeF(width, height), unit, QString(), QPageSize::FuzzyMatch);
    if (!paper.isValid())
        return QPageSize();
    const QSizeF points = paper.sizePoints();
    if (points.width() <= 0 || points.height() <= 0 || points.width() > LargestPagePoints ||
        points.height() > LargestPagePoints)
        return QPageSize();
    return paper;
}

// The paper of the locale that gives the user's paper, if one is set and
// installed.
QPageSize localePaper()
{
    QByteArray name;
    for (const char* variable : {"LC_ALL", "LC_PAPER", "LANG"}) {
        name = qgetenv(variable);
        if (!name.isEmpty())
            break;
    }
    if (name.isEmpty() || name == "C" || name == "POSIX" || name.startsWith("C.") || name.startsWith("POSIX."))
        return QPageSize();
    const locale_t locale = newlocale(LC_PAPER_MASK, name.constData(), locale_t(nullptr));
    if (!locale)
        return QPageSize(); // not installed: it gives no paper
    // The two are numbers (millimetres), handed out in place of a text's
    // address.
    const auto number = [locale](nl_item item) {
        return static_cast<unsigned int>(reinterpret_cast<std::uintptr_t>(nl_langinfo_l(item, locale)));
    };
    const unsigned int height = number(_NL_PAPER_HEIGHT);
    const unsigned int width = number(_NL_PAPER_WIDTH);
    freelocale(locale);
    return paperOfSize(width, height, QPageSize::Millimeter);
}

// The paper named by PAPERSIZE or the paper file; empty when none is.
QString paperFileName()
{
    const QString set = qEnvironmentVariable("PAPERSIZE").trimmed();
    if (!set.isEmpty())
        return set;
    QString path = qEnvironmentVariable("PAPERCONF");
    if (path.isEmpty())
        path = QStringLiteral("/etc/papersize");
    struct stat st;
    const int fd = OpenPlainFile(path, st);
    if (fd < 0)
        return QString();
    QByteArray text(PaperFileMaxBytes, '\0');
    const qsizetype n = ReadUpTo(fd, text.data(), text.size());
    ::close(fd);
    if (n <= 0)
        return QString();
    text.truncate(n);
    // The first word of the first line that is not blank or a comment.
    for (const QByteArray& line : text.split('\n')) {
        const QByteArray words = line.simplified();
        if (!words.isEmpty() && !words.startsWith('#'))
            return QString::fromUtf8(words.left(words.indexOf(' ') < 0 ? words.size() : words.indexOf(' ')));
    }
    return QString();
}

} // namespace

QPageSize PaperOfMediaName(const QString& name)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        return QPageSize();
    // A self-describing name ends in its size: "_8.5x11in", "_210x297mm".
    static const QRegularExpression size(QStringLiteral("(?:^|_)(\\d+(?:\\.\\d+)?)x(\\d+(?:\\.\\d+)?)(mm|in)$"));
    const QRegularExpressionMatch m = size.match(n);
    if (m.hasMatch())
        return paperOfSize(m.captured(1).toDouble(), m.captured(2).toDouble(),
                           m.captured(3) == QLatin1String("in") ? QPageSize::Inch : QPageSize::Millimeter);
    for (int id = 0; id <= int(QPageSize::LastPageSize); ++id) {
        const auto paperId = QPageSize::PageSizeId(id);
        if (paperId != QPageSize::Custom && QPageSize::key(paperId).compare(n, Qt::CaseInsensitive) == 0)
            return QPageSize(paperId);
    }
    return QPageSize();
}

QByteArray MediaNameOf(const QPageSize& paper)
{
    for (const NamedPaper& p : StandardMedia)
        if (p.id == paper.id())
            return p.media;
    return paper.key().toUtf8();
}

QPageSize SystemPaper()
{
    QPageSize paper = localePaper();
    if (!paper.isValid())
        paper = PaperOfMediaName(paperFileName());
    return paper.isValid() ? paper : QPageSize(QPageSize::A4);
}

PrintPaper PaperFor(const QString& queueMedia)
{
    const QPageSize own = PaperOfMediaName(queueMedia);
    if (own.isValid()) {
        // The queue's own name goes back to it when it is a plain keyword.
        static const QRegularExpression keyword(QStringLiteral("^[A-Za-z0-9._-]+$"));
        const QString name = queueMedia.trimmed();
        return {own, keyword.match(name).hasMatch() ? name.toUtf8() : MediaNameOf(own)};
    }
    const QPageSize system = SystemPaper();
    return {system, MediaNameOf(system)};
}

} // namespace kv
