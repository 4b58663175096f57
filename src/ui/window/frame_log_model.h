// The debug tab's rows: one per frame-log line, its text made when the view paints it.
#pragma once

#include <QAbstractListModel>

#include "readers/frame_log_lines.h"

namespace nimbra::ui {

class FrameLogModel : public QAbstractListModel {
  public:
    explicit FrameLogModel(const FrameLogLines& lines, QObject* parent = nullptr)
        : QAbstractListModel(parent), lines_(lines) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Shows the lines added since the last call; returns the longest line's characters so far.
    int ShowNewLines();

  private:
    const FrameLogLines& lines_;
    int rows_ = 0;
    int widest_ = 0;
};

}  // namespace nimbra::ui
