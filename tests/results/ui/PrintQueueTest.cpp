// Printing to a CUPS queue: the report's document is handed to a scheduler of
// the test's own (cupsd in a throw-away folder), and what the queue took, or
// why it took nothing, is checked there. A refusing queue, a stopped
// scheduler and a full temporary folder are each told with their reason. A
// stand-in scheduler that takes the job and then keeps quiet never holds the
// window: Cancel closes it at once, and without Cancel the silence is told.

#include "core/EventRecord.h"
#include "results/ui/PrintQueue.h"
#include "results/ui/PrinterSink.h"
#include "support/ChildTest.h"
#include "support/EnvironmentValue.h"
#include "support/FileSizeLimit.h"
#include "support/PdfText.h"
#include "support/LoopPauses.h"
#include "support/PrintChoosersForTests.h"
#include "support/PrintWindowRun.h"
#include "support/PrivateCups.h"
#include "support/SchedulerAt.h"
#include "support/StandInScheduler.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <cups/cups.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace kv;
using kvtest::PrivateCups;

namespace {

struct PrintQueue : ::testing::Test {
    void SetUp() override
    {
        if (PrivateCups::program().isEmpty())
            GTEST_SKIP() << "cupsd not installed";
        cups = std::make_unique<PrivateCups>(
            QList<std::pair<QString, PrivateCups::Queue>>{{"held", PrivateCups::Queue::Held},
                                                          {"refusing", PrivateCups::Queue::Refusing}},
            QHash<QString, QString>{{"held", "Back Room"}});
        ASSERT_TRUE(cups->running()) << cups->log().toStdString();
        rig.state.logon.SiteName = "SITE ONE";
        for (int i = 0; i < 50; ++i) // two sheets
            AppendEventRecord(rig.state.events, "0010301701150311");
        rig.state.commands.print.CurrentReportType = 4;
    }
    // The print dialog's choice of a queue.
    PrintChoices queue(const QString& name)
    {
        PrintChoices choices;
        choices.printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        choices.printer->setPrinterName(name);
        EXPECT_EQ(choices.printer->printerName(), name) << "Qt sees the test's scheduler";
        return choices;
    }
    QString message() const { return messages().value(0).section('|', 1); }
    QStringList messages() const { return rig.ui.platformMessages; }
    // The documents' temporary files left in the temporary folder.
    QStringList leftOver() const { return QDir(temporary.path()).entryList({"kelvara-print-*"}, QDir::Files); }

    QTemporaryDir temporary;
    // The temporary folder, where a queue's document is written.
    kvtest::EnvironmentValue folder{"TMPDIR", QFile::encodeName(temporary.path())};
    std::vector<int> sockets;
    std::unique_ptr<PrivateCups> cups;
    kvtest::EngineRig rig;
};

// An attribute of a job the scheduler holds.
int jobInteger(int job, const char* name)
{
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const QByteArray uri = "ipp://localhost/jobs/" + QByteArray::number(job);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    ipp_attribute_t* a = response ? ippFindAttribute(response, name, IPP_TAG_INTEGER) : nullptr;
    const int value = a ? ippGetInteger(a, 0) : -1;
    ippDelete(response);
    return value;
}

} // namespace

