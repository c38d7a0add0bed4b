// Printing end to end: the whole program against the simulated unit over TCP
// loopback, the print dialog and the job window offscreen, the save dialog
// answered by the test. The windows' modal show runs inside the menu entry, so
// each test acts from inside it (see run).

#include "results/ReportPages.h"
#include "results/ui/PrintAbt.h"
#include "results/ui/PrintFrm.h"
#include "results/ui/PrintInstall.h"
#include "results/ui/PrinterSink.h"
#include "shell/ui/Application.h"
#include "shell/ui/MDIMenu.h"
#include "sim/SimCommands.h"
#include "sim/SimHistory.h"
#include "sim/SimPrint.h"
#include "sim/SimStatus.h"
#include "support/FileContents.h"
#include "support/PrintChoosersForTests.h"
#include "support/SimProgram.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <array>
#include <gtest/gtest.h>

using namespace kv;

namespace {

constexpr int WaitMs = 60000;

struct PrintEndToEnd : ::testing::Test, kvtest::SimProgram {
    QString savePath;

    template <class F>
    auto onUnit(F f)
    {
        return host.withChain([&](kvsim::SimChain& c) { return f(c); });
    }
    void SetUp() override
    {
        ASSERT_TRUE(make(false));
        ASSERT_TRUE(app->start());
        ASSERT_TRUE(linkUp());
        app->execDialog = [](QDialog& d) { return d.exec(); };
        onUnit([](kvsim::SimChain& c) { kvsim::unitCommands(c.unit(0))->status->lively = false; });
        savePath = dir.filePath("report.txt");
        installPrinting(*app, kvtest::FileOnlyChoosers(&savePath));
    }
    void TearDown() override
    {
        if (app && app->mainWindow())
            app->mainWindow()->close();
    }
    bool waitFor(const std::function<bool()>& f, int ms = WaitMs) { return QTest::qWaitFor(f, ms); }

    // Chooses File > Print; each body runs once its window is shown, from
    // inside its modal show. True when every body ran.
    bool run(const QList<std::pair<QString, std::function<void()>>>& bodies)
    {
        qsizetype next = 0;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (next >= bodies.size())
                return;
            QDialog* d = app->modalWindows().dialog(bodies[next].first);
            if (!d || !d->isVisible())
                return;
            body(bodies[next++].second);
        });
        poll.start();
        app->mainWindow()->action("MFilePrint")->trigger();
        return next == bodies.size();
    }
    static void body(const std::function<void()>& f) { f(); }
    PrintFrm* dialog() { return dynamic_cast<PrintFrm*>(app->modalWindows().dialog("PrintFrm")); }
    PrintAbt* job() { return dynamic_cast<PrintAbt*>(app->modalWindows().dialog("PrintAbt")); }
    QStringList entries()
    {
        QStringList out;
        for (int i = 0; i < dialog()->cbxPrnType->count(); ++i)
            out << dialog()->cbxPrnType->itemText(i);
        return out;
    }
    // The dialog's report by its list text, to a file, OK.
    void printToFile(const QString& report)
    {
        PrintFrm* d = dialog();
        d->cbxPrnType->setCurrentIndex(d->cbxPrnType->findText(report));
        EXPECT_TRUE(d->chkFile->isChecked()) << "no printer: file forced";
        QTest::mouseClick(d->butOK, Qt::LeftButton);
    }
};

} // namespace

TEST_F(PrintEndToEnd, ListFollowsTheLinkAndTheLiveWindows)
{
    ASSERT_TRUE(run({{"PrintFrm", [&] {
                          EXPECT_EQ(entries(), (QStringList{"Current 15-minutes", "Current Hour", "Running Total",
                                                            "Captured Events", "History 15-minutes", "History Hours",
                                                            "Kelvara II Setups"}));
                          EXPECT_EQ(dialog()->lblPrinter->text(), PrintText::NoPrinters);
                          EXPECT_FALSE(dialog()->chkFile->isEnabled());
                          QTest::mouseClick(dialog()->butCancel, Qt::LeftButton);
                      }}}));
    app->state.poll.PriMonitorOpen = true;
    app->state.commands.print.CurrentReportType = 8;
    ASSERT_TRUE(run({{"PrintFrm", [&] {
                          EXPECT_EQ(entries().size(), 9);
                          EXPECT_EQ(dialog()->cbxPrnType->currentText(), "PRI ISDN Condensed");
                          // The line drops: "D" rebuilds the list.
                          host.dropTcpConnections();
                          EXPECT_TRUE(waitFor([&] { return entries() == QStringList{"Not Available"}; }));
                          EXPECT_FALSE(dialog()->butOK->isEnabled());
                          EXPECT_EQ(app->state.commands.print.CurrentReportType, 0);
                          QTest::mouseClick(dialog()->butCancel, Qt::LeftButton);
                      }}}));
}

