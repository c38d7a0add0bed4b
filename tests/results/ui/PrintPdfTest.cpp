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
#include "support/OutsideProgram.h"
#include "support/PdfText.h"
#include "support/PrintWindowRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QPrinter>
#include <QRegularExpression>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kv;
using kvtest::havePoppler;
using kvtest::pdfPages;
using kvtest::pdfSheets;

namespace {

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

// The print window's PDF printer draws on A4: the pitch of its report font.
const double WindowPitch = 0.6 * FittedPointSize(595.28 - 36);

void printOnPdf(kvtest::EngineRig& rig, const QString& pdf)
{
    PrintChoices choices;
    choices.printer = kvtest::PdfChoice(pdf);
    kvtest::PrintThroughWindow(rig, choices);
}

// The report through the print job into a Letter PDF printer.
void printOnLetter(kvtest::EngineRig& rig, const QString& pdf)
{
    const std::unique_ptr<QPrinter> printer = kvtest::PdfPrinter(pdf);
    PrinterSink sink(*printer);
    ASSERT_TRUE(sink.open());
    bool ended = false;
    sink.ended = [&] { ended = true; };
    PrintJobSetup setup;
    setup.reportType = rig.state.commands.print.CurrentReportType;
    setup.jobTime = QDateTime::currentDateTime();
    PrintJob job(rig.engine, sink, setup);
    job.start();
    ASSERT_TRUE(kvtest::WaitUntil([&] { return ended; }));
    EXPECT_TRUE(sink.kept()) << sink.error().toStdString();
}

// Closes the sink and waits for its end; whether the document was handed over.
bool printed(PrinterSink& sink)
{
    bool ended = false;
    sink.ended = [&] { ended = true; };
    return sink.close() && kvtest::WaitUntil([&] { return ended; }) && sink.kept();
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
    const QList<QStringList> sheets = pdfSheets(dir.filePath("events.pdf"), WindowPitch);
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
    const QList<QStringList> sheets = pdfSheets(dir.filePath("sig.pdf"), WindowPitch);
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
    const std::unique_ptr<QPrinter> printer = kvtest::PdfPrinter(pdf);
    PrinterSink sink(*printer);
    ASSERT_TRUE(sink.open());
    // A soft hyphen from the unit is drawn as a hyphen in its own column,
    // whether its line goes out as a glyph run (only the report's own
    // characters) or as text (here for the no-break space).
    const QStringList lines = {
        "First    plain line      0101       1010",
        QString::fromUtf8("Site:  \u00d6lwerk \u20ac12 \u201cquoted\u201d \u00bd\u00ff"),
        QString::fromUtf8("   Greek \u03a9mega then plain   end"),
        "        ",
        QString::fromUtf8("No\u00a0break   and soft\u00adhyphen   end"),
        QString::fromUtf8("Plain soft\u00adhyphen\u00ad  and\u00ad\u00ad two   end"),
        "    indented   last",
    };
    for (const QString& l : lines)
        sink.line(l);
    sink.newPage();
    sink.text("Second");
    sink.line(" sheet");
    ASSERT_TRUE(printed(sink));

    ASSERT_EQ(pdfPages(pdf), 2);
    const QList<QStringList> sheets = pdfSheets(pdf, 0.6 * FittedPointSize(612 - 36));
    ASSERT_EQ(sheets.size(), 2);
    QStringList expected = lines;
    expected[3].clear();
    for (QString& e : expected)
        e.replace(QChar(0xAD), '-').replace(QChar(0xA0), ' ');
    QStringList got = sheets[0].mid(sheets[0].indexOf("First    plain line      0101       1010"));
    for (QString& g : got)
        g.replace(QChar(0xA0), ' ');
    EXPECT_EQ(got.join('\n').toStdString(), expected.join('\n').toStdString());
    EXPECT_EQ(sheets[1], QStringList{"Second sheet"});

    // The document holds the lines in their order.
    const QStringList raw = kvtest::runTool("pdftotext", {"-raw", pdf, "-"}).split(QRegularExpression("[\n\f]"));
    QStringList order;
    for (const QString& l : raw)
        if (!l.trimmed().isEmpty())
            order << l.split(' ', Qt::SkipEmptyParts).value(0);
    EXPECT_EQ(order, (QStringList{"First", "Site:", "Greek", "No", "Plain", "indented", "Second"}))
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

// A text or PDF file the user chose that nobody may write is refused at the
// start with the system's reason, the superuser too, and kept as it was.
TEST(PrintPdf, AFileNobodyMayWriteIsRefusedAndKept)
{
    for (const bool pdf : {false, true}) {
        SCOPED_TRACE(pdf ? "PDF" : "text");
        kvtest::EngineRig rig;
        AppendEventRecord(rig.state.events, "0010301701150311");
        rig.state.commands.print.CurrentReportType = 4;
        QTemporaryDir dir;
        const QString path = dir.filePath(pdf ? "report.pdf" : "report.txt");
        ASSERT_TRUE(kvtest::writeFile(path, "old contents"));
        ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        PrintChoices choices;
        choices.PrintToFile = !pdf;
        choices.PrintFilePath = path;
        if (pdf)
            choices.printer = kvtest::PdfChoice(path);
        kvtest::PrintThroughWindow(rig, choices);
        ASSERT_EQ(rig.ui.platformMessages.size(), 1);
        EXPECT_TRUE(rig.ui.platformMessages[0].endsWith("The report cannot be written to " + path +
                                                        ": Permission denied"))
            << rig.ui.platformMessages[0].toStdString();
        EXPECT_EQ(kvtest::readFile(path), "old contents");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(path).fileName()});
        EXPECT_FALSE(rig.state.commands.print.PrintJobOpen);
    }
}

