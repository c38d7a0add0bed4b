// Printing end to end: the whole program against the simulated unit over TCP
// loopback, the print dialog and the job window offscreen, the save dialog
// answered by the test. The windows' modal show runs inside the menu entry, so
// each test acts from inside it (see run).

#include "livetests/ui/PRIMon.h"
#include "results/ReportPages.h"
#include "results/ResultsCommands.h"
#include "results/ui/PrintAbt.h"
#include "results/ui/PrintFrm.h"
#include "results/ui/PrintInstall.h"
#include "results/ui/SelectPrinter.h"
#include "results/ui/PrinterSink.h"
#include "shell/ui/Application.h"
#include "shell/ui/MDIMenu.h"
#include "sim/SimCommands.h"
#include "sim/SimHistory.h"
#include "sim/SimLive.h"
#include "sim/SimPrint.h"
#include "sim/SimStatus.h"
#include "support/FileContents.h"
#include "support/EnvironmentValue.h"
#include "support/FileDialogAnswer.h"
#include "support/KeepingGate.h"
#include "support/LoopPauses.h"
#include "support/OutsideProgram.h"
#include "support/PdfText.h"
#include "support/PrintChoosersForTests.h"
#include "support/PrivateCups.h"
#include "support/SchedulerAt.h"
#include "support/SimProgram.h"
#include "support/StandInScheduler.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <array>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>

using namespace kv;
using kvtest::StandInScheduler;

namespace {

constexpr int WaitMs = 60000;
// A pause of the event loop this long is a freeze: far above the few tens of
// milliseconds of a normal run (print_bench measures them), and below the
// print system's 3-s question, the shortest wait on it a freeze would show.
constexpr qint64 FreezeMs = 2500;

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
    bool waitFor(const std::function<bool()>& f) { return kvtest::WaitUntil(f); }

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
        if (!d->chkFile->isChecked())
            QTest::mouseClick(d->chkFile, Qt::LeftButton);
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
                          // No print system: the PDF printer, and the choice of a file stays free.
                          EXPECT_TRUE(waitFor([&] { return dialog()->lblPrinter->text() == "PDF"; }))
                              << dialog()->lblPrinter->text().toStdString();
                          EXPECT_TRUE(dialog()->chkFile->isEnabled());
                          EXPECT_TRUE(dialog()->butSelect->isEnabled());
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

// The line drops while Print To File's save dialog is open: the link-loss
// clean-up closes the dialog as Cancel would, the print dialog is left with
// nothing to print, and no print starts.
TEST_F(PrintEndToEnd, LinkLossClosesPrintToFilesSaveDialogAndNothingPrints)
{
    installPrinting(*app, DefaultPrintChoosers(&app->modalWindows()));
    bool printStarted = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QDialog* job = app->modalWindows().dialog("PrintAbt")) {
            printStarted = true;
            job->done(0);
        }
    });
    watch.start(20);
    ASSERT_TRUE(run({{"PrintFrm", [&] {
                          QTest::mouseClick(dialog()->chkFile, Qt::LeftButton);
                          kvtest::FileDialogAnswer file([&](QFileDialog&) {
                              host.dropTcpConnections();
                              EXPECT_TRUE(waitFor([&] { return entries() == QStringList{"Not Available"}; }));
                          });
                          QTest::mouseClick(dialog()->butOK, Qt::LeftButton);
                          ASSERT_TRUE(file.seen);
                          EXPECT_EQ(file.objectName, "FileIO");
                          EXPECT_TRUE(file.closedWhileShown) << "closed by the link-loss clean-up";
                          EXPECT_TRUE(dialog()->isVisible());
                          EXPECT_EQ(entries(), QStringList{"Not Available"});
                          EXPECT_FALSE(dialog()->butOK->isEnabled());
                          EXPECT_TRUE(dialog()->butCancel->isEnabled());
                          QTest::mouseClick(dialog()->butCancel, Qt::LeftButton);
                      }}}));
    EXPECT_FALSE(printStarted);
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

