#pragma once
// The frame the five content filters share: it takes over the viewer's
// hand-over (the frame set by pointer, read once into the filter's keys),
// lists the frames of the call a Find, Next or Previous shows (each line with
// its frame's index), shows the expanded text of the line picked, resets its
// view whenever the condition changes, and saves the call shown as a PRI text
// report headed by the filter's condition.
//
// A filter adds its condition row and result line, and supplies its search
// (Find, Next, Previous), its result text and its condition line.

#include "pricapture/FilterFrameKeys.h"
#include "prifilters/CallSearch.h"
#include "prifilters/FilterTexts.h"
#include "state/PriViewerState.h"

#include <QDialog>
#include <QFont>
#include <functional>
#include <memory>

class QGroupBox;
class QLabel;
class QListView;
class QPlainTextEdit;
class QPushButton;

namespace kv {

struct ProgramState;
class UiServices;
class FilterListModel;
class ModalWindows;

// Sizes and places of the shared frame, in twips.
struct FilterFrameLayout {
    double width = 4830;
    double height = 7140;
    double moveUp = 1200;
    double upperButtonTop = 6144;
    double lowerButtonTop = 6620;
    double condensedWidth = 4716, condensedHeight = 2112;
    double expandedWidth = 4716, expandedHeight = 2472;
    double expandedTextLeft = 240;
};

class FilterDialog : public QDialog {
    Q_OBJECT
public:
    FilterDialog(ProgramState& state, UiServices& ui, QWidget* mainWindow, const QString& name,
                 const QString& caption, const FilterFrameLayout& layout);
    ~FilterDialog() override;

    // Save as Text's choice of path (empty: cancelled); unset, the save dialog.
    std::function<QString()> chooseSavePath;
    // Shows Save as Text's progress window modally, registered under its
    // name while shown; unset, exec().
    std::function<int(const QString& name, QDialog& window)> execModal;
    // The program's modal windows, where the save dialog registers while shown.
    ModalWindows* modalWindows = nullptr;

    // ---- controls, by their names ----
    QGroupBox* ssfCondensed = nullptr;
    QListView* listCondensed = nullptr;
    QGroupBox* ssfExpanded = nullptr;
    QPlainTextEdit* txtExpanded = nullptr;
    QPushButton* butPrevious = nullptr;
    QPushButton* butFind = nullptr;
    QPushButton* butSaveAsText = nullptr;
    QPushButton* butClose = nullptr;

    // ---- state ----
    const pri::FilterFrames& keys() const { return keys_; }
    // The rows of listCondensed and the frame index of each (none for the
    // message rows).
    QStringList listedRows() const;
    const std::vector<std::int32_t>& listedFrames() const;
    virtual QLabel* resultLabel() const = 0;

    // ---- handlers ----
    void findClicked();
    void previousClicked();
    void rowClicked(int row);
    void saveAsText();
    void resetFilterView();
    void layOutFilterButtons();

    // The fixed-pitch font of frame lines, for the entry boxes.
    static QFont entryFont();

protected:
    // Runs at the start of a Find (the button read "Find"); false ends the
    // Find there (an entry was refused).
    virtual bool beginFind() { return true; }
    // The search: unless a filter has its own, the call search over the
    // condition given to searchCalls().
    virtual pri::FilterOutcome find() { return calls_->find(); }
    virtual pri::FilterOutcome next() { return calls_->next(); }
    virtual pri::FilterOutcome previous() { return calls_->previous(); }
    virtual int historyDepth() const { return calls_ ? calls_->historyDepth() : 0; }
    virtual void emptyHistory()
    {
        if (calls_)
            calls_->reset();
    }
    void searchCalls(pri::CallSearch::Condition condition)
    {
        calls_ = std::make_unique<pri::CallSearch>(keys_, std::move(condition));
    }
    // The result line of a match on the frame.
    virtual QString resultText(qsizetype matchedFrame) const = 0;
    virtual QString noMatchResult() const { return pri::NoResultText; }
    virtual QString conditionText() const = 0;
    // The condition row enabled (false while a save writes).
    virtual void setConditionEnabled(bool enabled) = 0;
    // A Next or Previous that found nothing (the call reference filter keeps
    // a placeholder of it).
    virtual void stepFoundNothing(bool isNext) {}

    void placeOnMainWindow();
    // A warning about an input, in the program's system warning box.
    void warn(const QString& text);
    ProgramState& state_;
    UiServices& ui_;
    QWidget* mainWindow_;
    FilterFrameLayout layout_;

private:
    void buildFrame(const QString& caption);
    void emptyView();
    void showOutcome(const pri::FilterOutcome& outcome);
    void showNoMatch();
    void setBusy(bool busy);

    pri::FilterFrames keys_;
    pri::ReportHeading heading_;
    QStringList protectedPaths_;
    FilterListModel* model_ = nullptr;
    std::unique_ptr<pri::CallSearch> calls_;
};

} // namespace kv
