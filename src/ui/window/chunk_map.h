// The chunk map of a picture: one cell per chunk number, received or missing, the number on
// hover; the missing numbers can be copied as text to ask other stations for them.
#pragma once

#include <QString>
#include <QWidget>
#include <vector>

namespace nimbra::ui {

class ChunkMap : public QWidget {
  public:
    explicit ChunkMap(QWidget* parent = nullptr);

    // received[n]: whether chunk n arrived; the map has one cell per entry.
    void SetChunks(std::vector<bool> received);
    const std::vector<bool>& Chunks() const { return received_; }

    // The chunk number of the cell at `pos`, or -1 outside the cells.
    int ChunkAt(const QPoint& pos) const;
    // "chunk 17: missing"; empty outside the cells.
    QString ToolTipAt(const QPoint& pos) const;
    // The centre of chunk n's cell (for tests and keyboard focus).
    QPoint CellCentre(int n) const;
    // The missing numbers, "17-19, 23".
    QString MissingText() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

  private:
    int CellSize() const;
    int Columns() const;

    std::vector<bool> received_;
};

}  // namespace nimbra::ui