TEST_F(PrintEndToEnd, APriListingThatGoesQuietIsSaidAndOneWhoseLastLineEndsInAQuestionMarkPrintsWhole)
{
    app->state.timeouts.StreamTicks = 1; // the quiet time-outs pass fast
    app->state.poll.PriMonitorOpen = true;
    app->state.commands.print.CurrentReportType = 8;
    const struct {
        int stallAfterLines;
        QByteArray lastLineTail;
        QStringList messages;
    } cases[] = {
        {10, "", {"|" + ResultsCommandText::ListingWentQuiet}},
        {-1, " DISPLAY ab?", {}}, // a frame's control characters, as the unit writes them
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.stallAfterLines);
        onUnit([&k](kvsim::SimChain& c) {
            kvsim::SimPrintModel* m = kvsim::unitPrint(c.unit(0));
            m->frames = 20;
            m->stallAfterLines = k.stallAfterLines;
            m->lastLineTail = k.lastLineTail;
        });
        ui.platformMessages.clear();
        QFile::remove(savePath);
        ASSERT_TRUE(run({{"PrintFrm", [&] { printToFile("PRI ISDN Condensed"); }}}));
        ASSERT_TRUE(waitFor([&] {
            return !app->state.commands.print.PrintJobOpen && ui.platformMessages.size() >= k.messages.size();
        }));
        EXPECT_EQ(ui.platformMessages, k.messages);
        if (!k.messages.isEmpty()) {
            EXPECT_FALSE(QFile::exists(savePath)) << "a report cut short is not kept";
            continue;
        }
        const QStringList lines = QString::fromUtf8(kvtest::readFile(savePath)).split("\r\n");
        for (int i = 0; i < 19; ++i)
            EXPECT_TRUE(lines.contains(QString::fromLatin1(kvsim::SimPrintModel::condensedLine(i)))) << i;
        EXPECT_TRUE(lines.contains(QString::fromLatin1(kvsim::SimPrintModel::condensedLine(19) + k.lastLineTail)));
    }
}

// A PRI listing that goes quiet long enough to be given up, then would go on
// (the unit held up; the fetch's time-outs driven fast here, so the stall is
// a few seconds): the unit is stopped at the give-up as a cancel stops it,
// what it still had under way answers nothing that follows, the link stays
// up and the next print is whole.
TEST_F(PrintEndToEnd, AListingGivenUpAfterItsQuietTimeOutsIsStoppedAtTheUnitAndTheNextPrintIsWhole)
{
    app->state.timeouts.StreamTicks = 1; // given up after 7 quiet ticks, under 2 s
    app->state.poll.PriMonitorOpen = true;
    app->state.commands.print.CurrentReportType = 8;
    onUnit([](kvsim::SimChain& c) {
        kvsim::SimPrintModel* m = kvsim::unitPrint(c.unit(0));
        m->frames = 40;
        m->stallAfterLines = 10;
        m->stallMs = 4000;
        m->linesAfterEscape = 12;
        c.knobs.streamPaceMs = 150; // the lines after the ESC outlast the stop's own wait
        c.knobs.delayMs = 100;      // and the next reply does not come in one piece with their prompt
    });
    host.clearLog();
    ASSERT_TRUE(run({{"PrintFrm", [&] { printToFile("PRI ISDN Condensed"); }}}));
    ASSERT_TRUE(waitFor([&] { return !app->state.commands.print.PrintJobOpen && !ui.platformMessages.isEmpty(); }));
    EXPECT_EQ(ui.platformMessages, QStringList{"|" + ResultsCommandText::ListingWentQuiet});
    EXPECT_FALSE(QFile::exists(savePath));
    auto pollsAfterRead = [&] {
        const QStringList log = host.commandLog();
        const qsizetype read = log.indexOf("prim");
        return read < 0 ? 0 : int(log.mid(read).filter(QRegularExpression("^winr")).size());
    };
    // Polls after the settings read, or (the unit never stopped) the listing
    // went on to its end.
    ASSERT_TRUE(waitFor([&] {
        return pollsAfterRead() >= 3 || onUnit([](kvsim::SimChain& c) { return kvsim::unitPrint(c.unit(0))->ended; });
    }));

    const QStringList log = host.commandLog();
    const qsizetype listing = log.indexOf("prnc");
    const qsizetype esc = log.indexOf("<ESC>");
    ASSERT_GE(listing, 0);
    ASSERT_GT(esc, listing) << log.join(", ").toStdString();
    EXPECT_TRUE(log.mid(listing, esc - listing).filter(QRegularExpression("^winr")).isEmpty())
        << "a poll went out under the listing: " << log.join(", ").toStdString();
    EXPECT_EQ(log.count("<ESC>"), 1);
    EXPECT_EQ(log.count("prim"), 1) << "the settings read took the listing's rest for its reply";
    EXPECT_FALSE(log.contains("vers")) << "the link was not started again";
    EXPECT_TRUE(onUnit([](kvsim::SimChain& c) {
        return !c.streaming() && kvsim::unitPrint(c.unit(0))->linesSent == 22;
    })) << "the listing stopped once the lines under way were out";
    EXPECT_TRUE(app->state.unit.LinkEstablished);

    ui.platformMessages.clear();
    onUnit([](kvsim::SimChain& c) {
        kvsim::SimPrintModel* m = kvsim::unitPrint(c.unit(0));
        m->stallAfterLines = -1;
        m->linesAfterEscape = 0;
        c.knobs.streamPaceMs = 5;
    });
    ASSERT_TRUE(run({{"PrintFrm", [&] { printToFile("PRI ISDN Condensed"); }}}));
    ASSERT_TRUE(waitFor([&] { return !app->state.commands.print.PrintJobOpen; }));
    EXPECT_TRUE(ui.platformMessages.isEmpty()) << ui.platformMessages.join('\n').toStdString();
    const QStringList lines = QString::fromUtf8(kvtest::readFile(savePath)).split("\r\n");
    for (int i = 0; i < 40; ++i)
        EXPECT_TRUE(lines.contains(QString::fromLatin1(kvsim::SimPrintModel::condensedLine(i)))) << i;
    EXPECT_FALSE(host.commandLog().contains("vers"));
}

