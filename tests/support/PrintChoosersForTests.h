#pragma once
// The print dialog's choosers for end-to-end tests: no printer installed (so
// the report goes to a file) and a save dialog that answers the path the test
// holds at the time it is asked; or one printer, whose printer dialog points
// it at a PDF file.

#include "results/ui/PrintFrm.h"

#include <QPrinter>
#include <QString>

namespace kvtest {

inline kv::PrintChoosers FileOnlyChoosers(const QString* savePath)
{
    kv::PrintChoosers choosers;
    choosers.installedPrinters = [] { return QStringList(); };
    choosers.selectPrinter = [](QWidget*, QPrinter&) { return false; };
    choosers.saveFile = [savePath](QWidget*, const QString&, const QString&, const QString&, QString*) {
        return *savePath;
    };
    return choosers;
}

inline kv::PrintChoosers PdfPrinterChoosers(const QString* pdfPath)
{
    kv::PrintChoosers choosers;
    choosers.installedPrinters = [] { return QStringList{"PDF"}; };
    choosers.selectPrinter = [pdfPath](QWidget*, QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(*pdfPath);
        return true;
    };
    choosers.saveFile = [](QWidget*, const QString&, const QString&, const QString&, QString*) { return QString(); };
    return choosers;
}

} // namespace kvtest
