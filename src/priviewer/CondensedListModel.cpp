#include "priviewer/CondensedListModel.h"

#include "priviewer/PriViewerRules.h"

namespace kv::pri {

void CondensedListModel::setFrames(std::shared_ptr<const PriFrameSet> frames)
{
    beginResetModel();
    frames_ = std::move(frames);
    listed_ = 0;
    messageRows_.clear();
    endResetModel();
}

void CondensedListModel::showFrames(qsizetype count)
{
    if (!frames_)
        return;
    count = std::min(count, frames_->size());
    if (count <= listed_)
        return;
    beginInsertRows(QModelIndex(), static_cast<int>(listed_), static_cast<int>(count - 1));
    listed_ = count;
    endInsertRows();
}

void CondensedListModel::showMessage(const QString& message)
{
    beginResetModel();
    frames_.reset();
    listed_ = 0;
    messageRows_ = QStringList{QString(), QString(), message};
    endResetModel();
}

void CondensedListModel::clear()
{
    beginResetModel();
    frames_.reset();
    listed_ = 0;
    messageRows_.clear();
    endResetModel();
}

QString CondensedListModel::rowText(int row) const
{
    if (row < 0)
        return {};
    if (frames_)
        return row < listed_ ? DisplayLine(frames_->texts.condensedLine(row)) : QString();
    return messageRows_.value(row);
}

int CondensedListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return frames_ ? static_cast<int>(listed_) : static_cast<int>(messageRows_.size());
}

QVariant CondensedListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    return rowText(index.row());
}

} // namespace kv::pri