namespace {

// The close box of "Printing" while the unit sends a long PRI listing, alone
// or just after Cancel (before the fetch's next time-out).
struct CloseBoxEndToEnd : PrintEndToEnd, ::testing::WithParamInterface<bool> {};

} // namespace

// The unit's output is stopped at once and once only, before any other
// command goes out; the capture window stays and the status polls go on.
TEST_P(CloseBoxEndToEnd, TheCloseBoxDuringAPriListingStopsTheUnitAndTheCaptureWindowStays)
{
    const bool cancelFirst = GetParam();
    onUnit([](kvsim::SimChain& c) {
        kvsim::SimLiveModel* live = kvsim::unitLive(c.unit(0));
        live->pri.frames = 5000;
        live->pri.bufferFull = true;
        c.knobs.streamPaceMs = 5; // a line every 5 ms: the listing takes half a minute
    });
    const QString poll = "winr 10"; // the status poll of the PRI capture window
    enum { OpenPrint, ChooseReport, CloseJob, AfterClose, Done } stage = OpenPrint;
    qsizetype closedAt = -1;
    QStringList afterClose;
    bool captureWindowStayed = false;
    QElapsedTimer sinceClose;
    QElapsedTimer total;
    total.start();
    auto linesSent = [&] { return onUnit([](kvsim::SimChain& c) { return kvsim::unitPrint(c.unit(0))->linesSent; }); };

    QTimer tick;
    tick.setInterval(20);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        auto* capture = dynamic_cast<PRIMon*>(app->modalWindows().dialog("PRIMon"));
        if (total.elapsed() > WaitMs) { // something went wrong: close what is open
            stage = Done;
            if (job() && job()->isVisible())
                job()->done(0);
            else if (dialog() && dialog()->isVisible())
                dialog()->reject();
            else if (capture)
                capture->done(0);
            return;
        }
        switch (stage) {
        case OpenPrint:
            if (capture && capture->isVisible() && capture->butPrint->isEnabled()) {
                stage = ChooseReport;
                // The print windows open modally inside the click.
                QTimer::singleShot(0, capture, [capture] { QTest::mouseClick(capture->butPrint, Qt::LeftButton); });
            }
            return;
        case ChooseReport:
            if (dialog() && dialog()->isVisible()) {
                stage = CloseJob;
                printToFile("PRI ISDN Condensed");
            }
            return;
        case CloseJob:
            if (job() && job()->isVisible() && linesSent() >= 100) {
                stage = AfterClose;
                closedAt = host.commandLog().size();
                sinceClose.start();
                if (cancelFirst)
                    QTest::mouseClick(job()->butCancel, Qt::LeftButton);
                job()->close();
            }
            return;
        case AfterClose: {
            afterClose = host.commandLog().mid(closedAt);
            const qsizetype esc = afterClose.indexOf("<ESC>");
            const bool pollsAgain = esc >= 0 && afterClose.mid(esc).count(poll) >= 3;
            if (pollsAgain || sinceClose.elapsed() > 25000 || !capture) {
                stage = Done;
                captureWindowStayed = capture && capture->isVisible();
                if (capture)
                    capture->done(0);
            }
            return;
        }
        case Done:
            return;
        }
    });
    tick.start();
    app->mainWindow()->applicationEntry("MISDN");
    tick.stop();

    ASSERT_GE(closedAt, 0) << "the listing was not under way";
    const qsizetype esc = afterClose.indexOf("<ESC>");
    ASSERT_GE(esc, 0) << "no ESC: " << afterClose.join(", ").toStdString();
    for (qsizetype i = 0; i < esc; ++i)
        EXPECT_FALSE(afterClose[i].startsWith("winr")) << "a poll went out under the listing";
    EXPECT_EQ(afterClose.count("<ESC>"), 1) << "the listing is stopped once";
    EXPECT_GE(afterClose.mid(esc).count(poll), 3) << "the polls go on";
    EXPECT_TRUE(afterClose.contains("prim")) << "the capture window reads its settings again";
    EXPECT_FALSE(afterClose.contains("vers")) << "the link was not started again";
    EXPECT_TRUE(captureWindowStayed);
    EXPECT_FALSE(onUnit([](kvsim::SimChain& c) { return kvsim::unitPrint(c.unit(0))->ended; }));
    EXPECT_LT(linesSent(), 5000);
    EXPECT_TRUE(ui.platformMessages.isEmpty()) << ui.platformMessages.join('\n').toStdString();
    EXPECT_FALSE(QFile::exists(savePath)) << "the abandoned report is not kept";
    EXPECT_FALSE(app->state.commands.print.PrintCancelRequest) << "the cancel went with the job";
}

