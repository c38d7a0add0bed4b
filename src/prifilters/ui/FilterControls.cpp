/*
 * Implements the filter dialogs' small controls. The entry box sends each typed character through
 * onTyped before Qt inserts it. Text that arrives any other way is passed through cleanArrived,
 * and onChange is run exactly once per change. The "Not" toggle takes over Qt's click handling so
 * its owner decides what a press means. The list model has two modes: frame rows backed by a frame
 * set and index list, or plain message rows.
 */
#include "prifilters/ui/FilterControls.h"

#include "core/UnitText.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace kv {

// ---------------------------------------------------------------- entry box

FilterEntryBox::FilterEntryBox(QWidget* parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, [this] { textChangedByEdit(); });
}

void FilterEntryBox::writeText(const QString& text)
{
    // writing_ silences textChangedByEdit during setText. onChange is then run once below, also
    // when the text was the same and Qt emitted nothing.
    writing_ = true;
    setText(text);
    writing_ = false;
    if (onChange)
        onChange();
}

void FilterEntryBox::textChangedByEdit()
{
    if (writing_)
        return;
    // Typed characters were already vetted by onTyped, so only pasted or dropped text is cleaned
    // here. Writing back the cleaned text runs onChange itself, so the return avoids a second
    // call.
    if (!typing_ && cleanArrived) {
        const QString kept = cleanArrived(text());
        if (kept != text()) {
            writeText(kept);
            return;
        }
    }
    if (onChange)
        onChange();
}

void FilterEntryBox::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // With Ctrl, Alt or Meta held, the key is left to QLineEdit as a shortcut, such as Ctrl+V,
    // instead of being offered as a character.
    const bool shortcut = (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
    QChar c;
    if (enter)
        c = u'\r';
    else if (key == Qt::Key_Backspace)
        c = u'\b';
    else if (!shortcut && key != Qt::Key_Delete && !event->text().isEmpty())
        c = event->text().at(0);
    if (c.isNull()) {
        QLineEdit::keyPressEvent(event); // Delete, arrows, Home, End, shortcuts
        return;
    }
    event->accept();
    // Enter is consumed after onTyped whatever it answers, so it never reaches a default button of
    // the dialog.
    if (onTyped && !onTyped(c))
        return;
    if (enter)
        return; // never passed on to the dialog's buttons
    // typing_ marks the textChanged this keystroke causes, so the cleaning step above skips it.
    typing_ = true;
    QLineEdit::keyPressEvent(event);
    typing_ = false;
}

void FilterEntryBox::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // The window losing activation (a message box, another application) or
    // a menu opening leaves the focus in the box: only a move to another
    // control is leaving it.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return;
    if (onFocusLost)
        onFocusLost();
}

// ---------------------------------------------------------------- "Not"

FilterNotToggle::FilterNotToggle(const QString& caption, QWidget* parent) : QRadioButton(caption, parent)
{
    // Without auto-exclusivity the button can be unticked; onToggle decides the state.
    setAutoExclusive(false);
    setFocusPolicy(Qt::StrongFocus);
}

void FilterNotToggle::mousePressEvent(QMouseEvent* event)
{
    // The press is consumed and QRadioButton never sees it, so its own toggle on release cannot
    // fire. Any mouse button toggles.
    event->accept();
    if (onToggle)
        onToggle();
}

void FilterNotToggle::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void FilterNotToggle::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

void FilterNotToggle::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (onToggle)
            onToggle();
        return;
    }
    // Tab and Backtab still go to the base class so focus moves between controls as usual.
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        QRadioButton::keyPressEvent(event);
        return;
    }
    // Every other key, Space included, is consumed. onOtherKey runs only for keys that produce
    // text, so a bare Shift does nothing.
    if (onOtherKey && !event->text().isEmpty())
        onOtherKey();
}

void FilterNotToggle::keyReleaseEvent(QKeyEvent* event)
{
    // Releases are swallowed too, since QAbstractButton clicks on a Space release.
    event->accept();
}

// ---------------------------------------------------------------- list

void FilterListModel::showFrames(std::shared_ptr<const pri::PriFrameSet> frames, std::vector<std::int32_t> indexes)
{
    beginResetModel();
    frames_ = std::move(frames);
    indexes_ = std::move(indexes);
    // Clearing rows_ leaves frames_ as the only test of which mode the model is in.
    rows_.clear();
    endResetModel();
}

void FilterListModel::showRows(const QStringList& rows)
{
    beginResetModel();
    frames_.reset();
    indexes_.clear();
    rows_ = rows;
    endResetModel();
}

QString FilterListModel::rowText(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    // Without a frame set the rows are message rows.
    if (!frames_)
        return rows_[row];
    return ShownUnitText(frames_->texts.condensedLine(indexes_[std::size_t(row)]));
}

int FilterListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return frames_ ? int(indexes_.size()) : int(rows_.size());
}

QVariant FilterListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole)
        return rowText(index.row());
    // Message rows carry no frame index, so callers get an invalid QVariant for them.
    if (role == FrameIndexRole && frames_)
        return int(indexes_[std::size_t(index.row())]);
    return {};
}

} // namespace kv
