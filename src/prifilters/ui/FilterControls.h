#pragma once
// The small controls of the content filters:
// - FilterEntryBox: a line edit whose owner sees every change of its text,
//   also when the program writes the same text again, each typed character
//   before it lands (and may drop it), and the loss of the focus. Text that
//   arrives by other ways than typing (pasted, dropped) can be cleaned first.
// - FilterNotToggle: the "Not" option used as a toggle: any mouse button
//   pressed on it, or Enter, toggles it (a plain radio button ignores the
//   right button and cannot be unticked by a click).
// - FilterListModel: the condensed lines of the call shown, each with its
//   frame's index as item data, or the few message rows of an empty view.

#include "pricapture/FilterFrameKeys.h"

#include <QAbstractListModel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kv {

class FilterEntryBox : public QLineEdit {
    Q_OBJECT
public:
    explicit FilterEntryBox(QWidget* parent = nullptr);

    // Replaces the whole text, then runs onChange (also for the same text).
    void writeText(const QString& text);

    std::function<void()> onChange;
    // A typed character ("\b" Backspace, "\r" Enter); false drops it.
    std::function<bool(QChar c)> onTyped;
    // The focus moved to another control (not the window losing activation).
    std::function<void()> onFocusLost;
    // Text that did not come from typing: what the box keeps of it.
    std::function<QString(const QString&)> cleanArrived;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void textChangedByEdit();
    bool writing_ = false;
    bool typing_ = false;
};

class FilterNotToggle : public QRadioButton {
    Q_OBJECT
public:
    FilterNotToggle(const QString& caption, QWidget* parent = nullptr);

    std::function<void()> onToggle;
    // A key other than Enter (unset: nothing happens).
    std::function<void()> onOtherKey;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
};

class FilterListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    static constexpr int FrameIndexRole = Qt::UserRole + 1;

    void showFrames(std::shared_ptr<const pri::PriFrameSet> frames, std::vector<std::int32_t> indexes);
    void showRows(const QStringList& rows);

    const std::vector<std::int32_t>& frameIndexes() const { return indexes_; }
    QString rowText(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    std::shared_ptr<const pri::PriFrameSet> frames_;
    std::vector<std::int32_t> indexes_;
    QStringList rows_;
};

} // namespace kv
