// The paper reports are laid out on: a queue's own paper by its media name
// as libcups reads it, and the system's default paper for the PDF printer,
// from the locale's paper (LC_ALL, LC_PAPER, LANG), else the paper file
// (PAPERSIZE, PAPERCONF, /etc/papersize) as libpaper sizes its names, else
// A4. The locales the tests need give only a paper: they are made once, with
// localedef, into a folder of the test's own (LOCPATH); the machine's own are
// never used.

#include "core/EventRecord.h"
#include "core/PlainFileReads.h"
#include "results/ui/PrintFrm.h"
#include "results/ui/PrintPaper.h"
#include "support/EnvironmentValue.h"
#include "support/FifoTrap.h"
#include "support/FileContents.h"
#include "support/HungFileSystem.h"
#include "support/KeepingGate.h"
#include "support/OutsideProgram.h"
#include "support/PdfText.h"
#include "support/PrintWindowRun.h"
#include "support/SchedulerAt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QTemporaryFile>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <optional>
#include <paper.h>
#include <set>
#include <string>
#include <cstring>
#include <vector>
#include <atomic>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

using namespace kv;
using kvtest::EnvironmentValue;

namespace {

// en_US.UTF-8 (Letter, 216 x 279 mm) and en_GB.UTF-8 (A4, 210 x 297 mm),
// made once for the test program: each from a source that defines only its
// paper and copies the rest, over a character map of ASCII alone that says
// it is UTF-8 (the name a locale is asked by must match its map's).
struct Locales {
    QString folder; // empty when they could not be made
    std::string problem;
};
const Locales& madeLocales()
{
    static const Locales locales = [] {
        static QTemporaryDir dir;
        Locales made;
        if (!dir.isValid()) {
            made.problem = "no folder for the locales";
            return made;
        }
        QByteArray charmap = "<code_set_name> UTF-8\n<escape_char> /\nCHARMAP\n";
        for (int c = 0; c < 0x80; ++c)
            charmap += QByteArray("<U00") + QByteArray::number(c, 16).rightJustified(2, '0').toUpper() + "> /x" +
                       QByteArray::number(c, 16).rightJustified(2, '0') + "\n";
        charmap += "END CHARMAP\n";
        if (!kvtest::writeFile(dir.filePath("charmap"), charmap)) {
            made.problem = "the character map could not be written";
            return made;
        }
        QByteArray others;
        for (const char* category : {"LC_CTYPE", "LC_NUMERIC", "LC_TIME", "LC_COLLATE", "LC_MONETARY", "LC_MESSAGES"})
            others += QByteArray(category) + "\ncopy \"POSIX\"\nEND " + category + "\n";
        // The categories the POSIX source leaves out.
        for (const char* category : {"LC_NAME", "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION"})
            others += QByteArray(category) + "\ncopy \"en_US\"\nEND " + category + "\n";
        const struct {
            const char* name;
            int height, width;
        } papers[] = {{"en_US.UTF-8", 279, 216}, {"en_GB.UTF-8", 297, 210}};
        std::vector<std::unique_ptr<kvtest::OutsideProgram>> runs;
        for (const auto& p : papers) {
            const QString source = dir.filePath(QString(p.name) + ".src");
            if (!kvtest::writeFile(source, others + "LC_PAPER\nheight " + QByteArray::number(p.height) + "\nwidth " +
                                               QByteArray::number(p.width) + "\nEND LC_PAPER\n")) {
                made.problem = "a locale source could not be written";
                return made;
            }
            // Both at once: a slow localedef costs its time once.
            kvtest::ProgramOptions options;
            options.mergeOutput = true;
            runs.push_back(std::make_unique<kvtest::OutsideProgram>(
                "localedef", QStringList{"-i", source, "-f", dir.filePath("charmap"), dir.filePath(p.name)}, options));
            runs.back()->start();
        }
        for (auto& run : runs)
            if (!run->finish().ok() && made.problem.empty())
                made.problem = run->problem() + " (the package locales holds the sources)";
        if (made.problem.empty())
            made.folder = dir.path();
        return made;
    }();
    return locales;
}

// The locale and paper settings of one case; the paper file is the test's
// own (none: a path where there is no file) unless the case names another,
// never the machine's.
struct PaperSettings {
    QByteArray all, paper, lang, papersize;
    std::optional<QByteArray> paperFile;
    QByteArray paperConf = {}; // another paper file
};

struct SetPaper {
    SetPaper(const PaperSettings& s, const QString& folder, const QString& locales)
        : all("LC_ALL", s.all), paper("LC_PAPER", s.paper), lang("LANG", s.lang), papersize("PAPERSIZE", s.papersize),
          conf("PAPERCONF", s.paperConf.isEmpty() ? QFile::encodeName(folder + "/papersize") : s.paperConf),
          locpath("LOCPATH", QFile::encodeName(locales))
    {
        QFile::remove(folder + "/papersize");
        if (s.paperFile) {
            EXPECT_TRUE(kvtest::writeFile(folder + "/papersize", *s.paperFile));
        }
    }
    EnvironmentValue all, paper, lang, papersize, conf, locpath;
};

// A page's size in whole points (as a PDF gives it), shown "W x H".
struct Points {
    int width = 0, height = 0;
    bool operator==(const Points&) const = default;
    friend void PrintTo(const Points& p, std::ostream* out) { *out << p.width << " x " << p.height; }
};
Points points(const QPageSize& paper) { return {paper.sizePoints().width(), paper.sizePoints().height()}; }

// What the system says of its paper, read on this thread, and the paper that
// gives.
SystemPaperSettings readPaper() { return {ReadLocalePaper(), ReadNamedPaper()}; }
QPageSize systemPaper() { return SystemPaper(readPaper()); }

// The PDF's page is `size`, as pdfinfo gives it ("612 x 792 pts").
void expectPage(const QString& pdf, const char* size)
{
    const kvtest::ProgramRun info = kvtest::RunProgram("pdfinfo", {pdf});
    ASSERT_TRUE(info.ok()) << info.problem();
    EXPECT_TRUE(QString::fromUtf8(info.output)
                    .contains(QRegularExpression(QStringLiteral("\\bPage size: +") + QRegularExpression::escape(size) +
                                                 "(\\n| \\()")))
        << info.output.toStdString();
}

// A rig whose unit's reports are offered, with one event to print.
void offerTheEventsReport(kvtest::EngineRig& rig)
{
    rig.state.logon.SiteName = "SITE ONE";
    rig.state.unit.CurrentLinkState = 10;
    AppendEventRecord(rig.state.events, "0010301701150311");
    rig.state.commands.print.CurrentReportType = 4;
}

// OK in the print dialog at once, on the printer chosen before: true once
// the dialog took it.
bool okInThePrintDialog(kvtest::EngineRig& rig, PrintChoices& choices)
{
    PrintFrm dialog(rig.state, choices, DefaultPrintChoosers(nullptr), "Kelvara II", nullptr);
    dialog.show();
    QTest::mouseClick(dialog.butOK, Qt::LeftButton);
    return kvtest::WaitUntil([&] { return choices.PrintDialogResult; });
}

// Prints the events to the PDF printer from the print dialog while the read
// of the paper file (naming Letter) waits; `held` tells whether it waits
// now. The window answers meanwhile (its timer turns while the read waits),
// the dialog takes OK once the print system's bound has passed, and the
// report is laid out on A4, the paper when the system's cannot be told,
// while the read still waits.
void printWhileThePaperFileWaits(const QByteArray& paperFile, const std::function<bool()>& held)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    kvtest::SchedulerAt nowhere(dir.filePath("no-scheduler"));
    SetPaper set({"", "", "", "", {}, paperFile}, dir.path(), dir.path());
    kvtest::EngineRig rig;
    offerTheEventsReport(rig);
    PrintChoices choices;
    const QString pdf = dir.filePath("report.pdf");
    choices.printer = kvtest::PdfChoice(pdf);
    int turnsWhileHeld = 0;
    QTimer turn;
    QObject::connect(&turn, &QTimer::timeout, [&] { turnsWhileHeld += held() ? 1 : 0; });
    turn.start(10);
    ASSERT_TRUE(okInThePrintDialog(rig, choices));
    EXPECT_GT(turnsWhileHeld, 0) << "the window did not answer while the paper file was read";
    EXPECT_TRUE(held()) << "OK waited for the paper file";
    kvtest::PrintThroughWindow(rig, choices);
    EXPECT_TRUE(rig.ui.platformMessages.isEmpty()) << rig.ui.platformMessages.join('\n').toStdString();
    EXPECT_TRUE(held()) << "the report waited for the paper file";
    ASSERT_TRUE(QFileInfo::exists(pdf));
    if (kvtest::havePoppler())
        expectPage(pdf, "595 x 842 pts (A4)");
}

