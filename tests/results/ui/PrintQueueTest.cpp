// Printing to a CUPS queue: the report's document is handed to a scheduler of
// the test's own (cupsd in a throw-away folder), and what the queue took (the
// copies, the sides, the job's name), or why it took nothing, is checked
// there. A refusing queue, a stopped scheduler and a full temporary folder are
// each told with their reason. A stand-in scheduler that takes the job and
// then keeps quiet never holds the window: Cancel closes it at once, and
// without Cancel the silence is told.

#include "core/EventRecord.h"
#include "results/ui/PrintQueue.h"
#include "results/ui/PrinterSink.h"
#include "results/ui/SelectPrinter.h"
#include "support/ChildTest.h"
#include "support/EnvironmentValue.h"
#include "support/FileSizeLimit.h"
#include "support/OutsideProgram.h"
#include "support/PdfText.h"
#include "support/LoopPauses.h"
#include "support/ThreadClock.h"
#include "support/PrintChoosersForTests.h"
#include "support/PrintWindowRun.h"
#include "support/PrivateCups.h"
#include "support/SchedulerAt.h"
#include "support/StandInScheduler.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcessEnvironment>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <climits>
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
                                                          {"refusing", PrivateCups::Queue::Refusing},
                                                          {"letter", PrivateCups::Queue::Held},
                                                          {"short_edge", PrivateCups::Queue::Held}},
            QHash<QString, QString>{{"held", "Back Room"}},
            // A driver's own paper and sides.
            QHash<QString, QStringList>{{"letter", {"media na_letter_8.5x11in", "sides two-sided-long-edge"}},
                                        {"short_edge", {"sides two-sided-short-edge"}}});
        ASSERT_TRUE(cups->running()) << cups->log().toStdString();
        rig.state.logon.SiteName = "SITE ONE";
        for (int i = 0; i < 50; ++i) // two sheets
            AppendEventRecord(rig.state.events, "0010301701150311");
        rig.state.commands.print.CurrentReportType = 4;
    }
    // The print dialog's choice of a queue.
    static PrintChoices queue(const QString& name)
    {
        PrintChoices choices;
        choices.printer = PrinterChoice();
        choices.printer->queue = name;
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

// An attribute of a job the scheduler holds, as text.
QString jobAttribute(int job, const char* name)
{
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const QByteArray uri = "ipp://localhost/jobs/" + QByteArray::number(job);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    ipp_attribute_t* a = response ? ippFindAttribute(response, name, IPP_TAG_ZERO) : nullptr;
    char value[256] = "";
    if (a)
        ippAttributeString(a, value, sizeof(value));
    ippDelete(response);
    return a ? QString::fromUtf8(value) : QString("(none)");
}

} // namespace

