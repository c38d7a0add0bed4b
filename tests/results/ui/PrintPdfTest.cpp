// The print job on a PDF printer, read back with poppler's tools: the sheets
// (pdfinfo) are those the recording sink counts, and the text of each sheet
// (pdftotext -fixed at the sink's pitch, the margin's indent removed) is the
// report's lines.

#include "core/EventRecord.h"
#include "results/PrintJob.h"
#include "results/ui/PrintAbt.h"
#include "results/ui/PrintFrm.h"
#include "results/ui/PrinterSink.h"
#include "support/Fakes.h"
#include "support/FileContents.h"
#include "support/FileSizeLimit.h"

#include <QCoreApplication>
#include <QDir>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kv;

namespace {

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pdfPages(const QString& pdf)
{
    const auto m = QRegularExpression("Pages:\\s+(\\d+)").match(run("pdfinfo", {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The sheets' lines as pdftotext puts them, each sheet's common indent removed
// and trailing blanks dropped; sheets split at form feeds.
QList<QStringList> pdfSheets(const QString& pdf, double pitch)
{
    const QString text = run("pdftotext", {"-fixed", QString::number(pitch, 'f', 2), pdf, "-"});
    QList<QStringList> sheets;
    for (const QString& page : text.split('\f')) {
        QStringList lines = page.split('\n');
        int indent = INT_MAX;
        for (const QString& l : lines)
            if (!l.trimmed().isEmpty())
                indent = std::min<int>(indent, int(l.size() - QString(l).remove(QRegularExpression("^ +")).size()));
        QStringList out;
        for (const QString& l : lines) {
            QString t = l.mid(indent == INT_MAX ? 0 : indent);
            while (t.endsWith(' '))
                t.chop(1);
            out << t;
        }
        while (!out.isEmpty() && out.last().isEmpty())
            out.removeLast();
        if (!out.isEmpty())
            sheets << out;
    }
    return sheets;
}

// Lines without empty ones, trailing blanks or the common indent; centred
// lines (three or more blanks before) without their blanks.
QStringList normalised(const QStringList& lines)
{
    QStringList out;
    int indent = INT_MAX;
    for (QString l : lines) {
        while (l.endsWith(' '))
            l.chop(1);
        if (l.isEmpty() || l.contains("Printed On")) // the printed-on line carries the job's own clock
            continue;
        indent = std::min<int>(indent, int(l.size() - QString(l).remove(QRegularExpression("^ +")).size()));
        out << l;
    }
    for (QString& l : out) {
        l = l.mid(indent);
        if (l.startsWith("   "))
            l = l.trimmed();
    }
    return out;
}

bool havePoppler() { return !QStandardPaths::findExecutable("pdftotext").isEmpty() && !QStandardPaths::findExecutable("pdfinfo").isEmpty(); }

// The rig's report (CurrentReportType) through the print window onto a Letter
// PDF printer; the report is written during the window's load.
void printOnPdf(kvtest::EngineRig& rig, const QString& pdf)
{
    PrintChoices choices;
    choices.printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    choices.printer->setPageSize(QPageSize(QPageSize::Letter));
    choices.printer->setOutputFileName(pdf);
    MailboxRegistry mailboxes;
    PrintAbt window(rig.engine, rig.ui, mailboxes, choices, nullptr, nullptr);
    EXPECT_FALSE(window.load()); // written at once
}

// The same report into a paged recording sink.
RecordingSink recordedOnPaper(kvtest::EngineRig& rig)
{
    RecordingSink paper(true);
    PrintJobSetup setup;
    setup.reportType = rig.state.commands.print.CurrentReportType;
    setup.jobTime = QDateTime::currentDateTime();
    PrintJob job(rig.engine, paper, setup);
    job.start();
    EXPECT_TRUE(job.completed());
    return paper;
}

} // namespace

TEST(PrintPdf, FontFitsEightyTwoColumns)
{
    EXPECT_NEAR(FittedPointSize(612 - 36), 11.7, 0.05);   // Letter
    EXPECT_NEAR(FittedPointSize(595.3 - 36), 11.37, 0.05); // A4
    EXPECT_EQ(FittedPointSize(2000), 12.0);
}

TEST(PrintPdf, CapturedEventsOnAPdfPrinterMatchTheRecordedSheets)
{
    if (!havePoppler())
        GTEST_SKIP() << "poppler-utils not installed";
    kvtest::EngineRig rig;
    rig.state.logon.SiteName = "SITE ONE";
    for (int i = 0; i < 50; ++i)
        AppendEventRecord(rig.state.events, "00" + QByteArray::number(10 + i % 50).rightJustified(2, '0') + "3017" +
                                                QByteArray::number(i % 0x58, 16).rightJustified(2, '0').toUpper() +
                                                "150311");
    rig.state.commands.print.CurrentReportType = 4;

    QTemporaryDir dir;
    printOnPdf(rig, dir.filePath("events.pdf"));
    EXPECT_FALSE(rig.state.commands.print.PrintJobOpen);
    const RecordingSink paper = recordedOnPaper(rig);

    ASSERT_EQ(pdfPages(dir.filePath("events.pdf")), 2);
    ASSERT_EQ(paper.sheets.size(), 2);
    const QList<QStringList> sheets = pdfSheets(dir.filePath("events.pdf"), 0.6 * FittedPointSize(612 - 36));
    ASSERT_EQ(sheets.size(), 2);
    for (int s = 0; s < 2; ++s)
        EXPECT_EQ(normalised(sheets[s]), normalised(paper.sheets[s])) << "sheet " << s;
}

TEST(PrintPdf, CapturedSignalingOnAPdfPrinterMatchesTheRecordedSheets)
{
    if (!havePoppler())
        GTEST_SKIP() << "poppler-utils not installed";
    kvtest::EngineRig rig;
    rig.state.logon.SiteName = "SITE ONE";
    rig.state.live.capture.CaptureStartTime = QDateTime(QDate(2011, 3, 15), QTime(23, 59, 0));
    rig.state.live.capture.CapturedChannel = 7;
    for (int i = 0; i < 100; ++i) // across midnight: a date heading mid-sheet
        rig.state.live.CapturedSignalingEvents << QByteArray::number(i * 1500, 16).rightJustified(8, '0') +
                                                      QByteArray::number(i % 256, 16).rightJustified(2, '0');
    rig.state.commands.print.CurrentReportType = 10;

    QTemporaryDir dir;
    printOnPdf(rig, dir.filePath("sig.pdf"));
    const RecordingSink paper = recordedOnPaper(rig);

    ASSERT_GE(paper.sheets.size(), 3);
    ASSERT_EQ(pdfPages(dir.filePath("sig.pdf")), paper.sheets.size());
    const QList<QStringList> sheets = pdfSheets(dir.filePath("sig.pdf"), 0.6 * FittedPointSize(612 - 36));
    ASSERT_EQ(sheets.size(), paper.sheets.size());
    for (int s = 0; s < sheets.size(); ++s)
        EXPECT_EQ(normalised(sheets[s]), normalised(paper.sheets[s])) << "sheet " << s;
    EXPECT_TRUE(sheets[1].join('\n').contains(QRegularExpression("00:00:00\\.000 +0010 +1000")));
}

// Lines of the report's own characters and lines of others on one sheet: each
// reads back whole, in its columns and in its place.
TEST(PrintPdf, LinesOfAnyTextReadBackInOrderAndInTheirColumns)
{
    if (!havePoppler())
        GTEST_SKIP() << "poppler-utils not installed";
    QTemporaryDir dir;
    const QString pdf = dir.filePath("mixed.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setOutputFileName(pdf);
    PrinterSink sink(printer);
    ASSERT_TRUE(sink.open());
    const QStringList lines = {
        "First    plain line      0101       1010",
        QString::fromUtf8("Site:  \u00d6lwerk \u20ac12 \u201cquoted\u201d \u00bd\u00ff"),
        QString::fromUtf8("   Greek \u03a9mega then plain   end"),
        "        ",
        QString::fromUtf8("No\u00a0break   and soft\u00adhyphen   end"),
        "    indented   last",
    };
    for (const QString& l : lines)
        sink.line(l);
    sink.newPage();
    sink.text("Second");
    sink.line(" sheet");
    ASSERT_TRUE(sink.close());

    ASSERT_EQ(pdfPages(pdf), 2);
    const QList<QStringList> sheets = pdfSheets(pdf, 0.6 * FittedPointSize(612 - 36));
    ASSERT_EQ(sheets.size(), 2);
    QStringList expected = lines;
    expected[3].clear();
    expected[4].remove(QChar(0xAD)); // shown as nothing
    expected[4].replace(QChar(0xA0), ' ');
    QStringList got = sheets[0].mid(sheets[0].indexOf("First    plain line      0101       1010"));
    for (QString& g : got)
        g.replace(QChar(0xA0), ' ').remove(QChar(0xAD));
    EXPECT_EQ(got, expected);
    EXPECT_EQ(sheets[1], QStringList{"Second sheet"});

    // The document holds the lines in their order.
    const QStringList raw = run("pdftotext", {"-raw", pdf, "-"}).split(QRegularExpression("[\n\f]"));
    QStringList order;
    for (const QString& l : raw)
        if (!l.trimmed().isEmpty())
            order << l.split(' ', Qt::SkipEmptyParts).value(0);
    EXPECT_EQ(order, (QStringList{"First", "Site:", "Greek", "No", "indented", "Second"}))
        << order.join('|').toStdString();
}

TEST(PrintPdf, AnUnwritableFileSaysWhyAndLeavesNothing)
{
    kvtest::EngineRig rig;
    rig.state.commands.print.CurrentReportType = 4;
    QTemporaryDir dir;
    PrintChoices choices;
    choices.PrintToFile = true;
    choices.PrintFilePath = dir.filePath("missing/dir/report.txt");
    MailboxRegistry mailboxes;
    PrintAbt window(rig.engine, rig.ui, mailboxes, choices, nullptr, nullptr);
    EXPECT_FALSE(window.load());
    QCoreApplication::processEvents();
    ASSERT_EQ(rig.ui.platformMessages.size(), 1);
    EXPECT_TRUE(rig.ui.platformMessages[0].contains(choices.PrintFilePath));
    EXPECT_FALSE(QFile::exists(choices.PrintFilePath));
    EXPECT_FALSE(rig.state.commands.print.PrintJobOpen);
}

TEST(PrintPdf, SetupsOnAPdfPrinterBeginTheSiteEventsOnSheetTwo)
{
    if (!havePoppler())
        GTEST_SKIP() << "poppler-utils not installed";
    kvtest::EngineRig rig;
    rig.state.logon.SiteName = "SITE ONE";
    rig.state.logon.InterfaceOptionText = "RJ-45 ETHERNET (OPT 01)";
    rig.state.setup.SiteEvents.AlarmTarget = {7, 5, 4, 0, 3};
    ParameterReadFlags& f = rig.state.shell.readFlags;
    f.SiteEventsRead = f.NetworkEventsRead = f.MiscEventsRead = f.CallOperationRead = f.EthernetSettingsRead = true;
    rig.state.commands.print.CurrentReportType = 7;

    QTemporaryDir dir;
    printOnPdf(rig, dir.filePath("setups.pdf")); // every group held: no unit command
    const RecordingSink paper = recordedOnPaper(rig);

    // The site and network events run over onto a third sheet, which has no
    // header of its own.
    ASSERT_EQ(pdfPages(dir.filePath("setups.pdf")), 3);
    const QList<QStringList> sheets = pdfSheets(dir.filePath("setups.pdf"), 0.6 * FittedPointSize(612 - 36));
    ASSERT_EQ(sheets.size(), 3);
    ASSERT_EQ(paper.sheets.size(), 2);
    EXPECT_EQ(normalised(sheets[0]), normalised(paper.sheets[0]));
    EXPECT_EQ(normalised(sheets[1] + sheets[2]), normalised(paper.sheets[1]));
    EXPECT_FALSE(sheets[2].join('\n').contains("Dravenholt"));
    const QStringList second = normalised(sheets[1]);
    ASSERT_GE(second.size(), 4);
    EXPECT_EQ(second[2], "Page 2");
    EXPECT_EQ(second[3], "--  Site Events  --");
    // The widest rows (82 columns) are whole on the sheet.
    EXPECT_TRUE(sheets[1].join('\n').contains(QRegularExpression("Signal Loss: +No +Both Calls and Relay Out")));
}

TEST(PrintPdf, APrinterThatFailsAtTheEndIsSaid)
{
    kvtest::EngineRig rig;
    rig.state.commands.print.CurrentReportType = 4;
    QTemporaryDir dir;
    PrintChoices choices;
    choices.printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    choices.printer->setOutputFileName(dir.filePath("missing/dir/report.pdf"));
    MailboxRegistry mailboxes;
    PrintAbt window(rig.engine, rig.ui, mailboxes, choices, nullptr, nullptr);
    EXPECT_FALSE(window.load()); // written at once
    ASSERT_TRUE(window.job());
    EXPECT_FALSE(window.job()->completed());
    QCoreApplication::processEvents();
    ASSERT_EQ(rig.ui.platformMessages.size(), 1);
    EXPECT_TRUE(rig.ui.platformMessages[0].contains("could not be printed")) << rig.ui.platformMessages[0].toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("missing/dir/report.pdf")));
}

TEST(PrintPdf, AFileReportThatDoesNotFitOnTheDiskIsSaidAndTheOldFileKept)
{
    kvtest::EngineRig rig;
    for (int i = 0; i < 120; ++i) // about 9,000 bytes of report
        AppendEventRecord(rig.state.events, "0010301701150311");
    rig.state.commands.print.CurrentReportType = 4;
    QTemporaryDir dir;
    PrintChoices choices;
    choices.PrintToFile = true;
    choices.PrintFilePath = dir.filePath("report.txt");
    ASSERT_TRUE(kvtest::writeFile(choices.PrintFilePath, "old contents"));
    MailboxRegistry mailboxes;
    PrintAbt window(rig.engine, rig.ui, mailboxes, choices, nullptr, nullptr);
    {
        kvtest::FileSizeLimit disk(4096);
        ASSERT_TRUE(disk.ok());
        EXPECT_FALSE(window.load()); // written at once
    }
    ASSERT_TRUE(window.job());
    EXPECT_FALSE(window.job()->completed());
    QCoreApplication::processEvents();
    ASSERT_EQ(rig.ui.platformMessages.size(), 1);
    EXPECT_TRUE(rig.ui.platformMessages[0].contains(choices.PrintFilePath + ": File too large"))
        << rig.ui.platformMessages[0].toStdString();
    EXPECT_EQ(kvtest::readFile(choices.PrintFilePath), "old contents");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"report.txt"});
}
