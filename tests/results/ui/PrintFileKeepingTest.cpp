// The end of a print job to a file (a text file, or the PDF printer's) while
// the disk takes its time to put the file in place: the job's window stays as
// it is and the event loop goes on; the window closes once the file is in
// place. Cancel or the close box meanwhile closes the window at once, the
// window may go before the disk lets go, and the file not yet in place is
// then dropped: the old file stays byte for byte and nothing is left beside
// it.

#include "results/ui/PrintAbt.h"
#include "results/ui/PrintFrm.h"
#include "results/ui/PrinterSink.h"
#include "support/Fakes.h"
#include "support/FileContents.h"
#include "support/KeepingGate.h"
#include "support/OutsideProgram.h"
#include "support/PrintWindowRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kv;

namespace {

enum class Ending { Kept, Cancel, CloseBox };

const QByteArray Listing =
    "00001 N 14:30:00.125 SETUP\r\n00002 S 14:30:01.125 CONNECT\r\n00003 N 14:30:02.125 CONNECT ACK\r\n>";

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST(PrintFileKeeping, TheWindowStaysWhileTheFileIsKeptAndCancelOrTheCloseBoxDropsIt)
{
    for (const bool pdf : {false, true}) {
        for (const Ending ending : {Ending::Kept, Ending::Cancel, Ending::CloseBox}) {
            SCOPED_TRACE(std::string(pdf ? "PDF " : "text ") + "ending " + std::to_string(int(ending)));
            kvtest::EngineRig rig;
            rig.state.commands.print.CurrentReportType = 8;
            QTemporaryDir dir;
            const QString name = pdf ? "report.pdf" : "report.txt";
            const QString path = dir.filePath(name);
            const QByteArray old("the old report\0\xff", 16);
            ASSERT_TRUE(kvtest::writeFile(path, old));
            PrintChoices choices;
            if (pdf) {
                choices.printer = kvtest::PdfChoice(path);
            } else {
                choices.PrintToFile = true;
                choices.PrintFilePath = path;
            }
            MailboxRegistry mailboxes;
            auto window = std::make_unique<PrintAbt>(rig.engine, rig.ui, mailboxes, choices, nullptr, nullptr);
            ASSERT_TRUE(window->load());
            window->show();
            kvtest::KeepingGate gate;
            if (pdf)
                window->printerSink()->keepingPause = gate.pause();
            else
                window->fileSink()->keepingPause = gate.pause();
            rig.engine.ReplyBuffer = Listing;
            mailboxes.post("PrintAbt", "11");

            ASSERT_TRUE(kvtest::WaitUntil([&] { return gate.reached(); }) && gate.held()) << "kept on the UI thread";
            const QString status = window->lblStatus->text();
            int turns = 0;
            QTimer loop;
            loop.setInterval(0);
            QObject::connect(&loop, &QTimer::timeout, [&] { ++turns; });
            loop.start();
            EXPECT_TRUE(kvtest::WaitUntil([&] { return turns >= 20; })) << "the event loop goes on";
            EXPECT_TRUE(window->isVisible());
            EXPECT_TRUE(rig.state.commands.print.PrintJobOpen);
            EXPECT_EQ(window->lblStatus->text(), status);
            EXPECT_TRUE(status.startsWith("Printing PRI ISDN Condensed")) << status.toStdString();
            EXPECT_TRUE(kvtest::readFile(path) == old);

            if (ending == Ending::Kept) {
                gate.open();
                ASSERT_TRUE(kvtest::WaitUntil([&] { return !rig.state.commands.print.PrintJobOpen; }));
                EXPECT_FALSE(window->isVisible());
                const QByteArray kept = kvtest::readFile(path);
                if (pdf)
                    EXPECT_TRUE(kept.startsWith("%PDF"));
                else
                    EXPECT_TRUE(kept.endsWith("00003 N 14:30:02.125 CONNECT ACK\r\n"));
                EXPECT_EQ(rig.state.shell.general.PrintFileDirectory, dir.path()) << "the folder written to";
            } else {
                if (ending == Ending::Cancel)
                    QTest::mouseClick(window->butCancel, Qt::LeftButton);
                else
                    window->close();
                EXPECT_FALSE(rig.state.commands.print.PrintJobOpen) << "closed at once";
                EXPECT_FALSE(window->isVisible());
                window.reset(); // the sink goes while its file is still held
                gate.open();
                EXPECT_TRUE(kvtest::WaitUntil([&] { return entries(dir.path()) == QStringList{name}; }))
                    << entries(dir.path()).join(", ").toStdString();
                QTest::qWait(50);
                EXPECT_TRUE(kvtest::readFile(path) == old);
                EXPECT_TRUE(rig.state.shell.general.PrintFileDirectory.isEmpty());
            }
            QCoreApplication::processEvents(); // the messages posted
            EXPECT_TRUE(rig.ui.platformMessages.isEmpty()) << rig.ui.platformMessages.join('\n').toStdString();
            EXPECT_EQ(entries(dir.path()), QStringList{name});
        }
    }
}