// The queue gets the whole document with the printer's settings, named
// after the report; or, each way the hand-over can fail, the reason is told
// and nothing is queued. No temporary file is left either way.
TEST_F(PrintQueue, TheQueueTakesTheWholeDocumentOrTheReasonIsSaid)
{
    PrintChoices held = queue("held");
    held.printer->copies = 2;
    held.printer->twoSided = true;
    kvtest::PrintThroughWindow(rig, held);
    EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
    ASSERT_EQ(cups->documents().size(), 1);
    EXPECT_TRUE(cups->documents()[0].startsWith("%PDF"));
    EXPECT_EQ(jobAttribute(1, "copies"), "2");
    EXPECT_EQ(jobAttribute(1, "sides"), "two-sided-long-edge");
    EXPECT_EQ(jobAttribute(1, "job-name"), "Kelvara II - Captured Events");
    if (kvtest::havePoppler()) {
        const QString document = cups->documentPath(0);
        EXPECT_EQ(kvtest::pdfPages(document), 2);
        EXPECT_TRUE(kvtest::runTool("pdftotext", {document, "-"}).contains("Captured Events"));
        EXPECT_TRUE(kvtest::runTool("pdfinfo", {document}).contains(QRegularExpression(
            "\\bTitle: +Kelvara II - Captured Events\\n")));
    }
    EXPECT_TRUE(leftOver().isEmpty()) << "the document's temporary file is gone";

    // Cancelled while its sheets are drawn: nothing reaches the queue.
    for (int i = 0; i < 150; ++i) // five sheets
        AppendEventRecord(rig.state.events, "0010301701150311");
    PrintChoices cancelled = queue("held");
    kvtest::PrintThroughWindow(rig, cancelled, [](PrintAbt& w) {
        w.printerSink()->sheetsPerStep = 1;
        ASSERT_TRUE(kvtest::WaitUntil([&] { return w.lblStatus->text().contains("Printing Sheet 2 of 5"); }));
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

// The printer dialog edits a copy: whatever was changed in it, Cancel, the
// close box and Escape leave the printer as it was, from a PDF file and from a
// queue, and the next print goes where it went before.
// A queue whose driver says Letter and two-sided, on a system whose own
// paper is A4: the print dialog's first answer chooses the queue with its
// sides and paper, the report is laid out on Letter (612 x 792 pt) and the
// job names Letter and two-sided.
TEST_F(PrintQueue, AJobGoesOnTheQueuesOwnPaperAndSides)
{
    kvtest::EnvironmentValue own("LPDEST", "letter");
    kvtest::EnvironmentValue locale("LC_ALL", "C");
    kvtest::EnvironmentValue paper("PAPERSIZE", "a4");
    PrintChoices choices;
    {
        PrintFrm d(rig.state, choices, DefaultPrintChoosers(nullptr), "Kelvara", nullptr);
        ASSERT_TRUE(kvtest::WaitUntil([&] { return choices.printer.has_value(); }));
    }
    rig.state.commands.print.CurrentReportType = 4;
    ASSERT_EQ(choices.printer->queue, "letter");
    EXPECT_TRUE(choices.printer->twoSided);
    EXPECT_EQ(choices.printer->paper, "na_letter_8.5x11in");
    kvtest::PrintThroughWindow(rig, choices);
    EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
    ASSERT_EQ(cups->documents().size(), 1);
    EXPECT_EQ(jobAttribute(1, "media"), "na_letter_8.5x11in");
    EXPECT_EQ(jobAttribute(1, "sides"), "two-sided-long-edge");
    if (kvtest::havePoppler()) {
        const QString info = kvtest::runTool("pdfinfo", {cups->documentPath(0)});
        EXPECT_TRUE(info.contains(QRegularExpression("\\bPage size: +612 x 792 pts"))) << info.toStdString();
    }
}

// A queue that turns its sheets over on their short edge unless told
// otherwise: Two-sided is that kind of two-sided, as the print dialog's first
// answer chose it, as the printer dialog opened it, and chosen again there
// after One-sided. One-sided is one-sided.
TEST_F(PrintQueue, TwoSidedIsTheQueuesOwnKindOfTwoSided)
{
    kvtest::EnvironmentValue own("LPDEST", "short_edge");
    auto sides = [](bool twoSided) {
        return [twoSided](SelectPrinter& d) {
            ASSERT_TRUE(kvtest::WaitUntil([&] { return d.asked(); }));
            EXPECT_TRUE(d.optTwoSided->isChecked()) << "as it opened";
            QTest::mouseClick(d.optOneSided, Qt::LeftButton);
            if (twoSided)
                QTest::mouseClick(d.optTwoSided, Qt::LeftButton);
            QTest::mouseClick(d.butOK, Qt::LeftButton);
        };
    };
    const struct {
        const char* name;
        std::function<void(SelectPrinter&)> select; // empty: the printer dialog is not opened
        QString sent;
    } cases[] = {
        {"the print dialog's first answer", {}, "two-sided-short-edge"},
        {"the printer dialog's OK",
         [](SelectPrinter& d) {
             ASSERT_TRUE(kvtest::WaitUntil([&] { return d.asked(); }));
             QTest::mouseClick(d.butOK, Qt::LeftButton);
         },
         "two-sided-short-edge"},
        {"One-sided, then Two-sided again", sides(true), "two-sided-short-edge"},
        {"One-sided", sides(false), "one-sided"},
    };
    int job = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrintChoices choices;
        {
            std::optional<kvtest::OnSelectPrinter> select;
            if (c.select)
                select.emplace(c.select);
            PrintFrm d(rig.state, choices, DefaultPrintChoosers(nullptr), "Kelvara", nullptr);
            ASSERT_TRUE(kvtest::WaitUntil([&] { return choices.printer.has_value(); }));
            if (c.select) {
                QTest::mouseClick(d.butSelect, Qt::LeftButton);
                EXPECT_EQ(select->shown, 1);
            }
        }
        ASSERT_EQ(choices.printer->queue, "short_edge");
        rig.state.commands.print.CurrentReportType = 4;
        kvtest::PrintThroughWindow(rig, choices);
        EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
        ASSERT_EQ(cups->documents().size(), ++job);
        EXPECT_EQ(jobAttribute(job, "sides").toStdString(), c.sent.toStdString());
    }
}

// What the queue told of its sides is sent back only when it is a kind of
// two-sided; else Two-sided turns the upright sheet on its long edge.
TEST(PrintQueueJob, OnlyAKindOfTwoSidedIsTakenFromTheQueue)
{
    const std::unique_ptr<QPrinter> printer = NewPdfPrinter();
    const struct {
        QByteArray queueSides;
        bool twoSided;
        QByteArray sent;
    } cases[] = {
        {"one-sided", true, "two-sided-long-edge"},
        {"two-sided-short-edge\r\nlandscape", true, "two-sided-long-edge"},
        {"two-sided-short-edge", false, "one-sided"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.queueSides.toStdString());
        const PrintQueueJob job = PrintQueueJobFor(*printer, c.twoSided, "iso_a4_210x297mm", c.queueSides);
        QByteArray sent;
        for (const auto& [name, value] : job.options)
            if (name == "sides")
                sent = value;
        EXPECT_EQ(sent.toStdString(), c.sent.toStdString());
    }
}

// Queues whose drivers say uncommon papers, or name theirs as PPDs do
// ("Letter", "A4", "B5", which is JIS B5 there, and "letter"): each job names
// its queue's own media as the queue said it, also one whose size has another
// standard name (om_postfix_114x229mm is iso_c6c5_114x229mm by its size), and
// the report is laid out on that paper. A queue whose paper is not known, or too small for
// the report's margins and one line (3.5 x 3.5 mm), prints on the system's
// paper (ISO B5 from PAPERSIZE=b5), named by its standard media name.
TEST_F(PrintQueue, AJobNamesTheQueuesOwnMediaElseTheSystemsPaperByItsStandardName)
{
    const struct {
        const char* queue;
        const char* option; // the driver's paper; none: not known
        const char* media;  // what the job names
        const char* page;
    } cases[] = {
        {"photo", "media om_small-photo_100x150mm", "om_small-photo_100x150mm", "283 x 425 pts"},
        {"b5", "media iso_b5_176x250mm", "iso_b5_176x250mm", "499 x 709 pts"},
        {"hagaki", "media jpn_hagaki_100x148mm", "jpn_hagaki_100x148mm", "283 x 420 pts"},
        {"postfix", "media om_postfix_114x229mm", "om_postfix_114x229mm", "323 x 649 pts"},
        {"ppd_letter", "media Letter", "Letter", "612 x 792 pts"},
        {"ppd_a4", "media A4", "A4", "595 x 842 pts"},
        {"ppd_b5", "media B5", "B5", "516 x 729 pts"},
        {"lower_case_letter", "media letter", "letter", "612 x 792 pts"},
        {"tiny", "media om_tiny_3.5x3.5mm", "iso_b5_176x250mm", "499 x 709 pts"},
        {"unknown", nullptr, "iso_b5_176x250mm", "499 x 709 pts"},
    };
    QList<std::pair<QString, PrivateCups::Queue>> queues;
    QHash<QString, QStringList> drivers;
    for (const auto& c : cases) {
        queues.append({c.queue, PrivateCups::Queue::Held});
        if (c.option)
            drivers.insert(c.queue, {c.option});
    }
    cups.reset();
    cups = std::make_unique<PrivateCups>(queues, QHash<QString, QString>{}, drivers);
    ASSERT_TRUE(cups->running()) << cups->log().toStdString();
    kvtest::EnvironmentValue locale("LC_ALL", "C");
    kvtest::EnvironmentValue paper("PAPERSIZE", "b5");
    int job = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.queue);
        kvtest::EnvironmentValue own("LPDEST", c.queue);
        PrintChoices choices;
        {
            PrintFrm d(rig.state, choices, DefaultPrintChoosers(nullptr), "Kelvara", nullptr);
            ASSERT_TRUE(kvtest::WaitUntil([&] { return choices.printer.has_value(); }));
        }
        rig.state.commands.print.CurrentReportType = 4;
        ASSERT_EQ(choices.printer->queue, c.queue);
        if (c.option)
            EXPECT_EQ(choices.printer->paper, QString(c.option).section(' ', 1)) << "the queue's paper as told";
        else
            choices.printer->paper.clear(); // as a queue that tells none
        kvtest::PrintThroughWindow(rig, choices);
        EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
        ASSERT_EQ(cups->documents().size(), ++job);
        EXPECT_EQ(jobAttribute(job, "media").toStdString(), c.media);
        if (kvtest::havePoppler()) {
            const kvtest::ProgramRun info = kvtest::RunProgram("pdfinfo", {cups->documentPath(job - 1)});
            ASSERT_TRUE(info.ok()) << info.problem();
            EXPECT_TRUE(QString::fromUtf8(info.output)
                            .contains(QRegularExpression(QStringLiteral("\\bPage size: +") +
                                                         QRegularExpression::escape(c.page) + "(\\n| \\()")))
                << info.output.toStdString();
        }
    }
}

