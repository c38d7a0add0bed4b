#include "results/ui/SelectPrinter.h"

#include "core/FileDialogFolders.h"
#include "core/Twips.h"
#include "core/UnitText.h"
#include "core/WindowNames.h"
#include "core/ui/CutText.h"
#include "core/ui/DialogSupport.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace kv {

namespace {
constexpr int QueueRole = Qt::UserRole;    // the queue's name
constexpr int PdfRole = Qt::UserRole + 1;  // the PDF printer's row
constexpr int MaxCopies = 999;
const QString PdfTypes = QStringLiteral("PDF Files (*.pdf)|*.pdf|All Files (*.*)|*.*|");
const QString PdfType = QStringLiteral("PDF Files (*.pdf)");
} // namespace

SelectPrinter::SelectPrinter(const std::optional<PrinterChoice>& current, const QHash<QString, QString>& locations,
                             const PrintChoosers& choosers, const GeneralSettings& settings, QWidget* owner)
    : QDialog(owner, fixedDialogFlags(true)), choice_(current.value_or(PrinterChoice{})),
      known_(current.has_value()), locations_(locations), choosers_(choosers), settings_(settings),
      sidesOf_(choice_.queue)
{
    setObjectName(WindowName::SelectPrinter);
    setWindowTitle("Select Printer");
    setModal(true);
    const QFont font = dialogFont(8.25, false);
    setFont(font);
    setMinimumWidth(twipsToPixels(6600));

    auto* layout = new QVBoxLayout(this);
    lstPrinters = new QTreeWidget(this);
    lstPrinters->setObjectName("lstPrinters");
    lstPrinters->setColumnCount(2);
    lstPrinters->setHeaderLabels({"Printer", "Location"});
    lstPrinters->setRootIsDecorated(false);
    lstPrinters->setUniformRowHeights(true);
    lstPrinters->setSelectionMode(QAbstractItemView::SingleSelection);
    // Names and locations share the list's width (fitColumns): a text too
    // long for its column is cut in its middle, its whole text the tool tip.
    lstPrinters->header()->setSectionResizeMode(QHeaderView::Interactive);
    lstPrinters->header()->setStretchLastSection(false);
    lstPrinters->setTextElideMode(Qt::ElideMiddle);
    lstPrinters->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    lstPrinters->viewport()->installEventFilter(this);
    lstPrinters->setMinimumHeight(twipsToPixels(1800));
    layout->addWidget(lstPrinters);

    lblStatus = makeLabel(this, "lblStatus", QString(), font, Colours::Black, true);
    layout->addWidget(lblStatus);

    auto* file = new QHBoxLayout;
    lblFileCaption = makeLabel(this, "lblFileCaption", "PDF file:", font, Colours::Black, false);
    lblFile = makeLabel(this, "lblFile", QString(), font, Colours::Black, false);
    // The path is cut in its middle when it is too long for the line (its
    // whole text is the tool tip), so it never widens the dialog.
    lblFile->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    butFile = makeButton(this, "butFile", "Browse...");
    file->addWidget(lblFileCaption);
    file->addWidget(lblFile, 1);
    file->addWidget(butFile);
    layout->addLayout(file);

    auto* options = new QHBoxLayout;
    lblCopies = makeLabel(this, "lblCopies", "Copies:", font, Colours::Black, false);
    txtCopies = new QSpinBox(this);
    txtCopies->setObjectName("txtCopies");
    txtCopies->setRange(1, MaxCopies);
    txtCopies->setValue(std::clamp(choice_.copies, 1, MaxCopies));
    // Enter in the box takes the number typed and presses no button.
    txtCopies->installEventFilter(this);
    optOneSided = new QRadioButton("One-sided", this);
    optOneSided->setObjectName("optOneSided");
    optTwoSided = new QRadioButton("Two-sided", this);
    optTwoSided->setObjectName("optTwoSided");
    (choice_.twoSided ? optTwoSided : optOneSided)->setChecked(true);
    options->addWidget(lblCopies);
    options->addWidget(txtCopies);
    options->addSpacing(twipsToPixels(360));
    options->addWidget(optOneSided);
    options->addWidget(optTwoSided);
    options->addStretch(1);
    layout->addLayout(options);

    auto* buttons = new QHBoxLayout;
    butOK = makeButton(this, "butOK", "OK");
    // Enter in the list chooses the printer selected, as OK does.
    butOK->setDefault(true);
    butCancel = makeButton(this, "butCancel", "Cancel");
    buttons->addStretch(1);
    buttons->addWidget(butOK);
    buttons->addWidget(butCancel);
    layout->addLayout(buttons);

    connect(lstPrinters, &QTreeWidget::itemSelectionChanged, this, [this] {
        userChose_ = true;
        onSelectionChanged();
    });
    // A double-click chooses the row's printer.
    connect(lstPrinters, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* row) {
        lstPrinters->setCurrentItem(row);
        if (row->isSelected())
            onOk();
    });
    connect(butFile, &QPushButton::clicked, this, [this] {
        if (chooseFile())
            lstPrinters->setCurrentItem(lstPrinters->topLevelItem(lstPrinters->topLevelItemCount() - 1));
    });
    connect(butOK, &QPushButton::clicked, this, [this] { onOk(); });
    connect(butCancel, &QPushButton::clicked, this, [this] { reject(); });

    // Until the print system answers: the queue chosen before, if any, and
    // the PDF printer.
    fill(chosenBefore(), QString(), choice_.queue);
    showFile();
    lblStatus->setText(SelectPrinterText::Asking);
    if (owner)
        PlaceDialog(this, owner);

    auto answer = [this](const PrintQueueList& list) { onQueues(list); };
    if (choosers_.askQueues) {
        choosers_.askQueues(answers_, answer);
    } else {
        PrintQueueList none;
        none.outcome = PrintQueueList::Outcome::Unreachable;
        answers_.deliverer()([answer, none] { answer(none); });
    }
}

