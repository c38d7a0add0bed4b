#pragma once
// Printing through the print window without the dialog: the rig's report
// (CurrentReportType) on the chosen printer or file. The report is laid out
// during the window's load; on a printer its sheets are then drawn and handed
// over while the window is up. Returns once the window has closed and its
// messages were posted.

#include "results/ui/PrintAbt.h"
#include "results/ui/PrintFrm.h"
#include "support/Fakes.h"
#include "support/OutsideProgram.h"

#include <QCoreApplication>
#include <QPrinter>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace kvtest {

// A Letter PDF printer writing to the file.
inline std::unique_ptr<QPrinter> PdfPrinter(const QString& pdf)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setPageSize(QPageSize(QPageSize::Letter));
    printer->setOutputFileName(pdf);
    return printer;
}

// The print dialog's choice of the PDF printer writing to the file.
inline kv::PrinterChoice PdfChoice(const QString& pdf)
{
    kv::PrinterChoice printer;
    printer.pdfFile = pdf;
    return printer;
}

// whileShown runs once the window would be shown (before any sheet is drawn).
inline void PrintThroughWindow(EngineRig& rig, kv::PrintChoices& choices,
                               const std::function<void(kv::PrintAbt&)>& whileShown = {})
{
    kv::MailboxRegistry mailboxes;
    kv::PrintAbt window(rig.engine, rig.ui, mailboxes, choices, nullptr, nullptr);
    if (window.load()) {
        if (whileShown)
            whileShown(window);
        EXPECT_TRUE(kvtest::WaitUntil([&] { return !rig.state.commands.print.PrintJobOpen; }));
    }
    QCoreApplication::processEvents(); // the messages posted
}

} // namespace kvtest