// A PRI listing whose last lines are laid out from the event loop ends the
// window there: a whole listing with its file kept, a refusal with its
// message and no file.
TEST(PrintPdf, APriListingLaidOutFromTheEventLoopClosesTheWindowAtItsEnd)
{
    const struct {
        QByteArray text;
        QStringList messages;
    } cases[] = {
        {"00001 N 14:30:00.125 SETUP\r\n00002 S 14:30:01.125 CONNECT\r\n00003 N 14:30:02.125 CONNECT ACK\r\n>", {}},
        {"\r\nprnc?\r\n>", {"|" + ReportTexts::Refused}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        kvtest::EngineRig rig;
        rig.state.commands.print.CurrentReportType = 8;
        QTemporaryDir dir;
        PrintChoices choices;
        choices.PrintToFile = true;
        choices.PrintFilePath = dir.filePath("pri.txt");
        MailboxRegistry mailboxes;
        PrintAbt window(rig.engine, rig.ui, mailboxes, choices, nullptr, nullptr);
        ASSERT_TRUE(window.load());
        window.job()->linesPerStep = 1;
        rig.engine.ReplyBuffer = c.text;
        mailboxes.post("PrintAbt", "11");
        EXPECT_TRUE(rig.state.commands.print.PrintJobOpen) << "the rest is laid out from the event loop";
        ASSERT_TRUE(kvtest::WaitUntil([&] { return !rig.state.commands.print.PrintJobOpen; }));
        QCoreApplication::processEvents(); // the messages posted
        EXPECT_EQ(rig.ui.platformMessages, c.messages);
        if (c.messages.isEmpty()) {
            EXPECT_TRUE(kvtest::readFile(choices.PrintFilePath).endsWith("00003 N 14:30:02.125 CONNECT ACK\r\n"));
        } else {
            EXPECT_FALSE(QFile::exists(choices.PrintFilePath));
        }
    }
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
    printOnLetter(rig, dir.filePath("setups.pdf")); // every group held: no unit command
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

// A PDF file that cannot be written whole is said, and an old one stays as it
// was, byte for byte: on a full disk at the end, and in a folder that is not
// there at once.
TEST(PrintPdf, APdfFileThatCannotBeWrittenIsSaidAndTheOldOneKept)
{
    kvtest::EngineRig rig;
    for (int i = 0; i < 120; ++i) // three sheets
        AppendEventRecord(rig.state.events, "0010301701150311");
    rig.state.commands.print.CurrentReportType = 4;
    QTemporaryDir dir;
    const QString pdf = dir.filePath("report.pdf");
    printOnPdf(rig, pdf);
    const QByteArray old = kvtest::readFile(pdf);
    ASSERT_TRUE(old.startsWith("%PDF"));
    ASSERT_GT(old.size(), 4096);
    ASSERT_TRUE(rig.ui.platformMessages.isEmpty());

    {
        PrintChoices choices;
        choices.printer = kvtest::PdfChoice(pdf);
        kvtest::FileSizeLimit disk(4096); // the disk fills after the first 4,096 bytes
        ASSERT_TRUE(disk.ok());
        kvtest::PrintThroughWindow(rig, choices);
    }
    ASSERT_EQ(rig.ui.platformMessages.size(), 1);
    EXPECT_TRUE(rig.ui.platformMessages[0].endsWith("The report could not be written to " + pdf + ": File too large"))
        << rig.ui.platformMessages[0].toStdString();
    EXPECT_TRUE(kvtest::readFile(pdf) == old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"report.pdf"});

    rig.ui.platformMessages.clear();
    PrintChoices choices;
    const QString missing = dir.filePath("missing/report.pdf");
    choices.printer = kvtest::PdfChoice(missing);
    kvtest::PrintThroughWindow(rig, choices);
    ASSERT_EQ(rig.ui.platformMessages.size(), 1);
    EXPECT_TRUE(rig.ui.platformMessages[0].contains("The report cannot be written to " + missing + ": "))
        << rig.ui.platformMessages[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing")));
    EXPECT_FALSE(rig.state.commands.print.PrintJobOpen);
}

// The sheets are drawn a few at a time: the event loop runs between the steps
// and the progress goes sheet by sheet. A Cancel between two steps leaves the
// old PDF as it was and no file behind; the end is then not told.
TEST(PrintPdf, SheetsAreDrawnInStepsAndACancelBetweenThemKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath("report.pdf");
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "whole");
        ASSERT_TRUE(kvtest::writeFile(pdf, "old"));
        const std::unique_ptr<QPrinter> printer = kvtest::PdfPrinter(pdf);
        PrinterSink sink(*printer);
        ASSERT_TRUE(sink.open());
        for (int i = 1; i < 5 * sink.linesPerSheet(); ++i) // after the first empty line: five sheets
            sink.line(QString::number(i));
        sink.sheetsPerStep = 1;
        int turns = 0; // of the event loop
        QTimer loop;
        loop.setInterval(0);
        QObject::connect(&loop, &QTimer::timeout, [&] { ++turns; });
        loop.start();
        QList<int> drawn;
        QList<int> turnsAtStep;
        sink.progress = [&](int sheet, int sheets) {
            EXPECT_EQ(sheets, 5);
            drawn << sheet;
            turnsAtStep << turns;
            if (cancel && sheet == 2)
                sink.abort();
        };
        bool ended = false;
        sink.ended = [&] { ended = true; };
        ASSERT_TRUE(sink.close());
        if (cancel) {
            ASSERT_TRUE(kvtest::WaitUntil([&] { return !sink.busy(); }));
            QTest::qWait(20);
            EXPECT_FALSE(ended);
            EXPECT_EQ(drawn, (QList<int>{0, 1, 2}));
            EXPECT_TRUE(kvtest::readFile(pdf) == "old");
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"report.pdf"});
        } else {
            ASSERT_TRUE(kvtest::WaitUntil([&] { return ended; }));
            EXPECT_TRUE(sink.kept());
            EXPECT_EQ(drawn, (QList<int>{0, 1, 2, 3, 4, 5}));
            if (havePoppler()) {
                EXPECT_EQ(pdfPages(pdf), 5);
            }
        }
        for (qsizetype i = 1; i < turnsAtStep.size(); ++i)
            EXPECT_GT(turnsAtStep[i], turnsAtStep[i - 1]) << "the event loop ran before step " << i;
    }
}

