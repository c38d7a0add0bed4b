#pragma once
// The rows of the viewer's frame list: one condensed line per listed frame,
// read from the frame store when a row is drawn (the list copies nothing, so
// 32,766 rows appear at once), or the few message rows of a run that listed
// nothing.

#include "pricapture/CaptureLoadingRun.h"

#include <QAbstractListModel>
#include <QStringList>
#include <memory>

namespace kv::pri {

class CondensedListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // Frame rows over the set; none shown until rows are appended.
    void setFrames(std::shared_ptr<const PriFrameSet> frames);
    // The set's frames up to `count` are shown.
    void showFrames(qsizetype count);
    // Two empty rows and the message; the frame set is let go.
    void showMessage(const QString& message);
    void clear();

    bool holdsFrames() const { return frames_ != nullptr && listed_ > 0; }
    qsizetype frameCount() const { return frames_ ? listed_ : 0; }
    const std::shared_ptr<const PriFrameSet>& frames() const { return frames_; }
    // The text a row shows.
    QString rowText(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    std::shared_ptr<const PriFrameSet> frames_;
    qsizetype listed_ = 0;
    QStringList messageRows_;
};

} // namespace kv::pri
