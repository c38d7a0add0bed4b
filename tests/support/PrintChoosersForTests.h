#pragma once
// The print dialog's choosers for end-to-end tests: a print system that
// answers what the test says (by default: no scheduler, so the PDF printer
// alone), and a save dialog that answers the path the test holds at the time
// it is asked (Print To File's, or the PDF printer's file). And the printer
// dialog driven as a user would: it runs modally inside the click that opens
// it, so what the test does there runs whenever one is shown.

#include "results/ui/PrintFrm.h"
#include "results/ui/SelectPrinter.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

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

// Every save dialog answers the path held at the time.
inline kv::PrintChoosers FileOnlyChoosers(const QString* savePath)
{
    kv::PrintChoosers choosers;
    choosers.askQueues = AnsweringQueues(NoPrintSystem());
    choosers.saveFile = [savePath](QWidget*, const QString&, const QString&, const QString&, QString*) {
        return *savePath;
    };
    return choosers;
}

// The PDF printer's file dialog answers the path; no print system.
inline kv::PrintChoosers PdfPrinterChoosers(const QString* pdfPath)
{
    return FileOnlyChoosers(pdfPath);
}

// The printer dialog's rows as shown ("name" or "name (default)", then
// "PDF"), each with its location after a tab when it has one.
inline QStringList PrintersOffered(const kv::SelectPrinter& d)
{
    QStringList out;
    for (int i = 0; i < d.lstPrinters->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = d.lstPrinters->topLevelItem(i);
        out << (row->text(1).isEmpty() ? row->text(0) : row->text(0) + "\t" + row->text(1));
    }
    return out;
}

// Clicks the row of the queue, or the PDF printer's for an empty name; false
// when there is no such row.
inline bool ClickPrinter(kv::SelectPrinter& d, const QString& queue)
{
    for (int i = 0; i < d.lstPrinters->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = d.lstPrinters->topLevelItem(i);
        const bool pdf = row->text(0) == "PDF" && row->data(0, Qt::UserRole).toString().isEmpty();
        if (queue.isEmpty() ? pdf : row->data(0, Qt::UserRole).toString() == queue) {
            d.lstPrinters->scrollToItem(row);
            const QRect at = d.lstPrinters->visualItemRect(row);
            const int x = qBound(1, at.left() + 4, d.lstPrinters->viewport()->width() - 1);
            QTest::mouseClick(d.lstPrinters->viewport(), Qt::LeftButton, {}, QPoint(x, at.center().y()));
            return d.lstPrinters->currentItem() == row;
        }
    }
    return false;
}

// Acts on the printer dialog each time one is shown.
class OnSelectPrinter {
public:
    explicit OnSelectPrinter(std::function<void(kv::SelectPrinter&)> act) : act_(std::move(act))
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* d = qobject_cast<kv::SelectPrinter*>(QApplication::activeModalWidget());
            if (d && d->isVisible() && d != last_) {
                last_ = d;
                ++shown;
                act_(*d);
            }
        });
        timer_.start();
    }
    int shown = 0;

private:
    std::function<void(kv::SelectPrinter&)> act_;
    QTimer timer_;
    QPointer<kv::SelectPrinter> last_;
};

// The printer dialog chooses the PDF printer and OK (whose file dialog the
// choosers answer).
inline void ChoosePdfPrinter(kv::SelectPrinter& d)
{
    ClickPrinter(d, QString());
    QTest::mouseClick(d.butOK, Qt::LeftButton);
}

} // namespace kvtest
