// Draws the chunk cells as large as the widget allows and names the one under the mouse.
#include "ui/window/chunk_map.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include "pictures/picture.h"
#include "ui/window/look.h"

namespace nimbra::ui {
namespace {

// Fill colours of the cells in paintEvent: green for a received chunk, red for a missing one.
const QColor kReceived(0x2e, 0x9d, 0x4a);
const QColor kMissing(0xd2, 0x3c, 0x32);

}  // namespace

ChunkMap::ChunkMap(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setToolTip(QStringLiteral("chunk map"));
    setAccessibleName(QStringLiteral("chunk map"));
}

// Taken by value and moved in, then a repaint is queued, so cell size and columns follow the new
// count on the next paint.
void ChunkMap::SetChunks(std::vector<bool> received) {
    received_ = std::move(received);
    update();
}

// Tries square cells from the widget's shorter side downwards and returns the first size whose
// rows fit the height. With 30 chunks in 100×40, size 11 gives 9 columns and 4 rows (44 > 40), so
// 10 is returned: 10 columns, 3 rows, 30 pixels. No chunks give 0; when no size above 1 fits, 1 is
// returned and the rows may run past the bottom.
int ChunkMap::CellSize() const {
    const int n = static_cast<int>(received_.size());
    if (n == 0) return 0;
    for (int size = std::min(width(), height()); size > 1; --size) {
        const int columns = std::max(1, width() / size);
        // Rows are the chunk count divided by columns, rounded up.
        if ((n + columns - 1) / columns * size <= height()) return size;
    }
    return 1;
}

int ChunkMap::Columns() const {
    const int size = CellSize();
    return size > 0 ? std::max(1, width() / size) : 1;
}

// Negative coordinates are refused first because integer division rounds towards zero: x = -5
// would otherwise land in column 0. Points in the unused strip right of the last column, or past
// the last chunk in the bottom row, give -1.
int ChunkMap::ChunkAt(const QPoint& pos) const {
    const int size = CellSize();
    if (size <= 0 || pos.x() < 0 || pos.y() < 0) return -1;
    const int column = pos.x() / size, row = pos.y() / size;
    if (column >= Columns()) return -1;
    const int n = row * Columns() + column;
    return n < static_cast<int>(received_.size()) ? n : -1;
}

QPoint ChunkMap::CellCentre(int n) const {
    const int size = CellSize();
    return {n % Columns() * size + size / 2, n / Columns() * size + size / 2};
}

QString ChunkMap::ToolTipAt(const QPoint& pos) const {
    const int n = ChunkAt(pos);
    if (n < 0) return {};
    return QStringLiteral("chunk %1: %2")
        .arg(n)
        .arg(received_[static_cast<std::size_t>(n)] ? QStringLiteral("received")
                                                    : QStringLiteral("missing"));
}

QString ChunkMap::MissingText() const {
    std::vector<int> missing;
    for (std::size_t n = 0; n < received_.size(); ++n)
        if (!received_[n]) missing.push_back(static_cast<int>(n));
    return ToQ(NumberRanges(missing));
}

void ChunkMap::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int size = CellSize();
    // Cells of 4 pixels or more leave a one-pixel gap to their neighbours; smaller cells are drawn
    // touching. The rectangle starts half a cell before the centre, which is the cell's own
    // corner.
    const int gap = size >= 4 ? 1 : 0;
    for (std::size_t n = 0; n < received_.size(); ++n) {
        const QPoint c = CellCentre(static_cast<int>(n));
        painter.fillRect(c.x() - size / 2, c.y() - size / 2, size - gap, size - gap,
                         received_[n] ? kReceived : kMissing);
    }
}

// Tooltip events are always consumed here, so QWidget::event never shows the fixed "chunk map"
// text. Outside the cells any shown tip is hidden.
bool ChunkMap::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const QString text = ToolTipAt(help->pos());
        if (text.isEmpty()) {
            QToolTip::hideText();
            e->ignore();
        } else {
            QToolTip::showText(help->globalPos(), text, this);
        }
        return true;
    }
    return QWidget::event(e);
}

}  // namespace nimbra::ui
