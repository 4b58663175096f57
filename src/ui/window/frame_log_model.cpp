// Rows of the debug tab made on demand from the frames the log keeps.
#include "ui/window/frame_log_model.h"

#include <algorithm>
#include <limits>

namespace nimbra::ui {

int FrameLogModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

QVariant FrameLogModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rows_) return {};
    // The log is one byte per character (Latin-1), as the box always showed it; notes are
    // the window's own UTF-8 text.
    const auto i = static_cast<std::size_t>(index.row());
    return lines_.IsNote(i) ? QString::fromStdString(lines_.Line(i))
                            : QString::fromLatin1(lines_.Line(i));
}

int FrameLogModel::ShowNewLines() {
    // A view holds int rows: a log longer than that shows its first 2^31 - 1 lines.
    const auto count = static_cast<int>(
        std::min<std::size_t>(lines_.Count(), std::numeric_limits<int>::max()));
    if (count <= rows_) return widest_;
    for (int r = rows_; r < count; ++r)
        widest_ = std::max(widest_, static_cast<int>(std::min<std::size_t>(
                                        lines_.LineSize(static_cast<std::size_t>(r)), 1 << 20)));
    beginInsertRows({}, rows_, count - 1);
    rows_ = count;
    endInsertRows();
    return widest_;
}

}  // namespace nimbra::ui