// The queue gets the whole document with the printer's settings; or, each
// way the hand-over can fail, the reason is told and nothing is queued. No
// temporary file is left either way.
TEST_F(PrintQueue, TheQueueTakesTheWholeDocumentOrTheReasonIsSaid)
{
    PrintChoices held = queue("held");
    held.printer->setCopyCount(2);
    kvtest::PrintThroughWindow(rig, held);
    EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
    ASSERT_EQ(cups->documents().size(), 1);
    EXPECT_TRUE(cups->documents()[0].startsWith("%PDF"));
    EXPECT_EQ(jobInteger(1, "copies"), 2);
    if (kvtest::havePoppler()) {
        const QString document = cups->documentPath(0);
        EXPECT_EQ(kvtest::pdfPages(document), 2);
        EXPECT_TRUE(kvtest::runTool("pdftotext", {document, "-"}).contains("Captured Events"));
    }
    EXPECT_TRUE(leftOver().isEmpty()) << "the document's temporary file is gone";

    // Cancelled while its sheets are drawn: nothing reaches the queue.
    for (int i = 0; i < 150; ++i) // five sheets
        AppendEventRecord(rig.state.events, "0010301701150311");
    PrintChoices cancelled = queue("held");
    kvtest::PrintThroughWindow(rig, cancelled, [](PrintAbt& w) {
        w.printerSink()->sheetsPerStep = 1;
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.lblStatus->text().contains("Printing Sheet 2 of 5"); }, 60000));
        w.butCancel->click();
    });
    EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
    EXPECT_EQ(cups->documents().size(), 1);
    EXPECT_TRUE(leftOver().isEmpty());

    struct Case {
        const char* name;
        QString queue;
        std::function<void()> before; // what goes wrong, once the queue was chosen
        QString reason;
    };
    std::optional<kvtest::FileSizeLimit> disk;
    std::optional<kvtest::SchedulerAt> at;
    // A socket that is there but not listened on.
    auto deadSocket = [&] {
        const QString path = temporary.filePath("dead.sock");
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof(address.sun_path) - 1);
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        sockets.push_back(fd);
        return path;
    };
    const QList<Case> cases = {
        {"refusing queue", "refusing", {}, "Destination \"refusing\" is not accepting jobs."},
        {"full temporary folder", "held", [&] { disk.emplace(4096); }, "File too large"},
        // Its own reason, read where the connect failed.
        {"no scheduler's socket", "held", [&] { at.emplace(temporary.filePath("gone.sock")); },
         "The printing system cannot be reached (No such file or directory)."},
        {"nobody listening", "held", [&] { at.emplace(deadSocket()); },
         "The printing system cannot be reached (Connection refused)."},
        {"stopped scheduler", "held", [&] { cups->stop(); }, "The printing system cannot be reached ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig.ui.platformMessages.clear();
        PrintChoices choices = queue(c.queue);
        if (c.before)
            c.before();
        kvtest::PrintThroughWindow(rig, choices);
        disk.reset();
        at.reset();
        ASSERT_EQ(messages().size(), 1);
        const QString said = messages()[0].section('|', 1);
        EXPECT_TRUE(said.startsWith("The report could not be printed: " + c.reason)) << said.toStdString();
        EXPECT_EQ(cups->documents().size(), 1) << "nothing more was queued";
        EXPECT_TRUE(leftOver().isEmpty());
    }
    for (const int fd : sockets)
        ::close(fd);
}

// The printer dialog edits a copy: whatever was chosen in it, Cancel leaves
// the label and the next print as they were, from a PDF file and from a queue.
TEST_F(PrintQueue, CancelInThePrinterDialogLeavesThePrinterAsItWas)
{
    const QString pdf = temporary.filePath("kept.pdf");
    const QString other = temporary.filePath("other.pdf");
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QPrinter>()> printer;
        std::function<void(QPrinter&)> chosenThenCancelled;
        QString label;
    };
    const QList<Case> cases = {
        {"a PDF file, a queue chosen", [&] { return kvtest::PdfPrinter(pdf); },
         [](QPrinter& p) {
             p.setOutputFileName(QString()); // as the printer dialog does when a queue is chosen
             p.setPrinterName("held");
         },
         "PDF    " + pdf},
        {"a queue, a PDF file chosen",
         [] {
             SchedulerReach reach(true);
             return MakePrinter("held");
         },
         [&](QPrinter& p) {
             p.setOutputFormat(QPrinter::PdfFormat);
             p.setOutputFileName(other);
         },
         "held    Back Room"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrintChoices choices;
        choices.printer = c.printer();
        PrintChoosers choosers = DefaultPrintChoosers();
        bool offered = false;
        choosers.selectPrinter = [&](QWidget*, QPrinter& p) {
            offered = true;
            c.chosenThenCancelled(p);
            return false;
        };
        {
            PrintFrm dialog(rig.state, choices, choosers, "Kelvara II", nullptr);
            ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.lblPrinter->text() == c.label; }, 20000))
                << dialog.lblPrinter->text().toStdString();
            QTest::mouseClick(dialog.butSelect, Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([&] { return offered && dialog.butSelect->isEnabled(); }, 20000));
            EXPECT_EQ(dialog.lblPrinter->text().toStdString(), c.label.toStdString());
        }
        const qsizetype queued = cups->documents().size();
        rig.state.commands.print.CurrentReportType = 4; // the dialog found no report on offer (no link)
        kvtest::PrintThroughWindow(rig, choices);
        EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
        const bool toPdf = c.label.startsWith("PDF");
        EXPECT_EQ(QFile::exists(pdf), toPdf);
        EXPECT_EQ(cups->documents().size(), queued + (toPdf ? 0 : 1));
        EXPECT_FALSE(QFile::exists(other));
        QFile::remove(pdf);
    }
}

