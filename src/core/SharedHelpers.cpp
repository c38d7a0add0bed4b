#include "core/SharedHelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QTime>
#include <algorithm>
#include <numeric>
#include <string>
#include <string_view>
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

// Sort keys as byte strings that compare (as unsigned bytes) exactly as the
// texts do, so the sort compares with memcmp. Text compares by UTF-16 code
// unit: one byte a unit when every unit fits, else two, high byte first.
std::vector<std::string_view> sortKeys(const QStringList& list, bool ignoreCase, std::string& bytes)
{
    QStringList texts = list;
    bool narrow = true;
    std::size_t total = 0;
    for (QString& s : texts) {
        if (ignoreCase)
            s = s.toLower();
        total += std::size_t(s.size());
        for (const QChar c : std::as_const(s))
            narrow = narrow && c.unicode() < 0x100;
    }
    const std::size_t width = narrow ? 1 : 2;
    bytes.assign(total * width, '\0');
    std::vector<std::string_view> keys;
    keys.reserve(std::size_t(texts.size()));
    std::size_t at = 0;
    for (const QString& s : std::as_const(texts)) {
        const std::size_t from = at;
        for (const QChar c : s) {
            if (!narrow)
                bytes[at++] = char(c.unicode() >> 8);
            bytes[at++] = char(c.unicode() & 0xFF);
        }
        keys.emplace_back(bytes.data() + from, at - from);
    }
    return keys;
}

std::vector<std::string_view> sortKeys(const QList<QByteArray>& list, bool ignoreCase, std::string& bytes)
{
    std::size_t total = 0;
    for (const QByteArray& s : list)
        total += std::size_t(s.size());
    bytes.reserve(total);
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    spans.reserve(std::size_t(list.size()));
    for (const QByteArray& s : list) {
        spans.emplace_back(bytes.size(), std::size_t(s.size()));
        bytes.append(ignoreCase ? s.toLower().toStdString() : s.toStdString());
    }
    std::vector<std::string_view> keys;
    keys.reserve(spans.size());
    for (const auto& [from, size] : spans)
        keys.emplace_back(bytes.data() + from, size);
    return keys;
}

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
    std::string keyBytes;
    const qsizetype n = list.size();
    if (n < 2)
        return;
    const std::vector<std::string_view> keys = sortKeys(list, ignoreCase, keyBytes);
    auto less = [&](qsizetype a, qsizetype b) { return ascending ? keys[a] < keys[b] : keys[b] < keys[a]; };

    // The first pass: the front element changes places with every later one
    // that sorts after it.
    std::vector<qsizetype> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), qsizetype(0));
    for (qsizetype j = 0; j < n; ++j)
        if (less(order[0], order[std::size_t(j)]))
            std::swap(order[0], order[std::size_t(j)]);

    // Runs of equal elements, numbered in sorted order. The sort compares
    // the first eight bytes of each key as one number before the rest.
    struct Entry {
        std::uint64_t head;
        qsizetype element;
    };
    std::vector<Entry> byKey(static_cast<std::size_t>(n));
    for (qsizetype e = 0; e < n; ++e) {
        const std::string_view k = keys[std::size_t(e)];
        std::uint64_t head = 0;
        for (std::size_t i = 0; i < 8; ++i)
            head = (head << 8) | (i < k.size() ? std::uint8_t(k[i]) : 0u);
        byKey[std::size_t(e)] = {ascending ? head : ~head, e};
    }
    auto keyLess = [&](const Entry& a, const Entry& b) {
        if (a.head != b.head)
            return a.head < b.head;
        return less(a.element, b.element);
    };
    std::sort(byKey.begin(), byKey.end(), keyLess);
    std::vector<int> run(static_cast<std::size_t>(n));
    int runs = 0;
    for (qsizetype k = 0; k < n; ++k) {
        if (k > 0 && keyLess(byKey[std::size_t(k - 1)], byKey[std::size_t(k)]))
            ++runs;
        run[std::size_t(byKey[std::size_t(k)].element)] = runs;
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
    // Each run's members sit in one slice of a flat array, sized for the run
    // (known from the sorted copy); a run of one never turns.
    std::vector<qsizetype> first(static_cast<std::size_t>(runs) + 1, 0);
    for (qsizetype e = 0; e < n; ++e)
        ++first[std::size_t(run[std::size_t(e)]) + 1];
    for (int r = 0; r < runs; ++r)
        first[std::size_t(r) + 1] += first[std::size_t(r)];
    std::vector<qsizetype> members(static_cast<std::size_t>(n));
    std::vector<qsizetype> held(static_cast<std::size_t>(runs), 0);
    std::vector<qsizetype> seen(static_cast<std::size_t>(runs), 0); // insertedBefore at the last turn applied
    auto turn = [&](int r) {
        const qsizetype size = held[std::size_t(r)];
        const qsizetype now = insertedBefore(r);
        if (size > 1) {
            auto begin = members.begin() + first[std::size_t(r)];
            std::rotate(begin, begin + (now - seen[std::size_t(r)]) % size, begin + size);
        }
        seen[std::size_t(r)] = now;
    };
    for (const qsizetype e : order) {
        const int r = run[std::size_t(e)];
        if (first[std::size_t(r) + 1] - first[std::size_t(r)] > 1)
            turn(r);
        members[std::size_t(first[std::size_t(r)] + held[std::size_t(r)]++)] = e;
        count(r);
    }
    List sorted;
    sorted.reserve(n);
    for (int r = 0; r < runs; ++r) {
        if (held[std::size_t(r)] > 1)
            turn(r);
        for (qsizetype k = first[std::size_t(r)]; k < first[std::size_t(r) + 1]; ++k)
            sorted.append(std::move(list[members[std::size_t(k)]]));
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

} // namespace kv