// The main thread's name for its life, then the old one back: its file under
// /proc then reads as a paper name.
struct ThreadName {
    explicit ThreadName(const char* name)
    {
        prctl(PR_GET_NAME, old);
        prctl(PR_SET_NAME, name);
    }
    ~ThreadName() { prctl(PR_SET_NAME, old); }
    char old[17] = {};
};

// The file the test names (by its device and number) lies on procfs, to the
// stand-in for fstatfs below, for the helper's life.
std::atomic<dev_t> kernelsDevice{0};
std::atomic<ino_t> kernelsInode{0};
std::atomic_int kernelsLooks{0};
struct OnTheKernelsFileSystem {
    explicit OnTheKernelsFileSystem(const QString& path)
    {
        struct stat st {};
        made = ::stat(QFile::encodeName(path).constData(), &st) == 0;
        kernelsLooks = 0;
        kernelsDevice = st.st_dev;
        kernelsInode = made ? st.st_ino : 0;
    }
    ~OnTheKernelsFileSystem() { kernelsInode = 0; }
    OnTheKernelsFileSystem(const OnTheKernelsFileSystem&) = delete;
    OnTheKernelsFileSystem& operator=(const OnTheKernelsFileSystem&) = delete;
    // How often the stand-in said so.
    int looks() const { return kernelsLooks; }
    bool made = false;
};

} // namespace

// The stand-in for the system's fstatfs in this test program: a kernel tree
// mounted where no name says so, for the file OnTheKernelsFileSystem names.
// Every other file is looked at as usual.
extern "C" int fstatfs(int fd, struct statfs* buf) noexcept
{
    using Call = int (*)(int, struct statfs*);
    static const auto system = reinterpret_cast<Call>(::dlsym(RTLD_NEXT, "fstatfs"));
    const int result = system(fd, buf);
    struct stat st {};
    const ino_t inode = kernelsInode.load();
    if (result == 0 && inode != 0 && ::fstat(fd, &st) == 0 && st.st_ino == inode && st.st_dev == kernelsDevice.load()) {
        buf->f_type = PROC_SUPER_MAGIC;
        ++kernelsLooks;
    }
    return result;
}

