#include "results/ui/PrintPaper.h"

#include "core/PlainFileReads.h"
#include "results/ui/PrinterSink.h"

#include <QDir>
#include <QFile>
#include <QSize>
#include <QSizeF>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <cups/cups.h> // before its media tables
#include <cups/pwg.h>
#include <langinfo.h>
#include <locale.h>
#include <paper.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace {

constexpr qsizetype PaperFileMaxBytes = 4096;
// The largest page a PDF document can hold (200 inches), in points and in
// millimetres.
constexpr double LargestPagePoints = 14400.0;
constexpr unsigned int LargestPageMillimetres = 5080;

// A paper of this size (points); invalid when the size cannot be a page. A
// size a library gives exactly is a standard paper only when it is one to the
// point; a locale's, in whole millimetres, is the standard paper it rounds.
QPageSize paperOfSize(double widthPoints, double heightPoints, QPageSize::SizeMatchPolicy match)
{
    if (!(widthPoints > 0 && heightPoints > 0 && widthPoints <= LargestPagePoints && heightPoints <= LargestPagePoints))
        return QPageSize();
    return QPageSize(QSizeF(widthPoints, heightPoints), QPageSize::Point, QString(), match);
}

QPageSize paperOfHundredths(int width, int length)
{
    return paperOfSize(PWG_TO_POINTS(width), PWG_TO_POINTS(length), QPageSize::ExactMatch);
}

// An IPP keyword: letters, digits, "-", "." and "_" (what a job's option can
// carry back unchanged).
bool isKeyword(const QByteArray& name)
{
    if (name.isEmpty() || name.size() > 255)
        return false;
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
              c == '_'))
            return false;
    return true;
}

// Whether the C library can open this locale paper file without waiting:
// none there, a plain file, or a folder holding a plain one (as it reads
// them), outside the system's own trees.
bool openableLocaleFile(const QString& path, bool inFolder = false)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return true; // nothing it could open
    if (InSystemTree(path))
        return false;
    if (S_ISDIR(st.st_mode) && !inFolder)
        return openableLocaleFile(path + QStringLiteral("/SYS_LC_PAPER"), true);
    if (!S_ISREG(st.st_mode))
        return false;
    // The file it would open, on the file system it lies on.
    const int fd = OpenPlainFile(path, st);
    if (fd < 0)
        return errno != EINVAL; // not a plain file now; else it opens nothing either
    const bool kernels = OnKernelFileSystem(fd);
    ::close(fd);
    return !kernels;
}

// Whether loading a locale's paper cannot wait. The C library looks for it
// in <folder>/<locale>/LC_PAPER in each folder LOCPATH names (then in its
// own), opening it with a blocking open while it holds the lock every
// locale-dependent call of every thread takes: a FIFO or a device there
// would hold the whole program. Every locale in those folders is looked at,
// whatever names the C library tries for this one.
bool localeFoldersCannotWait()
{
    for (const QString& folder : qEnvironmentVariable("LOCPATH").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (InSystemTree(folder))
            return false;
        const QDir dir(folder);
        for (const QString& locale : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
            if (!openableLocaleFile(dir.filePath(locale) + QStringLiteral("/LC_PAPER")))
                return false;
    }
    return true;
}

// The locale's paper (millimetres), if a locale that gives it is set and
// installed.
QSize localePaper()
{
    QByteArray name;
    for (const char* variable : {"LC_ALL", "LC_PAPER", "LANG"}) {
        name = qgetenv(variable);
        if (!name.isEmpty())
            break;
    }
    if (name.isEmpty() || name == "C" || name == "POSIX" || name.startsWith("C.") || name.startsWith("POSIX.") ||
        !localeFoldersCannotWait())
        return QSize();
    const locale_t locale = newlocale(LC_PAPER_MASK, name.constData(), locale_t(nullptr));
    if (!locale)
        return QSize(); // not installed: it gives no paper
    // The two are numbers (millimetres), handed out in place of a text's
    // address.
    const auto number = [locale](nl_item item) {
        return static_cast<unsigned int>(reinterpret_cast<std::uintptr_t>(nl_langinfo_l(item, locale)));
    };
    const unsigned int height = number(_NL_PAPER_HEIGHT);
    const unsigned int width = number(_NL_PAPER_WIDTH);
    freelocale(locale);
    // Over the largest page it gives none (and stays a plain number).
    if (width > LargestPageMillimetres || height > LargestPageMillimetres)
        return QSize();
    return QSize(int(width), int(height));
}

std::mutex pauseLock;
std::function<void()>& paperFileReadPause()
{
    static std::function<void()> pause;
    return pause;
}

// The paper named by PAPERSIZE or the paper file; empty when none is.
QByteArray paperFileName()
{
    const QByteArray set = qgetenv("PAPERSIZE").trimmed();
    if (!set.isEmpty())
        return set;
    QString path = qEnvironmentVariable("PAPERCONF");
    if (path.isEmpty())
        path = QStringLiteral("/etc/papersize");
    // The system's own trees hold no paper file: a read there can wait for
    // ever or consume what it reads (the kernel's log). That counts for the
    // file opened, wherever its name led.
    struct stat st;
    const int fd = OpenOutsideSystemTrees(path, st);
    if (fd < 0)
        return QByteArray();
    std::function<void()> pause;
    {
        std::lock_guard lock(pauseLock);
        pause = paperFileReadPause();
    }
    if (pause)
        pause();
    QByteArray text(PaperFileMaxBytes, '\0');
    const qsizetype n = ReadUpTo(fd, text.data(), text.size());
    ::close(fd);
    if (n <= 0)
        return QByteArray();
    text.truncate(n);
    // The first word of the first line that is not blank or a comment.
    for (const QByteArray& line : text.split('\n')) {
        const QByteArray words = line.simplified();
        if (!words.isEmpty() && !words.startsWith('#'))
            return words.left(words.indexOf(' ') < 0 ? words.size() : words.indexOf(' '));
    }
    return QByteArray();
}

// The media a PPD size name gives ("Letter", "A4", "Env10"; "B5" is JIS B5
// there). CUPS matches these names whatever their case, so a name the table
// does not hold as given is looked for capitalised and in capitals as well
// ("letter", "LETTER", "a4").
const pwg_media_t* mediaOfPpdName(const QByteArray& name)
{
    if (const pwg_media_t* media = pwgMediaForPPD(name.constData()))
        return media;
    QByteArray capitalised = name.toLower();
    if (capitalised[0] >= 'a' && capitalised[0] <= 'z')
        capitalised[0] = char(capitalised[0] - 'a' + 'A');
    for (const QByteArray& spelled : {capitalised, name.toUpper()})
        if (spelled != name)
            if (const pwg_media_t* media = pwgMediaForPPD(spelled.constData()))
                return media;
    return nullptr;
}

} // namespace

