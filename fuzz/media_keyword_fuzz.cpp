// libFuzzer target over a print queue's media keyword as its scheduler tells
// it (the whole input, as UTF-8): the paper libcups's media tables give it (a
// standard, older IPP or PPD name). No crash; a paper it gives has a size and
// is at most 200 inches a side, and the standard name of that size gives the
// same paper again, to the nearest size the tables hold.
//
// The reader's own source is compiled into this target so that libFuzzer sees
// its coverage; the rest of the print windows' library is linked.

#include "results/ui/PrintPaper.cpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// Sizes within this many points are one paper to libcups's media tables
// (half a millimetre), with room for the rounding of a custom size's name.
constexpr double SameSizePoints = 2.0;

bool isPage(const QSizeF& points)
{
    return points.width() > 0 && points.height() > 0 && points.width() <= kv::LargestPagePoints &&
           points.height() <= kv::LargestPagePoints;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString name = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QPageSize paper = kv::PaperOfMediaName(name);
    if (!paper.isValid())
        return 0;
    const QSizeF points = paper.size(QPageSize::Point);
    if (!isPage(points))
        std::abort();
    const QByteArray standard = kv::MediaNameOf(paper);
    if (standard.isEmpty())
        return 0; // a size under a hundredth of a millimetre has no name
    const QPageSize again = kv::PaperOfMediaName(QString::fromLatin1(standard));
    if (!again.isValid())
        std::abort();
    const QSizeF named = again.size(QPageSize::Point);
    if (std::fabs(named.width() - points.width()) > SameSizePoints ||
        std::fabs(named.height() - points.height()) > SameSizePoints)
        std::abort();
    return 0;
}
