// Printing to a CUPS queue: the report's document is handed to a scheduler of
// the test's own (cupsd in a throw-away folder), and what the queue took, or
// why it took nothing, is checked there. A refusing queue, a stopped
// scheduler and a full temporary folder are each told with their reason.

#include "core/EventRecord.h"
#include "results/ui/PrintQueue.h"
#include "results/ui/PrinterSink.h"
#include "support/FileSizeLimit.h"
#include "support/PdfText.h"
#include "support/PrintWindowRun.h"
#include "support/PrivateCups.h"

#include <QDir>
#include <QLocalServer>
#include <QLabel>
#include <QLocalSocket>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <cups/cups.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

using namespace kv;
using kvtest::PrivateCups;

namespace {

// Points the temporary folder (where a queue's document is written) at a
// test's own folder for its lifetime.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const QString& path)
    {
        if (qEnvironmentVariableIsSet("TMPDIR"))
            saved_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(path));
    }
    ~TemporaryFolder()
    {
        if (saved_)
            qputenv("TMPDIR", *saved_);
        else
            qunsetenv("TMPDIR");
    }

private:
    std::optional<QByteArray> saved_;
};

struct PrintQueue : ::testing::Test {
    void SetUp() override
    {
        if (PrivateCups::program().isEmpty())
            GTEST_SKIP() << "cupsd not installed";
        cups = std::make_unique<PrivateCups>(
            QList<std::pair<QString, PrivateCups::Queue>>{{"held", PrivateCups::Queue::Held},
                                                          {"refusing", PrivateCups::Queue::Refusing}});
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
    QStringList messages() const { return rig.ui.platformMessages; }
    // The documents' temporary files left in the temporary folder.
    QStringList leftOver() const { return QDir(temporary.path()).entryList({"kelvara-print-*"}, QDir::Files); }

    QTemporaryDir temporary;
    TemporaryFolder folder{temporary.path()};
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
    const QList<Case> cases = {
        {"refusing queue", "refusing", {}, "Destination \"refusing\" is not accepting jobs."},
        {"full temporary folder", "held", [&] { disk.emplace(4096); }, "File too large"},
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
        ASSERT_EQ(messages().size(), 1);
        const QString said = messages()[0].section('|', 1);
        EXPECT_TRUE(said.startsWith("The report could not be printed: " + c.reason)) << said.toStdString();
        EXPECT_EQ(cups->documents().size(), 1) << "nothing more was queued";
        EXPECT_TRUE(leftOver().isEmpty());
    }
}

// A scheduler that takes the connection and then keeps quiet does not hold a
// Cancel up: the hand-over ends without telling anything.
TEST(PrintQueueSubmission, ACancelIsSeenWhileTheSchedulerKeepsQuiet)
{
    QTemporaryDir dir;
    QLocalServer quiet;
    ASSERT_TRUE(quiet.listen(dir.filePath("quiet.sock")));
    QList<QLocalSocket*> held;
    QByteArray heard;
    QObject::connect(&quiet, &QLocalServer::newConnection, [&] {
        while (QLocalSocket* s = quiet.nextPendingConnection()) {
            held << s;
            QObject::connect(s, &QLocalSocket::readyRead, [&heard, s] { heard += s->readAll(); });
        }
    });
    const QByteArray saved = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", QFile::encodeName(quiet.fullServerName()));

    QTemporaryFile document;
    ASSERT_TRUE(document.open());
    document.write("%PDF-1.4\n%%EOF\n");
    document.flush();
    bool ended = false;
    {
        PrintQueueJob job{"held", "report", {}};
        PrintQueueSubmission submission(job, ::dup(document.handle()), [&](const PrintQueueResult&) { ended = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return heard.contains("POST"); }, 20000)) << "the job's request came";
        QTest::qWait(600); // the scheduler keeps quiet past a few of the sender's checks
    } // cancelled and waited for
    QTest::qWait(50);
    EXPECT_FALSE(ended);
    qDeleteAll(held);
    if (saved.isEmpty())
        qunsetenv("CUPS_SERVER");
    else
        qputenv("CUPS_SERVER", saved);
}
