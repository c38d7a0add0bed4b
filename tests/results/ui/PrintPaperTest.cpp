// The paper reports are laid out on: a queue's own paper by its IPP media
// name, and the system's default paper for the PDF printer, from the
// locale's paper (LC_ALL, LC_PAPER, LANG), else the paper file (PAPERSIZE,
// PAPERCONF, /etc/papersize), else A4. The locales the test needs are made
// with localedef into a folder of its own (LOCPATH); the machine's own are
// never used.

#include "core/EventRecord.h"
#include "results/ui/PrintPaper.h"
#include "support/EnvironmentValue.h"
#include "support/FifoTrap.h"
#include "support/FileContents.h"
#include "support/PdfText.h"
#include "support/PrintWindowRun.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

using namespace kv;
using kvtest::EnvironmentValue;

namespace {

// en_US.UTF-8 and en_GB.UTF-8 made in a folder of the test's own; empty when
// they cannot be made here.
QString madeLocales()
{
    static std::unique_ptr<QTemporaryDir> dir;
    static bool made = false;
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        const QString localedef = QStandardPaths::findExecutable("localedef");
        made = dir->isValid() && !localedef.isEmpty();
        for (const char* name : {"en_US", "en_GB"}) {
            if (!made)
                break;
            QProcess p;
            p.start(localedef, {"-i", name, "-f", "UTF-8", dir->filePath(QString(name) + ".UTF-8")});
            made = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        }
    }
    return made ? dir->path() : QString();
}

// The locale and paper settings of one case; the paper file is the test's
// own (none: a path where there is no file), never the machine's.
struct PaperSettings {
    QByteArray all, paper, lang, papersize;
    std::optional<QByteArray> paperFile;
};

struct SetPaper {
    SetPaper(const PaperSettings& s, const QString& folder, const QString& locales)
        : all("LC_ALL", s.all), paper("LC_PAPER", s.paper), lang("LANG", s.lang), papersize("PAPERSIZE", s.papersize),
          conf("PAPERCONF", QFile::encodeName(folder + "/papersize")), locpath("LOCPATH", QFile::encodeName(locales))
    {
        QFile::remove(folder + "/papersize");
        if (s.paperFile) {
            EXPECT_TRUE(kvtest::writeFile(folder + "/papersize", *s.paperFile));
        }
    }
    EnvironmentValue all, paper, lang, papersize, conf, locpath;
};

} // namespace

// A queue's media name gives its paper by the size it ends in; a plain paper
// name as libpaper and Qt spell it too. A name that gives no usable page
// gives none. The common papers go back to a queue under their standard
// names, and a queue's own name is sent back when it is a plain keyword.
TEST(PrintPaper, MediaNamesGiveTheirPaper)
{
    const struct {
        const char* name;
        QPageSize::PageSizeId id; // Custom: the size below
        QSizeF millimetres;
    } papers[] = {
        {"na_letter_8.5x11in", QPageSize::Letter, {}},
        {"iso_a4_210x297mm", QPageSize::A4, {}},
        {"na_legal_8.5x14in", QPageSize::Legal, {}},
        {"iso_a3_297x420mm", QPageSize::A3, {}},
        {"na_executive_7.25x10.5in", QPageSize::ExecutiveStandard, {}},
        {"na_ledger_11x17in", QPageSize::Tabloid, {}},
        {"om_small-photo_100x150mm", QPageSize::Custom, {100, 150}},
        {"letter", QPageSize::Letter, {}},
        {"A4", QPageSize::A4, {}},
    };
    for (const auto& p : papers) {
        SCOPED_TRACE(p.name);
        const QPageSize paper = PaperOfMediaName(p.name);
        ASSERT_TRUE(paper.isValid());
        EXPECT_EQ(paper.id(), p.id);
        if (p.id == QPageSize::Custom) {
            EXPECT_EQ(paper.size(QPageSize::Millimeter), p.millimetres);
        }
        if (QByteArray(p.name).contains('_')) {
            EXPECT_EQ(PaperFor(p.name).media, p.name);
        }
    }
    for (const char* none : {"", "na_letter", "custom_0x0in", "roll_max_36x1200in", "unknown-paper"}) {
        SCOPED_TRACE(none);
        EXPECT_FALSE(PaperOfMediaName(none).isValid());
    }
    EXPECT_EQ(MediaNameOf(QPageSize(QPageSize::Letter)), "na_letter_8.5x11in");
    EXPECT_EQ(MediaNameOf(QPageSize(QPageSize::A4)), "iso_a4_210x297mm");
    const PrintPaper odd = PaperFor("odd,name_8.5x11in");
    EXPECT_EQ(odd.page.id(), QPageSize::Letter);
    EXPECT_EQ(odd.media, "na_letter_8.5x11in");
}