// After close() every piece of work has an event-loop step of its own: the
// painter's start, the font's check, the sheets (one or a few to a step), the
// document's end and its keeping. close() itself, which ends a step of the
// report's own work, does none of them.
TEST(PrintPdf, EachPieceOfTheDrawingHasAStepOfItsOwn)
{
    using Work = PrinterSink::Work;
    QTemporaryDir dir;
    const QString pdf = dir.filePath("report.pdf");
    for (const int sheetsPerStep : {1, 0}) {
        SCOPED_TRACE(sheetsPerStep);
        const std::unique_ptr<QPrinter> printer = kvtest::PdfPrinter(pdf);
        PrinterSink sink(*printer);
        ASSERT_TRUE(sink.open());
        for (int i = 1; i < 3 * sink.linesPerSheet(); ++i) // after the first empty line: three sheets
            sink.line(QString::number(i));
        sink.sheetsPerStep = sheetsPerStep;
        int turns = 0; // of the event loop
        QTimer loop;
        loop.setInterval(0);
        QObject::connect(&loop, &QTimer::timeout, [&] { ++turns; });
        loop.start();
        QList<std::pair<int, Work>> work; // each piece with the turn it began in
        sink.worked = [&](Work w) { work << std::pair{turns, w}; };
        bool ended = false;
        sink.ended = [&] { ended = true; };
        ASSERT_TRUE(sink.close());
        EXPECT_TRUE(work.isEmpty()) << "work done inside close()";
        ASSERT_TRUE(kvtest::WaitUntil([&] { return ended; }));
        EXPECT_TRUE(sink.kept());

        QList<Work> order;
        for (const auto& [turn, w] : work)
            order << w;
        EXPECT_EQ(order, (QList<Work>{Work::Begin, Work::Probe, Work::Sheet, Work::Sheet, Work::Sheet, Work::End,
                                      Work::Keep}));
        for (qsizetype i = 1; i < work.size(); ++i) {
            const bool sheets = work[i].second == Work::Sheet && work[i - 1].second == Work::Sheet;
            if (sheetsPerStep == 1 || !sheets) {
                EXPECT_GT(work[i].first, work[i - 1].first) << "piece " << i << " shares a step with the one before";
            }
        }
    }
    if (havePoppler()) {
        EXPECT_EQ(pdfPages(pdf), 3);
    }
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
        // Written at once; the window stays while the file is put in place.
        ASSERT_TRUE(window.load());
        ASSERT_TRUE(kvtest::WaitUntil([&] { return !rig.state.commands.print.PrintJobOpen; }));
    }
    ASSERT_TRUE(window.fileSink());
    EXPECT_FALSE(window.fileSink()->kept());
    QCoreApplication::processEvents();
    ASSERT_EQ(rig.ui.platformMessages.size(), 1);
    EXPECT_TRUE(rig.ui.platformMessages[0].contains(choices.PrintFilePath + ": File too large"))
        << rig.ui.platformMessages[0].toStdString();
    EXPECT_EQ(kvtest::readFile(choices.PrintFilePath), "old contents");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"report.txt"});
}