INSTANTIATE_TEST_SUITE_P(AloneOrAfterCancel, CloseBoxEndToEnd, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return std::string(i.param ? "AfterCancel" : "Alone");
                         });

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
    kvtest::OnSelectPrinter choose(kvtest::ChoosePdfPrinter);
    ASSERT_TRUE(run({{"PrintFrm", [&] {
                          QTest::mouseClick(dialog()->butSelect, Qt::LeftButton);
                          ASSERT_TRUE(dialog()->butOK->isEnabled()) << "the printer chosen";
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

// A scheduler that stops answering while it still takes connections (as one
// stopped with SIGSTOP): the print dialog opens at once with what it knows of
// the queue chosen before, Select... offers that queue and the PDF printer at
// once and changes nothing when cancelled, OK starts the job, the unit's
// status polls go on, and the hand-over is given up with the reason. The
// event loop never stops for long meanwhile.
TEST_F(PrintEndToEnd, AStoppedSchedulerNeverHoldsTheProgram)
{
    if (kvtest::PrivateCups::program().isEmpty())
        GTEST_SKIP() << "cupsd not installed";
    kvtest::PrivateCups cups({{"Front_Office_Laser", kvtest::PrivateCups::Queue::Held}},
                             {{"Front_Office_Laser", "Room 12"}});
    ASSERT_TRUE(cups.running()) << cups.log().toStdString();
    installPrinting(*app, DefaultPrintChoosers(&app->modalWindows())); // the print system itself
    const QString label = "Front_Office_Laser    Room 12";
    ASSERT_TRUE(run({{"PrintFrm", [&] {
                          EXPECT_TRUE(waitFor([&] { return dialog()->lblPrinter->text() == label; }))
                              << "the only queue: " << dialog()->lblPrinter->text().toStdString();
                          QTest::mouseClick(dialog()->butCancel, Qt::LeftButton);
                      }}}));

    cups.pause();
    kvtest::LoopPauses pauses;
    const qsizetype pollsBefore = host.commandLog().count("winr 00");
    QStringList offered;
    QString printerLabel, status;
    kvtest::OnSelectPrinter closer([&](SelectPrinter& d) {
        offered = kvtest::PrintersOffered(d);
        status = d.lblStatus->text();
        printerLabel = dialog()->lblPrinter->text();
        QTest::mouseClick(d.butCancel, Qt::LeftButton);
    });
    ASSERT_TRUE(run({{"PrintFrm", [&] {
                          EXPECT_EQ(dialog()->lblPrinter->text().toStdString(), label.toStdString())
                              << "what is known, at once";
                          QTest::mouseClick(dialog()->butSelect, Qt::LeftButton);
                          EXPECT_EQ(printerLabel.toStdString(), "--");
                          EXPECT_EQ(offered.join(", ").toStdString(), "Front_Office_Laser\tRoom 12, PDF");
                          EXPECT_EQ(status, SelectPrinterText::Asking);
                          EXPECT_TRUE(dialog()->butOK->isEnabled());
                          EXPECT_EQ(dialog()->lblPrinter->text().toStdString(), label.toStdString());
                          dialog()->cbxPrnType->setCurrentIndex(dialog()->cbxPrnType->findText("Running Total"));
                          // The report waits for the unit until the job's window had its turn.
                          onUnit([](kvsim::SimChain& c) { c.knobs.delayMs = 2000; });
                          QTest::mouseClick(dialog()->butOK, Qt::LeftButton);
                      }},
                     {"PrintAbt", [&] {
                          EXPECT_TRUE(job()->lblStatus->text().contains("Front_Office_Laser on Room 12"));
                          EXPECT_FALSE(job()->printerSink()->busy());
                          job()->printerSink()->queueAnswerMs = 1500;
                          onUnit([](kvsim::SimChain& c) { c.knobs.delayMs = 0; });
                      }}}));
    ASSERT_TRUE(waitFor([&] { return !app->state.commands.print.PrintJobOpen; }));
    QCoreApplication::processEvents(); // the message posted
    ASSERT_EQ(ui.platformMessages.size(), 1);
    EXPECT_EQ(ui.platformMessages[0].section('|', 1).toStdString(),
              "The report could not be printed: The printing system did not answer.");
    EXPECT_TRUE(waitFor([&] { return host.commandLog().count("winr 00") - pollsBefore >= 3; }))
        << "the status polls go on";
    std::cout << "Longest pause of the event loop with a stopped scheduler: " << pauses.longestMs() << " ms ("
              << pauses.longestWallMs() << " ms with the machine's load)\n";
    EXPECT_LT(pauses.longestMs(), FreezeMs);
}

// No print system at all (no scheduler's socket): the printer is the PDF
// printer, OK opens the printer dialog, which says why no queue is offered
// and asks for the PDF file, and a report prints to that PDF file, titled
// after the report.
TEST_F(PrintEndToEnd, WithoutAPrintSystemAReportPrintsToAPdfFile)
{
    kvtest::SchedulerAt nowhere(dir.filePath("no-scheduler.sock"));
    installPrinting(*app, DefaultPrintChoosers(&app->modalWindows()));
    const QString pdf = dir.filePath("running-total.pdf");
    QStringList offered;
    QString status;
    std::optional<kvtest::FileDialogAnswer> file;
    kvtest::OnSelectPrinter chooser([&](SelectPrinter& d) {
        ASSERT_TRUE(waitFor([&] { return d.asked(); }));
        offered = kvtest::PrintersOffered(d);
        status = d.lblStatus->text();
        file.emplace(pdf);
        QTest::mouseClick(d.butOK, Qt::LeftButton);
    });
    ASSERT_TRUE(run({{"PrintFrm", [&] {
                          ASSERT_TRUE(waitFor([&] { return dialog()->lblPrinter->text() == "PDF"; }))
                              << dialog()->lblPrinter->text().toStdString();
                          EXPECT_TRUE(dialog()->butSelect->isEnabled());
                          EXPECT_TRUE(dialog()->chkFile->isEnabled());
                          EXPECT_FALSE(dialog()->chkFile->isChecked());
                          dialog()->cbxPrnType->setCurrentIndex(dialog()->cbxPrnType->findText("Running Total"));
                          // OK asks where the PDF file goes.
                          QTest::mouseClick(dialog()->butOK, Qt::LeftButton);
                      }}}));
    ASSERT_TRUE(waitFor([&] { return !app->state.commands.print.PrintJobOpen; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(chooser.shown, 1);
    EXPECT_EQ(offered, QStringList{"PDF"});
    EXPECT_EQ(status.toStdString(), "The printing system cannot be reached (No such file or directory).");
    ASSERT_TRUE(file && file->seen);
    EXPECT_TRUE(ui.platformMessages.isEmpty()) << ui.platformMessages.join('\n').toStdString();
    EXPECT_TRUE(kvtest::readFile(pdf).startsWith("%PDF"));
    EXPECT_EQ(app->state.shell.general.PrintFileDirectory, dir.path()) << "the folder written to";
    if (kvtest::havePoppler()) {
        EXPECT_TRUE(kvtest::runTool("pdftotext", {pdf, "-"}).contains("Running Total Results"));
        EXPECT_TRUE(kvtest::runTool("pdfinfo", {pdf}).contains(QRegularExpression("\\bTitle: +Kelvara II - Running Total\\n")));
    }
}

namespace {

struct KeepingEndToEnd : PrintEndToEnd, ::testing::WithParamInterface<bool> {};

} // namespace

// The disk holds the report's file back as it is put in place (a text file,
// or the PDF printer's): the job's window stays as it is, the event loop goes
// on, so do the unit's status polls, and the window closes once the file is
// in place.
TEST_P(KeepingEndToEnd, TheProgramGoesOnWhileTheFileIsPutInPlace)
{
    const bool pdf = GetParam();
    const QString pdfPath = dir.filePath("report.pdf");
    const QString target = pdf ? pdfPath : savePath;
    ASSERT_TRUE(kvtest::writeFile(target, "old"));
    if (pdf)
        installPrinting(*app, kvtest::PdfPrinterChoosers(&pdfPath));
    kvtest::OnSelectPrinter choose(kvtest::ChoosePdfPrinter);
    kvtest::KeepingGate gate;
    std::optional<kvtest::LoopPauses> pauses;
    qsizetype pollsWhileHeld = 0;
    ASSERT_TRUE(run({{"PrintFrm", [&] {
                          // The report waits for the unit until the job's window had its turn.
                          onUnit([](kvsim::SimChain& c) { c.knobs.delayMs = 2000; });
                          if (!pdf) {
                              printToFile("Running Total");
                              return;
                          }
                          QTest::mouseClick(dialog()->butSelect, Qt::LeftButton);
                          dialog()->cbxPrnType->setCurrentIndex(dialog()->cbxPrnType->findText("Running Total"));
                          QTest::mouseClick(dialog()->butOK, Qt::LeftButton);
                      }},
                     {"PrintAbt", [&] {
                          if (pdf)
                              job()->printerSink()->keepingPause = gate.pause();
                          else
                              job()->fileSink()->keepingPause = gate.pause();
                          onUnit([](kvsim::SimChain& c) { c.knobs.delayMs = 0; });
                          ASSERT_TRUE(waitFor([&] { return gate.reached(); }) && gate.held()) << "kept on the UI thread";
                          const QString status = job()->lblStatus->text();
                          pauses.emplace();
                          const qsizetype before = host.commandLog().count("winr 00");
                          EXPECT_TRUE(waitFor([&] { return host.commandLog().count("winr 00") - before >= 3; }))
                              << "the status polls go on";
                          pollsWhileHeld = host.commandLog().count("winr 00") - before;
                          EXPECT_TRUE(job()->isVisible());
                          EXPECT_EQ(job()->lblStatus->text(), status);
                          EXPECT_TRUE(kvtest::readFile(target) == "old");
                          gate.open();
                      }}}));
    ASSERT_TRUE(waitFor([&] { return !app->state.commands.print.PrintJobOpen; }));
    QCoreApplication::processEvents(); // the messages posted
    EXPECT_TRUE(ui.platformMessages.isEmpty()) << ui.platformMessages.join('\n').toStdString();
    const QByteArray kept = kvtest::readFile(target);
    EXPECT_TRUE(pdf ? kept.startsWith("%PDF") : kept.contains("Running Total Results")) << kept.left(200).toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList({"report.*", ".report.*"}, QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(target).fileName()});
    ASSERT_TRUE(pauses);
    std::cout << "While the file was held back: " << pollsWhileHeld << " status polls, longest pause of the event loop "
              << pauses->longestMs() << " ms (" << pauses->longestWallMs() << " ms with the machine's load)\n";
    EXPECT_LT(pauses->longestMs(), FreezeMs);
}

INSTANTIATE_TEST_SUITE_P(Files, KeepingEndToEnd, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return std::string(i.param ? "Pdf" : "Text"); });

namespace {

// How a stand-in scheduler misbehaves while the user prints.
enum class Scheduler { AnswersTwoSecondsLate, AnswersTheFirstQuestionOnly, StopsWhileThePrinterIsChosen };

struct MisbehavingSchedulerEndToEnd : PrintEndToEnd, ::testing::WithParamInterface<Scheduler> {};

std::string schedulerName(Scheduler s)
{
    const char* const names[] = {"AnswersTwoSecondsLate", "AnswersTheFirstQuestionOnly",
                                 "StopsWhileThePrinterIsChosen"};
    return names[int(s)];
}

// The longest pause of the event loop on each of the user's paths, in turn.
struct PathPauses {
    void begin(const QString& path)
    {
        end();
        current = path;
        pauses.emplace();
    }
    void end()
    {
        if (pauses)
            longest.append({current, pauses->longestMs()});
        pauses.reset();
    }
    QString current;
    std::optional<kvtest::LoopPauses> pauses;
    QList<std::pair<QString, qint64>> longest;
};

} // namespace

// On every path of a print (opening Print, Select..., Cancel and the close box
// of the printer dialog, choosing a queue, OK through the job's end) the event
// loop never pauses for long and the status polls go on, whether the
// scheduler answers every request 2 s late, answers the first question and
// then nothing, or stops while the printer dialog is open. The printer
// dialog offers what it learnt, or the queue chosen before with the reason;
// the job ends printed or with the reason.
TEST_P(MisbehavingSchedulerEndToEnd, NoPathOfAPrintPausesTheProgram)
{
    const Scheduler kind = GetParam();
    StandInScheduler::Behaviour b;
    b.takesJobs = b.finishesJobs = b.listsQueues = true;
    b.queues = {{"Front_Office_Laser", "Room 12", true}, {"Back_Office", "Hall", false}};
    if (kind == Scheduler::AnswersTwoSecondsLate)
        b.answerAfterMs = 2000;
    if (kind == Scheduler::AnswersTheFirstQuestionOnly)
        b.answers = 1;
    StandInScheduler scheduler(b);
    ASSERT_TRUE(scheduler.listening());
    kvtest::EnvironmentValue noOwnDefault("LPDEST", "");
    installPrinting(*app, DefaultPrintChoosers(&app->modalWindows()));
    const bool answers = kind == Scheduler::AnswersTwoSecondsLate; // the printer dialog learns the queues
    const QString chosen = answers ? "Back_Office" : "Front_Office_Laser";

    PathPauses paths;
    const qsizetype pollsBefore = host.commandLog().count("winr 00");
    int shown = 0;
    QStringList offered;
    QString said;
    kvtest::OnSelectPrinter printerDialog([&](SelectPrinter& d) {
        switch (shown++) {
        case 0:
            if (kind == Scheduler::StopsWhileThePrinterIsChosen)
                scheduler.stop();
            EXPECT_EQ(app->modalWindows().dialog("SelectPrinter"), &d) << "open for the link-loss clean-up";
            kvtest::ClickPrinter(d, QString());
            paths.begin("Cancel");
            QTest::mouseClick(d.butCancel, Qt::LeftButton);
            return;
        case 1:
            kvtest::ClickPrinter(d, QString());
            paths.begin("close box");
            d.close();
            return;
        default:
            paths.begin("choose a queue");
            ASSERT_TRUE(waitFor([&] { return d.asked(); }));
            offered = kvtest::PrintersOffered(d);
            said = d.lblStatus->isVisible() ? d.lblStatus->text() : QString();
            EXPECT_TRUE(kvtest::ClickPrinter(d, chosen));
            d.txtCopies->setValue(2);
            paths.begin("OK");
            QTest::mouseClick(d.butOK, Qt::LeftButton);
        }
    });
    paths.begin("open Print");
    ASSERT_TRUE(run({{"PrintFrm", [&] {
                          ASSERT_TRUE(waitFor([&] { return dialog()->lblPrinter->text() != "--"; }));
                          EXPECT_EQ(dialog()->lblPrinter->text().toStdString(), "Front_Office_Laser    Room 12");
                          for (int i = 0; i < 3; ++i) {
                              paths.begin("Select...");
                              QTest::mouseClick(dialog()->butSelect, Qt::LeftButton);
                          }
                          EXPECT_EQ(dialog()->lblPrinter->text(),
                                    chosen + "    " + (answers ? "Hall" : "Room 12"));
                          dialog()->cbxPrnType->setCurrentIndex(dialog()->cbxPrnType->findText("Running Total"));
                          // The report waits for the unit until the job's window had its turn.
                          onUnit([](kvsim::SimChain& c) { c.knobs.delayMs = 2000; });
                          QTest::mouseClick(dialog()->butOK, Qt::LeftButton);
                      }},
                     {"PrintAbt", [&] {
                          if (!answers)
                              job()->printerSink()->queueAnswerMs = 1500;
                          onUnit([](kvsim::SimChain& c) { c.knobs.delayMs = 0; });
                      }}}));
    ASSERT_TRUE(waitFor([&] { return !app->state.commands.print.PrintJobOpen; }));
    paths.end();
    QCoreApplication::processEvents(); // the message posted

    EXPECT_EQ(shown, 3);
    if (answers) {
        EXPECT_EQ(offered, (QStringList{"Front_Office_Laser (default)\tRoom 12", "Back_Office\tHall", "PDF"}));
        EXPECT_EQ(said, QString());
        EXPECT_TRUE(ui.platformMessages.isEmpty()) << ui.platformMessages.join('\n').toStdString();
        EXPECT_TRUE(scheduler.operations().contains(StandInScheduler::SendDocument));
    } else {
        EXPECT_EQ(offered, (QStringList{"Front_Office_Laser\tRoom 12", "PDF"}));
        EXPECT_EQ(said, PrintSystemSilentText);
        EXPECT_EQ(ui.platformMessages,
                  QStringList{"|The report could not be printed: The printing system did not answer."});
    }
    EXPECT_TRUE(waitFor([&] { return host.commandLog().count("winr 00") - pollsBefore >= 3; }))
        << "the status polls go on";
    std::cout << "Longest pause of the event loop, " << schedulerName(kind) << ":";
    for (const auto& [path, ms] : paths.longest) {
        std::cout << " " << path.toStdString() << " " << ms << " ms;";
        EXPECT_LT(ms, FreezeMs) << path.toStdString();
    }
    std::cout << "\n";
}

INSTANTIATE_TEST_SUITE_P(Schedulers, MisbehavingSchedulerEndToEnd,
                         ::testing::Values(Scheduler::AnswersTwoSecondsLate, Scheduler::AnswersTheFirstQuestionOnly,
                                           Scheduler::StopsWhileThePrinterIsChosen),
                         [](const ::testing::TestParamInfo<Scheduler>& i) { return schedulerName(i.param); });