TEST_F(PrintQueue, CancelInThePrinterDialogLeavesThePrinterAsItWas)
{
    const QString pdf = temporary.filePath("kept.pdf");
    const QString other = temporary.filePath("other.pdf");
    struct Case {
        const char* name;
        PrinterChoice before;
        std::function<void(SelectPrinter&)> change;
    };
    const QList<Case> cases = {
        {"a PDF file, a queue chosen", kvtest::PdfChoice(pdf),
         [](SelectPrinter& d) {
             ASSERT_TRUE(kvtest::ClickPrinter(d, "held"));
             d.txtCopies->setValue(3);
             QTest::mouseClick(d.optTwoSided, Qt::LeftButton);
         }},
        {"a queue, another PDF file chosen", *queue("held").printer,
         [](SelectPrinter& d) {
             ASSERT_TRUE(kvtest::ClickPrinter(d, QString()));
             QTest::mouseClick(d.butFile, Qt::LeftButton); // answered with the other file
         }},
    };
    const QList<std::pair<const char*, std::function<void(SelectPrinter&)>>> closers = {
        {"Cancel", [](SelectPrinter& d) { QTest::mouseClick(d.butCancel, Qt::LeftButton); }},
        {"close box", [](SelectPrinter& d) { d.close(); }},
        {"Escape", [](SelectPrinter& d) { QTest::keyClick(d.lstPrinters, Qt::Key_Escape); }},
    };
    for (const Case& c : cases) {
        PrintChoices choices;
        choices.printer = c.before;
        for (const auto& [closed, close] : closers) {
            SCOPED_TRACE(std::string(c.name) + ", " + closed);
            PrintChoosers choosers = DefaultPrintChoosers(nullptr);
            choosers.saveFile = [&](QWidget*, const QString&, const QString&, const QString&, QString*) {
                return other;
            };
            kvtest::OnSelectPrinter act([&](SelectPrinter& d) {
                ASSERT_TRUE(kvtest::WaitUntil([&] { return d.asked(); }));
                c.change(d);
                EXPECT_FALSE(d.choice() == c.before) << "changed in the dialog";
                close(d);
            });
            PrintFrm dialog(rig.state, choices, choosers, "Kelvara II", nullptr);
            QTest::mouseClick(dialog.butSelect, Qt::LeftButton);
            EXPECT_EQ(act.shown, 1);
            EXPECT_TRUE(choices.printer == c.before);
            EXPECT_TRUE(dialog.butSelect->isEnabled());
        }
        const qsizetype queued = cups->documents().size();
        rig.state.commands.print.CurrentReportType = 4; // the dialog found no report on offer (no link)
        kvtest::PrintThroughWindow(rig, choices);
        EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
        const bool toPdf = c.before.toPdf();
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
            ASSERT_TRUE(kvtest::WaitUntil(
                [&] { return quiet.operations().contains(kvtest::StandInScheduler::SendDocument); }))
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
                      << " ms, longest pause " << pauses->longestMs() << " ms (" << pauses->longestWallMs()
                      << " ms with the machine's load)\n";
            EXPECT_LT(pauses->longestMs(), 1000) << "the sender is not waited for";
            EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
        } else {
            EXPECT_EQ(message().toStdString(), "The report could not be printed: The printing system did not answer.");
        }

        EXPECT_TRUE(kvtest::WaitUntil(
            [&] { return quiet.operations().contains(kvtest::StandInScheduler::CancelJob); }))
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
    kvtest::ThreadClock sinceCancel;
    {
        PrintQueueJob job{"held", "report", {}};
        PrintQueueSubmission submission(job, ::dup(document.handle()), [&](const PrintQueueResult&) { ended = true; });
        ASSERT_TRUE(kvtest::WaitUntil(
            [&] { return quiet.operations().contains(kvtest::StandInScheduler::CreateJob); }))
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
// sender outliving the application object, and leaves nothing behind. Run in
// a child process of its own.
TEST(PrintQueueSubmission, TheProgramEndsWhileASenderStillTakesItsJobBack)
{
    if (qEnvironmentVariableIsSet("KELVARA_TEST_SENDER_AT_EXIT")) {
        // The scheduler, its connections open, goes with the application.
        static std::unique_ptr<kvtest::StandInScheduler> quiet;
        quiet = std::make_unique<kvtest::StandInScheduler>(true);
        qAddPostRoutine([] { quiet.reset(); });
        QTemporaryFile document;
        ASSERT_TRUE(document.open());
        document.write("%PDF-1.4\n%%EOF\n");
        document.flush();
        PrintQueueJob job{"held", "report", {}};
        auto submission = std::make_unique<PrintQueueSubmission>(job, ::dup(document.handle()),
                                                                 [](const PrintQueueResult&) {});
        ASSERT_TRUE(kvtest::WaitUntil(
            [&] { return quiet->operations().contains(kvtest::StandInScheduler::SendDocument); }));
        submission.reset(); // the sender now takes the job back, waiting on the quiet scheduler
        return;
    }
    QTemporaryDir temporary; // the child's
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KELVARA_TEST_SENDER_AT_EXIT", "1");
    env.insert("TMPDIR", temporary.path());
    QElapsedTimer clock;
    clock.start();
    const kvtest::ProgramRun child =
        kvtest::RunChildTest("PrintQueueSubmission.TheProgramEndsWhileASenderStillTakesItsJobBack", env);
    EXPECT_TRUE(kvtest::ChildPassed(child));
    EXPECT_LT(clock.elapsed(), 20000);
    EXPECT_EQ(QDir(temporary.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList())
        << "the scheduler's folder is gone";
}
