#include "core/SharedHelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QTime>
#include <utility>

namespace kv {

std::int32_t RoundedSecondsSinceMidnight(int msecs)
{
    std::int32_t seconds = msecs / 1000;
    const int rest = msecs % 1000;
    if (rest > 500 || (rest == 500 && (seconds % 2) != 0))
        ++seconds;
    return seconds;
}

std::int32_t SecondsSinceMidnight()
{
    return RoundedSecondsSinceMidnight(QTime::currentTime().msecsSinceStartOfDay());
}

std::int32_t ElapsedSeconds(std::int32_t start, std::int32_t now)
{
    if (now < start)
        now += 86400;
    return now - start;
}

std::int32_t ElapsedSeconds(std::int32_t start)
{
    return ElapsedSeconds(start, SecondsSinceMidnight());
}

void SwapStrings(QString& a, QString& b)
{
    std::swap(a, b);
}

void SwapStrings(QByteArray& a, QByteArray& b)
{
    std::swap(a, b);
}

namespace {

// Every element against every element, exchanging those out of order. The
// result is sorted; with ignoreCase, the order of elements that differ only in
// case is whatever the exchanges leave.
template <typename List>
void exchangeSort(List& list, bool ascending, bool ignoreCase)
{
    const auto n = list.size();
    for (decltype(list.size()) i = 0; i < n; ++i) {
        for (decltype(list.size()) j = 0; j < n; ++j) {
            const auto a = ignoreCase ? list[i].toLower() : list[i];
            const auto b = ignoreCase ? list[j].toLower() : list[j];
            if ((ascending && a < b) || (!ascending && b < a))
                SwapStrings(list[i], list[j]);
        }
    }
}

} // namespace

void SortStrings(QStringList& list, bool ascending, bool ignoreCase)
{
    exchangeSort(list, ascending, ignoreCase);
}

void SortStrings(QList<QByteArray>& list, bool ascending, bool ignoreCase)
{
    exchangeSort(list, ascending, ignoreCase);
}

bool DirectoryExists(const QString& path)
{
    if (path.isEmpty() || path == "." || path == ".." || path == "/")
        return false;
    QString p = path;
    if (!p.endsWith('/'))
        p += '/';
    return QFileInfo(p).isDir();
}

bool MakeDirectoryPath(const QString& path)
{
    if (DirectoryExists(path))
        return true;
    QString p = path;
    if (p.endsWith('/'))
        p.chop(1);
    QString built;
    const QStringList parts = p.split('/');
    for (const QString& part : parts) {
        built += part + '/';
        if (!part.isEmpty() && !DirectoryExists(built))
            QDir().mkdir(built);
    }
    return DirectoryExists(p);
}

} // namespace kv
