#pragma once
// The print dialog's choosers for end-to-end tests: no printer installed (so
// the report goes to a file) and a save dialog that answers the path the test
// holds at the time it is asked.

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

} // namespace kvtest
