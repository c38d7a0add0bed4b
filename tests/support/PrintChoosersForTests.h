#pragma once
// The print dialog's choosers for end-to-end tests: a print system that
// answers what the test says (by default: no scheduler, so the PDF printer
// alone), and a save dialog that answers the path the test holds at the time
// it is asked; or a printer dialog that points the printer at a PDF file.

#include "results/ui/PrintFrm.h"

#include <QPrinter>
#include <QString>

namespace kvtest {

// A print system that answers the list, later, as the real one does.
inline std::function<void(kv::AnswerPoint&, std::function<void(const kv::PrintQueueList&)>)>
AnsweringQueues(const kv::PrintQueueList& list)
{
    return [list](kv::AnswerPoint& at, std::function<void(const kv::PrintQueueList&)> answer) {
        at.deliverer()([answer, list] { answer(list); });
    };
}

inline kv::PrintQueueList NoPrintSystem()
{
    kv::PrintQueueList none;
    none.outcome = kv::PrintQueueList::Outcome::Unreachable;
    return none;
}

inline kv::PrintChoosers FileOnlyChoosers(const QString* savePath)
{
    kv::PrintChoosers choosers;
    choosers.askQueues = AnsweringQueues(NoPrintSystem());
    choosers.selectPrinter = [](QWidget*, QPrinter&) { return false; };
    choosers.saveFile = [savePath](QWidget*, const QString&, const QString&, const QString&, QString*) {
        return *savePath;
    };
    return choosers;
}

inline kv::PrintChoosers PdfPrinterChoosers(const QString* pdfPath)
{
    kv::PrintChoosers choosers;
    choosers.askQueues = AnsweringQueues(NoPrintSystem());
    choosers.selectPrinter = [pdfPath](QWidget*, QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(*pdfPath);
        return true;
    };
    choosers.saveFile = [](QWidget*, const QString&, const QString&, const QString&, QString*) { return QString(); };
    return choosers;
}

} // namespace kvtest
