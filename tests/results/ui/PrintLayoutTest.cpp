// Long texts in the print windows: the output file's path in "Printing" and
// the printer (a PDF printer names its file) in "Print" are shown whole when
// they fit, else cut in their middle with the whole text as the tool tip;
// no control grows past its window. Measured at the font each label draws
// with, whatever fonts the machine has.

#include "core/Twips.h"
#include "core/UnitText.h"
#include "core/ui/CutText.h"
#include "core/ui/TextFit.h"
#include "results/ReportPages.h"
#include "results/ui/PrintAbt.h"
#include "results/ui/PrintFrm.h"
#include "support/Fakes.h"
#include "support/OutsideProgram.h"
#include "support/PrintChoosersForTests.h"
#include "support/PrintWindowRun.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <algorithm>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// A path in the folder: a short one, or one of `length` characters.
QString pathOf(const QTemporaryDir& dir, int length, const QString& suffix)
{
    const QString head = dir.path() + "/report-";
    return head + QString(std::max<qsizetype>(1, length - head.size() - suffix.size()), 'x') + suffix;
}

// The label's line shows `whole` (cut or not) within the label's width, and
// the label lies inside its window.
void expectShown(const QLabel* label, int line, const QString& whole)
{
    const QString shown = label->text().split('\n').value(line);
    const QFontMetrics fm(label->font());
    EXPECT_LE(fm.horizontalAdvance(shown), label->contentsRect().width()) << shown.toStdString();
    const QRect inWindow(label->mapTo(label->window(), QPoint(0, 0)), label->size());
    EXPECT_TRUE(label->window()->rect().contains(inWindow)) << label->objectName().toStdString();
    if (fm.horizontalAdvance(whole) <= label->contentsRect().width()) {
        EXPECT_EQ(shown, whole);
        EXPECT_TRUE(label->toolTip().isEmpty());
        return;
    }
    // Cut in its middle: both ends stay, the whole text is the tool tip.
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(whole.left(4))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(whole.right(4))) << shown.toStdString();
    EXPECT_EQ(label->toolTip(), whole);
}

struct PrintLayout : ::testing::Test {
    QTemporaryDir dir;
    kvtest::EngineRig rig;
    MailboxRegistry mailboxes;
    PrintChoices choices;
    TextFitter fitter; // controls grow to their texts as in the program
};

} // namespace

TEST_F(PrintLayout, TheTargetOfPrintingIsShownWholeOrCutInItsMiddle)
{
    rig.state.commands.print.CurrentReportType = 8; // the job waits for the unit's listing
    for (const int length : {0, 200}) {
        for (const bool toFile : {true, false}) {
            SCOPED_TRACE(std::to_string(length) + (toFile ? " file" : " printer"));
            const QString path = pathOf(dir, length, toFile ? ".txt" : ".pdf");
            choices.PrintToFile = toFile;
            choices.PrintFilePath = path;
            choices.printer = kvtest::PdfChoice(path);
            PrintAbt window(rig.engine, rig.ui, mailboxes, choices, nullptr, nullptr);
            ASSERT_TRUE(window.load());
            window.show();
            QApplication::processEvents(); // the fitter's turn
            const QString target = toFile ? path : "PDF on " + path;
            expectShown(window.lblStatus, 1, target);
            EXPECT_EQ(window.width(), twipsToPixels(5400));
            // A new step keeps the cut.
            rig.engine.ReplyBuffer = "00001 N 14:30:00.125 SETUP\r\n";
            window.onMailbox("11");
            EXPECT_TRUE(kvtest::WaitUntil(
                [&] { return window.lblStatus->text().split('\n').value(3) == "Retrieving Frame: 00001"; }));
            expectShown(window.lblStatus, 1, target);
            window.done(0);
        }
    }
}

TEST_F(PrintLayout, ThePrinterOfThePrintDialogIsShownWholeOrCutInItsMiddle)
{
    for (const int length : {0, 200}) {
        SCOPED_TRACE(length);
        const QString path = pathOf(dir, length, ".pdf");
        choices.printer = kvtest::PdfChoice(path);
        PrintFrm dialog(rig.state, choices, kvtest::PdfPrinterChoosers(&path), "Kelvara II", nullptr);
        dialog.show();
        QApplication::processEvents();
        expectShown(dialog.lblPrinter, 0, "PDF    " + path);
        EXPECT_TRUE(dialog.rect().contains(dialog.frmPrinter->geometry()));
        EXPECT_EQ(dialog.width(), twipsToPixels(5280));
        // After the printer dialog the label is set anew the same way.
        kvtest::OnSelectPrinter ok([](SelectPrinter& d) { QTest::mouseClick(d.butOK, Qt::LeftButton); });
        QTest::mouseClick(dialog.butSelect, Qt::LeftButton);
        EXPECT_EQ(ok.shown, 1);
        expectShown(dialog.lblPrinter, 0, "PDF    " + path);
        dialog.reject();
    }
}

// A printer without a port (a queue with no location) is named alone, in the
// print dialog's label and in the target line of "Printing": no " on ", no
// blanks after the name.
TEST(PrinterTexts, APrinterWithoutAPortIsNamedAlone)
{
    struct Case {
        QString name, port, label, target;
    };
    const QList<Case> cases = {
        {"Front_Office_Laser", "", "Front_Office_Laser", "Front_Office_Laser"},
        {"Front_Office_Laser", "  ", "Front_Office_Laser", "Front_Office_Laser"},
        {"Front_Office_Laser", "Room 12", "Front_Office_Laser    Room 12", "Front_Office_Laser on Room 12"},
        {"PDF", "/tmp/a.pdf", "PDF    /tmp/a.pdf", "PDF on /tmp/a.pdf"},
        {"PDF", "", "PDF", "PDF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.name + "|" + c.port).toStdString());
        EXPECT_EQ(PrinterLabelText(c.name, c.port).toStdString(), c.label.toStdString());
        PrintStatusInput in;
        in.reportType = 4;
        in.printerName = c.name;
        in.printerPort = c.port;
        EXPECT_EQ(PrintTargetLine(in).toStdString(), c.target.toStdString());
        EXPECT_EQ(PrintStatusText(in).split('\n').value(1).toStdString(), c.target.toStdString());
    }
}

// A tool tip shows a path as it is, even one that looks like markup, and a
// path's control characters never split its line.
TEST(CutText, ToolTipsAndLinesStayAsTheTextIs)
{
    for (const QString& text : {QString("/tmp/<b>report</b>.txt"), QString("/tmp/a & b.txt")}) {
        QTextDocument shown;
        const QString tip = PlainToolTip(text);
        if (Qt::mightBeRichText(tip))
            shown.setHtml(tip);
        else
            shown.setPlainText(tip);
        EXPECT_EQ(shown.toPlainText(), text);
    }
    QLabel label;
    label.resize(60, 20);
    label.show();
    const QString line = ShownOneLine(QString("/tmp/first\nsecond-part-of-a-long-name.txt"));
    EXPECT_FALSE(line.contains('\n'));
    setTextCutInMiddle(&label, "Printing to\n" + line, line);
    EXPECT_EQ(label.text().split('\n').size(), 2);
    EXPECT_EQ(label.toolTip(), line);
    // Wide enough again: shown whole.
    label.resize(QFontMetrics(label.font()).horizontalAdvance(line) + 10, 20);
    EXPECT_EQ(label.text(), "Printing to\n" + line);
    EXPECT_TRUE(label.toolTip().isEmpty());
}