// Every name libpaper knows gives the size libpaper gives it, whatever its
// case, and is named by its standard media name (a custom one for a size the
// media tables do not hold). Sizes are the PDF's points.
TEST(PrintPaper, PaperNamesAreSizedAsThePaperLibrarySizesThem)
{
    const struct {
        const char* name;
        Points points;
        const char* media;
    } papers[] = {
        {"a4", {595, 842}, "iso_a4_210x297mm"},
        {"letter", {612, 792}, "na_letter_8.5x11in"},
        {"note", {612, 792}, "na_letter_8.5x11in"},
        {"legal", {612, 1008}, "na_legal_8.5x14in"},
        {"executive", {522, 756}, "na_executive_7.25x10.5in"},
        {"halfletter", {396, 612}, "na_invoice_5.5x8.5in"},
        {"halfexecutive", {378, 522}, "custom_5.25x7.25in_5.25x7.25in"},
        {"11x17", {792, 1224}, "na_ledger_11x17in"},
        {"statement", {396, 612}, "na_invoice_5.5x8.5in"},
        {"folio", {612, 936}, "na_foolscap_8.5x13in"},
        {"quarto", {610, 780}, "na_quarto_8.5x10.83in"},
        {"10x14", {720, 1008}, "na_10x14_10x14in"},
        {"ledger", {1224, 792}, "custom_17x11in_17x11in"},
        {"tabloid", {792, 1224}, "na_ledger_11x17in"},
        {"a0", {2384, 3370}, "iso_a0_841x1189mm"},
        {"a1", {1684, 2384}, "iso_a1_594x841mm"},
        {"a2", {1191, 1684}, "iso_a2_420x594mm"},
        {"a3", {842, 1191}, "iso_a3_297x420mm"},
        {"a5", {420, 595}, "iso_a5_148x210mm"},
        {"a6", {298, 420}, "iso_a6_105x148mm"},
        {"a7", {210, 298}, "iso_a7_74x105mm"},
        {"a8", {147, 210}, "iso_a8_52x74mm"},
        {"a9", {105, 147}, "iso_a9_37x52mm"},
        {"a10", {74, 105}, "iso_a10_26x37mm"},
        {"b0", {2835, 4008}, "iso_b0_1000x1414mm"},
        {"b1", {2004, 2835}, "iso_b1_707x1000mm"},
        {"b2", {1417, 2004}, "iso_b2_500x707mm"},
        {"b3", {1001, 1417}, "iso_b3_353x500mm"},
        {"b4", {709, 1001}, "iso_b4_250x353mm"},
        {"b5", {499, 709}, "iso_b5_176x250mm"},
        {"b6", {354, 499}, "iso_b6_125x176mm"},
        {"b7", {249, 354}, "iso_b7_88x125mm"},
        {"b8", {176, 249}, "iso_b8_62x88mm"},
        {"b9", {125, 176}, "iso_b9_44x62mm"},
        {"b10", {88, 125}, "iso_b10_31x44mm"},
        {"c2", {1298, 1837}, "iso_c2_458x648mm"},
        {"c3", {918, 1298}, "iso_c3_324x458mm"},
        {"c4", {649, 918}, "iso_c4_229x324mm"},
        {"c5", {459, 649}, "iso_c5_162x229mm"},
        {"c6", {323, 459}, "iso_c6_114x162mm"},
        {"c7", {230, 323}, "iso_c7_81x114mm"},
        {"c8", {162, 230}, "iso_c8_57x81mm"},
        {"DL", {312, 624}, "iso_dl_110x220mm"},
        {"Comm10", {297, 684}, "na_number-10_4.125x9.5in"},
        {"Monarch", {279, 540}, "na_monarch_3.875x7.5in"},
        {"archE", {2592, 3456}, "na_arch-e_36x48in"},
        {"archD", {1728, 2592}, "na_arch-d_24x36in"},
        {"archC", {1296, 1728}, "na_arch-c_18x24in"},
        {"archB", {864, 1296}, "na_arch-b_12x18in"},
        {"archA", {648, 864}, "na_arch-a_9x12in"},
        {"flsa", {612, 936}, "na_foolscap_8.5x13in"},
        {"flse", {612, 936}, "na_foolscap_8.5x13in"},
        {"csheet", {1224, 1584}, "na_c_17x22in"},
        {"dsheet", {1584, 2448}, "na_d_22x34in"},
        {"esheet", {2448, 3168}, "na_e_34x44in"},
    };
    std::set<std::string> listed;
    for (const auto& p : papers) {
        SCOPED_TRACE(p.name);
        listed.insert(p.name);
        for (const QByteArray& spelled : {QByteArray(p.name), QByteArray(p.name).toUpper()}) {
            const QPageSize paper = PaperOfPaperName(spelled);
            ASSERT_TRUE(paper.isValid()) << spelled.toStdString();
            EXPECT_EQ(points(paper), p.points) << spelled.toStdString();
            EXPECT_EQ(MediaNameOf(paper).toStdString(), p.media) << spelled.toStdString();
        }
    }
    paperinit();
    for (const struct paper* p = paperfirst(); p; p = papernext(p))
        EXPECT_TRUE(listed.count(papername(p))) << papername(p) << ": a name the library knows is not in the table";
    for (const char* none : {"", "b11", "quarto-and-a-half", "iso_a4_210x297mm", "A4 "}) {
        SCOPED_TRACE(none);
        EXPECT_FALSE(PaperOfPaperName(none).isValid());
    }
}

