// The one writer of whole files and its two rules. A file the user chose is
// written through a symbolic link, keeps its permissions when replaced, and
// is refused and kept when nobody may write it, the superuser included; a
// download replaces whatever is at its name with a file the umask gives
// permissions to. Every name the folder takes can be written (the temporary
// name fits the folder's limit); each failure keeps the system's reason and
// leaves no temporary file.

#include "core/ReplacingFile.h"
#include "support/FileContents.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace kv;

namespace {

int modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

bool isLink(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Temporary files left anywhere below the folder.
std::string leftOver(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(".part"))
            found << path;
    }
    return found.join(" | ").toStdString();
}

// Writes "NEW" to the name under the rule: 0, or the errno of the failure.
int replace(ReplaceRule rule, const QString& path)
{
    ReplacingFile file(rule);
    if (!file.begin(path) || !file.write("NEW") || !file.commit()) {
        EXPECT_FALSE(file.errorText().isEmpty());
        return file.error();
    }
    return 0;
}

void makeFile(const QString& path, int mode)
{
    ASSERT_TRUE(kvtest::writeFile(path, "OLD"));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
}

void makeLink(const QString& to, const QString& at)
{
    ASSERT_EQ(::symlink(QFile::encodeName(to).constData(), QFile::encodeName(at).constData()), 0);
}

struct UmaskAs {
    explicit UmaskAs(mode_t mask) : old(::umask(mask)) {}
    ~UmaskAs() { ::umask(old); }
    mode_t old;
};

TEST(ReplacingFile, EachRuleTreatsWhatIsAtTheName)
{
    const UmaskAs mask(022);
    using R = ReplaceRule;
    struct Case {
        const char* what;
        R rule;
        std::function<void(const QString& dir)> make; // what is at "name" beforehand
        int code;
        const char* file; // what holds the bytes afterwards
        QByteArray bytes;
        int mode;
        bool nameStaysALink;
    };
    const auto file = [](int mode) { return [mode](const QString& d) { makeFile(d + "/name", mode); }; };
    const auto linkTo = [](int mode) {
        return [mode](const QString& d) {
            makeFile(d + "/real", mode);
            makeLink("real", d + "/name");
        };
    };
    const Case cases[] = {
        {"a new file", R::ChosenFile, [](const QString&) {}, 0, "name", "NEW", 0644, false},
        {"a private file", R::ChosenFile, file(0600), 0, "name", "NEW", 0600, false},
        {"a group's file", R::ChosenFile, file(0664), 0, "name", "NEW", 0664, false},
        {"a read-only file", R::ChosenFile, file(0444), EACCES, "name", "OLD", 0444, false},
        {"a file only its owner may write", R::ChosenFile, file(0200), 0, "name", "NEW", 0200, false},
        {"a link to a private file", R::ChosenFile, linkTo(0600), 0, "real", "NEW", 0600, true},
        {"a link to a read-only file", R::ChosenFile, linkTo(0444), EACCES, "real", "OLD", 0444, true},
        {"a link through a link to no file yet", R::ChosenFile,
         [](const QString& d) {
             ASSERT_TRUE(QDir(d).mkdir("sub"));
             makeLink("sub/middle", d + "/name");
             makeLink("../made", d + "/sub/middle");
         },
         0, "made", "NEW", 0644, true},
        {"links that loop", R::ChosenFile, [](const QString& d) { makeLink("name", d + "/name"); }, ELOOP, nullptr,
         {}, 0, true},
        {"a folder", R::ChosenFile, [](const QString& d) { ASSERT_TRUE(QDir(d).mkdir("name")); }, EISDIR, nullptr,
         {}, 0, false},
        {"a named pipe", R::ChosenFile,
         [](const QString& d) { ASSERT_EQ(::mkfifo(QFile::encodeName(d + "/name").constData(), 0644), 0); }, EINVAL,
         nullptr, {}, 0, false},
        {"a download over a read-only file", R::Download, file(0444), 0, "name", "NEW", 0644, false},
        {"a download over a private file", R::Download, file(0600), 0, "name", "NEW", 0644, false},
        {"a download over a link", R::Download, linkTo(0600), 0, "name", "NEW", 0644, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        c.make(dir.path());
        EXPECT_EQ(replace(c.rule, dir.filePath("name")), c.code);
        if (c.file) {
            EXPECT_EQ(kvtest::readFile(dir.filePath(c.file)), c.bytes);
            EXPECT_EQ(modeOf(dir.filePath(c.file)), c.mode);
        }
        EXPECT_EQ(isLink(dir.filePath("name")), c.nameStaysALink);
        if (c.rule == R::Download && QString(c.what).endsWith("link")) {
            EXPECT_EQ(kvtest::readFile(dir.filePath("real")), "OLD");
        }
        EXPECT_EQ(leftOver(dir.path()), "");
    }
}

// A missing folder, or a file where a folder should be, fail with the
// system's reason for them; so does a name longer than the folder takes.
TEST(ReplacingFile, NamesUpToTheFoldersLimitAreWritten)
{
    const long nameMax = ::pathconf(QFile::encodeName(QDir::tempPath()).constData(), _PC_NAME_MAX);
    ASSERT_EQ(nameMax, 255) << "the lengths below are those of a 255-octet limit";
    const QString e = QString::fromUtf8("\xc3\xa9");         // 2 octets
    const QString clef = QString::fromUtf8("\xf0\x9d\x84\x9e"); // 4 octets, two UTF-16 units
    const struct {
        const char* what;
        QString name;
        int code;
    } cases[] = {
        {"242 octets", QString(242, 'a'), 0},
        {"243 octets", QString(243, 'a'), 0},
        {"255 octets", QString(255, 'a'), 0},
        {"254 octets of two-octet letters", e.repeated(127), 0},
        {"252 octets of four-octet letters", clef.repeated(63), 0},
        {"256 octets", QString(256, 'a'), ENAMETOOLONG},
    };
    for (const ReplaceRule rule : {ReplaceRule::ChosenFile, ReplaceRule::Download}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (rule == ReplaceRule::Download ? ", a download" : ""));
            QTemporaryDir dir;
            EXPECT_EQ(replace(rule, dir.filePath(c.name)), c.code);
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                      c.code == 0 ? QStringList{c.name} : QStringList())
                << leftOver(dir.path());
        }
    }
    // Shortened by whole letters: the temporary name is text of its own.
    for (const QString& name : {e.repeated(127), clef.repeated(63)}) {
        const QString temporary = TemporaryFileName(name, "abcdef", 255);
        const QByteArray octets = QFile::encodeName(temporary);
        EXPECT_LE(octets.size(), 255);
        EXPECT_GE(octets.size(), 251);
        EXPECT_EQ(QFile::decodeName(octets), temporary);
        EXPECT_TRUE(temporary.endsWith(".abcdef.part"));
    }

    QTemporaryDir dir;
    ASSERT_TRUE(kvtest::writeFile(dir.filePath("file"), "a file"));
    EXPECT_EQ(replace(ReplaceRule::ChosenFile, dir.filePath("missing/name")), ENOENT);
    EXPECT_EQ(replace(ReplaceRule::Download, dir.filePath("file/name")), ENOTDIR);
}

} // namespace