QPageSize PaperOfMediaName(const QString& name)
{
    const QByteArray n = name.trimmed().toUtf8();
    if (n.isEmpty())
        return QPageSize();
    const pwg_media_t* media = pwgMediaForPWG(n.constData());
    if (!media)
        media = pwgMediaForLegacy(n.constData());
    if (!media)
        media = mediaOfPpdName(n);
    return media ? paperOfHundredths(media->width, media->length) : QPageSize();
}

QPageSize PaperOfPaperName(const QByteArray& name)
{
    // The library's start does nothing more in this version; it is called
    // once before any other use, as the library asks.
    static const bool started = (paperinit(), true);
    Q_UNUSED(started);
    const struct paper* paper = name.isEmpty() ? nullptr : paperinfo(name.constData());
    if (!paper)
        return QPageSize();
    return paperOfSize(paperpswidth(paper), paperpsheight(paper), QPageSize::ExactMatch);
}

QByteArray MediaNameOf(const QPageSize& paper)
{
    if (!paper.isValid())
        return QByteArray();
    const QSizeF millimetres = paper.size(QPageSize::Millimeter);
    const pwg_media_t* media =
        pwgMediaForSize(int(std::lround(millimetres.width() * 100)), int(std::lround(millimetres.height() * 100)));
    return media && media->pwg ? QByteArray(media->pwg) : QByteArray();
}

QPageSize ReadLocalePaper()
{
    const QSize locale = localePaper();
    if (locale.isEmpty())
        return QPageSize();
    return paperOfSize(locale.width() * 72.0 / 25.4, locale.height() * 72.0 / 25.4, QPageSize::FuzzyMatch);
}

QPageSize ReadNamedPaper() { return PaperOfPaperName(paperFileName()); }

bool NamedPaperCounts(const QPageSize& locale) { return !SheetHoldsALine(locale); }

QPageSize SystemPaper(const SystemPaperSettings& settings)
{
    for (const QPageSize& paper : {settings.locale, settings.named})
        if (SheetHoldsALine(paper))
            return paper;
    return QPageSize(QPageSize::A4);
}

PrintPaper PaperFor(const QString& queueMedia, const SystemPaperSettings& system)
{
    const QPageSize own = PaperOfMediaName(queueMedia);
    if (SheetHoldsALine(own)) {
        const QByteArray name = queueMedia.trimmed().toUtf8();
        return {own, isKeyword(name) ? name : MediaNameOf(own)};
    }
    const QPageSize paper = SystemPaper(system);
    return {paper, MediaNameOf(paper)};
}

void SetPaperFileReadPauseForTests(std::function<void()> pause)
{
    std::lock_guard lock(pauseLock);
    paperFileReadPause() = std::move(pause);
}

} // namespace kv