// The system's paper: the locale's when one that gives it is set (LC_ALL
// over LC_PAPER over LANG), else the paper file's (PAPERSIZE over the file
// PAPERCONF names), else A4. A locale that is not installed, C and POSIX
// give none; an unknown paper name, a comment, a FIFO or a folder in place
// of the file give none either, and nothing waits.
TEST(PrintPaper, TheSystemsPaperIsTheLocalesElseThePaperFilesElseA4)
{
    QTemporaryDir dir;
    const QString locales = madeLocales();
    const struct Case {
        const char* name;
        PaperSettings settings;
        QPageSize::PageSizeId expected;
        bool needsLocales = false;
    } cases[] = {
        {"nothing set", {"", "", "", "", {}}, QPageSize::A4},
        {"C", {"", "", "C", "", {}}, QPageSize::A4},
        {"C.UTF-8 and a paper file", {"", "", "C.UTF-8", "", "letter\n"}, QPageSize::Letter},
        {"a paper file with comments", {"", "", "", "", "# the paper\n\n   legal   \n"}, QPageSize::Legal},
        {"PAPERSIZE over the file", {"", "", "", "letter", "a4\n"}, QPageSize::Letter},
        {"an unknown paper", {"", "", "", "", "quarto-and-a-half\n"}, QPageSize::A4},
        {"a locale not installed", {"", "xx_YY.UTF-8", "", "", "letter\n"}, QPageSize::Letter},
        {"LC_PAPER en_US", {"", "en_US.UTF-8", "", "", "a4\n"}, QPageSize::Letter, true},
        {"LANG en_US", {"", "", "en_US.UTF-8", "", {}}, QPageSize::Letter, true},
        {"LANG en_GB over a Letter file", {"", "", "en_GB.UTF-8", "", "letter\n"}, QPageSize::A4, true},
        {"LC_PAPER over LANG", {"", "en_GB.UTF-8", "en_US.UTF-8", "", {}}, QPageSize::A4, true},
        {"LC_ALL over LC_PAPER", {"en_US.UTF-8", "en_GB.UTF-8", "", "", {}}, QPageSize::Letter, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsLocales && locales.isEmpty()) {
            ADD_FAILURE() << "localedef could not make en_US.UTF-8 and en_GB.UTF-8 (package locales)";
            continue;
        }
        SetPaper set(c.settings, dir.path(), locales.isEmpty() ? dir.path() : locales);
        EXPECT_EQ(SystemPaper().id(), c.expected);
    }
    // Not a plain file in place of the paper file.
    SetPaper none({"", "", "", "", {}}, dir.path(), dir.path());
    ASSERT_TRUE(QDir(dir.path()).mkdir("papersize"));
    EXPECT_EQ(SystemPaper().id(), QPageSize::A4);
    QDir(dir.path()).rmdir("papersize");
    kvtest::FifoTrap fifo(dir.filePath("papersize"));
    ASSERT_TRUE(fifo.made());
    EXPECT_EQ(SystemPaper().id(), QPageSize::A4);
    EXPECT_FALSE(fifo.opened());
}

// A report on the PDF printer is laid out on the system's paper: Letter
// (612 x 792 pt) under LC_PAPER=en_US.UTF-8, A4 with nothing set.
TEST(PrintPaper, ThePdfPrintersPageIsTheSystemsPaper)
{
    if (!kvtest::havePoppler())
        GTEST_SKIP() << "pdfinfo not installed";
    const QString locales = madeLocales();
    ASSERT_FALSE(locales.isEmpty()) << "localedef could not make en_US.UTF-8 (package locales)";
    QTemporaryDir dir;
    kvtest::EngineRig rig;
    rig.state.logon.SiteName = "SITE ONE";
    AppendEventRecord(rig.state.events, "0010301701150311");
    rig.state.commands.print.CurrentReportType = 4;
    const struct {
        QByteArray paper;
        const char* size;
    } cases[] = {{"en_US.UTF-8", "612 x 792 pts (letter)"}, {"", "595 x 842 pts (A4)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paper.toStdString());
        SetPaper set({"", c.paper, "", "", {}}, dir.path(), locales);
        const QString pdf = dir.filePath("report.pdf");
        PrintChoices choices;
        choices.printer = kvtest::PdfChoice(pdf);
        kvtest::PrintThroughWindow(rig, choices);
        EXPECT_TRUE(rig.ui.platformMessages.isEmpty()) << rig.ui.platformMessages.join('\n').toStdString();
        EXPECT_TRUE(kvtest::runTool("pdfinfo", {pdf}).contains(
            QRegularExpression(QStringLiteral("\\bPage size: +") + QRegularExpression::escape(c.size))))
            << kvtest::runTool("pdfinfo", {pdf}).toStdString();
    }
}