void SelectPrinter::fill(const QStringList& queues, const QString& defaultQueue, const QString& select)
{
    const QSignalBlocker quiet(lstPrinters);
    lstPrinters->clear();
    QTreeWidgetItem* selected = nullptr;
    for (const QString& name : queues) {
        auto* row = new QTreeWidgetItem(lstPrinters);
        row->setText(0, ShownOneLine(name) + (name == defaultQueue ? SelectPrinterText::Default : QString()));
        row->setText(1, ShownOneLine(locations_.value(name)));
        row->setData(0, QueueRole, name);
        if (name == select)
            selected = row;
    }
    auto* pdf = new QTreeWidgetItem(lstPrinters);
    pdf->setText(0, QStringLiteral("PDF"));
    pdf->setData(0, PdfRole, true);
    if (!selected)
        selected = pdf;
    lstPrinters->setCurrentItem(selected);
    selected->setSelected(true);
    onSelectionChanged();
    fitColumns();
}

bool SelectPrinter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lstPrinters->viewport() && event->type() == QEvent::Resize) {
        const auto* resize = static_cast<QResizeEvent*>(event);
        if (resize->size().width() != resize->oldSize().width())
            fitColumns();
    }
    if (watched == txtCopies && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            txtCopies->interpretText();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void SelectPrinter::fitColumns()
{
    // Each column gets what its texts need, its heading's included; when
    // both together need more than the list's width, a column that needs
    // less than half keeps its need and the other has the rest, else each
    // has half.
    const QAbstractItemView* view = lstPrinters; // where the columns' size hints are public
    const QHeaderView* header = lstPrinters->header();
    const int width = lstPrinters->viewport()->width();
    const int names = std::max(view->sizeHintForColumn(0), header->sectionSizeHint(0));
    const int places = std::max(view->sizeHintForColumn(1), header->sectionSizeHint(1));
    int nameWidth = names;
    if (names + places > width)
        nameWidth = places < width / 2 ? width - places : std::min(names, width / 2);
    nameWidth = std::clamp(nameWidth, 1, std::max(width - 1, 1));
    lstPrinters->header()->resizeSection(0, nameWidth);
    lstPrinters->header()->resizeSection(1, std::max(width - nameWidth, 1));
    // A text cut short shows whole as the tool tip.
    for (int i = 0; i < lstPrinters->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = lstPrinters->topLevelItem(i);
        for (int column = 0; column < 2; ++column) {
            const QModelIndex at = lstPrinters->indexFromItem(row, column);
            const bool cut = lstPrinters->sizeHintForIndex(at).width() > lstPrinters->columnWidth(column);
            row->setToolTip(column, cut ? PlainToolTip(row->text(column)) : QString());
        }
    }
}

void SelectPrinter::onQueues(const PrintQueueList& list)
{
    asked_ = true;
    // Without an answer the queue chosen before stays on offer as it was.
    QStringList queues = chosenBefore();
    if (list.answered()) {
        queues = list.names;
        locations_ = list.locations;
        told_ = list;
    }
    // What was selected stays so while it is there; with no printer known
    // and none picked yet, or the queue selected gone, the default queue (or
    // the first) is selected.
    bool pdf = pdfSelected();
    QString select = selectedQueue();
    if (!known_ && !userChose_) {
        pdf = false;
        select.clear();
    }
    if (!queues.contains(select))
        select.clear();
    if (!pdf && select.isEmpty() && list.answered() && !queues.isEmpty())
        select = queues.contains(list.defaultName) ? list.defaultName : queues.first();
    fill(queues, list.answered() ? list.defaultName : QString(), select);
    if (!list.answered())
        lblStatus->setText(ShownOneLine(list.error));
    else
        lblStatus->setText(queues.isEmpty() ? SelectPrinterText::NoQueues : QString());
    lblStatus->setVisible(!lblStatus->text().isEmpty());
}

QStringList SelectPrinter::chosenBefore() const
{
    return choice_.toPdf() ? QStringList() : QStringList{choice_.queue};
}

QString SelectPrinter::selectedQueue() const
{
    const QList<QTreeWidgetItem*> rows = lstPrinters->selectedItems();
    return rows.isEmpty() ? QString() : rows.first()->data(0, QueueRole).toString();
}

bool SelectPrinter::pdfSelected() const
{
    const QList<QTreeWidgetItem*> rows = lstPrinters->selectedItems();
    return !rows.isEmpty() && rows.first()->data(0, PdfRole).toBool();
}

void SelectPrinter::onSelectionChanged()
{
    const QString selected = selectedQueue();
    const bool queue = !selected.isEmpty();
    if (queue && selected != sidesOf_) {
        // A queue picked starts at its own default sides (the one chosen
        // before at the sides chosen for it).
        sidesOf_ = selected;
        const bool twoSided = known_ && selected == choice_.queue
                                  ? choice_.twoSided
                                  : told_.twoSidedByDefault(selected);
        (twoSided ? optTwoSided : optOneSided)->setChecked(true);
    }
    for (QWidget* w : {static_cast<QWidget*>(lblCopies), static_cast<QWidget*>(txtCopies),
                       static_cast<QWidget*>(optOneSided), static_cast<QWidget*>(optTwoSided)})
        w->setEnabled(queue);
    butOK->setEnabled(queue || pdfSelected());
}

PrinterChoice SelectPrinter::choice() const
{
    PrinterChoice c = choice_;
    c.queue = selectedQueue();
    c.copies = txtCopies->value();
    c.twoSided = optTwoSided->isChecked();
    // The queue's paper and sides as the answer told them, else as known
    // before.
    if (told_.answered() || c.queue != choice_.queue) {
        c.paper = told_.papers.value(c.queue);
        c.sides = told_.sides.value(c.queue);
    }
    return c;
}

void SelectPrinter::showFile()
{
    setTextCutInMiddle(lblFile, ShownOneLine(choice_.pdfFile));
}

bool SelectPrinter::chooseFile()
{
    if (!choosers_.saveFile)
        return false;
    QString type = PdfType;
    const QString name = choice_.pdfFile.isEmpty() ? QString() : QFileInfo(choice_.pdfFile).fileName();
    QString path = choosers_.saveFile(this, QStringLiteral("PDF File"),
                                      FileDialogStartPath(settings_, FileDialogKind::PrintToFile, name), PdfTypes,
                                      &type);
    if (path.isEmpty())
        return false;
    if (type == PdfType && QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    choice_.pdfFile = QFileInfo(path).absoluteFilePath();
    showFile();
    return true;
}

void SelectPrinter::onOk()
{
    if (!butOK->isEnabled())
        return;
    // The PDF printer needs its file.
    if (pdfSelected() && choice_.pdfFile.isEmpty() && !chooseFile())
        return;
    done(QDialog::Accepted);
}

} // namespace kv