// A scheduler that makes the job, takes the whole document and then keeps
// quiet. Cancel closes the window at once, the event loop never stopping
// meanwhile, and the job is taken back at the queue afterwards. Without
// Cancel, the silence is told once the answer limit after the last byte has
// passed.
TEST_F(PrintQueue, ASchedulerThatTookTheJobAndKeepsQuietNeverHoldsTheWindow)
{
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "Cancel" : "no Cancel");
        rig.ui.platformMessages.clear();
        PrintChoices choices = queue("held"); // made while the real scheduler answers
        kvtest::StandInScheduler quiet(true);
        ASSERT_TRUE(quiet.listening());
        std::optional<kvtest::LoopPauses> pauses;
        QElapsedTimer sinceCancel;
        kvtest::PrintThroughWindow(rig, choices, [&](PrintAbt& w) {
            w.printerSink()->queueAnswerMs = cancel ? 60000 : 1000;
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return quiet.operations().contains(kvtest::StandInScheduler::SendDocument); }, 30000))
                << "the whole document was sent";
            if (!cancel)
                return;
            pauses.emplace();
            sinceCancel.start();
            w.butCancel->click();
        });
        if (cancel) {
            ASSERT_TRUE(pauses);
            std::cout << "Cancel during a quiet hand-over: the window closed after " << sinceCancel.elapsed()
                      << " ms, longest pause " << pauses->longestMs() << " ms\n";
            EXPECT_LT(pauses->longestMs(), 1000) << "the sender is not waited for";
            EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
        } else {
            EXPECT_EQ(message().toStdString(), "The report could not be printed: The printing system did not answer.");
        }

        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return quiet.operations().contains(kvtest::StandInScheduler::CancelJob); }, 20000))
            << "the job is taken back";
        EXPECT_TRUE(leftOver().isEmpty());
    }
}

// A scheduler that takes the connection and then keeps quiet does not hold a
// Cancel up: the hand-over ends without telling anything, and nothing waits
// for its sender.
TEST(PrintQueueSubmission, ACancelIsSeenWhileTheSchedulerKeepsQuiet)
{
    kvtest::StandInScheduler quiet(false);
    ASSERT_TRUE(quiet.listening());
    QTemporaryFile document;
    ASSERT_TRUE(document.open());
    document.write("%PDF-1.4\n%%EOF\n");
    document.flush();
    bool ended = false;
    QElapsedTimer sinceCancel;
    {
        PrintQueueJob job{"held", "report", {}};
        PrintQueueSubmission submission(job, ::dup(document.handle()), [&](const PrintQueueResult&) { ended = true; });
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return quiet.operations().contains(kvtest::StandInScheduler::CreateJob); }, 20000))
            << "the job's request came";
        QTest::qWait(600); // the scheduler keeps quiet past a few of the sender's checks
        sinceCancel.start();
    } // cancelled
    EXPECT_LT(sinceCancel.elapsed(), 500);
    QTest::qWait(50);
    EXPECT_FALSE(ended);
}

// The program ends while a cancelled sender still takes its job back from a
// scheduler that keeps quiet: it ends within a few seconds, normally, the
// sender outliving the application object. Run in a child process of its own.
TEST(PrintQueueSubmission, TheProgramEndsWhileASenderStillTakesItsJobBack)
{
    if (qEnvironmentVariableIsSet("KELVARA_TEST_SENDER_AT_EXIT")) {
        auto* quiet = new kvtest::StandInScheduler(true); // its connections stay open to the end
        QTemporaryFile document;
        ASSERT_TRUE(document.open());
        document.write("%PDF-1.4\n%%EOF\n");
        document.flush();
        PrintQueueJob job{"held", "report", {}};
        auto submission = std::make_unique<PrintQueueSubmission>(job, ::dup(document.handle()),
                                                                 [](const PrintQueueResult&) {});
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return quiet->operations().contains(kvtest::StandInScheduler::SendDocument); }, 20000));
        submission.reset(); // the sender now takes the job back, waiting on the quiet scheduler
        return;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KELVARA_TEST_SENDER_AT_EXIT", "1");
    QElapsedTimer clock;
    clock.start();
    const kvtest::ChildTest child =
        kvtest::RunChildTest("PrintQueueSubmission.TheProgramEndsWhileASenderStillTakesItsJobBack", env, 60000);
    EXPECT_TRUE(kvtest::ChildPassed(child));
    EXPECT_LT(clock.elapsed(), 20000);
}