// A queue's media name gives its paper as libcups reads it (a standard or
// self-describing name, an older IPP name, or a PPD size name in any case, as
// a queue set up with one gives it back; "B5" is JIS B5 there) and goes back
// to the queue as it came, also when its size has another standard name. A
// name that gives no page, or one too small for the report's margins and one
// line, leaves the report on the system's paper, named by its standard name.
TEST(PrintPaper, AQueuesMediaNameGivesItsPaperAndGoesBackAsItCame)
{
    QTemporaryDir dir;
    SetPaper b5({"", "", "", "b5", {}}, dir.path(), dir.path());
    const struct {
        const char* name;
        Points points;
        const char* media;
    } cases[] = {
        {"na_letter_8.5x11in", {612, 792}, "na_letter_8.5x11in"},
        {"iso_a4_210x297mm", {595, 842}, "iso_a4_210x297mm"},
        {"om_small-photo_100x150mm", {283, 425}, "om_small-photo_100x150mm"},
        {"iso_b5_176x250mm", {499, 709}, "iso_b5_176x250mm"},
        {"jpn_hagaki_100x148mm", {283, 420}, "jpn_hagaki_100x148mm"},
        // Its size's standard name is iso_c6c5_114x229mm.
        {"om_postfix_114x229mm", {323, 649}, "om_postfix_114x229mm"},
        {"iso-a4", {595, 842}, "iso-a4"},
        {"  na_legal_8.5x14in\n", {612, 1008}, "na_legal_8.5x14in"},
        // Tall enough for the margins and one line of the report.
        {"custom_strip_8.5x0.8in", {612, 58}, "custom_strip_8.5x0.8in"},
        // PPD size names.
        {"Letter", {612, 792}, "Letter"},
        {"letter", {612, 792}, "letter"},
        {"LETTER", {612, 792}, "LETTER"},
        {"A4", {595, 842}, "A4"},
        {"a4", {595, 842}, "a4"},
        {"Legal", {612, 1008}, "Legal"},
        {"A3", {842, 1191}, "A3"},
        {"B5", {516, 729}, "B5"},
        {"isob5", {499, 709}, "isob5"},
        {"Tabloid", {792, 1224}, "Tabloid"},
        {"Env10", {297, 684}, "Env10"},
        {"env10", {297, 684}, "env10"},
        {"Postcard", {283, 420}, "Postcard"},
        {"Custom.8x10in", {576, 720}, "Custom.8x10in"},
        // No paper: the system's (ISO B5 here).
        {"", {499, 709}, "iso_b5_176x250mm"},
        {"na_letter", {499, 709}, "iso_b5_176x250mm"},
        {"Letter.Fullbleed", {499, 709}, "iso_b5_176x250mm"},
        {"Lettre", {499, 709}, "iso_b5_176x250mm"},
        // Inches in a PPD's custom size: over 200 inches.
        {"612x792", {499, 709}, "iso_b5_176x250mm"},
        {"unknown-paper", {499, 709}, "iso_b5_176x250mm"},
        {"odd,name_8.5x11in", {499, 709}, "iso_b5_176x250mm"},
        {"custom_0x0in", {499, 709}, "iso_b5_176x250mm"},
        {"roll_max_36x1200in", {499, 709}, "iso_b5_176x250mm"},
        // Too small for the margins and one line.
        {"om_tiny_3.5x3.5mm", {499, 709}, "iso_b5_176x250mm"},
        {"custom_strip_8.5x0.5in", {499, 709}, "iso_b5_176x250mm"},
        {"custom_narrow_0.5x11in", {499, 709}, "iso_b5_176x250mm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PrintPaper paper = PaperFor(c.name, readPaper());
        EXPECT_EQ(points(paper.page), c.points);
        EXPECT_EQ(paper.media.toStdString(), c.media);
    }
}

// The system's paper: the locale's when one that gives it is set (LC_ALL
// over LC_PAPER over LANG), else the paper file's (PAPERSIZE over the file
// PAPERCONF names), else A4. A locale that is not installed, C and POSIX
// give none; an unknown paper name, a comment, a FIFO, a folder, and a file
// under /proc or /dev, also through a link, give none either, and nothing
// waits or reads the system's own files.
TEST(PrintPaper, TheSystemsPaperIsTheLocalesElseThePaperFilesElseA4)
{
    QTemporaryDir dir;
    const Locales& locales = madeLocales();
    const QByteArray procFile = "/proc/" + QByteArray::number(::getpid()) + "/comm";
    ThreadName named("letter"); // what procFile reads
    ASSERT_EQ(kvtest::readFile(procFile), "letter\n");
    ASSERT_TRUE(QFile::link(procFile, dir.filePath("proc-link")));
    QTemporaryFile shared(QStringLiteral("/dev/shm/kelvara-paper-XXXXXX"));
    const bool haveShared = shared.open() && shared.write("letter\n") == 7 && shared.flush();
    const QByteArray sharedName = QFile::encodeName(shared.fileName());
    if (haveShared) {
        ASSERT_TRUE(QFile::link(shared.fileName(), dir.filePath("dev-link")));
    }
    ASSERT_TRUE(kvtest::writeFile(dir.filePath("plain"), "letter\n"));
    ASSERT_TRUE(QFile::link(dir.filePath("plain"), dir.filePath("plain-link")));
    // Into /proc and out again to the plain file.
    ASSERT_TRUE(QFile::link("/proc/self/root" + dir.filePath("plain"), dir.filePath("proc-root-link")));
    ASSERT_TRUE(QFile::link(dir.filePath("proc-root-link"), dir.filePath("link-to-proc-root-link")));
    const Points a4{595, 842}, letter{612, 792}, legal{612, 1008};
    const struct Case {
        const char* name;
        PaperSettings settings;
        Points expected;
        bool needsLocales = false;
        bool needsShared = false;
    } cases[] = {
        {"nothing set", {"", "", "", "", {}}, a4},
        {"C", {"", "", "C", "", {}}, a4},
        {"C.UTF-8 and a paper file", {"", "", "C.UTF-8", "", "letter\n"}, letter},
        {"a paper file with comments", {"", "", "", "", "# the paper\n\n   legal   \n"}, legal},
        {"ISO B5 from the paper file", {"", "", "", "", "B5\n"}, {499, 709}},
        {"PAPERSIZE over the file", {"", "", "", "11x17", "a4\n"}, {792, 1224}},
        {"an unknown paper", {"", "", "", "", "quarto-and-a-half\n"}, a4},
        {"a link to a plain file", {"", "", "", "", {}, QFile::encodeName(dir.filePath("plain-link"))}, letter},
        {"a file under /proc", {"", "", "", "", {}, procFile}, a4},
        {"a link to a file under /proc", {"", "", "", "", {}, QFile::encodeName(dir.filePath("proc-link"))}, a4},
        {"a link through /proc to a plain file",
         {"", "", "", "", {}, QFile::encodeName(dir.filePath("proc-root-link"))},
         a4},
        {"a link to a link through /proc",
         {"", "", "", "", {}, QFile::encodeName(dir.filePath("link-to-proc-root-link"))},
         a4},
        {"a file under /dev", {"", "", "", "", {}, sharedName}, a4, false, true},
        {"a link to a file under /dev",
         {"", "", "", "", {}, QFile::encodeName(dir.filePath("dev-link"))},
         a4,
         false,
         true},
        {"a locale not installed", {"", "xx_YY.UTF-8", "", "", "letter\n"}, letter},
        {"LC_PAPER en_US", {"", "en_US.UTF-8", "", "", "a4\n"}, letter, true},
        {"LANG en_US", {"", "", "en_US.UTF-8", "", {}}, letter, true},
        {"LANG en_GB over a Letter file", {"", "", "en_GB.UTF-8", "", "letter\n"}, a4, true},
        {"LC_PAPER over LANG", {"", "en_GB.UTF-8", "en_US.UTF-8", "", {}}, a4, true},
        {"LC_ALL over LC_PAPER", {"en_US.UTF-8", "en_GB.UTF-8", "", "", {}}, letter, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsLocales && locales.folder.isEmpty()) {
            ADD_FAILURE() << "the test's locales could not be made: " << locales.problem;
            continue;
        }
        if (c.needsShared && !haveShared) {
            std::cout << "no /dev/shm here: " << c.name << " not tried\n";
            continue;
        }
        SetPaper set(c.settings, dir.path(), locales.folder.isEmpty() ? dir.path() : locales.folder);
        EXPECT_EQ(points(systemPaper()), c.expected);
    }
    {
        // Not a plain file in place of the paper file.
        SetPaper none({"", "", "", "", {}}, dir.path(), dir.path());
        ASSERT_TRUE(QDir(dir.path()).mkdir("papersize"));
        EXPECT_EQ(points(systemPaper()), a4);
        QDir(dir.path()).rmdir("papersize");
        kvtest::FifoTrap fifo(dir.filePath("papersize"));
        ASSERT_TRUE(fifo.made());
        EXPECT_EQ(points(systemPaper()), a4);
        EXPECT_FALSE(fifo.opened());
    }
    // A locale whose paper file is a FIFO gives none, and is not opened: the
    // C library would wait there holding a lock every thread takes.
    ASSERT_TRUE(QDir(dir.path()).mkpath("locales/xx_HELD.UTF-8"));
    kvtest::FifoTrap locale(dir.filePath("locales/xx_HELD.UTF-8/LC_PAPER"));
    ASSERT_TRUE(locale.made());
    SetPaper held({"", "xx_HELD.UTF-8", "", "letter", {}}, dir.path(), dir.filePath("locales"));
    EXPECT_EQ(points(systemPaper()), letter);
    EXPECT_FALSE(locale.opened());
}

// A folder chain deeper than the longest path the system names, reached by
// a short path through links: <folder>/deep leads, link by link, to
// "paper" seventeen folders of 250-character names down, a link to `target`.
// Made and removed through folder descriptors (no name of it fits a path).
struct DeepLinks {
    static constexpr int Depth = 17;
    DeepLinks(const QString& folder, const QByteArray& target)
        : root(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        fds.push_back(root);
        for (int i = 1; i <= Depth && fds.back() >= 0; ++i) {
            const std::string name = level(i);
            if (::mkdirat(fds.back(), name.c_str(), 0700) != 0)
                return;
            fds.push_back(::openat(fds.back(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        }
        if (fds.size() != Depth + 1 || fds.back() < 0)
            return;
        std::string first, second;
        for (int i = 1; i <= 8; ++i)
            first += level(i) + "/";
        for (int i = 9; i <= Depth; ++i)
            second += level(i) + "/";
        made = ::symlinkat(target.constData(), fds[Depth], "paper") == 0
               && ::symlinkat((second + "paper").c_str(), fds[8], "next") == 0
               && ::symlinkat((first + "next").c_str(), root, "deep") == 0;
    }
    ~DeepLinks()
    {
        if (root < 0)
            return;
        ::unlinkat(root, "deep", 0);
        if (fds.size() > 8)
            ::unlinkat(fds[8], "next", 0);
        if (fds.size() == Depth + 1)
            ::unlinkat(fds[Depth], "paper", 0);
        for (size_t i = fds.size() - 1; i >= 1; --i) {
            ::close(fds[i]);
            ::unlinkat(fds[i - 1], level(int(i)).c_str(), AT_REMOVEDIR);
        }
        ::close(root);
    }
    static std::string level(int i) { return std::string(249, 'd') + char('a' + i); }
    int root;
    std::vector<int> fds;
    bool made = false;
};

// The paper file counts for the file opened, whatever its name led to when
// it was looked at: a link turned to a file under /proc between the look and
// the open, a short path whose way passes the longest path the system names
// before it reaches /proc, and a procfs mounted elsewhere than /proc give the
// system's paper (A4 here), never what the kernel's file reads ("letter").
TEST(PrintPaper, ThePaperFileCountsWhereItIsOpened)
{
    const Points a4{595, 842}, legal{612, 1008};
    ThreadName named("letter"); // what this process's comm under a procfs reads
    if (const QString mounted = qEnvironmentVariable("KELVARA_TEST_PROC_AT"); !mounted.isEmpty()) {
        // In a mount namespace of its own, a procfs at `mounted`.
        ASSERT_EQ(kvtest::readFile(mounted + "/self/comm"), "letter\n");
        SetPaper set({"", "", "", "", {}, QFile::encodeName(mounted + "/self/comm")}, mounted + "/..", mounted + "/..");
        EXPECT_EQ(points(systemPaper()), a4);
        return;
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray procFile = "/proc/" + QByteArray::number(::getpid()) + "/comm";
    ASSERT_EQ(kvtest::readFile(procFile), "letter\n");
    ASSERT_TRUE(kvtest::writeFile(dir.filePath("plain"), "legal\n"));

    {
        SCOPED_TRACE("a link turned between the look and the open");
        const QString turning = dir.filePath("turning");
        ASSERT_TRUE(QFile::link(dir.filePath("plain"), turning));
        SetPaper set({"", "", "", "", {}, QFile::encodeName(turning)}, dir.path(), dir.path());
        EXPECT_EQ(points(systemPaper()), legal);
        int turned = 0;
        SetBetweenCheckAndOpenForTests([&](const QString& path) {
            if (path == turning && QFile::remove(path) && QFile::link(QFile::decodeName(procFile), path))
                ++turned;
        });
        EXPECT_EQ(points(systemPaper()), a4);
        SetBetweenCheckAndOpenForTests({});
        EXPECT_EQ(turned, 1);
    }
    {
        SCOPED_TRACE("a way longer than the longest path, then /proc");
        DeepLinks deep(dir.path(), procFile);
        ASSERT_TRUE(deep.made) << std::strerror(errno);
        const QString path = dir.filePath("deep");
        ASSERT_EQ(kvtest::readFile(path), "letter\n") << "the system follows the way to the file under /proc";
        SetPaper set({"", "", "", "", {}, QFile::encodeName(path)}, dir.path(), dir.path());
        EXPECT_EQ(points(systemPaper()), a4);
    }
    {
        SCOPED_TRACE("a procfs mounted elsewhere");
        // Mounted in a mount namespace of the child's own, which goes with it;
        // that takes the right to mount.
        const QString at = dir.filePath("kernel");
        ASSERT_TRUE(QDir().mkpath(at));
        const QByteArray atName = QFile::encodeName(at);
        kvtest::ProgramOptions options;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KELVARA_TEST_PROC_AT", at);
        options.environment = env;
        options.mergeOutput = true;
        options.inChild = [atName] {
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                || ::mount("proc", atName.constData(), "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
                ::_exit(77);
        };
        const kvtest::ProgramRun child = kvtest::RunProgram(
            QCoreApplication::applicationFilePath(), {"--gtest_filter=PrintPaper.ThePaperFileCountsWhereItIsOpened"},
            options);
        if (child.finished && child.exitedNormally && child.exitCode == 77)
            std::cout << "no right to mount a procfs here: a procfs mounted elsewhere not tried (the link turned "
                         "between the look and the open reaches /proc's files past the look all the same)\n";
        else
            EXPECT_TRUE(child.ok()) << child.problem();
    }
}

// A locale's paper file is looked at where the C library looks for it: in
// the locale's folder in a folder LOCPATH names, and inside it when it is a
// folder (its SYS_LC_PAPER). One that lies in the system's trees, by a link
// to a file there, through /proc and out again, or because LOCPATH itself
// leads there, gives no paper (the paper file's then counts), as does one
// whose open descriptor lies on one of the kernel's file systems (a kernel
// tree mounted where no name says so: here the test program's stand-in for
// fstatfs says so of the file) and a FIFO inside such a folder, which is
// never opened.
TEST(PrintPaper, ALocalesPaperFileCountsWhereTheCLibraryFindsItAndNotInTheSystemsTrees)
{
    const Locales& locales = madeLocales();
    ASSERT_FALSE(locales.folder.isEmpty()) << "the test's locales could not be made: " << locales.problem;
    const QByteArray letterPaper = kvtest::readFile(locales.folder + "/en_US.UTF-8/LC_PAPER");
    ASSERT_FALSE(letterPaper.isEmpty());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QTemporaryFile shared(QStringLiteral("/dev/shm/kelvara-locale-XXXXXX"));
    const bool haveShared = shared.open() && shared.write(letterPaper) == letterPaper.size() && shared.flush();
    const QString viaProc = "/proc/self/root" + dir.path();
    const Points letter{612, 792}, legal{612, 1008}; // legal: the paper file's
    struct Case {
        const char* name;
        // Makes the locale's paper file at the path given, in a LOCPATH
        // folder of its own.
        std::function<bool(const QString&)> make;
        Points expected;
        bool needsShared = false;
        // LOCPATH: the folder itself, else this link to it.
        std::function<QString(const QString&)> locpath = {};
        // The file, from the locale's LC_PAPER on, that lies on a kernel
        // file system; none when null.
        const char* onTheKernels = nullptr;
    };
    const auto plain = [&](const QString& at) { return kvtest::writeFile(at, letterPaper); };
    const auto link = [](const QString& to) { return [to](const QString& at) { return QFile::link(to, at); }; };
    const auto folderWithPlain = [&](const QString& at) { return QDir().mkpath(at) && plain(at + "/SYS_LC_PAPER"); };
    const Case cases[] = {
        {"a plain file", plain, letter},
        {"a folder holding a plain file", folderWithPlain, letter},
        {"a plain file on a kernel file system", plain, legal, false, {}, ""},
        {"a folder holding a plain file on a kernel file system", folderWithPlain, legal, false, {}, "/SYS_LC_PAPER"},
        {"a link to a file under /dev", link(shared.fileName()), legal, true},
        {"a folder holding a link to a file under /dev",
         [&](const QString& at) { return QDir().mkpath(at) && QFile::link(shared.fileName(), at + "/SYS_LC_PAPER"); },
         legal, true},
        {"a link through /proc to a plain file", link(viaProc + "/plain-copy"), legal},
        {"a plain file, LOCPATH a link to its folder", plain, letter, false,
         [&](const QString& folder) {
             const QString at = dir.filePath("plain-locpath-link");
             return QFile::link(folder, at) ? at : QString();
         }},
        {"a plain file, LOCPATH a link to its folder through /proc", plain, legal, false,
         [&](const QString& folder) {
             const QString at = dir.filePath("proc-locpath-link");
             return QFile::link("/proc/self/root" + folder, at) ? at : QString();
         }},
    };
    ASSERT_TRUE(plain(dir.filePath("plain-copy")));
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsShared && !haveShared) {
            std::cout << "no /dev/shm here: " << c.name << " not tried\n";
            continue;
        }
        const QString folder = dir.filePath("locales-" + QString::number(++n));
        ASSERT_TRUE(QDir().mkpath(folder + "/xx_XX.UTF-8"));
        ASSERT_TRUE(c.make(folder + "/xx_XX.UTF-8/LC_PAPER"));
        std::optional<OnTheKernelsFileSystem> kernels;
        if (c.onTheKernels) {
            kernels.emplace(folder + "/xx_XX.UTF-8/LC_PAPER" + c.onTheKernels);
            ASSERT_TRUE(kernels->made);
        }
        const QString locpath = c.locpath ? c.locpath(folder) : folder;
        ASSERT_FALSE(locpath.isEmpty());
        SetPaper set({"", "xx_XX.UTF-8", "", "legal", {}}, dir.path(), locpath);
        EXPECT_EQ(points(systemPaper()), c.expected);
        if (kernels) {
            EXPECT_GT(kernels->looks(), 0) << "the file system of the locale's paper file was not looked at";
        }
    }
    // A FIFO inside the folder is not opened: the C library would wait there
    // holding a lock every thread takes.
    const QString folder = dir.filePath("locales-fifo");
    ASSERT_TRUE(QDir().mkpath(folder + "/xx_XX.UTF-8/LC_PAPER"));
    kvtest::FifoTrap fifo(folder + "/xx_XX.UTF-8/LC_PAPER/SYS_LC_PAPER");
    ASSERT_TRUE(fifo.made());
    SetPaper set({"", "xx_XX.UTF-8", "", "legal", {}}, dir.path(), folder);
    EXPECT_EQ(points(systemPaper()), legal);
    EXPECT_FALSE(fifo.opened());
}

// A report on the PDF printer is laid out on the system's paper, as the
// print dialog's question read it: the locale's Letter (612 x 792 pt), A4
// with nothing set, and the paper library's sizes for PAPERSIZE's names.
TEST(PrintPaper, ThePdfPrintersPageIsTheSystemsPaper)
{
    if (!kvtest::havePoppler())
        GTEST_SKIP() << "pdfinfo not installed";
    const Locales& locales = madeLocales();
    ASSERT_FALSE(locales.folder.isEmpty()) << "the test's locales could not be made: " << locales.problem;
    QTemporaryDir dir;
    kvtest::SchedulerAt nowhere(dir.filePath("no-scheduler"));
    kvtest::EngineRig rig;
    offerTheEventsReport(rig);
    const struct {
        QByteArray paper, papersize;
        const char* size;
    } cases[] = {
        {"en_US.UTF-8", "", "612 x 792 pts (letter)"},
        {"", "", "595 x 842 pts (A4)"},
        {"", "b5", "499 x 709 pts"},
        {"", "11x17", "792 x 1224 pts"},
        {"", "halfletter", "396 x 612 pts"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paper.toStdString() + c.papersize.toStdString());
        SetPaper set({"", c.paper, "", c.papersize, {}}, dir.path(), locales.folder);
        const QString pdf = dir.filePath("report.pdf");
        PrintChoices choices;
        choices.printer = kvtest::PdfChoice(pdf);
        ASSERT_TRUE(okInThePrintDialog(rig, choices));
        kvtest::PrintThroughWindow(rig, choices);
        EXPECT_TRUE(rig.ui.platformMessages.isEmpty()) << rig.ui.platformMessages.join('\n').toStdString();
        expectPage(pdf, c.size);
    }
}

// The paper file's read waits, as on a share that stopped answering, here
// at the program's seam for tests (a FUSE share does it in the next test):
// see printWhileThePaperFileWaits.
TEST(PrintPaper, APaperFileWhoseReadWaitsHoldsNeitherTheWindowNorThePrint)
{
    QTemporaryDir dir;
    ASSERT_TRUE(kvtest::writeFile(dir.filePath("papersize"), "letter\n"));
    kvtest::KeepingGate gate;
    SetPaperFileReadPauseForTests(gate.pause());
    printWhileThePaperFileWaits(QFile::encodeName(dir.filePath("papersize")), [&] { return gate.held(); });
    SetPaperFileReadPauseForTests({});
    EXPECT_TRUE(gate.reached()) << "the paper file was not read";
    gate.open();
}

// With a locale that gives the paper, the paper file, which would not count,
// is not read: one on a share that stopped answering holds nothing then, and
// the report is on the locale's Letter.
TEST(PrintPaper, ALocalesPaperLeavesThePaperFileUnread)
{
    const Locales& locales = madeLocales();
    ASSERT_FALSE(locales.folder.isEmpty()) << "the test's locales could not be made: " << locales.problem;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    kvtest::SchedulerAt nowhere(dir.filePath("no-scheduler"));
    SetPaper set({"", "en_US.UTF-8", "", "", "a4\n"}, dir.path(), locales.folder);
    kvtest::KeepingGate gate;
    SetPaperFileReadPauseForTests(gate.pause());
    kvtest::EngineRig rig;
    offerTheEventsReport(rig);
    PrintChoices choices;
    const QString pdf = dir.filePath("report.pdf");
    choices.printer = kvtest::PdfChoice(pdf);
    ASSERT_TRUE(okInThePrintDialog(rig, choices));
    kvtest::PrintThroughWindow(rig, choices);
    SetPaperFileReadPauseForTests({});
    EXPECT_FALSE(gate.reached()) << "the paper file was read";
    gate.open();
    EXPECT_TRUE(rig.ui.platformMessages.isEmpty()) << rig.ui.platformMessages.join('\n').toStdString();
    ASSERT_TRUE(QFileInfo::exists(pdf));
    if (kvtest::havePoppler())
        expectPage(pdf, "612 x 792 pts (letter)");
}

// The paper file lies on a share that stopped answering: a FUSE file system
// whose reads wait until the test lets them go (see
// printWhileThePaperFileWaits). It is mounted in a mount namespace of its
// own, in this test program started again, which takes /dev/fuse and the
// right to mount; where either is missing, the test before holds the read
// at the program's seam all the same.
TEST(PrintPaper, APaperFileOnAShareThatStoppedAnsweringHoldsNeitherTheWindowNorThePrint)
{
    constexpr char Child[] = "KELVARA_TEST_HUNG_SHARE";
    constexpr char CannotMount[] = "\nCANNOT MOUNT: ";
    if (qEnvironmentVariableIsSet(Child)) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkdir("share"));
        kvtest::HungFileSystem share(dir.filePath("share"), "papersize", "letter\n");
        if (!share.problem().empty()) {
            std::cout << CannotMount << share.problem() << "\n" << std::flush;
            return;
        }
        printWhileThePaperFileWaits(QFile::encodeName(share.filePath()), [&] { return share.readHeld(); });
        EXPECT_EQ(share.reads(), 1);
        return;
    }
    if (!QFileInfo::exists("/dev/fuse"))
        GTEST_SKIP() << "no /dev/fuse here: the read is held at the program's seam only";
    kvtest::ProgramOptions options;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(Child, "1");
    options.environment = env;
    options.mergeOutput = true;
    options.inChild = [] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            ::_exit(77);
    };
    const kvtest::ProgramRun child = kvtest::RunProgram(
        QCoreApplication::applicationFilePath(),
        {"--gtest_filter=PrintPaper.APaperFileOnAShareThatStoppedAnsweringHoldsNeitherTheWindowNorThePrint"}, options);
    if (child.finished && child.exitedNormally && child.exitCode == 77)
        GTEST_SKIP() << "no right to make a mount namespace here: the read is held at the program's seam only";
    if (const qsizetype at = child.output.indexOf(CannotMount); at >= 0)
        GTEST_SKIP() << child.output.mid(at + 1).trimmed().toStdString()
                     << ": the read is held at the program's seam only";
    EXPECT_TRUE(child.ok()) << child.problem();
}
