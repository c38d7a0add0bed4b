/*
 * Builds and drives the frame the content filters share. Construction takes over the viewer's
 * hand-over and lays out the list, expanded text and four buttons from FilterFrameLayout. Find,
 * Next and Previous go through the virtual search hooks: each result either fills the model with
 * the call's frame indexes or shows the no-match rows, and picking a row shows that frame's
 * expanded text. A subclass supplies the result label and texts, and calls resetFilterView
 * whenever its condition changes. This returns the Find button to "Find" and empties the search
 * history.
 */
#include "prifilters/ui/FilterDialog.h"

#include "state/ProgramState.h"
#include "core/Twips.h"
#include "core/UiServices.h"
#include "core/ui/DialogSupport.h"
#include "prifilters/ui/FilterControls.h"
#include "pricapture/PriTextReport.h"
#include "core/UnitText.h"
#include "core/ui/FrameTextFont.h"
#include "pricapture/ui/SaveAsText.h"

#include <QGroupBox>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>

namespace kv {

namespace {

constexpr double kButtonWidth = 1935;
constexpr double kButtonHeight = 375;
const QString kNoMatchRow = "         No Matching Frames";

} // namespace

FilterDialog::FilterDialog(ProgramState& state, UiServices& ui, QWidget* mainWindow, const QString& name,
                           const QString& caption, const FilterFrameLayout& layout)
    : QDialog(mainWindow, fixedDialogFlags(true)), state_(state), ui_(ui), mainWindow_(mainWindow), layout_(layout)
{
    setObjectName(name);
    buildFrame(caption);

    // The hand-over: the frames by pointer and the keys the viewer read of
    // them, taken (read here when it gave none); the hand-over keeps its
    // pointer to the frames (the viewer shares the same set).
    pri::FilterHandOver& h = state_.viewer.handOver;
    // The viewer's keys are reused only when they were read from the very frame set handed over.
    // Otherwise they are read again here, with a count of 0 when there are no frames.
    if (h.keys && h.keys->frameSet() == h.frames)
        keys_ = std::move(*h.keys);
    else
        keys_ = pri::FilterFrames(h.frames, h.frames ? h.frameCount : 0);
    // The hand-over's keys are dropped after the move, so a later dialog cannot take a moved-from
    // object.
    h.keys.reset();
    heading_ = h.heading;
    protectedPaths_ = h.protectedPaths;
}

FilterDialog::~FilterDialog() = default;

void FilterDialog::buildFrame(const QString& caption)
{
    setWindowTitle(caption);
    setFont(dialogFont(8.25, true));
    // The height follows the lower buttons. With the default layout it is 6620 + 375 + 150 = 7145
    // twips.
    setFixedSizeTwips(this, layout_.width, layout_.lowerButtonTop + kButtonHeight + 150);
    const QFont fixed = FrameTextFont();

    ssfCondensed = makeControl<QGroupBox>(this, "ssfCondensed", {48, 600, layout_.condensedWidth, layout_.condensedHeight},
                                          "Condensed");
    listCondensed = makeControl<QListView>(ssfCondensed, "listCondensed", {180, 300, 4355, 1635});
    listCondensed->setFont(fixed);
    listCondensed->setUniformItemSizes(true);
    listCondensed->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listCondensed->setSelectionMode(QAbstractItemView::SingleSelection);
    model_ = new FilterListModel(this);
    listCondensed->setModel(model_);
    // Moving the current row, by mouse or arrow keys, shows that row's frame.
    connect(listCondensed->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    rowClicked(current.row());
            });

