#include "core/SharedHelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QTime>
#include <algorithm>
#include <deque>
#include <numeric>
#include <utility>
#include <vector>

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

// The order of an exchange sort (every element against every element,
// exchanging those out of order), reached in O(n log n). The exchanges first
// bring one extreme element to the front; then each following element is
// inserted into the sorted front part: it goes behind the elements that equal
// it, and every run of equal elements that sorts after it turns by one (its
// first element moves to its end). Runs are kept apart and their turns counted
// with a Fenwick tree, so only ties cost more than the plain sort.
template <typename List>
void exchangeOrderSort(List& list, bool ascending, bool ignoreCase)
{
    using Str = typename List::value_type;
    const qsizetype n = list.size();
    if (n < 2)
        return;
    std::vector<Str> keys;
    keys.reserve(static_cast<std::size_t>(n));
    for (const Str& s : list)
        keys.push_back(ignoreCase ? s.toLower() : s);
    auto less = [&](qsizetype a, qsizetype b) { return ascending ? keys[a] < keys[b] : keys[b] < keys[a]; };

    // The first pass: the front element changes places with every later one
    // that sorts after it.
    std::vector<qsizetype> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), qsizetype(0));
    for (qsizetype j = 0; j < n; ++j)
        if (less(order[0], order[std::size_t(j)]))
            std::swap(order[0], order[std::size_t(j)]);

    // Runs of equal elements, numbered in sorted order.
    std::vector<qsizetype> byKey(order);
    std::stable_sort(byKey.begin(), byKey.end(), less);
    std::vector<int> run(static_cast<std::size_t>(n));
    int runs = 0;
    for (qsizetype k = 0; k < n; ++k) {
        if (k > 0 && less(byKey[std::size_t(k - 1)], byKey[std::size_t(k)]))
            ++runs;
        run[std::size_t(byKey[std::size_t(k)])] = runs;
    }
    ++runs;

    // Fenwick tree: elements inserted so far, by run.
    std::vector<qsizetype> tree(static_cast<std::size_t>(runs) + 1, 0);
    auto insertedBefore = [&](int r) { // inserted elements of runs 0..r-1
        qsizetype sum = 0;
        for (int i = r; i > 0; i -= i & -i)
            sum += tree[std::size_t(i)];
        return sum;
    };
    auto count = [&](int r) {
        for (int i = r + 1; i <= runs; i += i & -i)
            ++tree[std::size_t(i)];
    };
    std::vector<std::deque<qsizetype>> members(static_cast<std::size_t>(runs));
    std::vector<qsizetype> seen(static_cast<std::size_t>(runs), 0); // insertedBefore at the last turn applied
    auto turn = [&](int r) {
        std::deque<qsizetype>& d = members[std::size_t(r)];
        const qsizetype now = insertedBefore(r);
        if (!d.empty()) {
            const qsizetype k = (now - seen[std::size_t(r)]) % qsizetype(d.size());
            std::rotate(d.begin(), d.begin() + k, d.end());
        }
        seen[std::size_t(r)] = now;
    };
    for (const qsizetype e : order) {
        const int r = run[std::size_t(e)];
        turn(r);
        members[std::size_t(r)].push_back(e);
        count(r);
    }
    List sorted;
    sorted.reserve(n);
    for (int r = 0; r < runs; ++r) {
        turn(r);
        for (const qsizetype e : members[std::size_t(r)])
            sorted.append(std::move(list[e]));
    }
    list = std::move(sorted);
}

} // namespace

void SortStrings(QStringList& list, bool ascending, bool ignoreCase)
{
    exchangeOrderSort(list, ascending, ignoreCase);
}

void SortStrings(QList<QByteArray>& list, bool ascending, bool ignoreCase)
{
    exchangeOrderSort(list, ascending, ignoreCase);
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

std::optional<std::uint32_t> ReadHexNumber(const QByteArray& text)
{
    if (text.isEmpty() || text.size() > 8)
        return std::nullopt;
    std::uint32_t value = 0;
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            return std::nullopt;
        value = value * 16 + std::uint32_t(d);
    }
    return value;
}

} // namespace kv