TEST_F(PrintEndToEnd, RunningTotalToAFileIsTheUnitsCounters)
{
    const QByteArray reply = onUnit([](kvsim::SimChain& c) {
        QByteArray out;
        for (const kvsim::SimOutput& o : c.feed("winr 02\r"))
            out += o.bytes;
        return out;
    });
    ASSERT_TRUE(run({{"PrintFrm", [&] { printToFile("Running Total"); }}}));
    ASSERT_TRUE(waitFor([&] { return !app->state.commands.print.PrintJobOpen; }));
    const QString text = QString::fromUtf8(kvtest::readFile(savePath));

    RecordingSink expected;
    ReportWriter out(expected, 3, QString(), QDateTime());
    ReplyLineArray lines;
    int n = 0;
    for (const QByteArray& l : reply.split('\n'))
        if (n < 24 && l.endsWith('\r'))
            lines[n++] = l.chopped(1);
    WriteResultsPage(out, lines, app->state.poll.CrcFraming);
    ASSERT_GT(expected.allLines().size(), 12);
    EXPECT_TRUE(text.endsWith(expected.fileText())) << text.toStdString();
    EXPECT_TRUE(text.startsWith("\r\n" + Centred("Dravenholt, Inc. Kelvara II - Running Total Results") + "\r\n"));
    EXPECT_EQ(app->state.commands.print.CurrentReportType, 3);
}

TEST_F(PrintEndToEnd, CondensedListingOfThreePagesPrintsWholeThroughTheLineFeeds)
{
    // A page takes more than 20 of the fetch's waits, so the program's LF
    // moves the listing on.
    app->state.timeouts.StreamTicks = 1;
    onUnit([](kvsim::SimChain& c) {
        kvsim::SimPrintModel* m = kvsim::unitPrint(c.unit(0));
        m->frames = 3 * 40;
        m->pageLines = 40;
        c.knobs.streamPaceMs = 150;
    });
    app->state.poll.PriMonitorOpen = true;
    app->state.commands.print.CurrentReportType = 8;
    ASSERT_TRUE(run({{"PrintFrm", [&] { printToFile("PRI ISDN Condensed"); }}}));
    ASSERT_TRUE(waitFor([&] { return !app->state.commands.print.PrintJobOpen; }));
    const int lineFeeds = onUnit([](kvsim::SimChain& c) { return kvsim::unitPrint(c.unit(0))->lineFeeds; });
    EXPECT_GE(lineFeeds, 2);
    const QStringList lines = QString::fromUtf8(kvtest::readFile(savePath)).split("\r\n");
    for (int i = 0; i < 120; ++i)
        EXPECT_TRUE(lines.contains(QString::fromLatin1(kvsim::SimPrintModel::condensedLine(i)))) << i;
}

TEST_F(PrintEndToEnd, ARefusedListEndsTheJobWithItsMessageAndKeepsNoFile)
{
    onUnit([](kvsim::SimChain& c) {
        kvsim::historyModel(c.unit(0))->refuse << "ra1p";
        kvsim::unitPrint(c.unit(0))->refuse << "prnc";
    });
    app->state.poll.PriMonitorOpen = true;
    for (const QString report : {"History 15-minutes", "PRI ISDN Condensed"}) {
        SCOPED_TRACE(report.toStdString());
        ui.platformMessages.clear();
        ASSERT_TRUE(kvtest::writeFile(savePath, "old contents"));
        ASSERT_TRUE(run({{"PrintFrm", [&] { printToFile(report); }}}));
        ASSERT_TRUE(waitFor([&] { return !app->state.commands.print.PrintJobOpen && !ui.platformMessages.isEmpty(); }));
        EXPECT_EQ(ui.platformMessages, QStringList{"|" + ReportTexts::Refused});
        EXPECT_TRUE(kvtest::readFile(savePath) == "old contents");
        EXPECT_EQ(QDir(dir.path()).entryList({"report*"}, QDir::Files), QStringList{"report.txt"});
    }
}

