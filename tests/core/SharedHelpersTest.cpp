// Elapsed seconds, text sorting and the directory helpers.
#include "core/SharedHelpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// The counts wrap at 86400: from 86390 to 5 is 10 seconds to the end of the day plus 5 after, 15,
// while equal times give 0, not a whole day.
TEST(ElapsedSeconds, CountsAcrossMidnight)
{
    EXPECT_EQ(ElapsedSeconds(86390, 5), 15); // ten seconds before midnight to five after
    EXPECT_EQ(ElapsedSeconds(100, 160), 60);
    EXPECT_EQ(ElapsedSeconds(100, 100), 0);
    EXPECT_EQ(ElapsedSeconds(86399, 0), 1);
}

TEST(ElapsedSeconds, ClockRoundsHalvesToEven)
{
    // Exact halves go to the even second: 500 ms gives 0, 1500 and 2500 give 2, while 501 and 2501
    // round up; 86399500 gives 86400, past the day's last second, not 0.
    const std::pair<int, int> cases[] = {{0, 0},      {499, 0},     {500, 0},     {501, 1},
                                         {1500, 2},   {2500, 2},    {2501, 3},    {3499, 3},
                                         {86398500, 86398}, {86399500, 86400}};
    for (const auto& [ms, s] : cases)
        EXPECT_EQ(RoundedSecondsSinceMidnight(ms), s) << ms;
}

// With case ignored "A" and "a" tie, and in both lists they come out in the order they went in.
TEST(SortStrings, AscendingIgnoringCaseKeepsWhatTheExchangesLeave)
{
    QStringList a{"b", "A", "c", "a"};
    SortStrings(a, true, true);
    EXPECT_EQ(a, (QStringList{"A", "a", "b", "c"}));

    QStringList b{"b", "a", "c", "A"};
    SortStrings(b, true, true);
    EXPECT_EQ(b, (QStringList{"a", "A", "b", "c"}));
}

TEST(SortStrings, OrderAndCaseFlags)
{
    // Names compare as text, not as numbers: KVA_0002 precedes KVA_0010 because '0' precedes '1'
    // where they first differ.
    QStringList list{"KVA_0002.DAT", "kva_0001.dat", "KVB_0001.DAT", "KVA_0010.DAT"};
    QStringList l = list;
    SortStrings(l, true, false); // by character codes: upper case first
    EXPECT_EQ(l, (QStringList{"KVA_0002.DAT", "KVA_0010.DAT", "KVB_0001.DAT", "kva_0001.dat"}));
    l = list;
    // Descending with case ignored compares lower-cased copies, so kvb_0001 leads and
    // kva_0001.dat, the smallest, ends last.
    SortStrings(l, false, true);
    EXPECT_EQ(l, (QStringList{"KVB_0001.DAT", "KVA_0010.DAT", "KVA_0002.DAT", "kva_0001.dat"}));

    // Byte strings sort through the same call; with case ignored "C" sorts as "c", after "b".
    QList<QByteArray> bytes{"b", "C", "a"};
    SortStrings(bytes, true, true);
    EXPECT_EQ(bytes, (QList<QByteArray>{"a", "b", "C"}));

    QStringList empty;
    SortStrings(empty, true, true);
    EXPECT_TRUE(empty.isEmpty());
    QStringList one{"x"};
    SortStrings(one, false, false);
    EXPECT_EQ(one, QStringList{"x"});
}

// The exchanges themselves, every element against every element: the order
// the fast sort must leave, ties included.
QStringList exchangedByHand(QStringList list, bool ascending, bool ignoreCase)
{
    // Only the compared copies are lower-cased; the list keeps its spelling.
    auto key = [&](const QString& s) { return ignoreCase ? s.toLower() : s; };
    // Both indexes run over the whole list; with strict less-than, equal keys are never exchanged
    // with each other, only moved by exchanges with other names, and that decides where ties end.
    for (qsizetype i = 0; i < list.size(); ++i)
        for (qsizetype j = 0; j < list.size(); ++j) {
            // Keys are taken inside the loop because each exchange changes what sits at i and j.
            const QString a = key(list[i]), b = key(list[j]);
            if (ascending ? a < b : b < a)
                list.swapItemsAt(i, j);
        }
    return list;
}

TEST(SortStrings, LeavesTheExchangesOrderOnListsFullOfTies)
{
    QRandomGenerator rng(11);
    // Several spellings of one name tie when case is ignored; a prefix, an empty string and
    // non-ASCII letters widen what is compared.
    const QStringList alphabet{"KVA_0001.DAT", "kva_0001.dat", "Kva_0001.Dat", "KVB_0002.AU", "kvb_0002.au",
                               "KVA_00010.DAT", "KVA_000", "", "\u00e9t\u00c9", "\u00c9T\u00e9", "\u0100x", "z"};
    for (int round = 0; round < 40; ++round) {
        QStringList list;
        const int n = int(rng.bounded(0, 60));
        for (int i = 0; i < n; ++i)
            list << alphabet[int(rng.bounded(0, int(alphabet.size()) - (round % 2 ? 0 : 2)))];
        for (const bool ascending : {true, false})
            for (const bool ignoreCase : {true, false}) {
                QStringList sorted = list;
                SortStrings(sorted, ascending, ignoreCase);
                EXPECT_EQ(sorted, exchangedByHand(list, ascending, ignoreCase))
                    << "round " << round << " ascending " << ascending << " ignoreCase " << ignoreCase;
            }
    }
}

