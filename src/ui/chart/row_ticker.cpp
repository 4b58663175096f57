// Ticks only where a label goes, and only inside the visible range, so 50,000 rows cost no more
// than fifty.
#include "ui/chart/row_ticker.h"

#include <algorithm>
#include <cmath>

namespace nimbra::ui {

// Sizes both blocks once, so adding 50,000 rows causes no reallocation.
void RowLabelTexts::Reserve(std::size_t rows) {
    chars_.reserve(rows * kWidth);
    lengths_.reserve(rows);
}

void RowLabelTexts::Add(std::string_view label) {
    // Labels longer than kWidth are cut; shorter ones are padded with spaces so row r always
    // starts at r * kWidth.
    label = label.substr(0, kWidth);
    chars_.append(label);
    chars_.append(kWidth - label.size(), ' ');
    // The stored length is at most kWidth (8), so it fits a byte and leaves the padding out of
    // At().
    lengths_.push_back(static_cast<std::uint8_t>(label.size()));
}

QString RowLabelTexts::At(std::size_t row) const {
    // Precondition: row < Size(); the row is not checked.
    return QString::fromLatin1(chars_.data() + row * kWidth, lengths_[row]);
}

std::vector<QString> RowLabelTexts::All() const {
    std::vector<QString> all;
    all.reserve(Size());
    for (std::size_t r = 0; r < Size(); ++r)
        all.push_back(At(r));
    return all;
}

// Locale, format and precision are unused: every label comes from the row texts, and no sub-ticks
// are made.
void RowTicker::generate(const QCPRange& range, const QLocale&, QChar, int, QVector<double>& ticks,
                         QVector<double>* subTicks, QVector<QString>* tickLabels) {
    ticks.clear();
    if (subTicks) subTicks->clear();
    if (tickLabels) tickLabels->clear();
    const qint64 rows = labels_ ? static_cast<qint64>(labels_->Size()) : 0;
    if (rows == 0) return;
    // Labelled rows are 1, 1 + step, 1 + 2 step, ...: the same rows whatever is visible.
    const qint64 low = std::max<qint64>(1, static_cast<qint64>(std::ceil(range.lower)));
    const qint64 high = std::min<qint64>(rows, static_cast<qint64>(std::floor(range.upper)));
    // Rounds low up to the fixed grid 1, 1 + step, and so on. Example: step 10 and range 23.4–57
    // give low 24 and first = 1 + ((23 + 9) / 10) * 10 = 31, so the ticks are 31, 41 and 51.
    qint64 first = 1 + ((low - 1 + step_ - 1) / step_) * step_;
    for (qint64 r = first; r <= high; r += step_) {
        ticks.push_back(static_cast<double>(r));
        // Keys count from 1 and label rows from 0, hence r - 1.
        if (tickLabels) tickLabels->push_back(labels_->At(static_cast<std::size_t>(r - 1)));
    }
}

}  // namespace nimbra::ui
