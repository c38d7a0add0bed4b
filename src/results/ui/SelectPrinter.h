#pragma once
// The printer dialog ("Select Printer"): the print system's queues, each with
// its location and the default one marked, and the PDF printer with its
// file, always there; how many copies, and one- or two-sided. The queues are
// asked from a thread of their own as the dialog opens: until they come the
// dialog says so, and Cancel and the PDF printer work at once. When the print
// system cannot be reached or does not answer, the dialog says why in the
// system's own words and offers the PDF printer (and the queue chosen
// before). It edits a copy of the printer: only OK changes it. A queue
// picked starts at its own default sides (the one chosen before at the sides
// chosen for it), and the choice carries the queue's default paper.

#include "results/ui/PrintFrm.h"
#include "results/ui/PrintSystem.h"
#include "state/ShellState.h"

#include <QDialog>
#include <QHash>
#include <optional>

class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTreeWidget;

namespace kv {

namespace SelectPrinterText {
inline const QString Asking = QStringLiteral("Asking the printing system for its printers...");
inline const QString NoQueues = QStringLiteral("The printing system has no printers.");
inline const QString Default = QStringLiteral(" (default)");
}

class SelectPrinter : public QDialog {
    Q_OBJECT
public:
    // current: the printer chosen so far (none known yet: the print system's
    // default once it is told); locations: the queues' locations as last
    // told; settings: where the PDF file's dialog starts.
    SelectPrinter(const std::optional<PrinterChoice>& current, const QHash<QString, QString>& locations,
                  const PrintChoosers& choosers, const GeneralSettings& settings, QWidget* owner);

    // The printer as the dialog shows it now.
    PrinterChoice choice() const;
    // Whether the print system's answer came.
    bool asked() const { return asked_; }
    // The queues' locations, as the answer told them.
    const QHash<QString, QString>& locations() const { return locations_; }

    QTreeWidget* lstPrinters = nullptr;
    QLabel* lblStatus = nullptr;
    QLabel* lblFileCaption = nullptr;
    QLabel* lblFile = nullptr;
    QPushButton* butFile = nullptr;
    QLabel* lblCopies = nullptr;
    QSpinBox* txtCopies = nullptr;
    QRadioButton* optOneSided = nullptr;
    QRadioButton* optTwoSided = nullptr;
    QPushButton* butOK = nullptr;
    QPushButton* butCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The two columns share the list's width; texts cut short get tool tips.
    void fitColumns();
    void onQueues(const PrintQueueList& list);
    // The rows: the queues, then the PDF printer; the row of the queue
    // `select` is selected (the PDF printer's when there is none).
    void fill(const QStringList& queues, const QString& defaultQueue, const QString& select);
    // The queue of the selected row; empty: the PDF printer or no row.
    QString selectedQueue() const;
    // The queue chosen before the dialog opened, if it was one.
    QStringList chosenBefore() const;
    bool pdfSelected() const;
    void onSelectionChanged();
    // Asks for the PDF file; false when cancelled.
    bool chooseFile();
    void showFile();
    void onOk();

    PrinterChoice choice_;
    bool known_; // a printer was chosen before the dialog opened
    QHash<QString, QString> locations_;
    PrintChoosers choosers_;
    const GeneralSettings& settings_;
    bool asked_ = false;
    bool userChose_ = false; // a row was selected by the user
    // The print system's answer, with the queues' default papers and sides.
    PrintQueueList told_;
    // The queue whose sides the dialog shows: another queue's selection
    // starts them at its default.
    QString sidesOf_;
    AnswerPoint answers_;
};

} // namespace kv