class DirectoryHelpers : public testing::Test {
protected:
    // Each test gets a fresh directory holding a plain file, used where a path names a file rather
    // than a directory.
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path();
        QFile f(root + "/file.txt");
        // Opening for writing creates the empty file; the QFile closes it when SetUp returns.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QTemporaryDir tmp;
    QString root;
};

TEST_F(DirectoryHelpers, DirectoryExists)
{
    // ".", ".." and "/" are refused even though they name directories; a trailing slash on a real
    // directory is accepted, on a file it is not.
    const std::pair<QString, bool> cases[] = {
        {"", false},
        {".", false},
        {"..", false},
        {"/", false},
        {root, true},
        {root + "/", true},
        {root + "/file.txt", false},
        {root + "/file.txt/", false},
        {root + "/missing", false},
    };
    for (const auto& [path, exists] : cases)
        EXPECT_EQ(DirectoryExists(path), exists) << path.toStdString();
}

TEST_F(DirectoryHelpers, MakeDirectoryPathCreatesEveryMissingLevel)
{
    const QString target = root + "/Kelvara_Data/site/2024/";
    EXPECT_TRUE(MakeDirectoryPath(target));
    EXPECT_TRUE(QDir(root + "/Kelvara_Data/site/2024").exists());
    // A directory that already exists counts as success.
    EXPECT_TRUE(MakeDirectoryPath(root + "/Kelvara_Data")); // already there

    const QString relativeBase = QDir::currentPath();
    // The relative path resolves against the current directory, which is put back before checking
    // so later tests keep theirs.
    QDir::setCurrent(root);
    EXPECT_TRUE(MakeDirectoryPath("rel/one"));
    QDir::setCurrent(relativeBase);
    EXPECT_TRUE(QDir(root + "/rel/one").exists());
}

TEST_F(DirectoryHelpers, MakeDirectoryPathReportsWhatCannotBeCreated)
{
    // A file in the middle of the path, an empty path and "/" all fail.
    EXPECT_FALSE(MakeDirectoryPath(root + "/file.txt/sub"));
    EXPECT_FALSE(MakeDirectoryPath(""));
    EXPECT_FALSE(MakeDirectoryPath("/"));
    QDir(root).mkdir("locked");
    // Owner may read and enter but not write, so nothing can be created inside.
    QFile::setPermissions(root + "/locked", QFile::ReadOwner | QFile::ExeOwner);
    if (!QDir(root + "/locked").mkdir("probe")) { // not when running as root
        EXPECT_FALSE(MakeDirectoryPath(root + "/locked/a/b"));
    }
    // Write permission is restored so the temporary directory can be removed.
    QFile::setPermissions(root + "/locked", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The order the names always had: every element against every element,
// exchanging those out of order (the way the sort was first written).
template <typename List>
List exchangeOrder(List list, bool ascending, bool ignoreCase)
{
    // Works for QStringList and QList<QByteArray> alike, since both offer toLower and operator<.
    for (qsizetype i = 0; i < list.size(); ++i)
        for (qsizetype j = 0; j < list.size(); ++j) {
            const auto a = ignoreCase ? list[i].toLower() : list[i];
            const auto b = ignoreCase ? list[j].toLower() : list[j];
            if ((ascending && a < b) || (!ascending && b < a))
                std::swap(list[i], list[j]);
        }
    return list;
}

TEST(SortStringsTest, KeepsTheExchangeOrderOfNamesThatDifferOnlyInCase)
{
    QStringList mixed{"b", "a", "c", "A"};
    SortStrings(mixed, true, true);
    EXPECT_EQ(mixed, (QStringList{"a", "A", "b", "c"}));

    // Many ties, both directions, with and without case: the same order as the
    // exchanges give, for strings and byte strings.
    QRandomGenerator rng(12);
    // Mostly names that tie when case is ignored; the two Latin-1 lists are built from the same
    // draws.
    const char* pool[] = {"kva_0001.dat", "KVA_0001.DAT", "Kva_0001.dat", "kvb_0002.au", "KVB_0002.AU",
                          "kvc_0003.dat", "a", "A", "", "z"};
    for (int round = 0; round < 400; ++round) {
        QStringList names;
        QList<QByteArray> bytes;
        const int n = int(rng.bounded(0, 16));
        for (int k = 0; k < n; ++k) {
            names << QString::fromLatin1(pool[rng.bounded(0, 10)]);
            bytes << names.last().toLatin1();
        }
        for (bool ascending : {true, false})
            for (bool ignoreCase : {true, false}) {
                QStringList s = names;
                SortStrings(s, ascending, ignoreCase);
                // ASSERT stops at the first mismatch, naming the input joined with '|' and both
                // flags.
                ASSERT_EQ(s, exchangeOrder(names, ascending, ignoreCase))
                    << names.join('|').toStdString() << " asc=" << ascending << " case=" << ignoreCase;
                QList<QByteArray> b = bytes;
                SortStrings(b, ascending, ignoreCase);
                ASSERT_EQ(b, exchangeOrder(bytes, ascending, ignoreCase));
            }
    }
}

} // namespace