namespace {

// How a PRI listing to the printer ends once some of it is laid out, or once
// the listing is whole and its sheets are being drawn.
enum class Ending { Whole, Cancel, CloseBox, LinkLoss, CancelWhileDrawing };

struct PrintOnPaperEndToEnd : PrintEndToEnd, ::testing::WithParamInterface<Ending> {};

std::string endingName(Ending e)
{
    const std::array<const char*, 5> names{"Whole", "Cancel", "CloseBox", "LinkLoss", "CancelWhileDrawing"};
    return names[int(e)];
}

} // namespace

TEST_P(PrintOnPaperEndToEnd, OnlyAWholeReportReachesThePrinter)
{
    const Ending ending = GetParam();
    const QString pdf = dir.filePath("report.pdf");
    ASSERT_TRUE(kvtest::writeFile(pdf, "old"));
    installPrinting(*app, kvtest::PdfPrinterChoosers(&pdf));
    onUnit([ending](kvsim::SimChain& c) {
        kvsim::SimPrintModel* m = kvsim::unitPrint(c.unit(0));
        m->frames = 20;
        if (ending == Ending::CancelWhileDrawing) {
            m->frames = 300; // five sheets
            c.knobs.streamPaceMs = 1;
        }
        if (ending != Ending::Whole && ending != Ending::CancelWhileDrawing)
            m->stallAfterLines = 10; // quiet mid-listing, no prompt
    });
    app->state.poll.PriMonitorOpen = true;
    app->state.commands.print.CurrentReportType = 8;
    ASSERT_TRUE(run({{"PrintFrm", [&] {
                          QTest::mouseClick(dialog()->butSelect, Qt::LeftButton);
                          ASSERT_FALSE(dialog()->chkFile->isChecked());
                          QTest::mouseClick(dialog()->butOK, Qt::LeftButton);
                      }},
                     {"PrintAbt", [&] {
                          if (ending == Ending::Whole)
                              return;
                          if (ending == Ending::CancelWhileDrawing) {
                              // The window shows the sheet being drawn; Cancel drops them all.
                              job()->printerSink()->sheetsPerStep = 1;
                              const QRegularExpression third("Printing Sheet 3 of 5\\b");
                              ASSERT_TRUE(waitFor([&] { return job()->lblStatus->text().contains(third); }))
                                  << job()->lblStatus->text().toStdString();
                              QTest::mouseClick(job()->butCancel, Qt::LeftButton);
                              return;
                          }
                          // Half the listing is laid out before the job ends.
                          ASSERT_TRUE(waitFor([&] { return job()->lblStatus->text().contains("Frame: 00010"); }));
                          if (ending == Ending::Cancel)
                              QTest::mouseClick(job()->butCancel, Qt::LeftButton);
                          else if (ending == Ending::CloseBox)
                              job()->close();
                          else
                              host.dropTcpConnections();
                      }}}));
    ASSERT_TRUE(waitFor([&] { return !app->state.commands.print.PrintJobOpen; }));
    if (ending == Ending::Whole) {
        EXPECT_TRUE(kvtest::readFile(pdf).startsWith("%PDF"));
        EXPECT_TRUE(ui.platformMessages.isEmpty()) << ui.platformMessages.join('\n').toStdString();
    } else {
        EXPECT_TRUE(kvtest::readFile(pdf) == "old") << "nothing was sent to the printer";
    }
    EXPECT_EQ(QDir(dir.path()).entryList({"report.pdf*", ".report.pdf*"}, QDir::Files | QDir::Hidden),
              QStringList{"report.pdf"});
}

INSTANTIATE_TEST_SUITE_P(Endings, PrintOnPaperEndToEnd,
                         ::testing::Values(Ending::Whole, Ending::Cancel, Ending::CloseBox, Ending::LinkLoss,
                                       Ending::CancelWhileDrawing),
                         [](const ::testing::TestParamInfo<Ending>& i) { return endingName(i.param); });