    ssfExpanded = makeControl<QGroupBox>(this, "ssfExpanded", {48, 2820, layout_.expandedWidth, layout_.expandedHeight},
                                         "Expanded");
    txtExpanded = makeControl<QPlainTextEdit>(ssfExpanded, "txtExpanded", {layout_.expandedTextLeft, 360, 4355, 1995});
    txtExpanded->setFont(fixed);
    txtExpanded->setReadOnly(true);
    txtExpanded->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtExpanded->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto button = [this](const char* name, const QString& text, double top) {
        QPushButton* b = makeButton(this, name, text);
        setGeometryTwips(b, 0, top, kButtonWidth, kButtonHeight);
        return b;
    };
    butPrevious = button("butPrevious", "Previous", layout_.upperButtonTop);
    butFind = button("butFind", "Find", layout_.upperButtonTop);
    butSaveAsText = button("butSaveAsText", "Save as Text", layout_.lowerButtonTop);
    butClose = button("butClose", "Close", layout_.lowerButtonTop);
    butPrevious->hide();
    butSaveAsText->hide();
    connect(butFind, &QPushButton::clicked, this, [this] { findClicked(); });
    connect(butPrevious, &QPushButton::clicked, this, [this] { previousClicked(); });
    connect(butSaveAsText, &QPushButton::clicked, this, [this] { saveAsText(); });
    connect(butClose, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    layOutFilterButtons();
    emptyView();
    // One empty row fills the list until the first search.
    model_->showRows({QString()});
}

void FilterDialog::placeOnMainWindow()
{
    PlaceDialog(this, mainWindow_);
    // The dialog is raised by layout_.moveUp twips but never above the top of the screen.
    move(x(), std::max(0, y() - twipsToPixels(layout_.moveUp)));
}

QFont FilterDialog::entryFont()
{
    return FrameTextFont();
}

void FilterDialog::warn(const QString& text)
{
    ui_.ShowPlatformMessage(MessageIcon::Exclamation, QString("Kelvara II - System Warning"), text);
}

QStringList FilterDialog::listedRows() const
{
    QStringList rows;
    for (int r = 0; r < model_->rowCount(); ++r)
        rows << model_->rowText(r);
    return rows;
}

const std::vector<std::int32_t>& FilterDialog::listedFrames() const
{
    return model_->frameIndexes();
}

void FilterDialog::layOutFilterButtons()
{
    // The buttons sit in pairs either side of the centre. With the default width of 4830, half is
    // 2415, so Find and Close start at 2535 and Previous and Save as Text start at 2415 - 120 -
    // 1935 = 360.
    const double half = layout_.width / 2;
    auto setLeft = [](QPushButton* b, double left) { b->move(twipsToPixels(left), b->y()); };
    setLeft(butFind, half + 120);
    setLeft(butClose, half + 120);
    setLeft(butPrevious, half - 120 - kButtonWidth);
    setLeft(butSaveAsText, half - 120 - kButtonWidth);
}

void FilterDialog::emptyView()
{
    butSaveAsText->hide();
    listCondensed->setEnabled(false);
    txtExpanded->clear();
    txtExpanded->setEnabled(false);
}

void FilterDialog::resetFilterView()
{
    // Returning the button to "Find" makes the next click start a new search with the new
    // condition instead of stepping on.
    butFind->setText("Find");
    model_->showRows({QString()});
    emptyView();
    resultLabel()->setText(pri::NoResultText);
    emptyHistory();
    butPrevious->hide();
    layOutFilterButtons();
}

void FilterDialog::showNoMatch()
{
    model_->showRows({QString(), QString(), kNoMatchRow});
    butFind->setText("Find");
    resultLabel()->setText(noMatchResult());
    emptyView();
}

// A call that was shown but lists no frames is reported as no match.
void FilterDialog::showOutcome(const pri::FilterOutcome& outcome)
{
    if (outcome.frames.empty()) {
        showNoMatch();
        return;
    }
    resultLabel()->setText(resultText(outcome.matchedFrame));
    model_->showFrames(keys_.frameSet(), outcome.frames);
    listCondensed->setEnabled(true);
    txtExpanded->setEnabled(true);
    // The first frame is picked and its expanded text shown, so a result never opens with an empty
    // pane.
    listCondensed->setCurrentIndex(model_->index(0));
    rowClicked(0);
    butFind->setText("Next");
    butSaveAsText->show();
}

void FilterDialog::findClicked()
{
    model_->showRows({});
    emptyView();
    pri::FilterOutcome outcome;
    // The button's caption is the search state: "Find" starts a search through beginFind, which
    // can refuse the entry, and any other caption steps with next().
    if (butFind->text() == "Find") {
        if (!beginFind())
            return;
        outcome = find();
    } else {
        // The repaint makes the cleared view appear before a long step.
        txtExpanded->repaint();
        outcome = next();
    }
    if (!outcome.callShown) {
        showNoMatch();
        return;
    }
    showOutcome(outcome);
    // Previous is offered only when the history holds more than one call, so there is one to go
    // back to.
    butPrevious->setVisible(historyDepth() > 1);
    layOutFilterButtons();
}

void FilterDialog::previousClicked()
{
    model_->showRows({});
    const pri::FilterOutcome outcome = previous();
    if (!outcome.callShown) {
        showNoMatch();
        // false tells the filter that the empty step was a Previous, not a Next.
        stepFoundNothing(false);
        return;
    }
    showOutcome(outcome);
    butPrevious->setVisible(historyDepth() > 1);
    layOutFilterButtons();
}

void FilterDialog::rowClicked(int row)
{
    const QVariant frame = model_->data(model_->index(row), FilterListModel::FrameIndexRole);
    if (!frame.isValid())
        return;
    txtExpanded->setPlainText(ShownUnitLines(keys_.expandedText(frame.toInt())));
}

void FilterDialog::setBusy(bool busy)
{
    ui_.SetPointer(busy ? Pointer::Hourglass : Pointer::Default);
    // The whole dialog is disabled while a save writes, so neither the condition nor the listed
    // call can change under it.
    setConditionEnabled(!busy);
    for (QWidget* w : std::initializer_list<QWidget*>{listCondensed, txtExpanded, butPrevious, butFind, butSaveAsText,
                                                      butClose})
        w->setEnabled(!busy);
    repaint();
}

void FilterDialog::saveAsText()
{
    const std::shared_ptr<const pri::PriFrameSet> frames = keys_.frameSet();
    if (!frames || listedFrames().empty())
        return;
    // The frames pointer and a copy of the listed indexes are captured, so the report is built
    // from the call shown when Save was clicked.
    const std::vector<std::int32_t> call = listedFrames();
    SaveAsTextJob job;
    job.choosePath = chooseSavePath;
    job.settings = &state_.shell.general;
    job.protectedPaths = protectedPaths_;
    job.setBusy = [this](bool on) { setBusy(on); };
    job.report = [this, frames, call] {
        return std::make_unique<pri::PriTextReportPieces>(heading_, conditionText(), frames, call);
    };
    job.runModal = execModal;
    job.modalWindows = modalWindows;
    SaveAsText(ui_, this, job);
    butSaveAsText->setFocus();
}

} // namespace kv
